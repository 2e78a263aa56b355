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

// Replaces `path` with `bytes` through a new file beside it that takes the old file's place only
// once it is complete and flushed, so a failure leaves any earlier file as it was.
OsError ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace rotu::platform
