/*
 * Small test helpers over platform::json: parse one text or JSON Lines, read a number as an
 * integer, and read a file whole as text.
 */
#include "support/json.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace rotu::testing {

JsonValue ParseJson(std::string_view text) {
  return platform::json::Parse(text);
}

std::vector<JsonValue> ParseJsonLines(std::string_view text) {
  std::vector<JsonValue> values;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // Lines holding only spaces, tabs or CR are skipped, so CRLF endings and a trailing newline
    // yield no extra values.
    if (line.find_first_not_of(" \t\r") != std::string_view::npos) {
      values.push_back(ParseJson(line));
    }
    // On the last line end equals the size, so start passes it and the loop stops.
    start = end + 1;
  }
  return values;
}

long long Int(const JsonValue& value) {
  // 3.0 passes and 3.5 throws; NaN also throws because floor(NaN) never equals NaN.
  if (value.kind != JsonValue::Kind::kNumber || std::floor(value.number) != value.number) {
    throw std::runtime_error("JSON: not a whole number");
  }
  return static_cast<long long>(value.number);
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace rotu::testing
