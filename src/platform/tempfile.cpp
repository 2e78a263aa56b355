/*
 * Makes uniquely named new files and replaces files whole. CreateTempFile tries names from a
 * process- and time-based seed plus a shared counter until File::CreateNew meets a name that did
 * not exist. ReplaceFileContents puts such a file beside the target, writes, flushes, copies the
 * target's permissions and closes it, then renames it over the target. Any failure after creation
 * removes the temporary file.
 */
#include "platform/tempfile.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/syscalls.h"

#ifdef _WIN32
#include "platform/win32.h"
#else
#include <sys/stat.h>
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

// Gives `temp` the permissions of `path` when that exists (POSIX permissions; Windows files
// have none to keep).
OsError KeepPermissions([[maybe_unused]] const std::string& path,
                        [[maybe_unused]] const std::string& temp) {
#ifdef _WIN32
  return kOk;
#else
  struct stat st {};
  // When `path` cannot be stat'ed, for instance because it does not exist yet, the temporary file
  // keeps its creation mode and this is not an error. The 07777 mask keeps the permission, setuid,
  // setgid and sticky bits and drops the file-type bits.
  if (::stat(path.c_str(), &st) != 0) return kOk;
  return syscalls().chmod(temp.c_str(), st.st_mode & 07777) == 0 ? kOk
                                                                 : MapErrno(errno, IoKind::kWrite);
#endif
}

// Closes `file` and removes the temporary file `temp`, after a failure (whatever permissions it
// was given).
void Discard(File& file, const std::string& temp) {
  file.Close();
#ifdef _WIN32
  DeleteFile(temp);
#else
  syscalls().unlink(temp.c_str());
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
  // The product binds before the XOR, so the process id is scattered over 32 bits by the
  // multiplication and then mixed with the tick count.
  const unsigned seed = ProcessId() * 2654435761u ^ static_cast<unsigned>(TickCountMs());
  OsError err = kErrFileExists;
  // Only kErrFileExists leads to another name; success or any other error ends the loop. After
  // 1000 names already taken, kErrFileExists is returned.
  for (int attempt = 0; attempt < 1000 && err == kErrFileExists; ++attempt) {
    char suffix[16];
    // Each try adds 7919 times the counter to the seed and keeps 20 bits, printed as five hex
    // digits. With seed 0x10 and counter 2, 0x10 + 15838 gives the suffix 03DEE.
    std::snprintf(suffix, sizeof suffix, "%05X", (seed + counter++ * 7919u) & 0xFFFFFu);
    *path = JoinPath(dir, prefix + suffix + extension);
    err = File::CreateNew(*path, out);
  }
  return err;
}

OsError CreateTempBeside(const std::string& path, std::string* temp) {
  File file;
  OsError err = CreateTempFile(DirName(path), ".rotu-", ".tmp", temp, file);
  if (err != kOk) return err;
  err = KeepPermissions(path, *temp);
  if (err == kOk) err = file.Close();
  if (err != kOk) Discard(file, *temp);
  return err;
}

OsError RenameReplacing(const std::string& from, const std::string& to) {
#ifdef _WIN32
  return ::MoveFileExW(win32::Widen(from).c_str(), win32::Widen(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? kOk
             : static_cast<OsError>(::GetLastError());
#else
  return syscalls().rename(from.c_str(), to.c_str()) == 0 ? kOk : MapErrno(errno, IoKind::kWrite);
#endif
}

OsError ReplaceFileContents(const std::string& path, std::string_view bytes, ReplaceStep* failed) {
  ReplaceStep step = ReplaceStep::kCreate;
  std::string temp;
  File file;
  OsError err = CreateTempFile(DirName(path), ".rotu-", ".tmp", &temp, file);
  if (err == kOk) {
    step = ReplaceStep::kWrite;
    err = file.Write(0, bytes.data(), bytes.size());
    if (err == kOk) err = file.Flush();
    if (err == kOk) err = KeepPermissions(path, temp);
    if (err == kOk) err = file.Close();
    if (err == kOk) {
      step = ReplaceStep::kRename;
      err = RenameReplacing(temp, path);
    }
    // This covers a failure at any step after creation, the rename included, so no temporary file
    // outlives a failed call; `step` still says which stage failed.
    if (err != kOk) Discard(file, temp);
  }
  // A creation failure reports kCreate, because `step` becomes kWrite only once the file exists.
  if (err != kOk && failed != nullptr) *failed = step;
  return err;
}

}  // namespace rotu::platform
