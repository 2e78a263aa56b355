#pragma once

// Files the report layer reads and writes. Written files are replaced whole, through a
// temporary file beside them (platform/tempfile.h); failures come back as a message naming the
// file.

#include <string>
#include <string_view>

namespace rotu::report {

// Creates an empty temporary file in the folder of `path`, with the permissions a new file gets
// (or those of `path` when it exists); its name goes to `*temp`. False with a reason otherwise.
bool CreateTempBeside(const std::string& path, std::string* temp, std::string* error);
// Moves the complete temporary file `temp` over `path`; false with a reason otherwise.
bool RenameOver(const std::string& temp, const std::string& path, std::string* error);

// Replaces `path` with `bytes` through a temporary file beside it, flushed before the rename.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* error);

// The whole file; false with "FILE: reason" when it cannot be read or is larger than `limit`.
bool ReadWholeFile(const std::string& path, size_t limit, std::string* bytes, std::string* error);

}  // namespace rotu::report
