/*
 * TempDir creates a uniquely named "rotu-test-" folder under the system's temporary folder and
 * removes it, with everything in it, when destroyed. File joins names into that folder. The
 * ReadAll and WriteAll helpers move whole files as bytes, by path or through an open handle.
 */
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/paths.h"
#include "platform/tempfile.h"

namespace rotu::testing {

TempDir::TempDir() {
  std::random_device random;
  // Up to 100 random names are tried; if all fail, path_ stays empty and the destructor removes
  // nothing.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    char suffix[16];
    // Eight hex digits, which fit easily in the 16-byte buffer.
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    const std::string candidate =
        platform::JoinPath(platform::TempDirectory(), std::string("rotu-test-") + suffix);
    if (platform::MakeDirectory(candidate) == platform::kOk) path_ = candidate;
  }
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  // Read-only files and folders left by tests are made removable first.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const {
  return platform::JoinPath(path_, name);
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadAll(const platform::File& file) {
  uint64_t size = 0;
  // Any failure gives an empty vector, so a read error and an empty file look alike.
  if (file.Size(&size) != platform::kOk) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  size_t got = 0;
  if (file.Read(0, bytes.data(), bytes.size(), &got) != platform::kOk) return {};
  // Keeps only the bytes actually read.
  bytes.resize(got);
  return bytes;
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace rotu::testing
