#pragma once

#include <string>
#include <string_view>

namespace rotu::platform {

// POS folders copied from Windows hold names such as "DATOS_A.DBF" while the system asks for
// "datos_a.dbf". A path that exists as given is returned unchanged; otherwise each missing
// component is matched case-insensitively (ASCII letters) in its folder, and a unique match is
// taken. With no match, or more than one, the path is returned as given.
std::string ResolveExistingPath(const std::string& path);

// Folder part of a path without the trailing separator ("" for a bare name, "/" for the root).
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

}  // namespace rotu::platform
