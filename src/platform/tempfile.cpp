#include "platform/tempfile.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/paths.h"

namespace rotu::platform {

std::string TempDirectory() {
  const char* env = std::getenv("TMPDIR");
  std::string dir = (env != nullptr && *env != '\0') ? env : "/tmp";
  while (dir.size() > 1 && dir.back() == '/')
    dir.pop_back();
  return dir;
}

OsError CreateTempFile(const std::string& dir, const std::string& prefix,
                       const std::string& extension, std::string* path, File& out) {
  static std::atomic<unsigned> counter{0};
  const unsigned seed =
      static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(TickCountMs());
  OsError err = kErrFileExists;
  for (int attempt = 0; attempt < 1000 && err == kErrFileExists; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%05X", (seed + counter++ * 7919u) & 0xFFFFFu);
    *path = JoinPath(dir, prefix + suffix + extension);
    err = File::CreateNew(*path, out);
  }
  return err;
}

}  // namespace rotu::platform
