#include "engine/index/semaphore.h"

#include <gtest/gtest.h>

#include "../table/dbf_fixture.h"
#include "engine/index/engine_state.h"
#include "engine/index/index_engine.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "index_station.h"
#include "platform/clock.h"
#include "platform/coding.h"
#include "platform/file.h"
#include "support/protocol_station.h"
#include "support/temp_dir.h"

namespace rotu::engine {
namespace {

using ::rotu::testing::ReadAll;
using ::rotu::testing::TempDir;
using ::rotu::testing::WriteAll;

// A shared table with an index on CODIGO and NOMBRE; this process is one program, child
// processes are the others.
class SemaphoreTest : public ::testing::Test {
 protected:
  SemaphoreTest() {
    engine.ErrorReportingOff();
    InstallIndexEngine(engine);
    table = dir.File("art.dbf");
    semaphore = dir.File("art.@S@");
    WriteAll(table, testing::BuildTable(0x03, {{"CODIGO", 'N', 6}, {"NOMBRE", 'C', 10}},
                                        {"      1uno", "      2dos"}));
    // Built once, exclusively (no semaphore), then used shared.
    EXPECT_TRUE(USE(engine, table + " EXCLUSIVE"));
    EXPECT_TRUE(MakeIndex(
        engine, {{"CODIGO", "CODIGO", "", false, false}, {"NOMBRE", "NOMBRE", "", false, false}},
        ""));
    EXPECT_TRUE(USE(engine, ""));
    EXPECT_FALSE(platform::FileExists(semaphore));
  }

  std::vector<uint8_t> Record() { return ReadAll(semaphore); }

  // The table and its index open shared here and at the other program.
  void OpenBoth(testing::IndexStation& other) {
    ASSERT_TRUE(USE(engine, table));
    ASSERT_TRUE(SetIndexTo(engine, ""));
    ASSERT_EQ(other.Do("use " + table), "ok");
    ASSERT_EQ(other.Do("setindex"), "ok");
  }

  Engine engine;
  TempDir dir;
  std::string table;
  std::string semaphore;
};

TEST_F(SemaphoreTest, LoginsAndLogouts) {
  ASSERT_TRUE(USE(engine, table));
  ASSERT_TRUE(SetIndexTo(engine, ""));
  EXPECT_EQ(Record(), (std::vector<uint8_t>{1, 0, 0, 0}));
  testing::IndexStation other;
  ASSERT_EQ(other.Do("use " + table), "ok");
  ASSERT_EQ(other.Do("setindex"), "ok");
  EXPECT_EQ(Record()[0], 2);
  ASSERT_EQ(other.Do("close"), "ok");
  EXPECT_EQ(Record()[0], 1);
  ASSERT_TRUE(USE(engine, ""));
  EXPECT_FALSE(platform::FileExists(semaphore));
}

TEST_F(SemaphoreTest, AnIndexThatFailsToOpenLeavesNoLogin) {
  WriteAll(dir.File("art.mdx"), std::vector<uint8_t>(100, 0x55));
  ASSERT_TRUE(USE(engine, table));
  EXPECT_THROW(SetIndexTo(engine, ""), EVerorError);
  EXPECT_FALSE(platform::FileExists(semaphore));
  EXPECT_FALSE(IndexInUse(engine));
  ASSERT_TRUE(USE(engine, ""));
}

TEST_F(SemaphoreTest, NestedReadersCountOnceAndWritersMoveTheCounter) {
  ASSERT_TRUE(USE(engine, table));
  ASSERT_TRUE(SetIndexTo(engine, ""));
  ASSERT_TRUE(SetReadSemaphoreProc(engine, true));
  ASSERT_TRUE(SetReadSemaphoreProc(engine, true));
  EXPECT_EQ(Record()[1], 1);
  testing::IndexStation other;
  ASSERT_EQ(other.Do("use " + table), "ok");
  ASSERT_EQ(other.Do("setindex"), "ok");
  ASSERT_EQ(other.Do("read"), "ok");
  EXPECT_EQ(Record()[1], 2);
  ASSERT_EQ(other.Do("unread"), "ok");
  ASSERT_TRUE(SetReadSemaphoreProc(engine, false));
  EXPECT_EQ(Record()[1], 1);
  ASSERT_TRUE(SetReadSemaphoreProc(engine, false));
  EXPECT_EQ(Record()[1], 0);
  EXPECT_FALSE(SetReadSemaphoreProc(engine, false));
  EXPECT_EQ(
      engine.LastErrorText(),
      "Error # 254 (Veror internal error)\r\nNon-symmetrical Lock-Unlock [SetReadSemaphoreProc]");

  // The other program writes (its change counter moves); our searches then find what it added.
  ASSERT_TRUE(SetOrderToTag(engine, "NOMBRE"));
  ASSERT_EQ(other.Do("append 3 tres"), "ok");
  EXPECT_EQ(platform::LoadLE16(&Record()[2]), 1);
  EXPECT_TRUE(Find(engine, "tres"));
  EXPECT_EQ(RecNo(engine), 3);
  EXPECT_EQ(other.Do("check"), "clean");
  EXPECT_FALSE(IndexChangedElsewhere(engine));  // the search took note of the change
}

// The other program renames the record this one stands on and posts. The next step starts
// from where the record's key is now (the record read again from disk), without an error; a
// record that left a tag (its FOR condition is false now) steps from where its key would be,
// and one whose new key a unique tag holds for another record steps from that key.
TEST_F(SemaphoreTest, AnotherProgramChangingTheCurrentKeyMovesThePosition) {
  ASSERT_TRUE(USE(engine, table + " EXCLUSIVE"));
  ASSERT_TRUE(MakeIndex(engine,
                        {{"NOMBRE", "NOMBRE", "", false, false},
                         {"VISIBLE", "NOMBRE", "SUBSTR(NOMBRE,1,1) <> \"_\"", false, false},
                         {"UNICO", "NOMBRE", "", false, true}},
                        ""));
  ASSERT_TRUE(USE(engine, ""));
  testing::IndexStation other;
  OpenBoth(other);
  // Appended there, after this program counted the records.
  ASSERT_EQ(other.Do("append 3 tres"), "ok");
  ASSERT_EQ(other.Do("append 4 cuatro"), "ok");
  // By name: cuatro (4), dos (2), tres (3), uno (1). This program stands on dos.
  const struct {
    const char* tag;
    const char* renamed;
    int step;
    int32_t record;  // 5: the end position
    bool at_end;     // dEOF after a step forward, dBOF after a step back
  } cases[] = {
      {"NOMBRE", "sol", 1, 3, false},   {"NOMBRE", "sol", -1, 4, false},
      {"NOMBRE", "abc", 1, 4, false},   {"NOMBRE", "abc", -1, 2, true},
      {"NOMBRE", "zeta", 1, 5, true},   {"NOMBRE", "zeta", -1, 1, false},
      {"NOMBRE", "dos", 1, 3, false},   {"VISIBLE", "sol", 1, 3, false},
      {"VISIBLE", "_sol", 1, 4, false}, {"VISIBLE", "_sol", -1, 4, true},
      {"UNICO", "uno", 1, 5, true},     {"UNICO", "uno", -1, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.renamed + " " + std::to_string(c.step));
    ASSERT_EQ(other.Do("replace 2 dos"), "ok");
    ASSERT_TRUE(SetOrderToTag(engine, c.tag));
    ASSERT_TRUE(GO(engine, 2));
    ASSERT_EQ(other.Do(std::string("replace 2 ") + c.renamed), "ok");
    EXPECT_TRUE(SKIP(engine, c.step));
    EXPECT_EQ(engine.LastErrorText(), "");

    EXPECT_EQ(RecNo(engine), c.record);
    EXPECT_EQ(c.step > 0 ? dEOF(engine) : dBOF(engine), c.at_end);
  }
}

// Another program's appends split the root of a tag; going to one of its records here finds the
// record's key in the tree as it is now.
TEST_F(SemaphoreTest, GoAfterAnotherProgramSplitTheRoot) {
  testing::IndexStation other;
  OpenBoth(other);
  ASSERT_TRUE(SetOrderToTag(engine, "NOMBRE"));
  for (int i = 3; i <= 80; ++i)  // 63 keys fit in a node
    ASSERT_EQ(other.Do("append " + std::to_string(i) + " n" + std::to_string(1000 + i)), "ok");
  ASSERT_TRUE(GO(engine, 80));
  EXPECT_EQ(engine.LastErrorText(), "");
  EXPECT_TRUE(SKIP(engine, -1));
  EXPECT_EQ(RecNo(engine), 79);
  EXPECT_EQ(other.Do("check"), "clean");
}

TEST_F(SemaphoreTest, CounterWrapsFrom0xFFFETo0) {
  ASSERT_TRUE(USE(engine, table));
  ASSERT_TRUE(SetIndexTo(engine, ""));
  std::vector<uint8_t> record = Record();
  platform::File file;
  ASSERT_EQ(platform::File::Open(semaphore, platform::kModeReadWriteDenyNone, file), platform::kOk);
  const uint8_t near_end[4] = {1, 0, 0xFD, 0xFF};
  ASSERT_EQ(file.Write(0, near_end, 4), platform::kOk);
  const uint16_t expected[] = {0xFFFE, 0, 1};
  for (uint16_t value : expected) {
    ASSERT_TRUE(SetLockSemaphoreProc(engine, true));
    EXPECT_EQ(Record()[1], 1);
    ASSERT_TRUE(SetLockSemaphoreProc(engine, false));
    EXPECT_EQ(platform::LoadLE16(&Record()[2]), value);
    EXPECT_EQ(Record()[1], 0);
  }
}

TEST_F(SemaphoreTest, AFileLeftByACrashedProgramIsResetAtTheNextLogin) {
  WriteAll(semaphore, {3, 1, 0x34, 0x12});
  ASSERT_TRUE(USE(engine, table));
  ASSERT_TRUE(SetIndexTo(engine, ""));
  EXPECT_EQ(Record(), (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST_F(SemaphoreTest, ExclusiveTablesHaveNoSemaphore) {
  ASSERT_TRUE(USE(engine, table + " EXCLUSIVE"));
  ASSERT_TRUE(SetIndexTo(engine, ""));
  ASSERT_TRUE(SetReadSemaphoreProc(engine, true));
  ASSERT_TRUE(SetLockSemaphoreProc(engine, true));
  EXPECT_FALSE(platform::FileExists(semaphore));
}

TEST_F(SemaphoreTest, AWriterWaitsForReadersAndTimesOut) {
  IndexState(engine).semaphore.write_timeout_seconds = 1;
  testing::IndexStation other;
  OpenBoth(other);
  ASSERT_EQ(other.Do("read"), "ok");
  try {
    SetLockSemaphoreProc(engine, true);
    FAIL() << "no timeout";
  } catch (const EVerorError& e) {
    EXPECT_EQ(
        std::string(e.what()),
        "Error # 1202 (Semaphore file error. Possible solutions: log into network or load "
        "SHARE.EXE before running Windows)\r\n1 second timeout, cannot read: " +
            semaphore +
            "\r\nPossible cause: Other user's program has terminated abnormally.\r\nCure: Log "
            "all users of this application off the network,\r\nthen delete " +
            semaphore);
  }
  ASSERT_EQ(other.Do("unread"), "ok");
}

// This program lets go of the write semaphore while another of ours waits for it, and asks again
// at once: the other one goes first.
TEST_F(SemaphoreTest, AWriterThatLetsGoAndAsksAgainGoesBehindTheOneWaiting) {
  testing::IndexStation other;
  OpenBoth(other);
  ASSERT_TRUE(SetLockSemaphoreProc(engine, true));
  other.child().WriteLine("churn write 1");
  // The other program waits once it holds a lock on the bytes where writers wait their turn.
  platform::File look;
  ASSERT_EQ(platform::File::Open(semaphore, platform::kModeReadWriteDenyNone, look), platform::kOk);
  // A starved machine may take a while to start it: wait up to 60 s, then say so plainly.
  bool waiting = false;
  for (int tries = 0; tries < 6000 && !waiting; ++tries) {
    waiting = look.LockRange(0x10000, 0x10000) != platform::kOk;
    if (!waiting) {
      look.UnlockRange(0x10000, 0x10000);
      platform::SleepMs(10);
    }
  }
  ASSERT_TRUE(waiting) << "the other program never waited for the write semaphore";
  const int counter = platform::LoadLE16(&Record()[2]);
  ASSERT_TRUE(SetLockSemaphoreProc(engine, false));
  ASSERT_TRUE(SetLockSemaphoreProc(engine, true));
  EXPECT_EQ(platform::LoadLE16(&Record()[2]),
            counter + 2);  // this program's release and the other's
  ASSERT_TRUE(SetLockSemaphoreProc(engine, false));
  EXPECT_EQ(other.child().ReadLine(), "churning");
  EXPECT_EQ(other.Do("stop").substr(0, 3), "ok ");
}

// Two other programs take a semaphore and let it go over and over, holding it a few milliseconds
// each time, as stations filling a table or browsing one do. A program that asks for the write
// semaphore meanwhile gets its turn within its timeout: a starved writer would wait for ever, so
// a generous timeout still catches it and a loaded machine does not fail the test.
TEST_F(SemaphoreTest, AWriterGetsItsTurnBesideOthersTakingTheSemaphoreOverAndOver) {
  IndexState(engine).semaphore.write_timeout_seconds = 30;
  ASSERT_TRUE(USE(engine, table));
  ASSERT_TRUE(SetIndexTo(engine, ""));
  for (const char* semaphore_kind : {"write", "read"}) {
    SCOPED_TRACE(semaphore_kind);
    testing::IndexStation others[2];
    for (testing::IndexStation& other : others) {
      ASSERT_EQ(other.Do("use " + table), "ok");
      ASSERT_EQ(other.Do("setindex"), "ok");
      ASSERT_EQ(other.Do(std::string("churn ") + semaphore_kind + " 5"), "churning");
    }
    EXPECT_NO_THROW({
      SetLockSemaphoreProc(engine, true);
      SetLockSemaphoreProc(engine, false);
    });
    for (testing::IndexStation& other : others)
      EXPECT_EQ(other.Do("stop").substr(0, 3), "ok ");
  }
}

// A station that keeps the semaphore file as the POS programs do, trying every 100 ms, gets its
// turn beside two of ours that write over and over.
TEST_F(SemaphoreTest, APosProgramGetsItsTurnBesideOursWritingOverAndOver) {
  testing::IndexStation others[2];
  for (testing::IndexStation& other : others) {
    ASSERT_EQ(other.Do("use " + table), "ok");
    ASSERT_EQ(other.Do("setindex"), "ok");
  }
  ::rotu::testing::ProtocolStation pos;
  ASSERT_EQ(pos.Login(table), "");
  for (testing::IndexStation& other : others)
    ASSERT_EQ(other.Do("churn write 5"), "churning");
  EXPECT_EQ(pos.TakeWrite(30), "");  // a starved station would never get it
  EXPECT_EQ(pos.ReleaseWrite(), "");
  EXPECT_EQ(pos.EnterRead(), "");
  EXPECT_EQ(pos.LeaveRead(), "");
  for (testing::IndexStation& other : others)
    EXPECT_EQ(other.Do("stop").substr(0, 3), "ok ");
  EXPECT_EQ(pos.Logout(), "");
}

}  // namespace
}  // namespace rotu::engine
