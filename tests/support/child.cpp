/*
 * Lets a test binary start a copy of itself, or another program, as a child process and exchange
 * lines with it over pipes. Entry points are registered by name into a map, and a process started
 * with `--rotu-child NAME ARGS...` finds and runs its entry through RunChildIfRequested. On the
 * parent side, ChildProcess builds the argument words and Start launches the child with two pipes
 * as its stdin and stdout. ReadLine buffers what comes back until a newline, and Wait closes the
 * child's stdin before collecting its exit status. The destructor kills and reaps a child still
 * running, then releases the parent's pipe ends.
 */
#include "support/child.h"

#include <cstring>
#include <map>

#include "platform/program.h"

#ifdef _WIN32
#include "platform/win32.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace rotu::testing {
namespace {

// The map is a function-local static so that RegisterChild calls made by static initializers in
// other files find it constructed, whatever the initialization order.
std::map<std::string, ChildMain>& Registry() {
  static std::map<std::string, ChildMain> registry;
  return registry;
}

#ifdef _WIN32
// One argument quoted for the command line the C runtime splits again (CommandLineToArgvW's
// rules: backslashes count only before a quote).
std::wstring Quote(const std::string& argument) {
  const std::wstring word = platform::win32::Widen(argument);
  // A non-empty word with no blank, tab, newline, vertical tab or quote passes through bare. An
  // empty word must be quoted as "" or it would vanish from the command line.
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, plus one that escapes the quote itself. For `a\"b`,
    // one backslash becomes 1*2+1 = 3, giving `a\\\"b`. Backslashes elsewhere are kept as counted.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes are doubled because the closing quote follows them: `C:\my dir\` becomes
  // `"C:\my dir\\"`.
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}
#endif

}  // namespace

bool RegisterChild(const char* name, ChildMain entry) {
  // A repeated name replaces the earlier entry. It returns true so that ROTU_CHILD_ENTRY can use
  // the call to initialize a static bool.
  Registry()[name] = entry;
  return true;
}

bool RunChildIfRequested(int argc, char** argv, int* status) {
  // The check needs the program name, the flag and an entry name. Anything else returns false, and
  // the process runs as the tests.
  if (argc < 3 || std::strcmp(argv[1], "--rotu-child") != 0) return false;
  const auto it = Registry().find(argv[2]);
  if (it == Registry().end()) {
    *status = 99;
    return true;
  }
  *status = it->second(std::vector<std::string>(argv + 3, argv + argc));
  return true;
}

std::string SelfExecutable() {
  return platform::ProgramPath();
}

bool InputWaiting() {
#ifdef _WIN32
  DWORD available = 0;
  // If stdin is not a pipe, PeekNamedPipe fails and the answer is false.
  return ::PeekNamedPipe(::GetStdHandle(STD_INPUT_HANDLE), nullptr, 0, nullptr, &available,
                         nullptr) &&
         available > 0;
#else
  pollfd request{0, POLLIN, 0};
  // A zero timeout makes this a check that never blocks.
  return ::poll(&request, 1, 0) != 0;
#endif
}

ChildProcess::ChildProcess(const std::string& name, const std::vector<std::string>& args) {
  // The child is this same executable, run again with the flag and entry name ahead of the test's
  // own arguments.
  std::vector<std::string> words = {SelfExecutable(), "--rotu-child", name};
  words.insert(words.end(), args.begin(), args.end());
  Start(words);
}

ChildProcess::ChildProcess(const Program& program, const std::vector<std::string>& args) {
  std::vector<std::string> words = {program.path};
  words.insert(words.end(), args.begin(), args.end());
  Start(words);
}

std::string ChildProcess::ReadLine(int timeout_ms) {
  for (;;) {
    // Whole lines already in buffer_ are served first, so bytes read past a newline wait for the
    // next call. The timeout applies to each wait for new data, not to the whole line.
    const size_t newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();  // a text-mode stdout
      return line;
    }
    char chunk[512];
#ifdef _WIN32
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
    DWORD available = 0;
    for (;;) {
      // Anonymous pipes offer no timed read, so this peeks about every millisecond until data
      // arrives or the deadline passes. Peeking fails once the child's write end is closed, which
      // is reported as end of file.
      if (!::PeekNamedPipe(from_child_, nullptr, 0, nullptr, &available, nullptr)) {
        return "<eof>";
      }
      if (available > 0) break;
      if (::GetTickCount64() >= deadline) return "<timeout>";
      ::Sleep(1);
    }
    DWORD n = 0;
    if (!::ReadFile(from_child_, chunk, sizeof chunk, &n, nullptr) || n == 0) return "<eof>";
#else
    pollfd pfd = {from_child_, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, timeout_ms);
    if (ready <= 0) return "<timeout>";
    const ssize_t n = ::read(from_child_, chunk, sizeof chunk);
    // read returns 0 only after every write end is closed. The child holds the only one, because
    // Start closed the parent's copy and O_CLOEXEC keeps it out of other children.
    if (n <= 0) return "<eof>";
#endif
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

#ifdef _WIN32

void ChildProcess::Start(const std::vector<std::string>& words) {
  // The pipe handles are created inheritable so the child can receive child_in and child_out. If
  // an early return happens here, running_ stays false, so Wait returns -1 and Kill does nothing.
  SECURITY_ATTRIBUTES inherit = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE child_in = nullptr;
  HANDLE child_out = nullptr;
  if (!::CreatePipe(&child_in, &to_child_, &inherit, 0)) return;
  if (!::CreatePipe(&from_child_, &child_out, &inherit, 0)) return;
  // The parent's ends stay out of the child, or it would never see its stdin end.
  ::SetHandleInformation(to_child_, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(from_child_, HANDLE_FLAG_INHERIT, 0);
  std::wstring command;
  for (const std::string& word : words)
    command += (command.empty() ? L"" : L" ") + Quote(word);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_in;
  startup.hStdOutput = child_out;
  // The child shares the parent's stderr, so its diagnostics reach the test output directly.
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info = {};
  // Whether or not the launch succeeds, the parent then closes its copies of the child's ends.
  // This way ReadLine can see end of file when the child exits.
  if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &info)) {
    ::CloseHandle(info.hThread);
    process_ = info.hProcess;
    running_ = true;
  }
  ::CloseHandle(child_in);
  ::CloseHandle(child_out);
}

ChildProcess::~ChildProcess() {
  if (running_) {
    // Kill followed by Wait means no child outlives the object. Wait also closes to_child_, so the
    // check below skips it.
    Kill();
    Wait();
  }
  if (to_child_ != nullptr) ::CloseHandle(to_child_);
  if (from_child_ != nullptr) ::CloseHandle(from_child_);
  if (process_ != nullptr) ::CloseHandle(process_);
}

void ChildProcess::WriteLine(const std::string& line) {
  if (to_child_ == nullptr) return;
  const std::string text = line + "\n";
  DWORD n = 0;
  ::WriteFile(to_child_, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
}

int ChildProcess::Wait() {
  // The child's stdin is closed first, so a child reading until end of input can finish; otherwise
  // waiting on it could block forever. A second call returns -1 because running_ is already
  // cleared.
  if (to_child_ != nullptr) {
    ::CloseHandle(to_child_);
    to_child_ = nullptr;
  }
  if (!running_) return -1;
  running_ = false;
  ::WaitForSingleObject(process_, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process_, &status);
  return static_cast<int>(status);
}

void ChildProcess::Kill() {
  // Windows has no signals, so the exit code 128 + 9 gives the same value a POSIX child killed by
  // SIGKILL reports from Wait.
  if (running_) ::TerminateProcess(process_, 128 + 9);
}

#else

void ChildProcess::Start(const std::vector<std::string>& words) {
  int in_pipe[2];
  int out_pipe[2];
  // With O_CLOEXEC, the original pipe descriptors close on exec. The copies dup2 places on 0 and 1
  // do not carry the flag, so only those survive in the child.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0) return;
  // This is a mutable copy because execv takes non-const char pointers.
  std::vector<std::string> argv_words = words;
  pid_ = ::fork();
  // In the child, execv uses argv[0] as a path without searching PATH. If exec fails, _exit(127)
  // leaves without running the parent's exit handlers, and Wait then returns 127.
  if (pid_ == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    std::vector<char*> argv;
    for (std::string& w : argv_words)
      argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // A failed fork (-1) leaves running_ false, so Kill does nothing and Wait returns -1.
  running_ = pid_ > 0;
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  to_child_ = in_pipe[1];
  from_child_ = out_pipe[0];
}

ChildProcess::~ChildProcess() {
  if (running_) {
    Kill();
    Wait();
  }
  if (to_child_ >= 0) ::close(to_child_);
  if (from_child_ >= 0) ::close(from_child_);
}

void ChildProcess::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t n = ::write(to_child_, text.data(), text.size());
}

int ChildProcess::Wait() {
  if (to_child_ >= 0) {
    ::close(to_child_);
    to_child_ = -1;
  }
  if (!running_) return -1;
  running_ = false;
  int status = 0;
  // waitpid is retried while a signal interrupts it.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // A child that calls exit(3) gives 3. One killed by SIGKILL (9) gives 128 + 9 = 137.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void ChildProcess::Kill() {
  // SIGKILL cannot be caught. The process still has to be reaped by Wait, as the destructor does.
  if (running_) ::kill(pid_, SIGKILL);
}

#endif

}  // namespace rotu::testing
