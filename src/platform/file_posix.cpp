/*
 * Implements File on POSIX through the syscalls() table, using open-file-description locks for
 * both byte ranges and the emulated share modes. OpenImpl prefers a read/write descriptor, falls
 * back to read-only, rejects directories, then takes the shared or exclusive lock on the share
 * byte. Reads and writes are positioned loops that retry on EINTR. ChangeShareMode converts the
 * share lock on the same descriptor, and Close releases it together with all range locks.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/paths.h"
#include "platform/syscalls.h"

namespace rotu::platform {
namespace {

OsError LastError(IoKind kind) {
  return MapErrno(errno, kind);
}

// F_OFD_SETLK on [offset, offset + length). Returns 0 or errno.
int OfdLock(int fd, short type, uint64_t offset, uint64_t length) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  lock.l_pid = 0;  // required for OFD locks
  // F_OFD_SETLK never waits: a conflict comes back at once as EAGAIN or EACCES, and only EINTR is
  // retried.
  for (;;) {
    if (syscalls().fcntl_lock(fd, F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// A failed fstat counts as "not a directory".
bool IsDirectoryFd(int fd) {
  struct stat st = {};
  return syscalls().fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

File::~File() {
  Close();
}

// The source's descriptor becomes -1, so its destructor closes nothing.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      fd_writable_(other.fd_writable_),
      mode_(other.mode_),
      path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The current descriptor, and with it every lock it holds, is released before the other one is
    // taken over.
    Close();
    fd_ = std::exchange(other.fd_, -1);
    fd_writable_ = other.fd_writable_;
    mode_ = other.mode_;
    path_ = std::move(other.path_);
  }
  return *this;
}

OsError File::OpenImpl(const std::string& path, uint8_t mode, int extra_flags, File& out) {
  out.Close();
  const bool creating = (extra_flags & O_CREAT) != 0;
  // O_RDWR is tried even for read-only modes, so that exclusive locks remain possible. When
  // creating, 0666 is reduced by the process umask.
  int fd = syscalls().open(path.c_str(), O_RDWR | O_CLOEXEC | extra_flags, 0666);
  bool writable = fd >= 0;
  // The fallback applies only to plain opens in a non-writing mode. With EISDIR, a directory then
  // opens read-only and is refused just below with access denied.
  if (fd < 0 && !creating && !ModeAllowsWrite(mode) &&
      (errno == EACCES || errno == EROFS || errno == EPERM || errno == EISDIR)) {
    fd = syscalls().open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  }
  if (fd < 0) {
    OsError err = LastError(IoKind::kOpen);
    // Win32 tells a missing folder (3) from a missing file (2).
    if (err == kErrFileNotFound && !DirectoryExists(DirName(path))) err = kErrPathNotFound;
    return err;
  }
  if (IsDirectoryFd(fd)) {
    syscalls().close(fd);
    return kErrAccessDenied;
  }
  const bool exclusive = ModeDeniesOthers(mode);
  // The exclusive share lock needs the writable descriptor; otherwise a shared lock is taken.
  const int lock_err = OfdLock(fd, exclusive && writable ? F_WRLCK : F_RDLCK, kShareByteOffset, 1);
  if (lock_err != 0) {
    syscalls().close(fd);
    // A conflicting lock becomes sharing violation 32; any other error is mapped as an open error.
    return (lock_err == EAGAIN || lock_err == EACCES) ? kErrSharingViolation
                                                      : MapErrno(lock_err, IoKind::kOpen);
  }
  out.fd_ = fd;
  out.fd_writable_ = writable;
  out.mode_ = mode;
  out.path_ = path;
  return kOk;
}

OsError File::Open(const std::string& path, uint8_t mode, File& out) {
  return OpenImpl(ResolveExistingPath(path), mode, 0, out);
}

OsError File::Create(const std::string& path, File& out) {
  // Take the deny-all share lock before emptying the file, so a table that another station has
  // open is never cut.
  OsError err = OpenImpl(ResolveExistingPath(path), kModeReadWriteDenyAll, O_CREAT, out);
  if (err != kOk) return err;
  err = out.Truncate(0);
  // A failed truncation closes the file, so the caller never receives an open but untruncated
  // file.
  if (err != kOk) out.Close();
  return err;
}

OsError File::CreateNew(const std::string& path, File& out) {
  // The name is used exactly as given, with no case-insensitive resolution; O_EXCL fails when the
  // file exists.
  return OpenImpl(path, kModeReadWriteDenyAll, O_CREAT | O_EXCL, out);
}

OsError File::Read(uint64_t offset, void* buffer, size_t count, size_t* got) const {
  *got = 0;
  if (fd_ < 0) return kErrInvalidHandle;
  auto* p = static_cast<char*>(buffer);
  // pread may return fewer bytes than asked, so the loop continues. A 0 return means end of file
  // and leaves *got short.
  while (*got < count) {
    const ssize_t n =
        syscalls().pread(fd_, p + *got, count - *got, static_cast<off_t>(offset + *got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError(IoKind::kRead);
    }
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return kOk;
}

OsError File::Write(uint64_t offset, const void* buffer, size_t count) {
  if (fd_ < 0) return kErrInvalidHandle;
  // A read-only mode refuses writes even when the descriptor itself is read/write.
  if (!ModeAllowsWrite(mode_) || !fd_writable_) return kErrAccessDenied;
  const auto* p = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n =
        syscalls().pwrite(fd_, p + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError(IoKind::kWrite);
    }
    // A write that makes no progress is an error rather than an endless loop.
    if (n == 0) return kErrDiskWrite;
    done += static_cast<size_t>(n);
  }
  return kOk;
}

OsError File::Size(uint64_t* size) const {
  *size = 0;
  if (fd_ < 0) return kErrInvalidHandle;
  struct stat st = {};
  if (syscalls().fstat(fd_, &st) != 0) return LastError(IoKind::kOther);
  *size = static_cast<uint64_t>(st.st_size);
  return kOk;
}

OsError File::Truncate(uint64_t size) {
  if (fd_ < 0) return kErrInvalidHandle;
  if (!ModeAllowsWrite(mode_) || !fd_writable_) return kErrAccessDenied;
  for (;;) {
    if (syscalls().ftruncate(fd_, static_cast<off_t>(size)) == 0) return kOk;
    if (errno != EINTR) return LastError(IoKind::kWrite);
  }
}

OsError File::Flush() {
  if (fd_ < 0) return kErrInvalidHandle;
  if (syscalls().fsync(fd_) != 0) return LastError(IoKind::kWrite);
  return kOk;
}

OsError File::ChangeShareMode(uint8_t mode) {
  if (fd_ < 0) return kErrInvalidHandle;
  const bool exclusive = ModeDeniesOthers(mode);
  // Locking a range this descriptor already holds converts the lock's type. On conflict, the
  // descriptor's mode is left as it was.
  const int err = OfdLock(fd_, exclusive && fd_writable_ ? F_WRLCK : F_RDLCK, kShareByteOffset, 1);
  if (err != 0) {
    return (err == EAGAIN || err == EACCES) ? kErrSharingViolation : MapErrno(err, IoKind::kOpen);
  }
  // Only the share nibble changes: mode_ 0x42 with mode 0x10 becomes 0x12.
  mode_ = static_cast<uint8_t>((mode & 0xF0) | (mode_ & 0x0F));
  return kOk;
}

OsError File::LockRange(uint64_t offset, uint64_t length) {
  if (fd_ < 0) return kErrInvalidHandle;
  // A read-only descriptor can only take shared locks, which do not exclude another shared holder.
  const int err = OfdLock(fd_, fd_writable_ ? F_WRLCK : F_RDLCK, offset, length);
  return err == 0 ? kOk : MapErrno(err, IoKind::kLock);
}

OsError File::UnlockRange(uint64_t offset, uint64_t length) {
  if (fd_ < 0) return kErrInvalidHandle;
  const int err = OfdLock(fd_, F_UNLCK, offset, length);
  return err == 0 ? kOk : MapErrno(err, IoKind::kLock);
}

OsError File::Close() {
  if (fd_ < 0) return kOk;
  // fd_ is cleared before close, so the File counts as closed whatever close reports.
  const int fd = std::exchange(fd_, -1);
  path_.clear();
  // The descriptor is released even when close reports an error; retrying would be wrong.
  if (syscalls().close(fd) != 0 && errno != EINTR) return LastError(IoKind::kWrite);
  return kOk;
}

bool FileExists(const std::string& path) {
  struct stat st = {};
  // FileExists resolves the name case-insensitively; DirectoryExists uses the path as given, with
  // empty meaning the current folder.
  return ::stat(ResolveExistingPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st = {};
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

OsError DeleteFile(const std::string& path) {
  // Like Win32 DeleteFile: a file open elsewhere (32) or write-protected (5) stays.
  File file;
  // The deny-all open fails with 32 while any other handle has the file, and resolves the name
  // case-insensitively.
  const OsError err = File::Open(path, kModeReadWriteDenyAll, file);
  if (err != kOk) return err;
  // Unlinking while holding the deny-all lock keeps anyone from opening it in between.
  if (syscalls().unlink(file.path().c_str()) != 0) return MapErrno(errno, IoKind::kOther);
  return kOk;
}

}  // namespace rotu::platform
