#include "platform/tempfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/syscalls.h"

namespace rotu::platform {

std::string TempDirectory() {
  const char* env = std::getenv("TMPDIR");
  std::string dir = (env != nullptr && *env != '\0') ? env : "/tmp";
  while (dir.size() > 1 && dir.back() == '/')
    dir.pop_back();
  return dir;
}

OsError CreateTempFile(const std::string& dir, const std::string& prefix,
                       const std::string& extension, std::string* path, File& out) {
  static std::atomic<unsigned> counter{0};
  const unsigned seed =
      static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(TickCountMs());
  OsError err = kErrFileExists;
  for (int attempt = 0; attempt < 1000 && err == kErrFileExists; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%05X", (seed + counter++ * 7919u) & 0xFFFFFu);
    *path = JoinPath(dir, prefix + suffix + extension);
    err = File::CreateNew(*path, out);
  }
  return err;
}

namespace {

// Gives `temp` the permissions of `path` when that exists.
OsError KeepPermissions(const std::string& path, const std::string& temp) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return kOk;
  return syscalls().chmod(temp.c_str(), st.st_mode & 07777) == 0 ? kOk
                                                                 : MapErrno(errno, IoKind::kWrite);
}

// Closes `file` and removes the temporary file `temp`, after a failure.
void Discard(File& file, const std::string& temp) {
  file.Close();
  syscalls().unlink(temp.c_str());
}

}  // namespace

OsError CreateTempBeside(const std::string& path, std::string* temp) {
  File file;
  OsError err = CreateTempFile(DirName(path), ".rotu-", "", temp, file);
  if (err != kOk) return err;
  err = KeepPermissions(path, *temp);
  if (err == kOk) err = file.Close();
  if (err != kOk) Discard(file, *temp);
  return err;
}

OsError RenameReplacing(const std::string& from, const std::string& to) {
  return syscalls().rename(from.c_str(), to.c_str()) == 0 ? kOk : MapErrno(errno, IoKind::kWrite);
}

OsError ReplaceFileContents(const std::string& path, std::string_view bytes, ReplaceStep* failed) {
  ReplaceStep step = ReplaceStep::kCreate;
  std::string temp;
  File file;
  OsError err = CreateTempFile(DirName(path), ".rotu-", "", &temp, file);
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
    if (err != kOk) Discard(file, temp);
  }
  if (err != kOk && failed != nullptr) *failed = step;
  return err;
}

}  // namespace rotu::platform
