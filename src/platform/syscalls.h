#pragma once

#ifdef _WIN32
#include <cstdint>
#else
#include <sys/stat.h>
#include <sys/types.h>

struct flock;
#endif

namespace rotu::platform {

// Every operating-system call of the platform's file layer goes through this table. Tests replace
// an entry (see ScopedSyscall) to make the Nth write, lock or flush fail, and so prove that a
// failed call is reported and damages nothing. Production code never changes it.
#ifdef _WIN32
// The Win32 calls, each in the one form the file layer uses (handles as void*). An entry returns
// non-zero on success; on failure zero (INVALID_HANDLE_VALUE for create_file) with the reason in
// the thread's last-error code, as the Win32 call leaves it.
struct Syscalls {
  // CreateFileW with FILE_ATTRIBUTE_NORMAL.
  void* (*create_file)(const wchar_t* path, uint32_t access, uint32_t share, uint32_t disposition);
  int (*close_handle)(void* handle);
  // ReadFile and WriteFile at an offset (an OVERLAPPED position on a synchronous handle).
  int (*read_at)(void* handle, void* buffer, uint32_t count, uint64_t offset, uint32_t* done);
  int (*write_at)(void* handle, const void* buffer, uint32_t count, uint64_t offset,
                  uint32_t* done);
  // LockFileEx (exclusive, failing at once) and UnlockFileEx.
  int (*lock_range)(void* handle, uint64_t offset, uint64_t length);
  int (*unlock_range)(void* handle, uint64_t offset, uint64_t length);
  int (*flush)(void* handle);                     // FlushFileBuffers
  int (*set_size)(void* handle, uint64_t size);   // SetFilePointerEx + SetEndOfFile
  int (*get_size)(void* handle, uint64_t* size);  // GetFileSizeEx
  int (*delete_file)(const wchar_t* path);        // DeleteFileW
};

// Sets the thread's last-error code: how a replacement entry reports its failure.
void SetLastOsError(uint32_t code);
#else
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
#endif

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
