#pragma once

#include <string>

#include "platform/file.h"

namespace rotu::platform {

// The system's temporary folder ($TMPDIR, else /tmp), without a trailing separator.
std::string TempDirectory();

// Creates a new, empty file `dir/prefix` + a unique suffix + `extension` (given with its dot, or
// empty) that did not exist before, open read/write deny-all. `*path` receives its name.
OsError CreateTempFile(const std::string& dir, const std::string& prefix,
                       const std::string& extension, std::string* path, File& out);

}  // namespace rotu::platform
