/*
 * Small text helpers for xBase filter expressions and number input: quoting a literal, padding to
 * a field width, and a strict decimal parse.
 */
#include "shell/xbase_text.h"

#include <charconv>

namespace rotu::shell {

bool XbaseStringLiteral(std::string_view text, std::string* literal) {
  char quote = '\'';
  // For example, it's becomes "it's", while text with no single quote gets single quotes.
  if (text.find('\'') != std::string_view::npos) {
    if (text.find('"') != std::string_view::npos) return false;
    quote = '"';
  }
  literal->clear();
  literal->reserve(text.size() + 2);
  *literal += quote;
  *literal += text;
  *literal += quote;
  return true;
}

std::string FixedWidth(std::string_view text, size_t width) {
  // "ab" with width 4 gives "ab  ", and "abcdef" gives "abcd".
  std::string fixed(text.substr(0, width));
  fixed.resize(width, ' ');
  return fixed;
}

bool StrToInt(std::string_view text, int* value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  text.remove_prefix(i);
  // from_chars takes a minus sign but not a plus sign.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  if (text.empty()) return false;
  int parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // Trailing characters, blanks included, fail here, as does a value beyond int, which from_chars
  // reports as out of range: " 42" parses but "42 " does not.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  *value = parsed;
  return true;
}

std::string NotAnIntegerMessage(std::string_view text) {
  return "'" + std::string(text) + "' is not a valid integer value";
}

}  // namespace rotu::shell
