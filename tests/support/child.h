#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace rotu::testing {

// Tests start their own binary as a second station: `--rotu-child NAME ARGS...` runs the entry
// registered under NAME instead of the tests.
using ChildMain = int (*)(const std::vector<std::string>& args);
bool RegisterChild(const char* name, ChildMain entry);
// Runs the child entry when argv asks for one; returns true (and sets *status) when it did.
bool RunChildIfRequested(int argc, char** argv, int* status);

#define ROTU_CHILD_ENTRY(ident, name)                     \
  static int ident(const std::vector<std::string>& args); \
  [[maybe_unused]] static const bool ident##_registered = \
      ::rotu::testing::RegisterChild(name, &ident);       \
  static int ident([[maybe_unused]] const std::vector<std::string>& args)

// A child process of the test binary, talking line by line over its stdin and stdout.
class ChildProcess {
 public:
  ChildProcess(const std::string& name, const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // One line the child wrote (without the newline); "<eof>" or "<timeout>" otherwise.
  std::string ReadLine(int timeout_ms = 30000);
  void WriteLine(const std::string& line);
  std::string Request(const std::string& line) {
    WriteLine(line);
    return ReadLine();
  }
  // Closes the child's stdin and waits for it; the exit status, or 128 + signal.
  int Wait();
  void Kill();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string buffer_;
};

// Path of the running test binary.
std::string SelfExecutable();

}  // namespace rotu::testing
