#pragma once

#include <cstdint>

namespace rotu::platform {

// Operating-system failures are carried as the Win32 error numbers that the POS programs and
// the engine's error table use, so a message reads the same on every station: on Windows the
// system's own codes as they come, on POSIX systems mapped from errno. 0 is success.
using OsError = uint32_t;

inline constexpr OsError kOk = 0;

// The error numbers the sources use by name (kErrFileNotFound, kErrSharingViolation, ...), the
// operating system's and the engine's, from the one table of error numbers.
namespace error_codes {
#define ROTU_ERROR(code, description)
#define ROTU_NAMED_ERROR(name, code, description) inline constexpr OsError name = code;
#define ROTU_NAMED_CODE(name, code) inline constexpr OsError name = code;
#include "platform/error_codes.def"
#undef ROTU_NAMED_CODE
#undef ROTU_NAMED_ERROR
#undef ROTU_ERROR
}  // namespace error_codes
using namespace error_codes;

#ifndef _WIN32
// What the failed call was doing; an I/O error reads as 100 on input and 101 on output.
enum class IoKind { kOpen, kRead, kWrite, kLock, kOther };

// Maps an errno value to the Win32 number.
OsError MapErrno(int err, IoKind kind);
#endif

}  // namespace rotu::platform
