#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace rotu::testing {

// A parsed JSON value, for comparing expected files and command output in tests (the reader
// layouts are read with). Objects keep their members in the order written.
using JsonValue = platform::json::Value;

// Parses one JSON text (surrounding blanks allowed); malformed input throws
// platform::json::ParseError.
JsonValue ParseJson(std::string_view text);

// Parses JSON Lines: one value per non-empty line.
std::vector<JsonValue> ParseJsonLines(std::string_view text);

// The number as an integer; throws std::runtime_error when it is not a whole number.
long long Int(const JsonValue& value);

// The whole file as text; throws std::runtime_error when it cannot be read.
std::string ReadTextFile(const std::string& path);

}  // namespace rotu::testing
