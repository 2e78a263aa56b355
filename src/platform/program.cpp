/*
 * Gives the running program's path and folder, its arguments as UTF-8, and standard streams that
 * write bytes unchanged, with separate code for Windows and for POSIX systems. ProgramFolder
 * builds on ProgramPath; the other functions stand alone.
 */
#include "platform/program.h"

#include "platform/paths.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/win32.h"
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace rotu::platform {

std::string ProgramPath() {
#ifdef _WIN32
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return "";
    if (n < buffer.size()) return win32::Narrow(std::wstring_view(buffer.data(), n));
    // A truncated name comes back with n equal to the buffer size, so the buffer doubles and the
    // call is repeated.
    buffer.resize(buffer.size() * 2);
  }
#else
  std::vector<char> buffer(4096);
  // readlink writes no terminating NUL, so the string is built from the returned byte count;
  // without /proc the call fails and "" is returned.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return "";
  return std::string(buffer.data(), static_cast<size_t>(n));
#endif
}

std::string ProgramFolder() {
  const std::string program = ProgramPath();
  return program.empty() ? "." : DirName(program);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words != nullptr) {
    std::vector<std::string> out;
    // Word 0 is the program name, skipped as argv[0] is below.
    for (int i = 1; i < count; ++i)
      out.push_back(win32::Narrow(words[i]));
    ::LocalFree(words);
    return out;
  }
#endif
  // Also the fallback on Windows when CommandLineToArgvW fails.
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

void SetUpStandardStreams() {
#ifdef _WIN32
  ::_setmode(_fileno(stdout), _O_BINARY);
  ::_setmode(_fileno(stderr), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
#endif
}

}  // namespace rotu::platform
