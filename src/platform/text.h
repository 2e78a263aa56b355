#pragma once

#include <string>
#include <string_view>

namespace rotu::platform {

// Blanks and tabs removed from both ends (or the right end only); TrimView without a copy.
inline std::string_view TrimView(std::string_view s) {
  size_t start = 0;
  size_t end = s.size();
  while (start < end && (s[start] == ' ' || s[start] == '\t'))
    ++start;
  while (end > start && (s[end - 1] == ' ' || s[end - 1] == '\t'))
    --end;
  return s.substr(start, end - start);
}

inline std::string Trim(std::string_view s) {
  return std::string(TrimView(s));
}

inline std::string TrimRight(std::string_view s) {
  size_t end = s.size();
  while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t'))
    --end;
  return std::string(s.substr(0, end));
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
