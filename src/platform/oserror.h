#pragma once

#include <cstdint>

namespace rotu::platform {

// Operating-system failures are carried as the Win32 error numbers that the POS programs and
// the engine's error table use, so a message reads the same on every station: on Windows the
// system's own codes as they come, on POSIX systems mapped from errno. 0 is success.
using OsError = uint32_t;

inline constexpr OsError kOk = 0;
inline constexpr OsError kErrFileNotFound = 2;
inline constexpr OsError kErrPathNotFound = 3;
inline constexpr OsError kErrTooManyOpenFiles = 4;
inline constexpr OsError kErrAccessDenied = 5;
inline constexpr OsError kErrInvalidHandle = 6;
inline constexpr OsError kErrNotEnoughMemory = 8;
inline constexpr OsError kErrWriteProtected = 19;
inline constexpr OsError kErrSeek = 25;
inline constexpr OsError kErrSharingViolation = 32;
inline constexpr OsError kErrLockViolation = 33;
inline constexpr OsError kErrFileExists = 80;
inline constexpr OsError kErrInvalidParameter = 87;
inline constexpr OsError kErrAlreadyExists = 183;
inline constexpr OsError kErrDiskRead = 100;
inline constexpr OsError kErrDiskWrite = 101;

#ifndef _WIN32
// What the failed call was doing; an I/O error reads as 100 on input and 101 on output.
enum class IoKind { kOpen, kRead, kWrite, kLock, kOther };

// Maps an errno value to the Win32 number.
OsError MapErrno(int err, IoKind kind);
#endif

}  // namespace rotu::platform
