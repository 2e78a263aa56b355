#pragma once

#include <memory>
#include <string>

#include "platform/file.h"
#include "support/child.h"

namespace rotu::testing {

// The "other station" of a lock or share-mode test: a second handle in this process, or a
// handle in a child process. Lock tests run once with each.
class OtherHolder {
 public:
  virtual ~OtherHolder() = default;
  virtual platform::OsError Open(const std::string& path, uint8_t mode) = 0;
  virtual platform::OsError Lock(uint64_t offset, uint64_t length) = 0;
  virtual platform::OsError Unlock(uint64_t offset, uint64_t length) = 0;
  virtual void Close() = 0;
};

enum class HolderKind { kSameProcess, kChildProcess };
std::unique_ptr<OtherHolder> MakeHolder(HolderKind kind);
std::string HolderName(HolderKind kind);

}  // namespace rotu::testing
