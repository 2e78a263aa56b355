// Record and file locks of the work areas: byte ranges of the table file counted from
// kLockBase, the same ranges the POS programs lock, so each side keeps the other out.
#include <algorithm>

#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/clock.h"

namespace rotu::engine {
namespace {

using platform::kOk;
using platform::OsError;

// One lock attempt, then the configured retries, then the retry-permission callback.
bool Attempt(Engine& engine, platform::File& file, uint32_t offset, uint32_t length) {
  // Each failed attempt stores its OS code as the current error, so after a false return
  // ErrorCode() holds the last failure. With lock_retry_count 2 the range is tried three times,
  // with a pause of lock_retry_delay_ms between tries. After that, a true from
  // lock_retry_permission resets the count for three more tries.
  const EngineSettings& settings = engine.settings;
  int failures = 0;
  for (;;) {
    const OsError err = LockRange(engine, file, offset, length, true);
    if (err == kOk) return true;
    engine.SetIoResult(err);
    if (++failures <= settings.lock_retry_count) {
      if (settings.lock_retry_delay_ms > 0) platform::SleepMs(settings.lock_retry_delay_ms);
      continue;
    }
    if (settings.lock_retry_permission && settings.lock_retry_permission()) {
      failures = 0;
      continue;
    }
    return false;
  }
}

// An exclusive area holds the file alone, and with locking off there is nothing to share, so only
// the in-memory lock list is kept.
bool TakesOsLocks(const Engine& engine, const WorkArea& area) {
  return engine.settings.locking_enabled && !area.exclusive;
}

// Releases the OS lock of record `n` (when the area takes OS locks); 0 or the OS code.
OsError ReleaseRecord(Engine& engine, WorkArea& area, int32_t n) {
  if (!TakesOsLocks(engine, area)) return kOk;
  return LockRange(engine, area.dbf.handle, RecordLockOffset(area.dbf, n), area.dbf.record_length,
                   false);
}

// The count is never taken below zero, and an emptied list always returns the area to the unlocked
// state.
void DropEntry(WorkArea& area, std::list<int32_t>::iterator entry) {
  area.locked_records.erase(entry);
  if (area.lock_count > 0) --area.lock_count;
  if (area.locked_records.empty()) {
    area.lock_count = 0;
    area.lock_state = LockState::kNone;
  }
}

}  // namespace

// Each record's range starts one record length after the previous one, counted from the end of the
// header. With header_length 290 and record_length 100, record 3 begins at kLockBase + 490. The
// header length is read as 16 bits.
uint32_t RecordLockOffset(const DbfFile& dbf, int32_t n) {
  // 32-bit arithmetic on purpose: the POS programs pass these offsets with a zero high part.
  return kLockBase + static_cast<uint32_t>(static_cast<uint16_t>(dbf.header_length)) +
         static_cast<uint32_t>(n - 1) * dbf.record_length;
}

OsError LockRange(Engine& engine, platform::File& file, uint32_t offset, uint32_t length,
                  bool lock) {
  // With locking off, every lock and unlock succeeds without touching the file.
  if (!engine.settings.locking_enabled) return kOk;
  return lock ? file.LockRange(offset, length) : file.UnlockRange(offset, length);
}

bool RLock(Engine& engine) {
  WorkArea* area = RequireArea(engine, "RLock");
  if (area == nullptr) return false;
  const uint16_t limit = engine.settings.record_lock_limit;
  if (limit != 0 && area->lock_count >= limit) {
    engine.ReportError(kErrBeyondRange, "Veror record lock limit exceeded [RLock]");
    return false;
  }
  const int32_t n = area->dbf.current_record;
  // Locking a record already in the list succeeds again, without a second OS lock or another
  // count.
  if (area->lock_state == LockState::kRecords &&
      std::find(area->locked_records.begin(), area->locked_records.end(), n) !=
          area->locked_records.end()) {
    return true;
  }
  // An append lock and record locks exclude each other, and this refusal is neither recorded nor
  // reported.
  if (area->lock_state == LockState::kAppend) return false;
  if (TakesOsLocks(engine, *area) &&
      !Attempt(engine, area->dbf.handle, RecordLockOffset(area->dbf, n), area->dbf.record_length)) {
    return false;
  }
  // The newest lock goes at the front: UnlockRec(-2) releases the front entry and UnlockRec(-1)
  // the back entry.
  area->locked_records.push_front(n);
  area->lock_state = LockState::kRecords;
  ++area->lock_count;
  return true;
}

bool ALock(Engine& engine) {
  WorkArea* area = RequireArea(engine, "ALock");
  if (area == nullptr) return false;
  if (area->lock_state == LockState::kAppend) return true;
  if (area->lock_state == LockState::kRecords) return false;
  // The append lock is the single byte after kLockBase.
  if (TakesOsLocks(engine, *area) && !Attempt(engine, area->dbf.handle, kLockBase + 1, 1)) {
    return false;
  }
  area->lock_state = LockState::kAppend;
  return true;
}

void Unlock(Engine& engine) {
  WorkArea* area = RequireArea(engine, "Unlock");
  if (area == nullptr) return;
  if (area->lock_state == LockState::kRecords) {
    // Passing -3 releases every record lock; unlock failures are stored as the current code but
    // not reported.
    UnlockRec(engine, -3);
  } else if (area->lock_state == LockState::kAppend && TakesOsLocks(engine, *area)) {
    const OsError err = LockRange(engine, area->dbf.handle, kLockBase + 1, 1, false);
    if (err != kOk) engine.SetIoResult(err);
  }
  area->locked_records.clear();
  area->lock_count = 0;
  area->lock_state = LockState::kNone;
}

bool UnlockRec(Engine& engine, int32_t n) {
  WorkArea* area = RequireArea(engine, "UnlockRec");
  if (area == nullptr) return false;
  auto& list = area->locked_records;
  if (n > 0) {
    const auto entry = std::find(list.begin(), list.end(), n);
    if (entry == list.end()) {
      // Recorded but not reported: callers test the result.
      engine.RecordError(kErrInvalidParameter,
                         "Record not locked. [UnlockRec(" + std::to_string(n) + ")]");
      return false;
    }
    // The entry is dropped even when the OS release fails, so the record no longer counts as
    // locked.
    const OsError err = ReleaseRecord(engine, *area, n);
    DropEntry(*area, entry);
    if (err != kOk) engine.SetIoResult(err);
    return err == kOk;
  }
  // With nothing locked, any n of 0 or below succeeds.
  if (list.empty()) return true;
  if (n == -1 || n == -2) {
    // -1: the oldest lock (the back of the list), -2: the newest.
    const auto entry = n == -1 ? std::prev(list.end()) : list.begin();
    const OsError err = ReleaseRecord(engine, *area, *entry);
    DropEntry(*area, entry);
    if (err != kOk) engine.SetIoResult(err);
    return err == kOk;
  }
  if (n == -3) {
    // Every entry is dropped, and the last OS failure decides the result.
    OsError last = kOk;
    while (!list.empty()) {
      const OsError err = ReleaseRecord(engine, *area, list.front());
      if (err != kOk) last = err;
      DropEntry(*area, list.begin());
    }
    if (last != kOk) engine.SetIoResult(last);
    return last == kOk;
  }
  // When locks are held, any other n below 1, such as 0 or -4, fails with nothing recorded.
  return false;
}

bool IsLocked(Engine& engine, int32_t n) {
  WorkArea* area = RequireArea(engine, "IsLocked");
  if (area == nullptr) return false;
  // In the file-lock state every record counts as locked.
  return area->lock_state == LockState::kFile ||
         std::find(area->locked_records.begin(), area->locked_records.end(), n) !=
             area->locked_records.end();
}

bool LockTableByte(Engine& engine) {
  WorkArea* area = RequireArea(engine, "LockTableByte");
  if (area == nullptr) return false;
  // Unlike record and append locks, this goes through Attempt even for an exclusive area; only the
  // locking setting can skip it.
  return Attempt(engine, area->dbf.handle, kLockBase, 1);
}

bool UnlockTableByte(Engine& engine) {
  WorkArea* area = RequireArea(engine, "UnlockTableByte");
  if (area == nullptr) return false;
  const OsError err = LockRange(engine, area->dbf.handle, kLockBase, 1, false);
  // Unlike Unlock, a failure to release this byte is reported.
  if (err != kOk) {
    engine.ReportError(err, "Error attempting to UNLOCK file " + area->dbf.file_name +
                                " in Workarea " + std::to_string(area->number));
    return false;
  }
  return true;
}

}  // namespace rotu::engine
