#include "engine/table/file_helpers.h"

#include <vector>

#include "engine/table/engine.h"
#include "engine/table/errors.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/tempfile.h"

namespace rotu::engine {

std::string UniqueFilename(Engine& engine) {
  return UniqueFilename(engine, platform::TempDirectory());
}

std::string UniqueFilename(Engine& engine, const std::string& folder) {
  std::string path;
  platform::File file;
  const platform::OsError err = platform::CreateTempFile(folder, "TZP", ".TMP", &path, file);
  if (err != platform::kOk) {
    engine.ReportError(err, "Error requesting unique file name [UniqueFilename]");
    return "";
  }
  file.Close();
  return platform::FullPath(path);
}

uint32_t EraseFile(Engine& engine, const std::string& name) {
  // Taking the deny-all share first keeps a table that a POS program or another station has
  // open from being erased under it; the platform unlinks while still holding it.
  const platform::OsError err = platform::DeleteFile(name);
  engine.SetIoResult(err);
  return err;
}

uint32_t EraseFiles(Engine& engine, const std::string& pattern) {
  const std::string base = platform::BaseName(pattern);
  if (!platform::HasWildcards(base)) {
    const uint32_t err = EraseFile(engine, pattern);
    if (err != 0) engine.ReportError(err, "Error erasing " + pattern);
    return err;
  }
  const std::string dir = platform::ResolveExistingPath(platform::DirName(pattern));
  std::vector<std::string> names;
  // A folder that cannot be listed holds nothing to erase.
  if (platform::ListFiles(dir, &names) != platform::kOk) return 0;
  int failed = 0;
  for (const std::string& name : names) {
    if (!platform::MatchesWildcard(base, name)) continue;
    if (EraseFile(engine, platform::JoinPath(dir, name)) != 0) ++failed;
  }
  if (failed == 0) return 0;
  engine.ReportError(kErrAccessDenied,
                     "Could not erase " + std::to_string(failed) + " files like " + pattern);
  return kErrAccessDenied;
}

}  // namespace rotu::engine
