#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/oserror.h"

namespace rotu::platform {

// POS folders copied from Windows hold names such as "DATOS_A.DBF" while the system asks for
// "datos_a.dbf". A path that exists as given is returned unchanged; otherwise each missing
// component is matched case-insensitively (ASCII letters) in its folder, and a unique match is
// taken. With no match, or more than one, the path is returned as given. On Windows, whose names
// are case-insensitive, the path is always returned as given.
std::string ResolveExistingPath(const std::string& path);

// Paths use the system's separator: "/" on POSIX; on Windows the backslash (and "/", which
// Windows takes too), with drive letters (C:\Datos) and network shares (\\tienda\datos).
bool IsPathSeparator(char c);
// Whether a path names its place from a root (/x, C:\x, \\server\share\x).
bool IsAbsolutePath(std::string_view path);

// Folder part of a path without the trailing separator ("" for a bare name; a root keeps its
// separator: "/", C:\ on Windows).
std::string DirName(std::string_view path);
// Last component of a path.
std::string BaseName(std::string_view path);
// The path made absolute against the current folder, with "." and ".." components folded.
std::string FullPath(std::string_view path);
// Joins a folder and a name with one separator.
std::string JoinPath(std::string_view dir, std::string_view name);
// Whether the last component has an extension (a dot after its first character).
bool HasExtension(std::string_view path);
// The extension without the dot ("" when none).
std::string Extension(std::string_view path);
// The path with its extension (if any) replaced by `ext` (given without the dot).
std::string ChangeExtension(std::string_view path, std::string_view ext);
// ASCII case-insensitive equality.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Whether a name holds the wildcards "*" or "?".
bool HasWildcards(std::string_view name);
// File-name matching as on the POS stations: "*" any run of characters, "?" exactly one, ASCII
// letters in either case; a pattern ending in ".*" also matches names without an extension
// ("*.*" matches every name).
bool MatchesWildcard(std::string_view pattern, std::string_view name);
// Whether this user may create files in a folder (on Windows: tried with a file made and
// removed at once, as the folder's permissions say more than its attributes).
bool CanWriteIn(const std::string& folder);

// Creates a folder (its parent must exist); 183 (already exists) when it is there already.
OsError MakeDirectory(const std::string& path);

// The names of the regular files (symbolic links followed) in a folder, in no set order.
OsError ListFiles(const std::string& dir, std::vector<std::string>* names);

}  // namespace rotu::platform
