/*
 * The POSIX side of the path helpers in paths.h: finding a file whose name differs only in case,
 * making a path absolute, testing write access, creating a folder and listing regular files.
 * ResolveExistingPath fixes each missing folder by recursion before matching the last name, using
 * DirName, BaseName, JoinPath and EqualsIgnoreCase. Failures from mkdir and opendir become Win32
 * numbers through MapErrno.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace rotu::platform {
namespace {

// lstat does not follow links, so a dangling symbolic link still counts as existing and its path
// is returned as given.
bool Exists(const std::string& path) {
  struct stat st = {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string ResolveExistingPath(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  const std::string base = BaseName(path);
  // A path ending in a separator, "." or ".." has no name that could be matched by case.
  if (base.empty() || base == "." || base == "..") return path;
  std::string dir = DirName(path);
  // The folder is resolved first: with "/data/DATOS/x.dbf" and only "/data/datos" on disk, the
  // recursion gives "/data/datos" and "x.dbf" is then matched inside it; a folder that cannot be
  // found returns the whole path unchanged.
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
  // No match, or two names that differ only in case ("Datos.dbf" and "DATOS.DBF"), leaves the path
  // as given.
  if (matches != 1) return path;
  return JoinPath(dir, match);
}

std::string FullPath(std::string_view path) {
  std::string absolute;
  if (!path.empty() && path.front() == '/') {
    absolute = std::string(path);
  } else {
    std::vector<char> cwd(4096);
    // When the current folder does not fit in 4096 bytes, getcwd fails and the path comes back as
    // given, still relative.
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return std::string(path);
    absolute = JoinPath(cwd.data(), path);
  }
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty pieces are dropped, so "//" and a trailing slash vanish, and ".." at the root is
  // ignored: "/a/../../b" gives "/b".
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

bool CanWriteIn(const std::string& folder) {
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

OsError MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return kOk;
  return errno == EEXIST ? kErrAlreadyExists : MapErrno(errno, IoKind::kWrite);
}

OsError ListFiles(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  const std::string folder = dir.empty() ? "." : dir;
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(folder.c_str()), &::closedir);
  if (!handle) return MapErrno(errno, IoKind::kOther);
  while (const dirent* entry = ::readdir(handle.get())) {
    struct stat st = {};
    // stat follows links, so a link to a regular file is listed; "." and ".." fail S_ISREG.
    if (::stat(JoinPath(folder, entry->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      names->push_back(entry->d_name);
    }
  }
  return kOk;
}

}  // namespace rotu::platform
