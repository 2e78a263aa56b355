#pragma once

#include <string>
#include <string_view>

namespace rotu::platform {

// Blanks and tabs removed from both ends (or the right end only).
inline std::string Trim(std::string_view s) {
  size_t start = 0;
  size_t end = s.size();
  while (start < end && (s[start] == ' ' || s[start] == '\t'))
    ++start;
  while (end > start && (s[end - 1] == ' ' || s[end - 1] == '\t'))
    --end;
  return std::string(s.substr(start, end - start));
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

}  // namespace rotu::platform
