/*
 * Swaps entries of the platform layer's system-call table for wrappers that fail on cue, and
 * restores the real entry when the scoping object is destroyed. Each constructor installs its
 * wrapper and resets its countdown or counter in file-level globals, so every call made through
 * syscalls() meanwhile goes to the wrapper. When a wrapper is not failing, it forwards to
 * RealSyscalls(). On POSIX, FailingUnlocks and LockAttempts both replace fcntl_lock, so the later
 * one wins and either destructor restores the real call.
 */
#include "support/faults.h"

#include "platform/file.h"
#include "platform/syscalls.h"

#ifndef _WIN32
#include <fcntl.h>

#include <cerrno>
#endif

namespace rotu::testing {
namespace {

using platform::RealSyscalls;
using platform::syscalls;
using platform::Syscalls;

// Which call fails: the one a countdown reaches, or every call.
struct Countdown {
  // This is the number of calls left up to and including the one that fails.
  int left = 0;
  bool every = false;
};
Countdown g_write_countdown;
Countdown g_read_countdown;
int g_lock_attempts = 0;

Countdown Start(int nth) {
  // Start(0) makes every call fail, while Start(3) fails only the third call from now.
  return Countdown{nth, nth == 0};
}

bool Due(Countdown& countdown) {
  // With left = 2, the first call decrements it to 1 and passes, and the second reaches 0 and
  // fails. After that left stays 0, so nothing more fails; a negative nth never fails.
  return countdown.every || (countdown.left > 0 && --countdown.left == 0);
}

#ifdef _WIN32
constexpr uint32_t kReadFault = 30;   // ERROR_READ_FAULT
constexpr uint32_t kNotLocked = 158;  // ERROR_NOT_LOCKED

int WriteAt(void* handle, const void* buffer, uint32_t count, uint64_t offset, uint32_t* done) {
  if (Due(g_write_countdown)) {
    *done = 0;
    platform::SetLastOsError(kDiskFullCode);
    return 0;
  }
  return RealSyscalls().write_at(handle, buffer, count, offset, done);
}
int ReadAt(void* handle, void* buffer, uint32_t count, uint64_t offset, uint32_t* done) {
  if (Due(g_read_countdown)) {
    *done = 0;
    platform::SetLastOsError(kReadFault);
    return 0;
  }
  return RealSyscalls().read_at(handle, buffer, count, offset, done);
}
// The real unlock is never called, so the range stays locked while the caller is told the unlock
// failed.
int UnlockRange(void*, uint64_t, uint64_t) {
  platform::SetLastOsError(kNotLocked);
  return 0;
}
int CloseHandle(void* handle) {
  // The real close runs first, so the handle is released and only the failure is reported.
  RealSyscalls().close_handle(handle);
  platform::SetLastOsError(kReadFault);
  return 0;
}
int CountedLock(void* handle, uint64_t offset, uint64_t length) {
  ++g_lock_attempts;
  return RealSyscalls().lock_range(handle, offset, length);
}
#else
ssize_t WriteAt(int fd, const void* buffer, size_t count, off_t offset) {
  if (Due(g_write_countdown)) {
    errno = ENOSPC;
    return -1;
  }
  return RealSyscalls().pwrite(fd, buffer, count, offset);
}
ssize_t ReadAt(int fd, void* buffer, size_t count, off_t offset) {
  if (Due(g_read_countdown)) {
    errno = EIO;
    return -1;
  }
  return RealSyscalls().pread(fd, buffer, count, offset);
}
int UnlockRange(int fd, int cmd, struct flock* lock) {
  // Locks and unlocks share this one fcntl call, so only requests whose type is F_UNLCK fail;
  // locking goes through.
  if (lock->l_type == F_UNLCK) {
    errno = EIO;
    return -1;
  }
  return RealSyscalls().fcntl_lock(fd, cmd, lock);
}
int CloseHandle(int fd) {
  RealSyscalls().close(fd);
  errno = EIO;
  return -1;
}
int CountedLock(int fd, int cmd, struct flock* lock) {
  if (lock->l_type == F_WRLCK &&
      static_cast<uint64_t>(lock->l_start) < platform::kShareByteOffset) {
    ++g_lock_attempts;
  }
  return RealSyscalls().fcntl_lock(fd, cmd, lock);
}
#endif

}  // namespace

#ifdef _WIN32
FailingWrites::FailingWrites(int nth) {
  // Each new object restarts the countdown, so any earlier one's remaining count is lost.
  g_write_countdown = Start(nth);
  syscalls().write_at = &WriteAt;
}
FailingWrites::~FailingWrites() {
  syscalls().write_at = RealSyscalls().write_at;
}
FailingReads::FailingReads(int nth) {
  g_read_countdown = Start(nth);
  syscalls().read_at = &ReadAt;
}
FailingReads::~FailingReads() {
  syscalls().read_at = RealSyscalls().read_at;
}
FailingUnlocks::FailingUnlocks() {
  syscalls().unlock_range = &UnlockRange;
}
FailingUnlocks::~FailingUnlocks() {
  syscalls().unlock_range = RealSyscalls().unlock_range;
}
FailingCloses::FailingCloses() {
  syscalls().close_handle = &CloseHandle;
}
FailingCloses::~FailingCloses() {
  syscalls().close_handle = RealSyscalls().close_handle;
}
LockAttempts::LockAttempts() {
  // The count starts from zero for each object.
  g_lock_attempts = 0;
  syscalls().lock_range = &CountedLock;
}
LockAttempts::~LockAttempts() {
  syscalls().lock_range = RealSyscalls().lock_range;
}
#else
FailingWrites::FailingWrites(int nth) {
  g_write_countdown = Start(nth);
  syscalls().pwrite = &WriteAt;
}
FailingWrites::~FailingWrites() {
  syscalls().pwrite = RealSyscalls().pwrite;
}
FailingReads::FailingReads(int nth) {
  g_read_countdown = Start(nth);
  syscalls().pread = &ReadAt;
}
FailingReads::~FailingReads() {
  syscalls().pread = RealSyscalls().pread;
}
FailingUnlocks::FailingUnlocks() {
  syscalls().fcntl_lock = &UnlockRange;
}
FailingUnlocks::~FailingUnlocks() {
  syscalls().fcntl_lock = RealSyscalls().fcntl_lock;
}
FailingCloses::FailingCloses() {
  syscalls().close = &CloseHandle;
}
FailingCloses::~FailingCloses() {
  syscalls().close = RealSyscalls().close;
}
LockAttempts::LockAttempts() {
  g_lock_attempts = 0;
  syscalls().fcntl_lock = &CountedLock;
}
LockAttempts::~LockAttempts() {
  syscalls().fcntl_lock = RealSyscalls().fcntl_lock;
}
#endif

int LockAttempts::count() const {
  // The count is read from the global, which every CountedLock call increases.
  return g_lock_attempts;
}

}  // namespace rotu::testing
