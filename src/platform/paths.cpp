#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace rotu::platform {
namespace {

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Exists(const std::string& path) {
  struct stat st = {};
  return ::lstat(path.c_str(), &st) == 0;
}

size_t LastSeparator(std::string_view path) {
  return path.find_last_of('/');
}

}  // namespace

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
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string BaseName(std::string_view path) {
  const size_t slash = LastSeparator(path);
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out(dir);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string ResolveExistingPath(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  const std::string base = BaseName(path);
  if (base.empty() || base == "." || base == "..") return path;
  std::string dir = DirName(path);
  if (!dir.empty() && !Exists(dir)) {
    const std::string resolved = ResolveExistingPath(dir);
    if (resolved == dir) return path;
    dir = resolved;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.empty() ? "." : dir.c_str()),
                                             &::closedir);
  if (!handle) return path;
  std::string match;
  int matches = 0;
  while (const dirent* entry = ::readdir(handle.get())) {
    if (EqualsIgnoreCase(entry->d_name, base)) {
      match = entry->d_name;
      ++matches;
    }
  }
  if (matches != 1) return path;
  return JoinPath(dir, match);
}

std::string FullPath(std::string_view path) {
  std::string absolute;
  if (!path.empty() && path.front() == '/') {
    absolute = std::string(path);
  } else {
    std::vector<char> cwd(4096);
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return std::string(path);
    absolute = JoinPath(cwd.data(), path);
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= absolute.size()) {
    size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    const std::string part = absolute.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& part : parts)
    out += "/" + part;
  return out.empty() ? "/" : out;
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

OsError ListFiles(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  const std::string folder = dir.empty() ? "." : dir;
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(folder.c_str()), &::closedir);
  if (!handle) return MapErrno(errno, IoKind::kOther);
  while (const dirent* entry = ::readdir(handle.get())) {
    struct stat st = {};
    if (::stat(JoinPath(folder, entry->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      names->push_back(entry->d_name);
    }
  }
  return kOk;
}

}  // namespace rotu::platform
