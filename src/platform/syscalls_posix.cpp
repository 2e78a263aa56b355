/*
 * Builds the POSIX table from the real calls, with wrappers for open and fcntl, which are
 * variadic. g_current starts as a copy of kReal that tests may change through syscalls(), while
 * kReal itself never changes.
 */
#include "platform/syscalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace rotu::platform {
namespace {

int RealOpen(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
int RealFcntlLock(int fd, int cmd, struct flock* lock) {
  return ::fcntl(fd, cmd, lock);
}

const Syscalls kReal = {
    &RealOpen, &::close, &::pread,  &::pwrite, &RealFcntlLock, &::ftruncate,
    &::fsync,  &::fstat, &::unlink, &::rename, &::chmod,
};

Syscalls g_current = kReal;

}  // namespace

Syscalls& syscalls() {
  return g_current;
}
const Syscalls& RealSyscalls() {
  return kReal;
}

}  // namespace rotu::platform
