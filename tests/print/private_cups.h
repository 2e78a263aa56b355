#pragma once

// A CUPS server of the test's own: cupsd with its configuration, socket, spool and logs in a
// temporary folder, and a PDF printer (cups-pdf) that writes every job it prints into a folder of
// the test. CUPS_SERVER points at it, so the program's print path talks to it as it would to a
// shop's print server; the machine's own CUPS server and its printers are left alone.

#include <sys/types.h>

#include <string>
#include <vector>

namespace rotu::testing {

class PrivateCups {
 public:
  PrivateCups() = default;
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Starts the server with the printer `printer`, the server's default. False with the reason
  // when it cannot (not root, cupsd or cups-pdf not installed, cupsd does not answer).
  // REQUIRES: nothing in the process has asked CUPS anything yet (the client library keeps the
  // first server it is told of).
  bool Start(const std::string& printer, std::string* why);

  const std::string& printer() const { return printer_; }
  // Where the printer puts the PDF of each job.
  std::string out_folder() const { return folder_ + "/out"; }

  // Jobs the server has been given, finished or not.
  int JobCount() const;
  // Waits until no job is pending and `count` PDFs have come out (at most `seconds`); the PDFs
  // in the order they came.
  std::vector<std::string> WaitForOutput(size_t count, int seconds = 90) const;
  // The server's log, for failure messages.
  std::string Log() const;

 private:
  std::string folder_;
  std::string printer_;
  std::string instance_conf_;  // the cups-pdf configuration of the printer
  pid_t cupsd_ = -1;
};

}  // namespace rotu::testing
