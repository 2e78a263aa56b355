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
//
// Taking turns. The protocol gives the region to whoever asks first once it is free. A writer
// that lets go and asks again straight away is always first: a station that tries every 100 ms
// finds the region free only in the microseconds between, and after ten seconds it gives up
// while the others go on writing. Readers that come and go keep byte 1 above zero the same way,
// so a writer may wait for a moment with no reader that never comes.
//
// Our stations therefore line up before they ask, with byte-range locks on bytes of the
// semaphore file beyond its record:
//   OFFSET   SIZE     LOCKED BY
//   0x100    1        a station joining the line (for a few microseconds)
//   0x200    0x100    one byte per area of ours logged in to the index
//   0x10000  0x10000  one byte per waiting writer: its place in a ring of places
//   0x20000  0x10000  one byte per waiting reader: its place, in the same ring of places
// A station joining takes the place after the last one held in either ring, so the ring order
// is the order of arrival. A writer waits until no place before its own is held, a reader
// until no writer's place before its own is: readers that arrive together go in together, and
// readers that arrive after a writer do not overtake it. Only stations with nobody to wait for
// ask for the region, and more often than every 100 ms; each leaves the line once it holds what
// it asked for, and a writer that lets go and comes back joins at the back.
//
// The POS programs are not in the line. They get the region in the moments between one of ours
// letting go and the next taking it, and while the record counts more areas logged in than hold
// a presence byte, our writers and our readers that had to wait leave the region alone for
// 150 ms every 2 seconds, longer than a POS program waits between two attempts.
//
// Nobody reads or writes those bytes (the file has 4) and the POS programs lock only bytes 1..4
// of it, so they meet nothing new: their reads, writes and locks succeed and fail as before.
#include "engine/index/semaphore.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/index/engine_state.h"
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
// The region is given up for after 10 seconds of attempts.
constexpr uint64_t kRegionLimitMs = 10000;
// The line of our waiting stations (see above).
constexpr uint32_t kLineGuardOffset = 0x100;
constexpr uint32_t kWritersOffset = 0x10000;
constexpr uint32_t kReadersOffset = 0x20000;
constexpr uint32_t kPlaces = 0x10000;
// The places held at any time lie within a stretch shorter than this (each station holds at
// most one per area), so the places less than this far back of a place are the ones before it.
constexpr uint32_t kHalfRing = kPlaces / 2;
// A waiting station looks this far back for stations ahead of it: further than any line of
// our stations reaches. Its look locks those places for a moment when none is held, so a
// station joining meanwhile may take them for held; being short, they all lie before the end
// of the line, where the joining station looks.
constexpr uint32_t kAhead = 1024;
// A station that has waited this long in line stops waiting for its turn and asks as the
// protocol alone would: a station ahead of it may be waiting for something that does not come.
constexpr uint64_t kPatienceMs = 5000;
// A station holds the guard for microseconds; after this long the station joins no line this
// time (whoever holds it is stuck) and asks as the protocol alone would.
constexpr uint64_t kGuardLimitMs = 1000;
// Pauses between looks last an eighth of the wait so far, within these bounds.
constexpr std::chrono::microseconds kShortestPause{50};
constexpr std::chrono::microseconds kLongestPause{2000};
constexpr int kBackoffShare = 8;
// One byte per logged-in area of ours (see above).
constexpr uint32_t kPresenceOffset = 0x200;
constexpr uint32_t kPresenceBytes = 256;
// While programs other than ours are logged in, our writers and waiting readers leave the region
// alone for this long once in every period: longer than the 100 ms between a POS program's
// attempts, so that one of them falls into it.
constexpr uint64_t kGiveWayMs = 150;
constexpr uint64_t kGiveWayPeriodMs = 2000;
// How long a count of the programs logged in stays good.
constexpr uint64_t kPresenceCountMs = 1000;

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
  const std::string folder = IndexState(engine).semaphore.folder;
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

// Pauses between looks: the longer a wait has lasted, the longer the pause, so that a short wait
// ends within tens of microseconds of its cause and a long one costs next to nothing.
class Backoff {
 public:
  void Pause() {
    using std::chrono::microseconds;
    const auto waited = std::chrono::duration_cast<microseconds>(Clock::now() - start_);
    std::this_thread::sleep_for(std::clamp(waited / kBackoffShare, kShortestPause, kLongestPause));
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_ = Clock::now();
};

// When a station leaves the region alone to let POS programs in (see GiveWay).
enum class GiveWayPolicy { kNever, kAfterFirstAttempt, kAlways };

bool GiveWay(Engine& engine, AreaSemaphore& sem);

// Locks the region, retrying for 10 seconds (more often than the POS programs' 100 ms).
bool LockRegion(Engine& engine, AreaSemaphore& sem, SemaphoreAction action,
                GiveWayPolicy policy = GiveWayPolicy::kNever) {
  const uint64_t start = platform::TickCountMs();
  Backoff backoff;
  OsError err = kOk;
  for (bool waiting = policy == GiveWayPolicy::kAlways;; waiting = true) {
    if (!(waiting && policy != GiveWayPolicy::kNever && GiveWay(engine, sem))) {
      err = LockRange(engine, sem.file, kRegionOffset, kRegionLength, true);
      if (err == kOk) return true;
    }
    if (platform::TickCountMs() - start >= kRegionLimitMs) break;
    backoff.Pause();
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

// ---------------------------------------------------------------------------------------------
// The line of waiting stations
// ---------------------------------------------------------------------------------------------

enum class Probe { kFree, kHeld, kFailed };

// Whether anyone holds a lock on any of the bytes (found by taking and releasing them).
Probe ProbeBytes(Engine& engine, AreaSemaphore& sem, uint32_t offset, uint32_t length) {
  const OsError err = LockRange(engine, sem.file, offset, length, true);
  if (err == kOk) {
    return LockRange(engine, sem.file, offset, length, false) == kOk ? Probe::kFree
                                                                     : Probe::kFailed;
  }
  return err == platform::kErrLockViolation ? Probe::kHeld : Probe::kFailed;
}

// Whose places a probe looks at.
enum Rings { kWritersRing = 1, kReadersRing = 2, kBothRings = 3 };

// `count` places from `from` on, wrapping at the end of the ring.
Probe ProbePlaces(Engine& engine, AreaSemaphore& sem, int rings, uint32_t from, uint32_t count) {
  Probe probe = Probe::kFree;
  for (const uint32_t ring : {kWritersOffset, kReadersOffset}) {
    if (!(rings & (ring == kWritersOffset ? kWritersRing : kReadersRing))) continue;
    const uint32_t up_to_end = std::min(count, kPlaces - from);
    probe = ProbeBytes(engine, sem, ring + from, up_to_end);
    if (probe == Probe::kFree && up_to_end < count)
      probe = ProbeBytes(engine, sem, ring, count - up_to_end);
    if (probe != Probe::kFree) return probe;
  }
  return probe;
}

// The guard is held while a station looks for the end of the line and takes the place after it:
// two stations must not take the same place, and the probes of one, which lock the places they
// look at for a moment, must not look like places to the other.
bool TryGuard(Engine& engine, AreaSemaphore& sem) {
  return LockRange(engine, sem.file, kLineGuardOffset, 1, true) == kOk;
}

void ReleaseGuard(Engine& engine, AreaSemaphore& sem) {
  LockRange(engine, sem.file, kLineGuardOffset, 1, false);
}

uint32_t Wrap(uint32_t place) {
  return place % kPlaces;
}

// The last held place of `count` places from `from` on, by halving; `from` when none is held
// (any more).
uint32_t LastHeld(Engine& engine, AreaSemaphore& sem, uint32_t from, uint32_t count, Probe* probe) {
  uint32_t last = 0;
  while (count > 1 && *probe != Probe::kFailed) {
    const uint32_t upper = count / 2;
    *probe = ProbePlaces(engine, sem, kBothRings, Wrap(from + last + upper), count - upper);
    if (*probe == Probe::kHeld) {
      last += upper;
      count -= upper;
    } else {
      count = upper;
    }
  }
  return Wrap(from + last);
}

// Under the guard: the place after the last one held, searched from `hint` outwards (the line
// is short and moves on slowly, so the last place is usually close to where this station last
// joined it); `hint` itself when nobody waits.
Probe NextPlace(Engine& engine, AreaSemaphore& sem, uint32_t hint, uint32_t* next) {
  Probe probe = ProbePlaces(engine, sem, kBothRings, hint, kHalfRing);
  if (probe == Probe::kFailed) return probe;
  if (probe == Probe::kHeld) {
    // The last place is at or after the hint: widen the step until nothing lies beyond it.
    uint32_t span = 1;
    while (span < kHalfRing) {
      probe = ProbePlaces(engine, sem, kBothRings, Wrap(hint + span), kHalfRing - span);
      if (probe != Probe::kHeld) break;
      span *= 2;
    }
    if (probe == Probe::kFailed) return probe;
    const uint32_t from = span == 1 ? hint : Wrap(hint + span / 2);
    *next = Wrap(LastHeld(engine, sem, from, span == 1 ? 1 : span - span / 2, &probe) + 1);
    return probe == Probe::kFailed ? probe : Probe::kHeld;
  }
  // Every place held lies before the hint: widen the step back until one is found.
  uint32_t span = 1;
  for (; span <= kHalfRing; span *= 2) {
    probe = ProbePlaces(engine, sem, kBothRings, Wrap(hint + kPlaces - span), span);
    if (probe != Probe::kFree) break;
  }
  if (probe == Probe::kFailed) return probe;
  if (probe == Probe::kFree) {
    *next = hint;  // nobody waits
    return Probe::kFree;
  }
  const uint32_t from = Wrap(hint + kPlaces - span);
  *next = Wrap(LastHeld(engine, sem, from, span == 1 ? 1 : span / 2, &probe) + 1);
  return probe == Probe::kFailed ? probe : Probe::kHeld;
}

// ---------------------------------------------------------------------------------------------
// Giving way to the POS programs
// ---------------------------------------------------------------------------------------------

// Marks a logged-in area of ours with the first free presence byte. With none free the area
// goes unmarked and counts as another program's, which only makes ours give way more often.
void MarkPresence(Engine& engine, AreaSemaphore& sem) {
  for (uint32_t i = 0; i < kPresenceBytes; ++i) {
    const OsError err = LockRange(engine, sem.file, kPresenceOffset + i, 1, true);
    if (err == kOk) sem.presence = static_cast<int>(i);
    if (err != platform::kErrLockViolation) return;
  }
}

// How many of the bytes other handles hold. A probe that meets another station's probe counts
// a byte too many, never one too few. The range must not hold a lock of this handle's own: the
// probe would release it.
uint32_t CountHeld(Engine& engine, AreaSemaphore& sem, uint32_t offset, uint32_t length) {
  if (length == 0) return 0;
  const Probe probe = ProbeBytes(engine, sem, offset, length);
  if (probe != Probe::kHeld) return probe == Probe::kFree ? 0 : length;
  if (length == 1) return 1;
  return CountHeld(engine, sem, offset, length / 2) +
         CountHeld(engine, sem, offset + length / 2, length - length / 2);
}

// Whether a station leaves the region alone now. Between our stations the region is free only
// while one hands over to the next, and a POS program that tries every 100 ms may miss those
// moments for its whole ten seconds. So while programs that are not ours are logged in (the
// record counts more areas than hold presence bytes), our writers and our readers that had to
// wait leave the region alone for the first kGiveWayMs of every kGiveWayPeriodMs of their clock.
// Only stations with nobody to wait for in the line ask for the region, and a writer among them
// holds back every reader that arrives after it, so the pause is whole. A reader that finds
// nobody in its way goes at once: it holds the region for a moment only, and browsing does not
// stop for the pause.
bool GiveWay(Engine& engine, AreaSemaphore& sem) {
  const uint64_t now = platform::TickCountMs();
  if (now % kGiveWayPeriodMs >= kGiveWayMs) return false;
  if (sem.counted_at == 0 || now - sem.counted_at >= kPresenceCountMs) {
    std::array<uint8_t, 4> record{};
    size_t got = 0;
    if (sem.file.Read(0, record.data(), record.size(), &got) != kOk || got != 4) return false;
    // This area's own byte is left out of the probes and counted as it is.
    const uint32_t own = sem.presence >= 0 ? static_cast<uint32_t>(sem.presence) : kPresenceBytes;
    const uint32_t ours =
        (sem.presence >= 0 ? 1 : 0) + CountHeld(engine, sem, kPresenceOffset, own) +
        (own < kPresenceBytes
             ? CountHeld(engine, sem, kPresenceOffset + own + 1, kPresenceBytes - own - 1)
             : 0);
    sem.others_logged_in = record[0] > ours;
    sem.counted_at = now;
  }
  return sem.others_logged_in;
}

// A station's place in the line for one wait; it leaves the line when it goes out of scope.
// A writer waits for everyone ahead of it, a reader only for the writers ahead of it: readers
// that arrive together go in together.
class Place {
 public:
  Place(Engine& engine, AreaSemaphore& sem, bool writer)
      : engine_(engine), sem_(sem), ring_(writer ? kWritersOffset : kReadersOffset) {}
  ~Place() {
    if (held_) LockRange(engine_, sem_.file, ring_ + place_, 1, false);
  }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

  // Joins the line and waits until nobody it must wait for is ahead, or until `start` is
  // kPatienceMs ago. With `try_at_once`, when nobody waits at all, it first tries the region
  // once (unless `policy` gives way now) and need not join if it gets it: true when it holds
  // the region.
  bool Enter(uint64_t start, GiveWayPolicy policy, bool try_at_once) {
    if (held_ || !sem_.line_usable || !LockGuard()) return false;
    static_assert(kReadersOffset == kWritersOffset + kPlaces);
    Probe probe = ProbeBytes(engine_, sem_, kWritersOffset, 2 * kPlaces);
    if (probe == Probe::kFree) {
      if (try_at_once && !(policy == GiveWayPolicy::kAlways && GiveWay(engine_, sem_)) &&
          LockRange(engine_, sem_.file, kRegionOffset, kRegionLength, true) == kOk) {
        ReleaseGuard(engine_, sem_);
        return true;
      }
      waited_ = true;
      place_ = sem_.next_place;
    } else if (probe == Probe::kHeld) {
      probe = NextPlace(engine_, sem_, sem_.next_place, &place_);
    }
    held_ =
        probe != Probe::kFailed && LockRange(engine_, sem_.file, ring_ + place_, 1, true) == kOk;
    ReleaseGuard(engine_, sem_);
    sem_.next_place = Wrap(place_ + 1);
    if (!held_) {
      sem_.line_usable = false;
      return false;
    }
    if (probe == Probe::kFree) return false;  // nobody ahead
    Backoff backoff;
    for (; !First() && platform::TickCountMs() - start < kPatienceMs; waited_ = true)
      backoff.Pause();
    return false;
  }

  // Whether the station has had to wait so far.
  bool waited() const { return waited_; }

 private:
  bool LockGuard() {
    const uint64_t start = platform::TickCountMs();
    Backoff backoff;
    while (!TryGuard(engine_, sem_)) {
      if (platform::TickCountMs() - start > kGuardLimitMs) return false;
      backoff.Pause();
    }
    return true;
  }

  // Whether nobody this station waits for holds a place before its own. The probe may meet
  // another station's probe and see a place where there is none, which costs one more look.
  bool First() {
    const Probe probe =
        ProbePlaces(engine_, sem_, ring_ == kWritersOffset ? kBothRings : kWritersRing,
                    Wrap(place_ + kPlaces - kAhead), kAhead);
    if (probe == Probe::kFailed) sem_.line_usable = false;
    return probe != Probe::kHeld;
  }

  Engine& engine_;
  AreaSemaphore& sem_;
  uint32_t ring_;
  uint32_t place_ = 0;
  bool held_ = false;
  bool waited_ = false;
};

// ---------------------------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------------------------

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
    MarkPresence(engine, *sem);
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
  Place place(engine, sem, false);
  if (!place.Enter(platform::TickCountMs(), GiveWayPolicy::kAfterFirstAttempt, true)) {
    LockRegion(engine, sem, action,
               place.waited() ? GiveWayPolicy::kAlways : GiveWayPolicy::kAfterFirstAttempt);
  }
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
  const uint32_t timeout = IndexState(engine).semaphore.write_timeout_seconds;
  // A station counted as a reader goes before the line: every writer waits for it anyway.
  Place place(engine, sem, true);
  bool region = !sem.counted_reader && place.Enter(start, GiveWayPolicy::kAlways, true);
  // The first attempt goes at once: a semaphore nobody holds costs no wait (unless POS programs
  // are owed a turn, see GiveWay).
  Backoff backoff;
  for (bool first = true;; first = false) {
    if (!first) backoff.Pause();
    if (!region) {
      if (!ReadRecord(sem)) continue;
      LockRegion(engine, sem, action, GiveWayPolicy::kAlways);
    }
    region = false;
    if (!ReadRecord(sem)) {
      UnlockRegion(engine, sem, action);
      return Fail(engine, platform::kErrDiskRead,
                  "Cannot read: " + sem.name + " " + ActionName(action));
    }
    // Free, or only this program reading.
    const int own_reader = sem.counted_reader ? 1 : 0;
    if (sem.record[1] - own_reader <= 0) break;
    UnlockRegion(engine, sem, action);
    // Readers are inside: line up (if not yet), so that readers arriving now wait behind.
    if (!sem.counted_reader) place.Enter(start, GiveWayPolicy::kAlways, false);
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
  return &IndexState(engine).area_semaphores[static_cast<size_t>(n)];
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
