#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace rotu::testing {

// A station that keeps a table's index semaphore file exactly as the POS programs do and no
// more: the table byte around logins and logouts, the region of bytes 1..4 locked with one
// attempt every 100 ms for at most 10 seconds, the reader count, the writer mark and the change
// counter. It knows nothing of how this system's own stations take turns, so it shows whether a
// POS program gets its turn beside them. It never touches the table's data or index.
//
// Every call returns "" or the reason it gave up.
class ProtocolStation {
 public:
  std::string Login(const std::string& table);
  std::string Logout();
  // Waits until nobody reads or writes, then holds the write semaphore; gives up after
  // `timeout_seconds` of waiting (or after 10 seconds without the region).
  std::string TakeWrite(uint32_t timeout_seconds);
  std::string ReleaseWrite();
  std::string EnterRead();
  std::string LeaveRead();

 private:
  std::string LockRegion();
  std::string UnlockRegion();
  bool ReadRecord();
  bool WriteRecord();

  platform::File table_;
  platform::File semaphore_;
  std::string name_;
  std::array<uint8_t, 4> record_{};
  bool reader_ = false;
  bool writer_ = false;
};

}  // namespace rotu::testing
