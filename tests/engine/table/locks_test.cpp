/*
 * Tests record and append locking on a shared table. The fixture writes a ten-record table; each
 * test opens it in the engine while another station takes locks on the same file. OtherStation
 * hides which kind of station that is, so each LockSharingTest runs twice: once against a second
 * work area of the same engine and once against a child process. The tests check that record locks
 * exclude other stations. They check the byte ranges the locks cover from 0x40000000 up, the
 * bookkeeping of locked records, that exclusive areas make no system lock calls, and the record
 * lock limit and retry rules.
 */
#include <gtest/gtest.h>

#include "dbf_fixture.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "station.h"
#include "support/faults.h"
#include "support/temp_dir.h"

namespace rotu::engine {
namespace {

using ::rotu::testing::TempDir;
using testing::BuildTable;

// A table of ten records of 27 bytes after a 97-byte header.
class LocksTest : public ::testing::Test {
 protected:
  // The 97-byte header is 32 bytes plus 32 per field plus a terminator byte (32 + 64 + 1). A
  // record is the deletion flag plus 6 + 20 bytes, which is 27.
  LocksTest() {
    engine.ErrorReportingOff();
    std::vector<std::string> rows;
    // Each row is the deletion flag followed by CODIGO right-aligned in 6 places. For example, 10
    // becomes a space, four more spaces and "10". No text is given for NOMBRE.
    for (int i = 1; i <= 10; ++i)
      rows.push_back(" " + std::string(6 - std::to_string(i).size(), ' ') + std::to_string(i));
    path = dir.File("lock.dbf");
    ::rotu::testing::WriteAll(path,
                              BuildTable(0x03, {{"CODIGO", 'N', 6}, {"NOMBRE", 'C', 20}}, rows));
  }

  WorkArea& Area() { return *CurrentWorkArea(engine); }

  Engine engine;
  TempDir dir;
  std::string path;
};

// The other station: a second work area of this engine (its own handle), or another process.
class OtherStation {
 public:
  virtual ~OtherStation() = default;
  // Runs one request ("use <path>", "go <n>", "rlock", "alock" or "unlock") and returns whether it
  // succeeded.
  virtual bool Do(const std::string& request) = 0;
};

class SameProcessStation : public OtherStation {
 public:
  explicit SameProcessStation(Engine& engine) : engine_(engine) {}
  // Work area 2 of the test's own engine acts as the other station. Each request selects it and
  // then reselects the area that was current, so the test's own calls keep working on their area.
  // A request that matches none of the forms leaves ok false.
  bool Do(const std::string& request) override {
    const int saved = CurrentArea(engine_);
    Select(engine_, 2);
    bool ok = false;
    // The second opening of the same table in this engine gets the alias OTHER.
    if (request.rfind("use ", 0) == 0) ok = USE(engine_, request.substr(4) + " ALIAS OTHER");
    if (request.rfind("go ", 0) == 0) ok = GO(engine_, std::stoi(request.substr(3)));
    if (request == "rlock") ok = RLock(engine_);
    if (request == "alock") ok = ALock(engine_);
    if (request == "unlock") {
      Unlock(engine_);
      ok = true;
    }
    Select(engine_, saved);
    return ok;
  }

 private:
  Engine& engine_;
};

class ChildStation : public OtherStation {
 public:
  // Only the reply "ok" from the station counts as success.
  bool Do(const std::string& request) override { return station_.Do(request) == "ok"; }

 private:
  testing::Station station_;
};

class LockSharingTest : public LocksTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The test parameter picks the kind of station: true gives a ChildStation, false a
  // SameProcessStation that shares this engine.
  std::unique_ptr<OtherStation> MakeOther() {
    if (GetParam()) return std::make_unique<ChildStation>();
    return std::make_unique<SameProcessStation>(engine);
  }
};

// Trace: we lock record 5, so the other station fails on 5 but gets 6. After our Unlock it also
// takes 5. Now it holds both records, and our RLock and Replace on record 5 fail until its unlock
// releases them.
TEST_P(LockSharingTest, RecordLocksExcludeOtherStations) {
  ASSERT_TRUE(USE(engine, path));
  auto other = MakeOther();
  ASSERT_TRUE(other->Do("use " + path));
  ASSERT_TRUE(other->Do("go 5"));
  GO(engine, 5);
  ASSERT_TRUE(RLock(engine));
  EXPECT_FALSE(other->Do("rlock"));
  ASSERT_TRUE(other->Do("go 6"));
  EXPECT_TRUE(other->Do("rlock"));
  Unlock(engine);
  ASSERT_TRUE(other->Do("go 5"));
  EXPECT_TRUE(other->Do("rlock"));
  // A record locked elsewhere cannot be locked here, and Replace refuses it.
  EXPECT_FALSE(RLock(engine));
  // Field 1 is CODIGO. The buffer is changed so that Replace has a change to write to the record
  // the other station holds.
  Area().typed.SetInteger(1, 99);
  EXPECT_FALSE(Replace(engine));
  EXPECT_EQ(engine.ErrorCode(), 1200);
  EXPECT_TRUE(other->Do("unlock"));
  EXPECT_TRUE(RLock(engine));
}

// While we hold the append lock, the other station cannot take it but can still lock record 1.
// After both unlock, it takes the append lock.
TEST_P(LockSharingTest, AppendLockAndTableByte) {
  ASSERT_TRUE(USE(engine, path));
  auto other = MakeOther();
  ASSERT_TRUE(other->Do("use " + path));
  ASSERT_TRUE(ALock(engine));
  EXPECT_FALSE(other->Do("alock"));
  // Record locks and the append lock are separate ranges.
  EXPECT_TRUE(other->Do("go 1"));
  EXPECT_TRUE(other->Do("rlock"));
  Unlock(engine);
  EXPECT_TRUE(other->Do("unlock"));
  EXPECT_TRUE(other->Do("alock"));
  // The table byte can be taken and released even though the other station now holds the append
  // lock.
  EXPECT_TRUE(LockTableByte(engine));
  EXPECT_TRUE(UnlockTableByte(engine));
}

INSTANTIATE_TEST_SUITE_P(Stations, LockSharingTest, ::testing::Values(false, true),
                         [](const auto& info) {
                           return info.param ? "ChildProcess" : "SameProcess";
                         });

TEST_F(LocksTest, RangesAreTheSharedProtocolBytes) {
  DbfFile big;
  big.header_length = 1634;
  big.record_length = 700;
  // A record lock starts at 0x40000000 + header_length + (n - 1) * record_length. For record 3 of
  // this table that is 1634 + 2 * 700 = 1634 + 1400.
  EXPECT_EQ(RecordLockOffset(big, 3), 0x40000000u + 1634 + 1400);

  // Another station holds record 3: exactly its 27 bytes at base + 97 + 54 are taken.
  testing::Station other;
  ASSERT_EQ(other.Do("use " + path), "ok");
  ASSERT_EQ(other.Do("go 3"), "ok");
  ASSERT_EQ(other.Do("rlock"), "ok");
  // The probe is a separate handle in this process. Each LockRange result shows whether the other
  // station holds that byte. The probe's own successful locks stay held until it closes.
  platform::File probe;
  ASSERT_EQ(platform::File::Open(path, platform::kModeReadWriteDenyNone, probe), platform::kOk);
  const uint64_t start = 0x40000000u + 97 + 2 * 27;
  EXPECT_EQ(probe.LockRange(start - 1, 1), platform::kOk);
  EXPECT_EQ(probe.LockRange(start, 1), platform::kErrLockViolation);
  EXPECT_EQ(probe.LockRange(start + 26, 1), platform::kErrLockViolation);
  EXPECT_EQ(probe.LockRange(start + 27, 1), platform::kOk);
  ASSERT_EQ(other.Do("unlock"), "ok");
  ASSERT_EQ(other.Do("alock"), "ok");
  // The append lock covers 0x40000001 but not the base byte 0x40000000 itself.
  EXPECT_EQ(probe.LockRange(0x40000001u, 1), platform::kErrLockViolation);
  EXPECT_EQ(probe.LockRange(0x40000000u, 1), platform::kOk);
}

// Locking a record twice counts it once. The append lock is refused while record locks are held,
// and the reverse also holds. locked_records lists the newest lock first.
TEST_F(LocksTest, LockStateRules) {
  ASSERT_TRUE(USE(engine, path));
  GO(engine, 2);
  ASSERT_TRUE(RLock(engine));
  ASSERT_TRUE(RLock(engine));
  EXPECT_EQ(Area().lock_count, 1);
  EXPECT_FALSE(ALock(engine));  // record locks held
  GO(engine, 4);
  ASSERT_TRUE(RLock(engine));
  GO(engine, 7);
  ASSERT_TRUE(RLock(engine));
  EXPECT_EQ(Area().locked_records, (std::list<int32_t>{7, 4, 2}));
  EXPECT_TRUE(IsLocked(engine, 4));
  EXPECT_FALSE(IsLocked(engine, 5));
  // Negative arguments pick by position: -1 releases the oldest lock (record 2) and -2 the newest
  // (record 7).
  ASSERT_TRUE(UnlockRec(engine, -1));  // the oldest
  EXPECT_EQ(Area().locked_records, (std::list<int32_t>{7, 4}));
  ASSERT_TRUE(UnlockRec(engine, -2));  // the newest
  EXPECT_EQ(Area().locked_records, (std::list<int32_t>{4}));
  // Not locked: false, recorded, not reported (raise mode would throw on a report).
  engine.ErrorReportingOn();
  engine.SetRaiseMode(true);
  EXPECT_FALSE(UnlockRec(engine, 9));
  EXPECT_EQ(engine.ErrorCode(), 220);
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 220 (Invalid parameter)\r\nRecord not locked. [UnlockRec(9)]");
  engine.ErrorReportingOff();
  ASSERT_TRUE(UnlockRec(engine, 4));
  EXPECT_EQ(Area().lock_state, LockState::kNone);
  ASSERT_TRUE(ALock(engine));
  EXPECT_FALSE(RLock(engine));  // the append lock is held
  Unlock(engine);
  EXPECT_EQ(Area().lock_state, LockState::kNone);
}

// LockAttempts counts lock requests to the system while it exists. In an exclusive area RLock,
// IsLocked and ALock all still work, yet the count stays 0.
TEST_F(LocksTest, ExclusiveAreasTakeNoOperatingSystemLocks) {
  ASSERT_TRUE(USE(engine, path + " EXCLUSIVE"));
  ::rotu::testing::LockAttempts attempts;
  GO(engine, 3);
  EXPECT_TRUE(RLock(engine));
  EXPECT_TRUE(IsLocked(engine, 3));
  Unlock(engine);
  EXPECT_TRUE(ALock(engine));
  Unlock(engine);
  EXPECT_EQ(attempts.count(), 0) << "an exclusive area asked the system for a lock";
}

TEST_F(LocksTest, RecordLockLimitAndRetries) {
  ASSERT_TRUE(USE(engine, path));
  // With a limit of 2, records 1 and 2 lock and record 3 fails with error 212. The limit is set
  // back to 0 before the retry part of the test.
  engine.settings.record_lock_limit = 2;
  GO(engine, 1);
  ASSERT_TRUE(RLock(engine));
  GO(engine, 2);
  ASSERT_TRUE(RLock(engine));
  GO(engine, 3);
  EXPECT_FALSE(RLock(engine));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 212 (Request beyond range)\r\nVeror record lock limit exceeded [RLock]");
  Unlock(engine);
  engine.settings.record_lock_limit = 0;

  testing::Station other;
  ASSERT_EQ(other.Do("use " + path), "ok");
  ASSERT_EQ(other.Do("go 3"), "ok");
  ASSERT_EQ(other.Do("rlock"), "ok");
  ::rotu::testing::LockAttempts attempts;
  engine.settings.lock_retry_count = 2;
  int permissions = 0;
  // Trace: each round is 1 attempt plus 2 retries, so 3 attempts. After the first round the
  // callback returns true (1 < 2), which grants 3 more attempts. After the second round it returns
  // false (2 < 2), so RLock gives up after 6 attempts and 2 calls.
  engine.settings.lock_retry_permission = [&] { return ++permissions < 2; };
  EXPECT_FALSE(RLock(engine));
  EXPECT_EQ(attempts.count(), 6);  // 1 + 2 retries, granted once more, then refused
  EXPECT_EQ(permissions, 2);
}

}  // namespace
}  // namespace rotu::engine
