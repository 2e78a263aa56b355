#pragma once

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

// Another program to run as a child process, with its own arguments.
struct Program {
  std::string path;
};

// A child process, talking line by line over its stdin and stdout: a registered entry of the
// test binary, or another program.
class ChildProcess {
 public:
  ChildProcess(const std::string& name, const std::vector<std::string>& args);
  ChildProcess(const Program& program, const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // One line the child wrote (without the line end); "<eof>" or "<timeout>" otherwise.
  std::string ReadLine(int timeout_ms = 30000);
  void WriteLine(const std::string& line);
  std::string Request(const std::string& line) {
    WriteLine(line);
    return ReadLine();
  }
  // Closes the child's stdin and waits for it; the exit status, or 128 + signal (a killed child
  // on Windows: 137).
  int Wait();
  void Kill();

 private:
  void Start(const std::vector<std::string>& words);

  bool running_ = false;
#ifdef _WIN32
  void* process_ = nullptr;
  void* to_child_ = nullptr;
  void* from_child_ = nullptr;
#else
  int pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
#endif
  std::string buffer_;
};

// Path of the running test binary.
std::string SelfExecutable();

// In a child: whether its parent has written a line not read yet (checked without waiting).
bool InputWaiting();

}  // namespace rotu::testing
