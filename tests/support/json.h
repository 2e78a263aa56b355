#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rotu::testing {

// A parsed JSON value, for comparing expected files and command output in tests. Objects keep
// their members in the order written.
struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string string;  // UTF-8
  std::vector<JsonValue> array;
  std::vector<std::pair<std::string, JsonValue>> object;

  // The member named `key`, or nullptr (also when this is not an object).
  const JsonValue* Find(std::string_view key) const;
  // The member named `key`; throws std::runtime_error when there is none.
  const JsonValue& at(std::string_view key) const;
  // The number as an integer; throws std::runtime_error when it is not a whole number.
  long long Int() const;
};

// Parses one JSON text (surrounding blanks allowed). Malformed input throws std::runtime_error
// naming the byte offset.
JsonValue ParseJson(std::string_view text);

// Parses JSON Lines: one value per non-empty line.
std::vector<JsonValue> ParseJsonLines(std::string_view text);

// The whole file as text; throws std::runtime_error when it cannot be read.
std::string ReadTextFile(const std::string& path);

}  // namespace rotu::testing
