#include "platform/tempfile.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/paths.h"

#ifdef _WIN32
#include "platform/win32.h"
#else
#include <unistd.h>

#include <cerrno>
#endif

namespace rotu::platform {
namespace {

unsigned ProcessId() {
#ifdef _WIN32
  return static_cast<unsigned>(::GetCurrentProcessId());
#else
  return static_cast<unsigned>(::getpid());
#endif
}

// Moves a file over another one, replacing it in one step.
OsError RenameReplacing(const std::string& from, const std::string& to) {
#ifdef _WIN32
  return ::MoveFileExW(win32::Widen(from).c_str(), win32::Widen(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? kOk
             : static_cast<OsError>(::GetLastError());
#else
  return std::rename(from.c_str(), to.c_str()) == 0 ? kOk : MapErrno(errno, IoKind::kWrite);
#endif
}

}  // namespace

std::string TempDirectory() {
#ifdef _WIN32
  // The user's temporary folder (TMP, TEMP, USERPROFILE, else the Windows folder).
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
  std::string dir = (n > 0 && n <= MAX_PATH) ? win32::Narrow(std::wstring_view(buffer, n)) : ".";
  while (dir.size() > 3 && IsPathSeparator(dir.back()))
    dir.pop_back();
  return dir;
#else
  const char* env = std::getenv("TMPDIR");
  std::string dir = (env != nullptr && *env != '\0') ? env : "/tmp";
  while (dir.size() > 1 && dir.back() == '/')
    dir.pop_back();
  return dir;
#endif
}

OsError CreateTempFile(const std::string& dir, const std::string& prefix,
                       const std::string& extension, std::string* path, File& out) {
  static std::atomic<unsigned> counter{0};
  const unsigned seed = ProcessId() * 2654435761u ^ static_cast<unsigned>(TickCountMs());
  OsError err = kErrFileExists;
  for (int attempt = 0; attempt < 1000 && err == kErrFileExists; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%05X", (seed + counter++ * 7919u) & 0xFFFFFu);
    *path = JoinPath(dir, prefix + suffix + extension);
    err = File::CreateNew(*path, out);
  }
  return err;
}

OsError ReplaceFileContents(const std::string& path, std::string_view bytes) {
  std::string temp;
  File file;
  OsError err = CreateTempFile(DirName(path), ".rotu-", ".tmp", &temp, file);
  if (err != kOk) return err;
  err = file.Write(0, bytes.data(), bytes.size());
  if (err == kOk) err = file.Flush();
  const OsError closed = file.Close();
  if (err == kOk) err = closed;
  if (err == kOk) err = RenameReplacing(temp, path);
  if (err != kOk) DeleteFile(temp);
  return err;
}

}  // namespace rotu::platform
