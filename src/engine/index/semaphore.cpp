// The index semaphore protocol shared with the POS programs.
//
// Semaphore file: the table's name with the extension ".@S@" (beside the table, or in the
// semaphore folder when one is set), one 4-byte record:
//   OFFSET SIZE DESCRIPTION
//      0     1  programs (work areas) logged in to the table's index
//      1     1  0 when free; the number of readers (at most 127) while reading; 1 while a writer
//               holds it
//      2     2  change counter: every writer adds one when it lets go (0xFFFF becomes 0)
// The region of bytes 1..4 is byte-range locked whenever the record is read and rewritten, and
// for the whole time a writer holds the semaphore. Logins and logouts also hold the table's
// table byte, so that creating and deleting the file cannot race. Nothing of this happens for
// tables opened for exclusive use.
#include "engine/index/semaphore.h"

#include <array>
#include <memory>

#include "engine/index/mdx.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/clock.h"
#include "platform/coding.h"
#include "platform/paths.h"

namespace rotu::engine {
namespace {

using platform::kOk;
using platform::OsError;

constexpr const char* kActionNames[] = {"LOGIN",   "LOGOUT",        "INCREAD",
                                        "DECREAD", "LOCKSEMAPHORE", "UNLOCKSEMAPHORE"};
constexpr uint64_t kRegionOffset = 1;
constexpr uint64_t kRegionLength = 4;

// The semaphore state of one work area, from login to logout.
struct AreaSemaphore {
  platform::File file;
  std::string name;
  std::array<uint8_t, 4> record{};
  bool holds_region = false;  // as the writer
  bool counted_reader = false;
  int read_depth = 0;
  int write_depth = 0;
  uint16_t seen_counter = 0;
};

struct SemaphoreStates {
  std::array<std::unique_ptr<AreaSemaphore>, kWorkAreaSlots + 1> areas;
};

const char* ActionName(SemaphoreAction action) {
  return kActionNames[static_cast<int>(action)];
}

uint16_t Counter(const std::array<uint8_t, 4>& record) {
  return platform::LoadLE16(record.data() + 2);
}

// Reports the failure and raises it as the engine exception, whatever the switches say.
bool Fail(Engine& engine, uint32_t code, const std::string& detail) {
  engine.ReportError(code, detail);
  std::string text = engine.LastErrorText();
  if (text.empty()) text = ErrorText(code) + "\r\n" + detail;
  throw EVerorError(text);
}

std::string SemaphoreFileName(Engine& engine, const WorkArea& area) {
  const std::string folder = engine.State<SemaphoreSettings>().folder;
  std::string name = platform::ChangeExtension(area.dbf.file_name, "@S@");
  if (!folder.empty()) name = platform::JoinPath(folder, platform::BaseName(name));
  return name;
}

bool ReadRecord(AreaSemaphore& sem) {
  size_t got = 0;
  return sem.file.Read(0, sem.record.data(), sem.record.size(), &got) == kOk && got == 4;
}

bool WriteRecord(AreaSemaphore& sem) {
  return sem.file.Write(0, sem.record.data(), 4) == kOk;
}

// Locks the region, retrying every 100 ms for 10 seconds.
bool LockRegion(Engine& engine, AreaSemaphore& sem, SemaphoreAction action) {
  OsError err = kOk;
  for (int attempt = 0; attempt < 100; ++attempt) {
    err = LockRange(engine, sem.file, kRegionOffset, kRegionLength, true);
    if (err == kOk) return true;
    platform::SleepMs(100);
  }
  return Fail(engine, kErrSemaphore,
              "10 second timeout: Cannot lock index semaphore file: " + sem.name + " " +
                  ActionName(action) + "\r\nPossible cause: Network lock limit exceeded\r\n" +
                  " Lock result code: " + std::to_string(err));
}

bool UnlockRegion(Engine& engine, AreaSemaphore& sem, SemaphoreAction action) {
  const OsError err = LockRange(engine, sem.file, kRegionOffset, kRegionLength, false);
  if (err != kOk) {
    return Fail(engine, err,
                "Cannot unlock index semaphore file: " + sem.name + " " + ActionName(action));
  }
  return true;
}

// Holds the table byte (retried 10000 times, 100 ms apart) for a login or logout.
bool LockTable(Engine& engine, const std::string& name, SemaphoreAction action) {
  for (int attempt = 0; attempt < 10000; ++attempt) {
    if (LockTableByte(engine)) return true;
    platform::SleepMs(100);
  }
  return Fail(engine, kErrSemaphore,
              "Cannot lock database for: " + name + " Action=" + ActionName(action) +
                  " [Database Semaphore]");
}

bool Login(Engine& engine, WorkArea& area, std::unique_ptr<AreaSemaphore>& slot) {
  const SemaphoreAction action = SemaphoreAction::kLogin;
  auto sem = std::make_unique<AreaSemaphore>();
  sem->name = SemaphoreFileName(engine, area);
  const std::string& name = sem->name;
  LockTable(engine, name, action);
  const auto release_table = [&] { UnlockTableByte(engine); };
  try {
    // Nobody else has the file open (or there is none): start it afresh with zeros. A file left
    // by a program that ended without logging out is reset this way.
    OsError err = platform::FileExists(name)
                      ? platform::File::Open(name, platform::kModeReadWriteDenyAll, sem->file)
                      : platform::File::Create(name, sem->file);
    if (err == kOk) {
      sem->record.fill(0);
      if (sem->file.Truncate(0) != kOk || !WriteRecord(*sem)) {
        Fail(
            engine, platform::kErrDiskWrite,
            "Cannot write to: " + name + " Action=" + ActionName(action) + " [Database Semaphore]");
      }
      if (sem->file.ChangeShareMode(platform::kModeReadWriteDenyNone) != kOk) {
        Fail(engine, platform::kErrSharingViolation,
             "Cannot open: " + name + " Action=" + ActionName(action) + " [Database Semaphore]");
      }
      LockRegion(engine, *sem, action);
    } else if (err == 5 || err == 32 || err == 162 || err == 163 || err == 3 || err == 150) {
      err = platform::File::Open(name, platform::kModeReadWriteDenyNone, sem->file);
      if (err != kOk) Fail(engine, err, "Cannot open: " + name + " " + ActionName(action));
      LockRegion(engine, *sem, action);
      platform::SleepMs(50);
      if (!ReadRecord(*sem)) {
        Fail(engine, platform::kErrDiskRead, "Cannot read: " + name + " " + ActionName(action));
      }
    } else {
      Fail(engine, err, "Cannot open/create: " + name + " " + ActionName(action));
    }
    sem->record[0] = static_cast<uint8_t>(sem->record[0] + 1);
    if (!WriteRecord(*sem)) {
      Fail(engine, platform::kErrDiskWrite, "Cannot write to: " + name + " " + ActionName(action));
    }
    UnlockRegion(engine, *sem, action);
    sem->seen_counter = Counter(sem->record);
  } catch (...) {
    release_table();
    throw;
  }
  release_table();
  slot = std::move(sem);
  return true;
}

bool Logout(Engine& engine, std::unique_ptr<AreaSemaphore>& slot) {
  const SemaphoreAction action = SemaphoreAction::kLogout;
  AreaSemaphore& sem = *slot;
  LockTable(engine, sem.name, action);
  bool last = false;
  try {
    if (sem.holds_region) UnlockRegion(engine, sem, action);
    LockRegion(engine, sem, action);
    if (ReadRecord(sem)) {
      if (sem.counted_reader && sem.record[1] > 0) --sem.record[1];
      if (sem.record[0] > 0) --sem.record[0];
      last = sem.record[0] == 0;
      WriteRecord(sem);
    }
    UnlockRegion(engine, sem, action);
  } catch (...) {
    sem.file.Close();
    slot.reset();
    UnlockTableByte(engine);
    throw;
  }
  const std::string name = sem.name;
  sem.file.Close();
  slot.reset();
  if (last) platform::DeleteFile(name);
  UnlockTableByte(engine);
  return true;
}

bool IncRead(Engine& engine, AreaSemaphore& sem) {
  const SemaphoreAction action = SemaphoreAction::kIncRead;
  if (sem.holds_region) return true;
  LockRegion(engine, sem, action);
  if (!ReadRecord(sem)) {
    UnlockRegion(engine, sem, action);
    return Fail(engine, platform::kErrDiskRead,
                "Cannot read: " + sem.name + " " + ActionName(action));
  }
  if (sem.record[1] < 127) ++sem.record[1];
  const bool written = WriteRecord(sem);
  UnlockRegion(engine, sem, action);
  if (!written) {
    return Fail(engine, platform::kErrDiskWrite,
                "Cannot write to: " + sem.name + " " + ActionName(action));
  }
  sem.counted_reader = true;
  return true;
}

bool DecRead(Engine& engine, AreaSemaphore& sem) {
  const SemaphoreAction action = SemaphoreAction::kDecRead;
  if (sem.holds_region || !sem.counted_reader) return true;
  LockRegion(engine, sem, action);
  if (ReadRecord(sem)) {
    if (sem.record[1] >= 1) --sem.record[1];
    WriteRecord(sem);
  }
  UnlockRegion(engine, sem, action);
  sem.counted_reader = false;
  return true;
}

bool LockSemaphore(Engine& engine, AreaSemaphore& sem) {
  const SemaphoreAction action = SemaphoreAction::kLockSemaphore;
  if (sem.holds_region) return true;
  const uint64_t start = platform::TickCountMs();
  const uint32_t timeout = engine.State<SemaphoreSettings>().write_timeout_seconds;
  // Attempts 1 ms apart. The first one goes at once: a semaphore nobody holds costs no wait.
  for (bool first = true;; first = false) {
    if (!first) platform::SleepMs(1);
    if (!ReadRecord(sem)) continue;
    LockRegion(engine, sem, action);
    if (!ReadRecord(sem)) {
      UnlockRegion(engine, sem, action);
      return Fail(engine, platform::kErrDiskRead,
                  "Cannot read: " + sem.name + " " + ActionName(action));
    }
    // Free, or only this program reading.
    const int own_reader = sem.counted_reader ? 1 : 0;
    if (sem.record[1] - own_reader <= 0) break;
    UnlockRegion(engine, sem, action);
    if (timeout != 0 && (platform::TickCountMs() - start) / 1000 > timeout) {
      return Fail(engine, kErrSemaphore,
                  std::to_string(timeout) + " second timeout, cannot read: " + sem.name + "\r\n" +
                      "Possible cause: Other user's program has terminated abnormally." + "\r\n" +
                      "Cure: Log all users of this application off the network," + "\r\n" +
                      "then delete " + sem.name);
    }
  }
  sem.record[1] = 1;
  if (!WriteRecord(sem)) {
    UnlockRegion(engine, sem, action);
    return Fail(engine, platform::kErrDiskWrite,
                "Cannot write to: " + sem.name + " " + ActionName(action));
  }
  sem.holds_region = true;
  return true;
}

bool UnlockSemaphore(Engine& engine, AreaSemaphore& sem) {
  const SemaphoreAction action = SemaphoreAction::kUnlockSemaphore;
  if (!sem.holds_region) return true;
  if (ReadRecord(sem)) {
    uint16_t counter = static_cast<uint16_t>(Counter(sem.record) + 1);
    if (counter == 0xFFFF) counter = 0;
    platform::StoreLE16(sem.record.data() + 2, counter);
    // A reader count of this program's own stays: it is still inside its read semaphore.
    sem.record[1] = sem.counted_reader ? 1 : 0;
    WriteRecord(sem);
  }
  sem.holds_region = false;
  UnlockRegion(engine, sem, action);
  sem.seen_counter = Counter(sem.record);
  return true;
}

// The current area when it is shared; nullptr for exclusive tables and empty areas.
WorkArea* SharedArea(Engine& engine) {
  WorkArea* area = CurrentWorkArea(engine);
  return (area != nullptr && !area->exclusive) ? area : nullptr;
}

std::unique_ptr<AreaSemaphore>* Slot(Engine& engine) {
  const int n = engine.current_area();
  if (n < 1 || n > kWorkAreaSlots) return nullptr;
  return &engine.State<SemaphoreStates>().areas[static_cast<size_t>(n)];
}

}  // namespace

bool IndexInUse(Engine& engine) {
  const WorkArea* area = CurrentWorkArea(engine);
  return area != nullptr && platform::FileExists(SemaphoreFileName(engine, *area));
}

bool HandleSemafore(Engine& engine, SemaphoreAction action) {
  const int n = engine.current_area();
  if (n > 34) {
    return Fail(engine, kErrInternal,
                "Work area [" + std::to_string(n) + " ] out of range. [HandleSemafore]");
  }
  WorkArea* area = SharedArea(engine);
  std::unique_ptr<AreaSemaphore>* slot = Slot(engine);
  if (area == nullptr || slot == nullptr) return true;
  if (action == SemaphoreAction::kLogin) {
    if (*slot) return true;
    return Login(engine, *area, *slot);
  }
  if (!*slot) return true;
  AreaSemaphore& sem = **slot;
  switch (action) {
    case SemaphoreAction::kLogout:
      return Logout(engine, *slot);
    case SemaphoreAction::kIncRead:
      return IncRead(engine, sem);
    case SemaphoreAction::kDecRead:
      return DecRead(engine, sem);
    case SemaphoreAction::kLockSemaphore:
      return LockSemaphore(engine, sem);
    case SemaphoreAction::kUnlockSemaphore:
      return UnlockSemaphore(engine, sem);
    default:
      return true;
  }
}

bool SetReadSemaphoreProc(Engine& engine, bool enter) {
  std::unique_ptr<AreaSemaphore>* slot = Slot(engine);
  if (SharedArea(engine) == nullptr || slot == nullptr || !*slot) return true;
  AreaSemaphore& sem = **slot;
  if (enter) {
    if (sem.read_depth++ == 0) return HandleSemafore(engine, SemaphoreAction::kIncRead);
    return true;
  }
  if (sem.read_depth == 0) {
    engine.ReportError(kErrInternal, "Non-symmetrical Lock-Unlock [SetReadSemaphoreProc]");
    return false;
  }
  if (--sem.read_depth == 0) return HandleSemafore(engine, SemaphoreAction::kDecRead);
  return true;
}

bool SetLockSemaphoreProc(Engine& engine, bool enter) {
  std::unique_ptr<AreaSemaphore>* slot = Slot(engine);
  if (SharedArea(engine) == nullptr || slot == nullptr || !*slot) return true;
  AreaSemaphore& sem = **slot;
  if (enter) {
    if (sem.write_depth++ == 0) return HandleSemafore(engine, SemaphoreAction::kLockSemaphore);
    return true;
  }
  if (sem.write_depth == 0) {
    engine.ReportError(kErrInternal, "Non-symmetrical Lock-Unlock [SetLockSemaphoreProc]");
    return false;
  }
  if (--sem.write_depth == 0) return HandleSemafore(engine, SemaphoreAction::kUnlockSemaphore);
  return true;
}

bool IndexChangedElsewhere(Engine& engine) {
  std::unique_ptr<AreaSemaphore>* slot = Slot(engine);
  if (SharedArea(engine) == nullptr || slot == nullptr || !*slot) return false;
  AreaSemaphore& sem = **slot;
  std::array<uint8_t, 4> now{};
  size_t got = 0;
  if (sem.file.Read(0, now.data(), now.size(), &got) != kOk || got != 4) return false;
  const uint16_t counter = Counter(now);
  if (counter == sem.seen_counter) return false;
  sem.seen_counter = counter;
  return true;
}

}  // namespace rotu::engine
