/*
 * Implements ProtocolStation over two files: the table, whose byte at kTableByte is locked around
 * Login and Logout, and the "@S@" semaphore file beside it. The semaphore's 4-byte record at
 * offset 0 holds the count of logged-in stations (byte 0), the reader count or writer mark (byte
 * 1), and a little-endian 16-bit change counter (bytes 2-3). Every change to the record is read,
 * modified and written while bytes 1..4 are locked through LockRegion. Login must come first,
 * because it opens both files and sets name_.
 */
#include "support/protocol_station.h"

#include "platform/clock.h"
#include "platform/coding.h"
#include "platform/paths.h"

namespace rotu::testing {
namespace {

constexpr uint64_t kTableByte = 0x40000000;

// One attempt every 100 ms for 10 seconds, as the POS programs lock.
bool LockPolling(platform::File& file, uint64_t offset, uint64_t length) {
  // 100 attempts with 100 ms sleeps give about 10 seconds; a failed last attempt also sleeps.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (file.LockRange(offset, length) == platform::kOk) return true;
    platform::SleepMs(100);
  }
  return false;
}

}  // namespace

bool ProtocolStation::ReadRecord() {
  size_t got = 0;
  // A short read counts as failure, for example from an empty file.
  return semaphore_.Read(0, record_.data(), 4, &got) == platform::kOk && got == 4;
}

bool ProtocolStation::WriteRecord() {
  return semaphore_.Write(0, record_.data(), 4) == platform::kOk;
}

std::string ProtocolStation::LockRegion() {
  return LockPolling(semaphore_, 1, 4) ? "" : "10 second timeout: Cannot lock " + name_;
}

std::string ProtocolStation::UnlockRegion() {
  return semaphore_.UnlockRange(1, 4) == platform::kOk ? "" : "Cannot unlock " + name_;
}

std::string ProtocolStation::Login(const std::string& table) {
  name_ = platform::ChangeExtension(table, "@S@");
  if (platform::File::Open(table, platform::kModeReadWriteDenyNone, table_) != platform::kOk)
    return "Cannot open " + table;
  if (!LockPolling(table_, kTableByte, 1)) return "Cannot lock database for: " + name_;
  std::string failure;
  // Opening an existing semaphore deny-all succeeds only when no other station has it open; this
  // station then starts the record afresh, and otherwise it joins through the deny-none open
  // below.
  const platform::OsError fresh =
      platform::FileExists(name_)
          ? platform::File::Open(name_, platform::kModeReadWriteDenyAll, semaphore_)
          : platform::File::Create(name_, semaphore_);
  if (fresh == platform::kOk) {
    record_.fill(0);
    // The file is cut, zeroed, and only then reopened to others by switching to deny-none.
    if (semaphore_.Truncate(0) != platform::kOk || !WriteRecord() ||
        semaphore_.ChangeShareMode(platform::kModeReadWriteDenyNone) != platform::kOk) {
      failure = "Cannot write to: " + name_;
    } else {
      failure = LockRegion();
    }
  } else if (platform::File::Open(name_, platform::kModeReadWriteDenyNone, semaphore_) !=
             platform::kOk) {
    failure = "Cannot open: " + name_;
  } else {
    failure = LockRegion();
    platform::SleepMs(50);
    if (failure.empty() && !ReadRecord()) failure = "Cannot read: " + name_;
  }
  if (failure.empty()) {
    // Byte 0 counts the stations logged in.
    ++record_[0];
    if (!WriteRecord()) failure = "Cannot write to: " + name_;
    const std::string unlocked = UnlockRegion();
    // A write failure is reported before an unlock failure, but the unlock is always attempted.
    if (failure.empty()) failure = unlocked;
  }
  // Every path that locked the table byte reaches this release.
  table_.UnlockRange(kTableByte, 1);
  return failure;
}

std::string ProtocolStation::Logout() {
  if (!LockPolling(table_, kTableByte, 1)) return "Cannot lock database for: " + name_;
  std::string failure = LockRegion();
  bool last = false;
  if (failure.empty()) {
    if (ReadRecord()) {
      // The reader count is lowered only for this station's own read.
      if (reader_ && record_[1] > 0) --record_[1];
      if (record_[0] > 0) --record_[0];
      last = record_[0] == 0;
      WriteRecord();
    }
    failure = UnlockRegion();
  }
  semaphore_.Close();
  // The last station out deletes the semaphore, after closing its own handle.
  if (last) platform::DeleteFile(name_);
  table_.UnlockRange(kTableByte, 1);
  table_.Close();
  return failure;
}

std::string ProtocolStation::TakeWrite(uint32_t timeout_seconds) {
  const uint64_t start = platform::TickCountMs();
  for (;;) {
    platform::SleepMs(1);
    // The first, unlocked read is a cheap check; the record is read again under the lock because
    // another station can change it in between.
    if (!ReadRecord()) continue;
    if (std::string failure = LockRegion(); !failure.empty()) return failure;
    if (!ReadRecord()) {
      UnlockRegion();
      return "Cannot read: " + name_;
    }
    if (record_[1] == 0) break;
    UnlockRegion();
    // Whole seconds: with a timeout of 2, it gives up at the first busy round after 3000 ms.
    if ((platform::TickCountMs() - start) / 1000 > timeout_seconds)
      return std::to_string(timeout_seconds) + " second timeout, cannot read: " + name_;
  }
  // On success the region stays locked until ReleaseWrite unlocks it.
  record_[1] = 1;
  if (!WriteRecord()) {
    UnlockRegion();
    return "Cannot write to: " + name_;
  }
  writer_ = true;
  return "";
}

std::string ProtocolStation::ReleaseWrite() {
  if (ReadRecord()) {
    // The counter skips 0xFFFF: after 0xFFFE it becomes 0.
    uint16_t counter = static_cast<uint16_t>(platform::LoadLE16(record_.data() + 2) + 1);
    if (counter == 0xFFFF) counter = 0;
    platform::StoreLE16(record_.data() + 2, counter);
    record_[1] = 0;
    WriteRecord();
  }
  writer_ = false;
  return UnlockRegion();
}

std::string ProtocolStation::EnterRead() {
  if (std::string failure = LockRegion(); !failure.empty()) return failure;
  std::string failure;
  if (!ReadRecord()) {
    failure = "Cannot read: " + name_;
  } else {
    // The reader count stops at 127.
    if (record_[1] < 127) ++record_[1];
    if (!WriteRecord()) failure = "Cannot write to: " + name_;
  }
  const std::string unlocked = UnlockRegion();
  if (failure.empty()) failure = unlocked;
  // It is set only when the count was written and unlocked, so Logout undoes only a read that was
  // counted.
  reader_ = failure.empty();
  return failure;
}

std::string ProtocolStation::LeaveRead() {
  if (std::string failure = LockRegion(); !failure.empty()) return failure;
  if (ReadRecord()) {
    // The count never goes below 0.
    if (record_[1] >= 1) --record_[1];
    WriteRecord();
  }
  reader_ = false;
  return UnlockRegion();
}

}  // namespace rotu::testing
