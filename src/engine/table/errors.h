#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace rotu::engine {

// Engine error codes used by name in the code (the full table with texts is error_codes.def).
enum ErrorCode : uint16_t {
  kErrNone = 0,
  kErrFileNotFound = 2,
  kErrAccessDenied = 5,
  kErrDeviceWrite = 29,
  kErrDeviceRead = 30,
  kErrRead = 100,
  kErrWrite = 101,
  kErrNotDbase = 210,
  kErrFieldType = 211,
  kErrBeyondRange = 212,
  kErrUnexpectedEof = 213,
  kErrNoDatabase = 215,
  kErrInsufficientMemory = 217,
  kErrInvalidParameter = 220,
  kErrIndexNotOpen = 221,
  kErrCorruptedIndex = 222,
  kErrExclusiveRequired = 225,
  kErrInternal = 254,
  kErrInvalidSize = 266,
  kErrInvalidMemoAddress = 1003,
  kErrMemoAlreadyOpen = 1007,
  kErrMemoLock = 1017,
  kErrMemoUnlock = 1018,
  kErrMemoOperation = 1019,
  kErrInvalidOperation = 1103,
  kErrRecordNotLocked = 1200,
  kErrFileNotLocked = 1201,
  kErrSemaphore = 1202,
};

// The description of a code alone ("File not found"); "" for 0, "Network Error" for 1203..1299,
// "Undefined error" for every code without a row.
const char* ErrorDescription(uint32_t code);

// "Error # " + code + " (" + description + ")", or "" for 0.
std::string ErrorText(uint32_t code);

// What the "Program halted." box shows: the error text, a line break and the detail, cut to
// 255 characters as a whole.
std::string HaltBoxText(const std::string& text, const std::string& detail);

// The engine exception: a message text and nothing else.
class EVerorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace rotu::engine
