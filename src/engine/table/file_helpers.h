#pragma once

#include <cstdint>
#include <string>

namespace rotu::engine {

class Engine;

// Temporary and disposable files of the engine (the run files of an index build, work files).

// Creates a new, empty file "TZP" + a unique suffix + ".TMP" in the system's temporary folder
// and returns its full name. On failure reports the system code with "Error requesting unique
// file name [UniqueFilename]" and returns "".
std::string UniqueFilename(Engine& engine);
// The same in a given folder.
std::string UniqueFilename(Engine& engine, const std::string& folder);

// Erases one file, but only when no other handle (of this or another program) has it open: the
// file is taken for exclusive use first. Returns the system code, 0 on success (2 when it does
// not exist, 32 while another handle holds it, 5 for a folder), and stores it as the engine's
// current code. Reports nothing.
uint32_t EraseFile(Engine& engine, const std::string& name);

// Erases the files a name or pattern designates. Without wildcards: EraseFile, and a failure is
// reported with its code and "Error erasing " + name. With "*" or "?" in the last component:
// every matching file of that folder (case-insensitive) is erased with EraseFile; when some
// cannot be, code 5 is reported with "Could not erase " + count + " files like " + pattern.
// Returns the reported code, 0 when nothing failed (also when nothing matched).
uint32_t EraseFiles(Engine& engine, const std::string& pattern);

}  // namespace rotu::engine
