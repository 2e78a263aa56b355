/*
 * Drives the work-area functions of the engine against small tables built in a temporary
 * directory. The tests cover navigation with deletion hiding and filters, field decoding and
 * encoding between the raw record and the typed record, lock rules, locate, zap and structure
 * copies. A child-process Station shares a table to check multi-station behaviour, and hook fakes
 * stand in for the expression and index engines. The WorkAreaTest fixture gives each test a fresh
 * engine and directory.
 */
#include "engine/table/workarea.h"

#include <gtest/gtest.h>

#include <map>

#include "dbf_fixture.h"
#include "engine/table/dates.h"
#include "engine/table/engine.h"
#include "station.h"
#include "support/locales.h"
#include "support/temp_dir.h"

namespace rotu::engine {
namespace {

using ::rotu::testing::ReadAll;
using ::rotu::testing::TempDir;
using ::rotu::testing::WriteAll;
using testing::BuildTable;
using testing::RawField;

// The stored record is 27 bytes long: a 1-byte deletion mark, then 6 + 10 + 9 + 1. The header is
// 32 + 4*32 + 1 = 161 bytes, which the size checks below rely on.
const std::vector<RawField> kFields = {
    {"CODIGO", 'N', 6}, {"NOMBRE", 'C', 10}, {"PRECIO", 'N', 9, 2}, {"ACTIVO", 'L', 1}};

// A record in the layout of kFields.
std::string Row(bool deleted, int code, const std::string& name, const std::string& price = "",
                char active = 'T') {
  // The mark is '*' or ' ', then the code right-aligned in 6, the name padded to 10 and the price
  // right-aligned in 9. An empty price gives nine blanks. Names must fit in 10 for the layout to
  // hold.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%c%6d%-10s%9s%c", deleted ? '*' : ' ', code, name.c_str(),
                price.c_str(), active);
  return buf;
}

class WorkAreaTest : public ::testing::Test {
 protected:
  // With reporting off, failures only set the state that LastErrorText and ErrorCode return.
  WorkAreaTest() { engine.ErrorReportingOff(); }

  // Builds a table with kFields and the given raw rows, then writes it under the test directory.
  std::string Table(const std::string& name, const std::vector<std::string>& rows) {
    const std::string path = dir.File(name);
    WriteAll(path, BuildTable(0x03, kFields, rows));
    return path;
  }

  // Valid only while the current area has a table open; otherwise this dereferences null.
  WorkArea& Area() { return *CurrentWorkArea(engine); }
  int32_t Code() { return Area().typed.Integer(1); }

  Engine engine;
  TempDir dir;
};

// Fake filter: "CODIGO<N" keeps records whose code is below N. Like the expression engine it
// reads the raw record: records passed over are not decoded.
void InstallFakeFilter(Engine& engine) {
  // The text after the seven characters "CODIGO<" becomes a heap int passed around as
  // CompiledExpr; the free hook must delete it as an int.
  engine.expr_hooks.compile = [](Engine&, const std::string& text) {
    return reinterpret_cast<CompiledExpr*>(new int(std::stoi(text.substr(7))));
  };
  engine.expr_hooks.free = [](Engine&, CompiledExpr* expr) { delete reinterpret_cast<int*>(expr); };
  // Bytes 1 to 6 of the raw record are the code field after the deletion mark, so this works even
  // when no typed field has been decoded.
  engine.expr_hooks.evaluate = [](Engine& e, CompiledExpr* expr) {
    const auto& raw = CurrentWorkArea(e)->dbf.record;
    return std::stoi(std::string(raw.begin() + 1, raw.begin() + 7)) < *reinterpret_cast<int*>(expr);
  };
}

struct NavCase {
  const char* name;
  bool hide_deleted;
  const char* filter;
  std::vector<std::string> ops;  // "top", "bottom", "skip N", "go N"
  std::string expected;          // "recno eof bof" after the last op
};

// Worked case: with the filter CODIGO<35 and deleted records hidden, only record 1 passes, since 2
// and 3 are deleted. Top lands on 1, and skip 1 finds nothing more, so the area goes to 7 (count +
// 1) with EOF set.
TEST_F(WorkAreaTest, Navigation) {
  // Records 2 and 3 are deleted; codes are 10 * record number.
  const std::string path =
      Table("nav.dbf", {Row(false, 10, "a"), Row(true, 20, "b"), Row(true, 30, "c"),
                        Row(false, 40, "d"), Row(false, 50, "e"), Row(false, 60, "f")});
  const NavCase cases[] = {
      {"deleted visible by default", false, "", {"top", "skip 1"}, "2 0 0"},
      {"hidden deleted are skipped forward", true, "", {"top", "skip 1"}, "4 0 0"},
      {"and backward", true, "", {"go 4", "skip -1"}, "1 0 0"},
      {"back from the first visible stays", true, "", {"top", "skip -1"}, "1 0 1"},
      {"back from the first stays", false, "", {"top", "skip -1"}, "1 0 1"},
      {"past the last visible", true, "", {"bottom", "skip 1"}, "7 1 0"},
      {"skip several", true, "", {"top", "skip 3"}, "6 0 0"},
      {"skip beyond the end", true, "", {"top", "skip 10"}, "7 1 0"},
      {"skip back beyond the start", false, "", {"bottom", "skip -10"}, "1 0 1"},
      {"go ignores visibility", true, "", {"go 3"}, "3 0 0"},
      {"filter from the top", false, "CODIGO<35", {"top", "skip 1", "skip 1", "skip 1"}, "7 1 0"},
      {"filter bottom", false, "CODIGO<35", {"bottom"}, "3 0 0"},
      {"filter and hidden deleted", true, "CODIGO<35", {"top", "skip 1"}, "7 1 0"},
      {"nothing passes the filter", false, "CODIGO<5", {"top"}, "7 1 1"},
      {"nothing passes bottom", false, "CODIGO<5", {"bottom"}, "7 1 1"},
  };
  InstallFakeFilter(engine);
  for (const NavCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens the table again and sets both options before any move, so no position or
    // filter carries over from the case before.
    ASSERT_TRUE(USE(engine, path));
    SetIgnoreDel(engine, c.hide_deleted);
    Set_Filter_To(engine, c.filter);
    for (const std::string& op : c.ops) {
      if (op == "top") GoTop(engine);
      if (op == "bottom") GoBottom(engine);
      if (op.rfind("skip ", 0) == 0) SKIP(engine, std::stoi(op.substr(5)));
      if (op.rfind("go ", 0) == 0) GO(engine, std::stoi(op.substr(3)));
    }
    const std::string got = std::to_string(RecNo(engine)) + " " + (dEOF(engine) ? "1" : "0") + " " +
                            (dBOF(engine) ? "1" : "0");
    EXPECT_EQ(got, c.expected);
    // Records 1 to 6 hold codes 10 to 60. Past the end the typed buffer reads blank: code 0 and
    // ten spaces.
    if (RecNo(engine) >= 1 && RecNo(engine) <= 6) {
      EXPECT_EQ(Code(), RecNo(engine) * 10);
    } else {
      EXPECT_EQ(Code(), 0);  // blank buffers at the end
      EXPECT_EQ(Area().typed.Text(2), "          ");
    }
  }
}

TEST_F(WorkAreaTest, AllDeletedAndHiddenEndsAtTheEnd) {
  // With every record deleted and hidden, GoTop goes straight to count + 1 = 3 and shows a blank,
  // undeleted buffer.
  ASSERT_TRUE(USE(engine, Table("gone.dbf", {Row(true, 1, "x"), Row(true, 2, "y")})));
  SetIgnoreDel(engine, true);
  GoTop(engine);
  EXPECT_EQ(RecNo(engine), 3);
  EXPECT_TRUE(dEOF(engine));
  EXPECT_EQ(Area().typed.Text(2), "          ");
  EXPECT_FALSE(Area().typed.deleted());
}

TEST_F(WorkAreaTest, MovesPastTheEndFail) {
  const std::string path = Table("two.dbf", {Row(false, 1, "x"), Row(false, 2, "y")});
  const std::string quoted = "\"" + path + "\"";
  ASSERT_TRUE(USE(engine, path));
  GoBottom(engine);
  // The first skip from the last record reaching the EOF position counts as a success; only a move
  // from EOF onward fails with 212.
  EXPECT_TRUE(SKIP(engine, 1));
  EXPECT_EQ(RecNo(engine), 3);
  EXPECT_FALSE(SKIP(engine, 1));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 212 (Request beyond range)\r\nDatabase " + quoted + " is past EOF. [SKIP]");
  // A failed GO leaves the position where it was, as the next check shows.
  EXPECT_FALSE(GO(engine, 0));
  EXPECT_EQ(RecNo(engine), 3);
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 212 (Request beyond range)\r\nInvalid record number = 0 "
            "Database " +
                quoted + " [GO]");
  EXPECT_FALSE(Replace(engine));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 212 (Request beyond range)\r\nDatabase " + quoted + " is at EOF. [REPLACE]");

  const std::string empty = Table("empty.dbf", {});
  ASSERT_TRUE(USE(engine, empty));
  // An empty table opens with record number 0 and both EOF and BOF set. GO 1 fails too, since
  // there is no record 1.
  EXPECT_TRUE(dEOF(engine) && dBOF(engine));
  EXPECT_EQ(RecNo(engine), 0);
  GoTop(engine);
  EXPECT_FALSE(SKIP(engine, -1));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 212 (Request beyond range)\r\nDatabase \"" + empty + "\" is empty. [SKIP]");
  EXPECT_FALSE(GO(engine, 1));
  EXPECT_EQ(engine.ErrorCode(), 212);
}

TEST_F(WorkAreaTest, EmptyAreaAndSelectErrors) {
  // With nothing open, RecCount returns 0 and the error names area 1, the current area on a fresh
  // engine.
  EXPECT_EQ(RecCount(engine), 0);
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 215 (No database in use)\r\nNo database in use [RecCount]  WorkArea = 1");
  EXPECT_FALSE(Select(engine, 34));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 220 (Invalid parameter)\r\nInvalid workarea selected = [Select(34)]");
  const std::string path = Table("t.dbf", {Row(false, 1, "x")});
  // The same file is opened shared in every selectable area under the aliases A1, A2 and so on,
  // which fills all areas.
  for (int n = 1; n <= kMaxSelectableArea; ++n) {
    ASSERT_TRUE(Select(engine, n));
    ASSERT_TRUE(USE(engine, path + " ALIAS A" + std::to_string(n)));
  }
  // Select(0) asks for a free area, so it fails once every area is in use.
  EXPECT_FALSE(Select(engine, 0));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 220 (Invalid parameter)\r\nNo free workarea available [Select(0)]");
  Select(engine, 5);
  USE(engine, "");
  // Closing area 5 with an empty USE makes it the area that Select(0) finds.
  ASSERT_TRUE(Select(engine, 0));
  EXPECT_EQ(CurrentArea(engine), 5);
  // An alias already in use is refused and nothing stays open.
  EXPECT_FALSE(USE(engine, path + " ALIAS a7"));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 220 (Invalid parameter)\r\nAlias name \"A7\" already in use. [USE]");
  EXPECT_EQ(CurrentWorkArea(engine), nullptr);
  CloseAllAreas(engine);
  EXPECT_EQ(CurrentArea(engine), 1);
  EXPECT_EQ(CurrentWorkArea(engine), nullptr);
}

TEST_F(WorkAreaTest, DecodeAndEncodeNumbersTextAndLogicals) {
  const std::string path = dir.File("num.dbf");
  // Row 2 holds junk: leading digits followed by letters read as 12, while asterisks, letters, '?'
  // and non-numeric text read as 0 or false. In row 1 the float field accepts an exponent and
  // ignores the letters after it.
  WriteAll(path, BuildTable(0x03,
                            {{"BIG", 'N', 12},
                             {"SMALL", 'N', 5},
                             {"PRICE", 'N', 9, 2},
                             {"NAME", 'C', 6},
                             {"OK", 'L', 1},
                             {"F", 'F', 8, 3}},
                            {std::string(" ") + " 12345678901" + "  -42" + "     12.5" +
                                 "Ca\xA4"
                                 "a  " +
                                 "y" + " 1.5e2xx",
                             std::string(" ") + "  12abc      " + "*****" + "   xyz   " + "      " +
                                 "?" + " garbage"}));
  ASSERT_TRUE(USE(engine, path + " EXCLUSIVE"));
  WorkArea& a = Area();
  EXPECT_EQ(a.typed.Integer(1), 1234567890);  // the leading part that fits in 32 bits
  EXPECT_EQ(a.typed.Integer(2), -42);
  EXPECT_DOUBLE_EQ(a.typed.Double(3), 12.5);
  EXPECT_EQ(a.typed.Text(4),
            "Ca\xF1"
            "a  ");  // ANSI in memory, full width
  EXPECT_TRUE(a.typed.Logical(5));
  EXPECT_DOUBLE_EQ(a.typed.Double(6), 150.0);
  SKIP(engine, 1);
  EXPECT_EQ(a.typed.Integer(1), 12);
  EXPECT_EQ(a.typed.Integer(2), 0);
  EXPECT_DOUBLE_EQ(a.typed.Double(3), 0);
  EXPECT_FALSE(a.typed.Logical(5));
  EXPECT_DOUBLE_EQ(a.typed.Double(6), 0);

  // On write, a value too wide for its field becomes asterisks across the field, text is cut to
  // the 6-byte width, and false is stored as 'F'.
  a.typed.SetInteger(1, -7);
  a.typed.SetInteger(2, 1234567);  // too wide for N(5,0)
  a.typed.SetDouble(3, 1234.565);
  a.typed.SetText(4,
                  "\xD1"
                  "and\xFA extra",
                  255);
  a.typed.SetLogical(5, false);
  a.typed.SetDouble(6, 1e12);
  ASSERT_TRUE(Replace(engine));  // exclusive: no lock needed
  const auto bytes = ReadAll(a.dbf.handle);
  // The offset skips the header (32 bytes, six 32-byte field descriptors and 1 more byte) and
  // record 1, which is 1+12+5+9+6+1+8 = 42 bytes.
  const size_t rec2 = 32 + 6 * 32 + 1 + 42;
  EXPECT_EQ(std::string(bytes.begin() + rec2, bytes.begin() + rec2 + 42),
            "           -7*****  1234.57\xA5"
            "and\xA3 F********");
  // The field written as asterisks decodes back to 0, which shows the typed record was reloaded
  // from the stored bytes.
  EXPECT_EQ(a.typed.Integer(2), 0);  // the TypedRecord shows the stored values again
}

TEST_F(WorkAreaTest, FilterAppliesFromTheNextMove) {
  const std::string path =
      Table("f.dbf", {Row(false, 10, "a"), Row(false, 20, "b"), Row(false, 30, "c")});
  InstallFakeFilter(engine);
  ASSERT_TRUE(USE(engine, path));
  GO(engine, 2);
  // Setting the filter does not move: record 2 (code 20) stays current although it fails
  // CODIGO<15, until RepositionIfHidden moves to the first record that passes.
  ASSERT_TRUE(Set_Filter_To(engine, "CODIGO<15"));
  EXPECT_EQ(RecNo(engine), 2);
  EXPECT_FALSE(RecordVisible(engine));
  EXPECT_TRUE(RepositionIfHidden(engine));
  EXPECT_EQ(RecNo(engine), 1);
  // Blank filter text removes the filter, so GoBottom reaches record 3 again.
  ASSERT_TRUE(Set_Filter_To(engine, "  "));
  EXPECT_EQ(Area().filter, nullptr);
  GoBottom(engine);
  EXPECT_EQ(RecNo(engine), 3);
}

TEST_F(WorkAreaTest, EditingNeedsTheRightLocks) {
  const std::string path = Table("e.dbf", {Row(false, 10, "a"), Row(false, 20, "b")});
  ASSERT_TRUE(USE(engine, path));
  GO(engine, 2);
  // On a shared open, Replace and DeleteRec need the record lock and Append needs the append lock.
  // Each refusal has its own error code and message.
  EXPECT_FALSE(Replace(engine));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 1200 (Record not locked)\r\nRecord #2 in " + path + " [REPLACE]");
  EXPECT_FALSE(Append(engine));
  EXPECT_EQ(
      engine.LastErrorText(),
      "Error # 5 (File access denied)\r\nFile must be locked to append: " + path + " [APPEND]");
  EXPECT_FALSE(DeleteRec(engine));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 1200 (Record not locked)\r\n" + path + " Record not locked [DeleteRec]");
  ASSERT_TRUE(ALock(engine));
  EXPECT_FALSE(DeleteRec(engine));  // the append lock is not enough
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 1200 (Record not locked)\r\n" + path + " Record not locked [DeleteRec]");
  Area().typed.SetInteger(1, 30);
  // No ClearRecord comes first, so the new record 3 copies record 2's other fields with code 30.
  // Its name is replaced with "nuevo" below.
  ASSERT_TRUE(Append(engine));
  EXPECT_EQ(RecNo(engine), 3);
  Unlock(engine);
  ASSERT_TRUE(RLock(engine));
  ASSERT_TRUE(DeleteRec(engine));
  EXPECT_TRUE(Area().typed.deleted());
  ASSERT_TRUE(RecallRec(engine));
  Area().typed.SetText(2, "nuevo", 10);
  ASSERT_TRUE(Replace(engine));
  Unlock(engine);
  GoBottom(engine);
  SKIP(engine, 1);
  ASSERT_TRUE(RLock(engine));
  EXPECT_FALSE(RecallRec(engine));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 1103 (Invalid Operation )\r\n" + path + " at EOF [RecallRec]");
  // At EOF DeleteRec succeeds without doing anything, but RecallRec fails with 1103.
  EXPECT_TRUE(DeleteRec(engine));  // nothing to do at the end
  USE(engine, "");
  const auto bytes = ReadAll(path);
  // Header 161, three 27-byte records and one final byte. Record 3 starts at 161 + 2*27, and the
  // record count is stored little-endian at byte 4.
  ASSERT_EQ(bytes.size(), 161u + 3 * 27 + 1);
  EXPECT_EQ(std::string(bytes.begin() + 161 + 54, bytes.begin() + 161 + 54 + 17),
            "     30nuevo     ");
  EXPECT_EQ(platform::LoadLE32(&bytes[4]), 3u);
}

TEST_F(WorkAreaTest, SharedAppendFollowsAnotherStationsAppends) {
  const std::string path = Table("shared.dbf", {Row(false, 1, "a")});
  ASSERT_TRUE(USE(engine, path));
  testing::Station other;
  ASSERT_EQ(other.Do("use " + path), "ok");
  ASSERT_EQ(other.Do("alock"), "ok");
  // While the other station holds the append lock, ALock here fails rather than waiting.
  EXPECT_FALSE(ALock(engine));  // one station at a time holds the append lock
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(other.Do("append " + std::to_string(100 + i)), "ok");
  ASSERT_EQ(other.Do("unlock"), "ok");
  ASSERT_TRUE(ALock(engine));
  Area().typed.SetInteger(1, 7);
  // The other station added records 2 to 6, so this append lands at 7. That shows the record count
  // is read again under the lock rather than taken from when the table was opened.
  ASSERT_TRUE(Append(engine));
  EXPECT_EQ(RecNo(engine), 7);
  Unlock(engine);
  EXPECT_EQ(RecCount(engine), 7);
  GO(engine, 6);
  EXPECT_EQ(Code(), 104);
  EXPECT_EQ(other.Do("count"), "7");
}

// A shared scan may read the records one move passes over in a block, never the records of a
// later move: what another station changed between two moves counts in the second.
TEST_F(WorkAreaTest, SharedScanSeesWhatAnotherStationChangedBetweenMoves) {
  // Codes 1, 2 and 3 sit at records 1, 6 and 12, and records 2-5 and 7-11 hold 50. The filter
  // CODIGO<10 therefore passes only 1, 6 and 12 before the other station changes anything.
  std::vector<std::string> rows = {Row(false, 1, "a")};
  for (int i = 0; i < 4; ++i)
    rows.push_back(Row(false, 50, "x"));
  rows.push_back(Row(false, 2, "b"));
  for (int i = 0; i < 5; ++i)
    rows.push_back(Row(false, 50, "x"));
  rows.push_back(Row(false, 3, "c"));
  const std::string path = Table("moves.dbf", rows);
  InstallFakeFilter(engine);
  ASSERT_TRUE(USE(engine, path));
  ASSERT_TRUE(Set_Filter_To(engine, "CODIGO<10"));
  GoTop(engine);
  ASSERT_TRUE(SKIP(engine, 1));
  ASSERT_EQ(RecNo(engine), 6);
  testing::Station other;
  ASSERT_EQ(other.Do("use " + path), "ok");
  // Record 7 now passes with code 4, and record 6 now fails with code 60.
  for (const auto& [record, code] : {std::pair{7, "4"}, std::pair{6, "60"}}) {
    ASSERT_EQ(other.Do("go " + std::to_string(record)), "ok");
    ASSERT_EQ(other.Do("rlock"), "ok");
    ASSERT_EQ(other.Do(std::string("replace ") + code), "ok");
    ASSERT_EQ(other.Do("unlock"), "ok");
  }
  ASSERT_TRUE(SKIP(engine, 1));
  // The second skip must read records 7 onward again instead of reusing anything read during the
  // first skip, or record 7 would still show 50.
  EXPECT_EQ(RecNo(engine), 7);
  EXPECT_EQ(Code(), 4);
  ASSERT_TRUE(SKIP(engine, -1));
  // Back from 7, record 6 now fails, and so do 2-5, so the scan stops at 1. Forward two from 1
  // passes 7 and then 12.
  EXPECT_EQ(RecNo(engine), 1);
  ASSERT_TRUE(SKIP(engine, 2));
  EXPECT_EQ(RecNo(engine), 12);
}

TEST_F(WorkAreaTest, ZapIsRefusedWhileAnotherStationHasTheTableOpen) {
  const std::string path = Table("z.dbf", {Row(false, 1, "a"), Row(false, 2, "b")});
  const auto before = ReadAll(path);
  ASSERT_TRUE(USE(engine, path));
  {
    testing::Station other;
    ASSERT_EQ(other.Do("use " + path), "ok");
    // A refused Zap leaves the file byte for byte unchanged and keeps the count at 2.
    EXPECT_FALSE(Zap(engine));
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(RecCount(engine), 2);
  }
  // The other station's destructor ends its child, so the table is no longer open elsewhere and
  // Zap goes through.
  ASSERT_TRUE(Zap(engine));
  EXPECT_EQ(RecCount(engine), 0);
  EXPECT_TRUE(dEOF(engine));
  // Still shared afterwards: another station can open it again.
  testing::Station later;
  EXPECT_EQ(later.Do("use " + path), "ok");
  // Only the 161-byte header and the final byte remain.
  EXPECT_EQ(ReadAll(path).size(), 161u + 1);
}

TEST_F(WorkAreaTest, ZapRecreatesTheMemoFile) {
  // The memo type is set before CreateDBF, so the created table and its .dbt use it.
  engine.settings.memo_type = 0x8B;
  DbfFile created;
  ASSERT_TRUE(
      CreateDBF(engine, created, dir.File("m.dbf"), {{"N", 'N', 3, 0}, {"NOTAS", 'M', 10, 0}}));
  std::vector<uint8_t> grown = ReadAll(dir.File("m.dbt"));
  // The memo file is padded with junk so the test can tell it was truncated rather than left as it
  // was.
  grown.resize(1024, 'x');
  WriteAll(dir.File("m.dbt"), grown);
  ASSERT_TRUE(USE(engine, dir.File("m.dbf") + " EXCLUSIVE"));
  ASSERT_NE(Area().memo, nullptr);
  EXPECT_EQ(Area().memo->block_size, 512);
  ASSERT_TRUE(Zap(engine));
  ASSERT_NE(Area().memo, nullptr);
  // After Zap the memo file is back to its 24-byte fresh size, and a memo handle is still open.
  EXPECT_EQ(ReadAll(Area().memo->handle).size(), 24u);
}

TEST_F(WorkAreaTest, MissingMemoFileClosesTheArea) {
  DbfFile created;
  ASSERT_TRUE(CreateDBF(engine, created, dir.File("nomemo.dbf"), {{"NOTAS", 'M', 10, 0}}));
  ASSERT_EQ(platform::DeleteFile(dir.File("nomemo.dbt")), platform::kOk);
  // A memo-field table without its .dbt fails to open with error 2, and the area is left closed
  // rather than half open.
  EXPECT_FALSE(USE(engine, dir.File("nomemo.dbf")));
  EXPECT_EQ(CurrentWorkArea(engine), nullptr);
  EXPECT_EQ(engine.ErrorCode(), 2);
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 2 (File not found)\r\nProblem opening memo file [USE(" +
                dir.File("nomemo.dbf") + ",<@Buffer>,5)]");
}

TEST_F(WorkAreaTest, CopyStruToUsesTheEngineMemoType) {
  ASSERT_TRUE(USE(engine, Table("src.dbf", {Row(false, 1, "a")})));
  // A name without an extension gets ".DBF"; the copy holds the structure only, 161 + 1 bytes with
  // no records.
  ASSERT_TRUE(CopyStruTo(engine, dir.File("copy")));
  const auto copy = ReadAll(dir.File("copy.DBF"));
  EXPECT_EQ(copy[0], 0x03);
  EXPECT_EQ(copy.size(), 161u + 1);
  DbfFile created;
  ASSERT_TRUE(
      CreateDBF(engine, created, dir.File("memo.dbf"), {{"A", 'C', 2, 0}, {"NOTAS", 'M', 10, 0}}));
  ASSERT_TRUE(USE(engine, dir.File("memo.dbf")));
  ASSERT_TRUE(CopyStruTo(engine, dir.File("memocopy.dbf")));
  // With a memo field, the first header byte of the copy follows the engine's memo type, and a
  // .dbt is created beside it.
  EXPECT_EQ(ReadAll(dir.File("memocopy.dbf"))[0], 0x8B);
  EXPECT_TRUE(platform::FileExists(dir.File("memocopy.dbt")));
}

TEST_F(WorkAreaTest, LocateAndLocateFields) {
  const std::string path =
      Table("loc.dbf", {Row(false, 1, "Pera"), Row(false, 2, "Manzana"), Row(true, 3, "Mandarina"),
                        Row(false, 4, "mango"), Row(false, 2, "Mango")});
  ASSERT_TRUE(USE(engine, path));
  SetIgnoreDel(engine, true);
  // By default the match is a case-sensitive prefix: "Man" matches "Manzana" at 2, while "mango"
  // at 4 does not match.
  EXPECT_TRUE(Locate(engine, "NOMBRE", std::string("Man"), 1));
  EXPECT_EQ(RecNo(engine), 2);
  // After record 5 nothing more matches, so Continue fails and leaves the area at EOF.
  EXPECT_TRUE(Continue(engine));  // record 3 matches but is hidden
  EXPECT_EQ(RecNo(engine), 5);
  EXPECT_FALSE(Continue(engine));
  EXPECT_TRUE(dEOF(engine));
  // Options follow the field name, and the name itself is not case-sensitive. NOCASE finds "mango"
  // at 4 first.
  EXPECT_TRUE(Locate(engine, "nombre NOCASE", std::string("MANGO"), 1));
  EXPECT_EQ(RecNo(engine), 4);
  // EXACT compares the whole field, so a prefix fails; CONTAINED matches anywhere in the field.
  EXPECT_FALSE(Locate(engine, "NOMBRE EXACT", std::string("Man"), 1));
  EXPECT_TRUE(Locate(engine, "NOMBRE CONTAINED", std::string("zan"), 1));
  EXPECT_EQ(RecNo(engine), 2);
  EXPECT_TRUE(Locate(engine, "CODIGO", 4.0, 1));
  EXPECT_EQ(RecNo(engine), 4);
  // An unknown name and a blank name both fail with error 220.
  EXPECT_FALSE(Locate(engine, "NADA", 4.0, 1));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 220 (Invalid parameter)\r\nUnrecognized field name "
            "[Locate/Count/Sum(NADA)]");
  EXPECT_FALSE(Locate(engine, " ", 4.0, 1));
  EXPECT_EQ(engine.ErrorCode(), 220);

  // Both fields must match on one record: code 2 first matches record 2 ("Manzana").
  EXPECT_TRUE(
      LocateFields(engine, "CODIGO;NOMBRE", {2.0, std::string("Mango")}, false, false, true));
  EXPECT_EQ(RecNo(engine), 5);
  GO(engine, 1);
  EXPECT_FALSE(
      LocateFields(engine, "CODIGO;NOMBRE", {1.0, std::string("Mango")}, false, false, true));
  EXPECT_EQ(RecNo(engine), 1);  // restored
}

TEST_F(WorkAreaTest, LocateOnAnEmptyTableEndsQuietly) {
  // Reporting and raise mode are both on, so the test depends on Locate returning normally on an
  // empty table.
  engine.ErrorReportingOn();
  engine.SetRaiseMode(true);
  ASSERT_TRUE(USE(engine, Table("none.dbf", {})));
  EXPECT_FALSE(Locate(engine, "NOMBRE", std::string("x"), 1));
  EXPECT_TRUE(dEOF(engine));
}

TEST_F(WorkAreaTest, PeekReadsTheStoredBytes) {
  const std::string path = Table("p.dbf", {Row(false, 1,
                                               "Ca\xA4"
                                               "a"),
                                           Row(false, 2, "b")});
  ASSERT_TRUE(USE(engine, path));
  // The arguments are field, then record. The stored bytes come back unconverted and at full
  // width.
  EXPECT_EQ(Peek(engine, 2, 1),
            "Ca\xA4"
            "a      ");
  EXPECT_EQ(Peek(engine, 1, 2), "     2");
  // A field or record out of range gives an empty string.
  EXPECT_EQ(Peek(engine, 9, 1), "");
  EXPECT_EQ(Peek(engine, 1, 9), "");
}

TEST_F(WorkAreaTest, FieldInformation) {
  ASSERT_TRUE(USE(engine, Table("fi.dbf", {Row(false, 1, "a")})));
  EXPECT_EQ(FieldCount(engine), 4);
  EXPECT_EQ(Field(engine, 2), "NOMBRE");
  // FieldNo trims and ignores case. A name that matches no field, including a longer one, gives 0.
  EXPECT_EQ(FieldNo(engine, " precio "), 3);
  EXPECT_EQ(FieldNo(engine, "precio_long_name"), 0);
  EXPECT_EQ(FieldType(engine, 4), 'L');
  EXPECT_EQ(FieldLen(engine, 2), 10);
  EXPECT_EQ(FieldDec(engine, 3), 2);
  // These are offsets in the typed record, not the stored one: a 1-byte flag, a 4-byte integer, 11
  // bytes for the 10-character text, an 8-byte double and a 1-byte logical, 25 in all. RecSize
  // gives the stored width, 27.
  EXPECT_EQ(FieldAddress(engine, 0), 0);
  EXPECT_EQ(FieldAddress(engine, 1), 1);
  EXPECT_EQ(FieldAddress(engine, 2), 5);
  EXPECT_EQ(FieldAddress(engine, 3), 16);
  EXPECT_EQ(FieldAddress(engine, 4), 24);
  EXPECT_EQ(Area().typed.size(), 25u);
  EXPECT_EQ(RecSize(engine), 27);
  // An out-of-range field number gives ' ' and error 220.
  EXPECT_EQ(FieldType(engine, 5), ' ');
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 220 (Invalid parameter)\r\nInvalid field number. [FieldType(5)]");
}

// A fake index engine over an in-memory order, recording the calls the work areas make.
struct FakeIndex {
  // A key order of {3, 1, 2} makes a top-to-bottom scan visit records 3, 1, 2.
  std::vector<int32_t> order;  // record numbers in key order
  // The position in order shared by the first, last, next and prior hooks; those hooks set or move
  // it.
  size_t cursor = 0;
  std::vector<std::string> calls;

  void Install(Engine& engine) {
    IndexHooks& h = engine.index_hooks;
    h.index_active = [](Engine&) { return true; };
    h.first_key_record = [this](Engine& e) {
      cursor = 0;
      // An empty order sends the area to count + 1, the EOF position.
      return order.empty() ? CurrentWorkArea(e)->dbf.record_count + 1 : order[0];
    };
    h.last_key_record = [this](Engine& e) {
      cursor = order.empty() ? 0 : order.size() - 1;
      return order.empty() ? CurrentWorkArea(e)->dbf.record_count + 1 : order.back();
    };
    // Next and prior never step outside order; at either end they return the same record again.
    h.next_key_record = [this](Engine&) {
      if (cursor + 1 < order.size()) ++cursor;
      return order[cursor];
    };
    h.prior_key_record = [this](Engine&) {
      if (cursor > 0) --cursor;
      return order[cursor];
    };
    h.at_index_end = [this](Engine& e) {
      return CurrentWorkArea(e)->dbf.current_record > CurrentWorkArea(e)->dbf.record_count;
    };
    h.at_index_start = [this](Engine& e) { return CurrentWorkArea(e)->dbf.bof; };
    h.sync_to_record = [this](Engine&) { calls.push_back("sync"); };
    h.begin_access = [this](Engine&) { calls.push_back("begin"); };
    h.end_access = [this](Engine&) { calls.push_back("end"); };
    h.begin_key_update = [this](Engine&) {
      calls.push_back("begin-update");
      return true;
    };
    h.end_key_update = [this](Engine&) { calls.push_back("end-update"); };
    // Both log field 1 as the area sees it at that moment, which shows whether the stored or the
    // new value is in place.
    h.before_update = [this](Engine& e) {
      calls.push_back("before:" + std::to_string(CurrentWorkArea(e)->typed.Integer(1)));
      return true;
    };
    h.after_update = [this](Engine& e) {
      calls.push_back("after:" + std::to_string(CurrentWorkArea(e)->typed.Integer(1)));
      return true;
    };
    h.add_keys = [this](Engine& e) {
      calls.push_back("add:" + std::to_string(CurrentWorkArea(e)->dbf.current_record));
      // A new key goes to the front, so an appended record becomes the first in key order.
      order.insert(order.begin(), CurrentWorkArea(e)->dbf.current_record);
      return true;
    };
    h.zap_tags = [this](Engine&) {
      calls.push_back("zap");
      order.clear();
      return true;
    };
    h.close_indexes = [this](Engine&) { calls.push_back("close"); };
  }
};

TEST_F(WorkAreaTest, IndexOrderAndKeyMaintenanceGoThroughTheHooks) {
  const std::string path =
      Table("ix.dbf", {Row(false, 10, "a"), Row(false, 20, "b"), Row(false, 30, "c")});
  FakeIndex index;
  index.order = {3, 1, 2};
  index.Install(engine);
  ASSERT_TRUE(USE(engine, path + " EXCLUSIVE"));
  GoTop(engine);
  std::vector<int32_t> seen;
  while (!dEOF(engine)) {
    seen.push_back(RecNo(engine));
    SKIP(engine, 1);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{3, 1, 2}));
  GoBottom(engine);
  EXPECT_EQ(RecNo(engine), 2);
  index.calls.clear();
  // GO gives begin, sync, end. Replace then gives before:10 while the stored value shows and
  // after:11 once the new value is in place, all inside begin-update and end-update.
  GO(engine, 1);
  Area().typed.SetInteger(1, 11);
  ASSERT_TRUE(Replace(engine));
  EXPECT_EQ(index.calls, (std::vector<std::string>{"begin", "sync", "end", "begin-update",
                                                   "before:10", "after:11", "end-update"}));
  index.calls.clear();
  ClearRecord(engine);
  Area().typed.SetInteger(1, 5);
  ASSERT_TRUE(Append(engine));
  // Append only adds keys for the new record 4, with no before or after calls.
  EXPECT_EQ(index.calls, (std::vector<std::string>{"begin-update", "add:4", "end-update"}));
  GoTop(engine);
  EXPECT_EQ(RecNo(engine), 4);
  index.calls.clear();
  ASSERT_TRUE(Zap(engine));
  EXPECT_EQ(index.calls, (std::vector<std::string>{"zap"}));
  USE(engine, "");
  // Closing the area with an empty USE ends with close_indexes.
  EXPECT_EQ(index.calls.back(), "close");
}

}  // namespace
}  // namespace rotu::engine

namespace rotu::engine {
namespace {

TEST_F(WorkAreaTest, DateFieldsFollowTheDateSettings) {
  const std::string path = dir.File("d.dbf");
  // The third row is the impossible date February 31, stored as "20140231".
  WriteAll(path, BuildTable(0x03, {{"ALTA", 'D', 8}}, {" 20141231", "         ", " 20140231"}));
  struct Case {
    int type;
    bool century;
    const char* shown[3];
  };
  // The date type sets the order of the parts and the separator; century picks two or four year
  // digits. Blanks keep the separators.
  const Case cases[] = {
      {0, false, {"12/31/14", "  /  /  ", "02/31/14"}},
      {2, true, {"31/12/2014", "  /  /    ", "31/02/2014"}},
      {1, false, {"14.12.31", "  .  .  ", "14.02.31"}},
      {3, false, {"31-12-14", "  -  -  ", "31-02-14"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetDateType(engine.settings.dates, c.type);
    engine.settings.dates.century = c.century;
    ASSERT_TRUE(USE(engine, path + " EXCLUSIVE"));
    for (int n = 1; n <= 3; ++n) {
      GO(engine, n);
      EXPECT_EQ(Area().typed.Text(1), c.shown[n - 1]);
      // Writing back what was read keeps the stored date, even an impossible one.
      ASSERT_TRUE(Replace(engine));
    }
    USE(engine, "");
    const auto bytes = ReadAll(path);
    // Offset 65 is the header (32 + 32 + 1). Writing back every displayed text, the impossible
    // date included, leaves the stored bytes unchanged.
    EXPECT_EQ(std::string(bytes.begin() + 65, bytes.end()),
              std::string(" 20141231          20140231\x1A"));
  }
  // Typed texts: blank patterns, two-digit years through the pivot, a wrong length checked.
  SetDateType(engine.settings.dates, 0);
  engine.settings.dates.century = false;
  engine.settings.dates.pivot = 1944;
  ASSERT_TRUE(USE(engine, path + " EXCLUSIVE"));
  // With pivot 1944, "60" reads as 1960 and "30" as 2030. One-digit month and day are accepted. A
  // text of the wrong length or an empty text stores blanks.
  const std::pair<std::string, std::string> writes[] = {
      {"  /  /  ", "        "}, {"12/31/14", "20141231"},  {"01/02/60", "19600102"},
      {"1/2/30", "20300102"},   {"13/45/99x", "        "}, {"", "        "}};
  for (const auto& [typed, stored] : writes) {
    GO(engine, 1);
    Area().typed.SetText(1, typed, 10);
    ASSERT_TRUE(Replace(engine));
    EXPECT_EQ(Peek(engine, 1, 1), stored) << typed;
  }
}

}  // namespace
}  // namespace rotu::engine

namespace rotu::engine {
namespace {

// Fields are decoded when first read, from the record as it was read: a field reads what
// decoding the whole record at the move would have given, and a field written first keeps what
// was written.
TEST_F(WorkAreaTest, FieldsReadLaterShowTheRecordAsItWasRead) {
  const std::string path = dir.File("late.dbf");
  WriteAll(path, BuildTable(0x03, {{"ALTA", 'D', 8}, {"CODIGO", 'N', 6}, {"NOMBRE", 'C', 4}},
                            {" 20141231    12uno ", " 20150102    34dos "}));
  SetDateType(engine.settings.dates, 0);
  engine.settings.dates.century = false;
  ASSERT_TRUE(USE(engine, path + " EXCLUSIVE"));
  SetDateType(engine.settings.dates, 2);
  engine.settings.dates.century = true;
  Area().typed.SetInteger(2, 99);
  // Moving drops the 99 set earlier. Field 1 is decoded in the day-first format set before the
  // move, which gives "02/01/2015".
  Dbf4RawGo(engine, 2);  // the raw buffer moves on, the typed record with it
  EXPECT_EQ(Area().typed.Text(1), "02/01/2015");
  GO(engine, 1);
  Area().typed.SetInteger(2, 99);
  // Scribbling over the raw buffer after the move changes none of the fields read afterwards, and
  // the 99 set after this move stays.
  std::fill(Area().dbf.record.begin(), Area().dbf.record.end(), '9');
  EXPECT_EQ(Area().typed.Text(1), "31/12/2014");
  EXPECT_EQ(Area().typed.Integer(2), 99);
  EXPECT_EQ(Area().typed.Text(3), "uno ");
  SetDateType(engine.settings.dates, 0);
  engine.settings.dates.century = false;
  GO(engine, 1);
  // data() decodes every field at once. It serves as the reference for the format in force at the
  // move, which is the month-first format.
  const std::vector<uint8_t> whole(Area().typed.data(), Area().typed.data() + Area().typed.size());
  GO(engine, 1);
  SetDateType(engine.settings.dates, 2);  // after the move: the record keeps the format it had
  engine.settings.dates.century = true;
  EXPECT_EQ(Area().typed.Text(3), "uno ");  // one field first, the rest by data()
  EXPECT_EQ(std::vector<uint8_t>(Area().typed.data(), Area().typed.data() + Area().typed.size()),
            whole);
  // The format change made after the move has no effect on this record, so field 1 reads
  // "12/31/14".
  EXPECT_EQ(Area().typed.Text(1), "12/31/14");
}

TEST_F(WorkAreaTest, ExclusiveScansSeeTheirOwnWrites) {
  std::vector<std::string> rows;
  for (int i = 1; i <= 300; ++i)
    rows.push_back(Row(false, i, "r" + std::to_string(i)));
  ASSERT_TRUE(USE(engine, Table("big.dbf", rows) + " EXCLUSIVE"));
  GoTop(engine);
  // Fifty skips from record 1 land on record 51.
  ASSERT_TRUE(SKIP(engine, 50));
  EXPECT_EQ(Code(), 51);
  GO(engine, 60);
  Area().typed.SetInteger(1, 6000);
  ASSERT_TRUE(Replace(engine));
  GO(engine, 58);
  // The skips reach record 60 after the Replace and must show 6000, not an earlier read of the
  // record.
  SKIP(engine, 1);
  SKIP(engine, 1);
  EXPECT_EQ(Code(), 6000);
  GO(engine, 10);
  ASSERT_TRUE(DeleteRec(engine));
  SetIgnoreDel(engine, true);
  GoBottom(engine);
  std::vector<int32_t> codes;
  for (; !dBOF(engine); SKIP(engine, -1))
    codes.push_back(Code());
  // Of 300 records, only record 10 is deleted and hidden, so 299 remain. Position k holds record
  // 300 - k down to record 11, so record 60 is at index 240.
  ASSERT_EQ(codes.size(), 299u);
  EXPECT_EQ(codes.front(), 300);
  EXPECT_EQ(codes[300 - 60], 6000);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 10), 0);
  // Codes fall from record to record except next to record 60, whose code 6000 breaks the order.
  for (size_t k = 1; k < codes.size(); ++k) {
    if (codes[k] != 6000 && codes[k - 1] != 6000) {
      EXPECT_LT(codes[k], codes[k - 1]);
    }
  }
  ClearRecord(engine);
  Area().typed.SetInteger(1, 301);
  ASSERT_TRUE(Append(engine));
  GO(engine, 299);
  // The skips reach record 301 and must show the record just appended, not the old end of the
  // table.
  SKIP(engine, 1);
  SKIP(engine, 1);
  EXPECT_EQ(Code(), 301);
}

}  // namespace
}  // namespace rotu::engine

namespace rotu::engine {
namespace {

TEST_F(WorkAreaTest, ARecordWithoutMemoStoresBlanks) {
  DbfFile created;
  ASSERT_TRUE(
      CreateDBF(engine, created, dir.File("nm.dbf"), {{"N", 'N', 3, 0}, {"NOTAS", 'M', 10, 0}}));
  ASSERT_TRUE(USE(engine, dir.File("nm.dbf") + " EXCLUSIVE"));
  ClearRecord(engine);
  ASSERT_TRUE(Append(engine));
  // An appended record with no memo set stores ten blanks in the memo field, which read as 0.
  EXPECT_EQ(Peek(engine, 2, 1), "          ");
  EXPECT_EQ(Area().typed.Integer(2), 0);
}

}  // namespace
}  // namespace rotu::engine

namespace rotu::engine {
namespace {

TEST_F(WorkAreaTest, FieldsTheTypedRecordCannotHoldSurviveAWriteOfTheRecord) {
  const std::string path = dir.File("wide.dbf");
  WriteAll(path, BuildTable(0x03, {{"BIG", 'N', 12}, {"ALTA", 'D', 8}, {"NOMBRE", 'C', 4}},
                            {std::string(" ") + " 12345678901" + "19400102" + "uno "}));
  SetDateType(engine.settings.dates, 2);
  engine.settings.dates.century = false;
  // The stored year is 1940.
  engine.settings.dates.pivot = 1960;  // "40" would read as 2040
  ASSERT_TRUE(USE(engine, path + " EXCLUSIVE"));
  EXPECT_EQ(Area().typed.Integer(1), 1234567890);
  EXPECT_EQ(Area().typed.Text(2), "02/01/40");
  Area().typed.SetText(3, "dos", 4);
  // Only field 3 was set. The 12-digit code that field 1 cannot hold and the 1940 date both keep
  // their stored bytes instead of being encoded again from the typed record.
  ASSERT_TRUE(Replace(engine));
  EXPECT_EQ(Peek(engine, 1, 1), " 12345678901");
  EXPECT_EQ(Peek(engine, 2, 1), "19400102");
  EXPECT_EQ(Peek(engine, 3, 1), "dos ");
  // A value that is set is written.
  Area().typed.SetInteger(1, 5);
  // With the day-first format, this text is 3 January, and pivot 1960 puts "40" in 2040.
  Area().typed.SetText(2, "03/01/40", 10);
  ASSERT_TRUE(Replace(engine));
  EXPECT_EQ(Peek(engine, 1, 1), "           5");
  EXPECT_EQ(Peek(engine, 2, 1), "20400103");
}

// Numbers are stored and read with "." whatever the process locale says, and rounded to the
// field's decimals with exact halves away from zero.
TEST_F(WorkAreaTest, NumbersAreStoredTheSameUnderASpanishLocale) {
  const std::string path = dir.File("precios.dbf");
  WriteAll(path, BuildTable(0x03, {{"PVP", 'N', 10, 2}, {"PESO", 'F', 8, 3}},
                            {std::string(" ") + "     12.50" + "   1.500"}));
  rotu::testing::SpanishLocale spanish;
  // The test is skipped, not failed, when the locale cannot be made.
  if (!spanish.active()) GTEST_SKIP() << "the es_ES.UTF-8 locale could not be made";
  ASSERT_TRUE(USE(engine, path + " EXCLUSIVE"));
  // Exact equality holds because "." is read as the decimal point despite the locale.
  EXPECT_EQ(Area().typed.Double(1), 12.5);
  EXPECT_EQ(Area().typed.Double(2), 1.5);
  const struct {
    int field;
    double value;
    const char* stored;
  } cases[] = {
      {1, 20.01, "     20.01"},     {1, 0.125, "      0.13"},  // exact halves go away from zero
      {1, -0.125, "     -0.13"},    {2, 0.0625, "   0.063"},
      {1, 2.675, "      2.67"},                                     // 2.67499999... in binary
      {2, 1.0005, "   1.000"},                                      // 1.000499999...
      {1, -0.001, "      0.00"},                                    // no sign on a zero
      {1, 1234567.5, "1234567.50"}, {1, 12345678.9, "**********"},  // does not fit
      {2, 1e300, "********"},
  };
  // Every case writes into record 1; Peek reads back the stored bytes with field first, then
  // record.
  for (const auto& c : cases) {
    Area().typed.SetDouble(c.field, c.value);
    ASSERT_TRUE(Replace(engine));
    EXPECT_EQ(Peek(engine, c.field, 1), c.stored) << c.value;
  }
  // After moving back onto the record, 20.01 reads back as exactly the value written.
  ASSERT_TRUE(GO(engine, 1));
  Area().typed.SetDouble(1, 20.01);
  ASSERT_TRUE(Replace(engine));
  ASSERT_TRUE(GO(engine, 1));
  EXPECT_EQ(Area().typed.Double(1), 20.01);
}

}  // namespace
}  // namespace rotu::engine
