#pragma once

#include <sys/stat.h>
#include <sys/types.h>

struct flock;

namespace rotu::platform {

// Every operating-system call of the platform layer goes through this table. Tests replace an
// entry (see ScopedSyscall) to make the Nth write, lock or flush fail, and so prove that a failed
// call is reported and damages nothing. Production code never changes it.
struct Syscalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*pread)(int fd, void* buf, size_t count, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buf, size_t count, off_t offset);
  int (*fcntl_lock)(int fd, int cmd, struct flock* lock);
  int (*ftruncate)(int fd, off_t length);
  int (*fsync)(int fd);
  int (*fstat)(int fd, struct stat* st);
  int (*unlink)(const char* path);
  int (*rename)(const char* from, const char* to);
  int (*chmod)(const char* path, mode_t mode);
};

// The table in use (mutable for tests).
Syscalls& syscalls();
// The table of the real calls.
const Syscalls& RealSyscalls();

// Replaces one entry for the lifetime of the object and restores it afterwards.
template <typename Fn>
class ScopedSyscall {
 public:
  ScopedSyscall(Fn Syscalls::*member, Fn replacement) : member_(member) {
    saved_ = syscalls().*member_;
    syscalls().*member_ = replacement;
  }
  ~ScopedSyscall() { syscalls().*member_ = saved_; }
  ScopedSyscall(const ScopedSyscall&) = delete;
  ScopedSyscall& operator=(const ScopedSyscall&) = delete;

 private:
  Fn Syscalls::*member_;
  Fn saved_;
};

}  // namespace rotu::platform
