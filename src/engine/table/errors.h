#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/oserror.h"

namespace rotu::engine {

// The error numbers by name (kErrNotDbase, kErrFileNotFound, ...): the one table of error
// numbers (platform/error_codes.def) names them for the platform layer and the engine alike.
using namespace platform::error_codes;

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
