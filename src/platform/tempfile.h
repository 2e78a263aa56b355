#pragma once

#include <string>
#include <string_view>

#include "platform/file.h"

namespace rotu::platform {

// The system's temporary folder ($TMPDIR, else /tmp; on Windows the user's TEMP folder), without
// a trailing separator.
std::string TempDirectory();

// Creates a new, empty file `dir/prefix` + a unique suffix + `extension` (given with its dot, or
// empty) that did not exist before, open read/write deny-all. `*path` receives its name.
OsError CreateTempFile(const std::string& dir, const std::string& prefix,
                       const std::string& extension, std::string* path, File& out);

// Files replaced whole: the new contents go to a temporary file in the same folder, which takes
// the old file's place in one step once complete, so a failure (a full disk, a cancelled run)
// leaves the old file as it was and never a half-written one.
//
// Creates an empty temporary file beside `path` (a name starting with ".rotu-"), with the
// permissions of `path` when it exists and those of a new file otherwise; `*temp` receives its
// name.
OsError CreateTempBeside(const std::string& path, std::string* temp);
// Moves `from` over `to` in one step.
OsError RenameReplacing(const std::string& from, const std::string& to);
// Replaces `path` with `bytes`: written to a temporary file beside it, flushed to the disk, then
// renamed over it. On failure the temporary file is removed, `path` is as it was, and `*failed`
// (when given) says at which step.
enum class ReplaceStep { kCreate, kWrite, kRename };
OsError ReplaceFileContents(const std::string& path, std::string_view bytes,
                            ReplaceStep* failed = nullptr);

}  // namespace rotu::platform
