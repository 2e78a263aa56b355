/*
 * Translates a POSIX errno value into the program's OsError codes. The kind of operation decides
 * the cases whose meaning depends on it: lock refusals and the fallback for unlisted codes.
 */
#include "platform/oserror.h"

#include <cerrno>

namespace rotu::platform {

OsError MapErrno(int err, IoKind kind) {
  switch (err) {
    case 0:
      return kOk;
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
      // A lock refused by another holder comes back as EACCES or EAGAIN.
      return kind == IoKind::kLock ? kErrLockViolation : kErrAccessDenied;
    case EAGAIN:
      return kind == IoKind::kLock ? kErrLockViolation : kErrSharingViolation;
    case EBADF:
      return kErrInvalidHandle;
    case ENOMEM:
      return kErrNotEnoughMemory;
    case EROFS:
      return kErrWriteProtected;
    case EBUSY:
    case ETXTBSY:
      return kErrSharingViolation;
    case EEXIST:
      return kErrFileExists;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return kErrDiskWrite;
    case ESPIPE:
      return kErrSeek;
    case EINVAL:
      return kErrIncorrectParameter;
    default:
      // Any errno not listed becomes a generic disk error: write for IoKind::kWrite and read for
      // every other kind.
      return kind == IoKind::kWrite ? kErrDiskWrite : kErrDiskRead;
  }
}

}  // namespace rotu::platform
