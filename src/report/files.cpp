/*
 * File helpers for the report layer that turn system and platform errors into messages beginning
 * with the file's path. ReadWholeFile reads one regular file under a size limit. CreateTempBeside
 * and RenameOver are the two halves of a write through a temporary file. ReplaceFileContents does
 * the whole replacement in one call and names the step that failed.
 */
#include "report/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/table/errors.h"
#include "platform/tempfile.h"

namespace rotu::report {

// The size is checked twice. fstat rejects a file that is already too large, and the running check
// while reading catches one that grows after the stat. The limit is reported in MB by shifting
// right by 20, so 8388608 bytes reads as "8 MB".
bool ReadWholeFile(const std::string& path, size_t limit, std::string* bytes, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  // Directories and device files are refused before any read.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = path + ": not a regular file";
    ::close(fd);
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > limit) {
    *error = path + ": the file is larger than " + std::to_string(limit >> 20) + " MB";
    ::close(fd);
    return false;
  }
  bytes->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried instead of failing.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes->append(buffer, static_cast<size_t>(n));
    if (bytes->size() > limit) {
      *error = path + ": the file is larger than " + std::to_string(limit >> 20) + " MB";
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

bool CreateTempBeside(const std::string& path, std::string* temp, std::string* error) {
  const platform::OsError err = platform::CreateTempBeside(path, temp);
  if (err == platform::kOk) return true;
  *error = path + ": cannot write beside it: " + engine::ErrorText(err);
  return false;
}

bool RenameOver(const std::string& temp, const std::string& path, std::string* error) {
  const platform::OsError err = platform::RenameReplacing(temp, path);
  if (err == platform::kOk) return true;
  *error = path + ": cannot write: " + engine::ErrorText(err);
  return false;
}

// The platform reports which step failed. Creating the temporary file reads "cannot write beside
// it", writing reads "cannot write", and any later step reads "cannot replace the file". step
// starts at kCreate.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* error) {
  platform::ReplaceStep step = platform::ReplaceStep::kCreate;
  const platform::OsError err = platform::ReplaceFileContents(path, bytes, &step);
  if (err == platform::kOk) return true;
  const char* what = step == platform::ReplaceStep::kCreate  ? "cannot write beside it"
                     : step == platform::ReplaceStep::kWrite ? "cannot write"
                                                             : "cannot replace the file";
  *error = path + ": " + what + ": " + engine::ErrorText(err);
  return false;
}

}  // namespace rotu::report
