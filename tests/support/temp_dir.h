#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"

namespace rotu::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // A name inside it, joined with the system's separator.
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

std::vector<uint8_t> ReadAll(const std::string& path);
// The whole file through a handle already open: how a test reads a table it holds for exclusive
// use (Windows lets nobody else open it, not even to read).
std::vector<uint8_t> ReadAll(const platform::File& file);
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace rotu::testing
