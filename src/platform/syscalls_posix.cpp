#include "platform/syscalls.h"

#include <fcntl.h>
#include <unistd.h>

namespace rotu::platform {
namespace {

int RealOpen(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
int RealFcntlLock(int fd, int cmd, struct flock* lock) {
  return ::fcntl(fd, cmd, lock);
}

const Syscalls kReal = {
    &RealOpen,    &::close, &::pread, &::pwrite, &RealFcntlLock,
    &::ftruncate, &::fsync, &::fstat, &::unlink,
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
