#include "platform/paths.h"

namespace rotu::platform {
namespace {

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where the folder part of a path ends: its last separator, or on Windows the colon of a bare
// drive ("C:name"); npos when there is none.
size_t LastSeparator(std::string_view path) {
#ifdef _WIN32
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string_view::npos && path.size() >= 2 && path[1] == ':') return 1;
  return slash;
#else
  return path.find_last_of('/');
#endif
}

// The length of the root of a path: "/"; on Windows also C:\ and C: and \\server\share\ (the
// separator after the share included). 0 for a relative path.
size_t RootLength(std::string_view path) {
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':') {
    return (path.size() >= 3 && IsPathSeparator(path[2])) ? 3 : 2;
  }
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    // A UNC root: two separators, the server, a separator, the share and its separator.
    size_t at = path.find_first_of("\\/", 2);
    if (at == std::string_view::npos) return path.size();
    at = path.find_first_of("\\/", at + 1);
    return at == std::string_view::npos ? path.size() : at + 1;
  }
#endif
  return (!path.empty() && IsPathSeparator(path[0])) ? 1 : 0;
}

}  // namespace

bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

bool IsAbsolutePath(std::string_view path) {
#ifdef _WIN32
  return RootLength(path) >= 3 || (path.size() >= 2 && IsPathSeparator(path[0]));
#else
  return RootLength(path) > 0;
#endif
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string DirName(std::string_view path) {
  const size_t slash = LastSeparator(path);
  if (slash == std::string_view::npos) return "";
  // The root keeps its separator ("/", C:\); a bare drive its colon ("C:").
  const size_t root = RootLength(path);
  if (slash < root) return std::string(path.substr(0, root));
  return std::string(path.substr(0, slash));
}

std::string BaseName(std::string_view path) {
  const size_t slash = LastSeparator(path);
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out(dir);
#ifdef _WIN32
  if (!IsPathSeparator(out.back()) && !(out.size() == 2 && out[1] == ':')) out += '\\';
#else
  if (out.back() != '/') out += '/';
#endif
  out += name;
  return out;
}

bool HasExtension(std::string_view path) {
  const std::string base = BaseName(path);
  const size_t dot = base.find_last_of('.');
  return dot != std::string::npos && dot > 0;
}

std::string Extension(std::string_view path) {
  const std::string base = BaseName(path);
  const size_t dot = base.find_last_of('.');
  return (dot == std::string::npos || dot == 0) ? "" : base.substr(dot + 1);
}

std::string ChangeExtension(std::string_view path, std::string_view ext) {
  std::string out(path);
  if (HasExtension(path)) out.erase(out.size() - Extension(path).size() - 1);
  out += '.';
  out += ext;
  return out;
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != name.npos;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  // Greedy matching that backtracks only to the last "*": linear for patterns with one star
  // and never worse than quadratic.
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      break;
    }
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  if (p == pattern.size() && n == name.size()) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return MatchesWildcard(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

}  // namespace rotu::platform
