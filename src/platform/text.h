#pragma once

#include <string>
#include <string_view>

namespace rotu::platform {

// What Trim removes unless told otherwise: blanks and tabs.
inline constexpr std::string_view kBlanks = " \t";

// `s` without the characters of `blanks` at both ends (or the right end only); TrimView without
// a copy.
inline std::string_view TrimView(std::string_view s, std::string_view blanks = kBlanks) {
  const size_t start = s.find_first_not_of(blanks);
  if (start == std::string_view::npos) return {};
  return s.substr(start, s.find_last_not_of(blanks) - start + 1);
}

inline std::string Trim(std::string_view s, std::string_view blanks = kBlanks) {
  return std::string(TrimView(s, blanks));
}

inline std::string TrimRight(std::string_view s, std::string_view blanks = kBlanks) {
  const size_t end = s.find_last_not_of(blanks);
  return std::string(end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1));
}

// ASCII letters upper-cased; every other byte as it is (names of fields, tags and aliases).
inline char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string UpperAscii(std::string s) {
  for (char& c : s)
    c = UpperAscii(c);
  return s;
}

// `cp` appended to `out` as UTF-8 (one to four bytes).
inline void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace rotu::platform
