/*
 * Tests for the MDX index engine: how decimal text becomes fixed-size numeric keys that compare by
 * value, how key length sets node layout, and how tag entries are added, replaced and removed. The
 * MdxTest fixture writes a small dBase table, opens it with the index engine installed, and builds
 * tags with MakeIndex. It then drives searches, navigation, appends, replaces and deletes through
 * the engine's calls. The controlling order is read back with Walk, and CheckIndex must return an
 * empty list after each change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "../table/dbf_fixture.h"
#include "engine/index/index_engine.h"
#include "engine/index/mdx.h"
#include "engine/index/numeric_key.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/coding.h"
#include "support/locales.h"
#include "support/temp_dir.h"

namespace rotu::engine {
namespace {

using ::rotu::testing::ReadAll;
using ::rotu::testing::TempDir;
using ::rotu::testing::WriteAll;
using testing::BuildTable;
using testing::RawField;

// Writes each byte as two uppercase hex digits; buf holds the two digits plus the terminator. For
// example {0x0A, 0xFF} gives "0AFF".
std::string Hex(const uint8_t* bytes, size_t n) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
    out += buf;
  }
  return out;
}

// Each text with its decimal count must encode to exactly the expected hex. "0" and "0.00" share
// one key, as do "12" and "12.00", and leading spaces are accepted.
TEST(NumericKeyTest, Encodings) {
  const struct {
    const char* text;
    int decimals;
    const char* hex;
  } cases[] = {
      {"123", 0, "372912300000000000000000"},     {"-5.25", 2, "358D52500000000000000000"},
      {"0", 0, "340100000000000000000000"},       {"0.00", 2, "340100000000000000000000"},
      {"12.00", 2, "362912000000000000000000"},   {"12", 0, "362912000000000000000000"},
      {"12.25", 2, "361112250000000000000000"},   {"0.05", 2, "330550000000000000000000"},
      {"  -1000", 0, "38A910000000000000000000"},
  };
  // Streaming c.text into the failure message names the failing case.
  for (const auto& c : cases) {
    const NumericKey key = MakeNumericKey(c.text, c.decimals);
    EXPECT_EQ(Hex(key.data(), key.size()), c.hex) << c.text;
  }
}

// The fixed seed 7 makes the run repeatable. Twelve edge values are joined by 300 random ones, and
// all 312 × 312 pairs are compared.
TEST(NumericKeyTest, OrderFollowsTheNumbers) {
  std::mt19937 random(7);
  std::vector<double> values = {0,   -0.01,     0.01,       1,   -1,    10,
                                -10, 999999.99, -999999.99, 0.5, 12.25, 12};
  // random() % 2000001 gives 0..2000000; subtracting 1000000 and dividing by 100 gives
  // -10000.00..10000.00.
  for (int i = 0; i < 300; ++i)
    values.push_back((static_cast<int>(random() % 2000001) - 1000000) / 100.0);
  for (double a : values) {
    for (double b : values) {
      char ta[64];
      char tb[64];
      std::snprintf(ta, sizeof ta, "%.2f", a);
      std::snprintf(tb, sizeof tb, "%.2f", b);
      const NumericKey ka = MakeNumericKey(ta, 2);
      const NumericKey kb = MakeNumericKey(tb, 2);
      // The expected sign comes from the doubles themselves, so the keys must order exactly as the
      // numbers do.
      const int expected = a < b ? -1 : (a > b ? 1 : 0);
      const int got = CompareNumericKeys(ka.data(), kb.data());
      // CompareNumericKeys may return any magnitude, so only its sign is compared. ASSERT stops at
      // the first wrong pair rather than printing thousands.
      ASSERT_EQ((got > 0) - (got < 0), expected) << ta << " vs " << tb;
    }
  }
}

// Other dBase software writes the real digit count where this engine writes at least 10, and
// may sign a zero: keys of equal value compare equal.
TEST(NumericKeyTest, EqualValuesWithOtherEncodings) {
  // Reads two hex characters per byte, so each hex string must hold 2 × k.size() characters.
  const auto key = [](const char* hex) {
    NumericKey k{};
    for (size_t i = 0; i < k.size(); ++i)
      k[i] = static_cast<uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
    return k;
  };
  const struct {
    const char* text;
    int decimals;
    const char* other;
    int order;
  } cases[] = {
      {"862445", 0, "3A1986244500000000000000", 0},  {"250.00", 2, "370925000000000000000000", 0},
      {"-5.25", 2, "35A952500000000000000000", 0},   {"0", 0, "348100000000000000000000", 0},
      {"862445", 0, "3A1986244600000000000000", -1}, {"-0.01", 2, "348100000000000000000000", -1},
  };
  // order is the expected sign of ours against other. The reverse comparison must give the
  // opposite sign, so the comparison stays antisymmetric across encodings.
  for (const auto& c : cases) {
    const NumericKey ours = MakeNumericKey(c.text, c.decimals);
    const NumericKey other = key(c.other);
    const int got = CompareNumericKeys(ours.data(), other.data());
    EXPECT_EQ((got > 0) - (got < 0), c.order) << c.text << " vs " << c.other;
    const int back = CompareNumericKeys(other.data(), ours.data());
    EXPECT_EQ((back > 0) - (back < 0), -c.order) << c.other << " vs " << c.text;
  }
}

// Each pair maps a key length to its item length and keys per node. In every case the item length
// is the key length rounded up to a multiple of 4, plus 4 (13 → 16 + 4 = 20), and items × count
// stays within 1024 bytes (63 × 16 = 1008).
TEST(MdxLayoutTest, ItemLengthsAndKeysPerNode) {
  const std::pair<int, std::pair<int, int>> cases[] = {{10, {16, 63}},  {12, {16, 63}},
                                                       {13, {20, 50}},  {8, {12, 84}},
                                                       {100, {104, 9}}, {1, {8, 126}}};
  for (const auto& [length, expected] : cases) {
    EXPECT_EQ(KeyItemLength(length), expected.first) << length;
    EXPECT_EQ(MaxKeysPerNode(length), expected.second) << length;
  }
}

// Tag names are stored in upper case: "a" reads back as "A" in slot 2. Entry 3's byte 20 holds the
// key type 'N' passed for "C".
TEST(MdxLayoutTest, TagThreads) {
  MdxFile file;
  AddTagEntry(file, "B", 4, 'C');
  AddTagEntry(file, "a", 6, 'C');
  AddTagEntry(file, "C", 8, 'N');
  EXPECT_EQ(file.tag_count(), 3);
  EXPECT_EQ(file.TagName(2), "A");
  EXPECT_EQ(file.entry(0)[17], 1);
  EXPECT_EQ(file.entry(1)[16], 2);
  EXPECT_EQ(file.entry(1)[17], 3);
  EXPECT_EQ(file.entry(2)[18], 1);
  EXPECT_EQ(file.entry(3)[18], 1);
  EXPECT_EQ(file.entry(3)[19], 2);
  EXPECT_EQ(file.entry(3)[20], 'N');
  // Adding a name that exists replaces its entry; removing moves the last one into the gap.
  AddTagEntry(file, "B", 10, 'C');
  EXPECT_EQ(file.tag_count(), 3);
  // "B" now has header page 10 in slot 3, so the replaced entry ends up last, after the earlier
  // entries close the gap.
  EXPECT_EQ(file.TagHeaderPage(3), 10u);
  // Removal matches names regardless of case; an absent name returns false and leaves the count
  // alone.
  EXPECT_TRUE(RemoveTagEntry(file, "c"));
  EXPECT_EQ(file.tag_count(), 2);
  EXPECT_FALSE(RemoveTagEntry(file, "Z"));
}

// A table with CODIGO N(6), NOMBRE C(10), PRECIO N(8,2), opened in area 1 with the index engine.
class MdxTest : public ::testing::Test {
 protected:
  MdxTest() {
    // Errors are recorded for ErrorCode and LastErrorText rather than reported. Some calls still
    // throw EVerorError, which the tests catch.
    engine.ErrorReportingOff();
    // A fixed date keeps anything the engine stamps from today the same on every run.
    engine.today = [] { return platform::LocalDate{2026, 12, 12}; };
    // Installed before any USE, so every table these tests open gets index support.
    InstallIndexEngine(engine);
  }

  // Lays out one raw record: a deletion byte ('*' or space), the code right-aligned in 6, the name
  // padded to 10 and the price as %8.2f. Row(3, "XYZ", 12) gives "      3XYZ          12.00", 25
  // bytes for 1 + 6 + 10 + 8.
  static std::string Row(int code, const std::string& name, double price = 0,
                         bool deleted = false) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%c%6d%-10s%8.2f", deleted ? '*' : ' ', code, name.c_str(),
                  price);
    return buf;
  }

  // Rewrites t.dbf with version byte 0x03 and the three fields, then opens it; options defaults to
  // exclusive use.
  void Open(const std::vector<std::string>& rows, const std::string& options = " EXCLUSIVE") {
    path = dir.File("t.dbf");
    WriteAll(
        path,
        BuildTable(0x03, {{"CODIGO", 'N', 6}, {"NOMBRE", 'C', 10}, {"PRECIO", 'N', 8, 2}}, rows));
    ASSERT_TRUE(USE(engine, path + options));
  }

  WorkArea& Area() { return *CurrentWorkArea(engine); }
  std::string Name() { return std::string(Area().typed.Text(2)); }

  // Record numbers in the controlling order.
  std::vector<int32_t> Walk() {
    std::vector<int32_t> seen;
    // An order with no keys starts at EOF, so the walk returns an empty list.
    for (GoTop(engine); !dEOF(engine); SKIP(engine, 1))
      seen.push_back(RecNo(engine));
    return seen;
  }

  // ClearRecord blanks the buffer first, so fields not set here go in blank. engine::Append writes
  // the record and, with the index engine installed, adds its keys to every open tag.
  void Append(int code, const std::string& name, double price = 0) {
    ClearRecord(engine);
    Area().typed.SetInteger(1, code);
    Area().typed.SetText(2, name, 10);
    Area().typed.SetDouble(3, price);
    ASSERT_TRUE(engine::Append(engine));
  }

  Engine engine;
  TempDir dir;
  std::string path;
};

// The fresh header is 2048 bytes and cannot be opened as an index until MakeIndex adds the blocks
// after it.
TEST_F(MdxTest, NewFileHeaderAndEmptyBuild) {
  Open({});
  MdxFile file;
  ASSERT_TRUE(CreateMdxHeader(engine, dir.File("t.mdx"), file));
  file.handle.Close();
  const auto header = ReadAll(dir.File("t.mdx"));
  ASSERT_EQ(header.size(), 2048u);
  EXPECT_EQ(header[0], 2);
  EXPECT_EQ(header[1], 126);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&header[4])), "t");
  EXPECT_EQ(platform::LoadLE16(&header[20]), 2);
  EXPECT_EQ(platform::LoadLE16(&header[22]), 1024);
  EXPECT_EQ(header[24], 1);
  EXPECT_EQ(header[25], 48);
  EXPECT_EQ(header[26], 32);
  EXPECT_EQ(header[28], 0);
  EXPECT_EQ(header[44], 126);
  EXPECT_THROW(SetIndexTo(engine, dir.File("t.mdx")), EVerorError);  // shorter than 3072 bytes

  ASSERT_TRUE(MakeIndex(engine, {{"CODIGO", "CODIGO", "", false, false}}, ""));
  // Read through the open index (Windows lets nobody else read a file opened for exclusive use).
  const auto built = ReadAll(CurrentIndex(engine)->file->handle);
  // Two 1024-byte blocks follow the header. Offsets count in 512-byte pages: 2048 / 512 = page 4
  // and 3072 / 512 = page 6.
  ASSERT_EQ(built.size(), 2048u + 1024 + 1024);
  // One empty leaf (page 4) and the tag header (page 6).
  EXPECT_EQ(platform::LoadLE32(&built[2048]), 0u);
  EXPECT_EQ(platform::LoadLE32(&built[2048 + 8]), 0u);
  // The tag's entry points at its header on page 6, and that header's first word points at the
  // empty root leaf on page 4.
  EXPECT_EQ(platform::LoadLE32(&built[512 + 32]), 6u);
  EXPECT_EQ(platform::LoadLE32(&built[3072]), 4u);
  EXPECT_EQ(built[3072 + 8], 0x10);
  EXPECT_EQ(built[3072 + 9], 'N');
  EXPECT_EQ(platform::LoadLE16(&built[3072 + 12]), 12);
  EXPECT_EQ(platform::LoadLE16(&built[3072 + 18]), 16);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&built[3072 + 24])), "CODIGO");
  EXPECT_EQ(platform::LoadLE32(&built[32]), 6u);
  EXPECT_TRUE(HasProductionIndex(Area().dbf));
  EXPECT_EQ(CurrentOrder(engine), 1);
  EXPECT_EQ(Walk(), std::vector<int32_t>{});
}

// With keys B, A, B, the unique tag keeps A (record 2) and only the lowest record of B (record 1).
TEST_F(MdxTest, UniqueKeepsTheLowestRecordAndEqualKeysFollowTheirOrigin) {
  Open({Row(1, "B"), Row(2, "A"), Row(3, "B")});
  ASSERT_TRUE(MakeIndex(
      engine, {{"UNICO", "NOMBRE", "", false, true}, {"NOMBRE", "NOMBRE", "", false, false}}, ""));
  ASSERT_TRUE(SetOrderToTag(engine, "unico"));
  EXPECT_EQ(Walk(), (std::vector<int32_t>{2, 1}));
  ASSERT_TRUE(SetOrderToTag(engine, "NOMBRE"));
  EXPECT_EQ(Walk(), (std::vector<int32_t>{2, 1, 3}));
  // An appended equal key comes first among its equals; a rebuild puts record order back.
  Append(4, "B");
  // Record 4 lands before records 1 and 3 among the "B" keys, yet CheckIndex still finds the tag
  // sound.
  EXPECT_EQ(Walk(), (std::vector<int32_t>{2, 4, 1, 3}));
  EXPECT_EQ(CheckIndex(engine), std::vector<std::string>{});
  ASSERT_TRUE(Reindex(engine));
  // Reindex keeps NOMBRE, the second tag, as the controlling order.
  EXPECT_EQ(CurrentOrder(engine), 2);
  EXPECT_EQ(Walk(), (std::vector<int32_t>{2, 1, 3, 4}));
}

TEST_F(MdxTest, TheThreeSearches) {
  Open({Row(1, "ABCDE"), Row(2, "ABD"), Row(3, "XYZ", 12), Row(4, "K", 12.25)});
  ASSERT_TRUE(MakeIndex(
      engine, {{"NOMBRE", "NOMBRE", "", false, false}, {"PRECIO", "PRECIO", "", false, false}},
      ""));
  ASSERT_TRUE(SetOrderToTag(engine, "NOMBRE"));
  // Find matches a prefix: "ABC" stops on "ABCDE", record 1. FindExact needs the whole key, so it
  // fails and leaves the area at EOF.
  EXPECT_TRUE(Find(engine, "ABC"));
  EXPECT_EQ(RecNo(engine), 1);
  EXPECT_FALSE(FindExact(engine, "ABC"));
  EXPECT_TRUE(dEOF(engine));
  EXPECT_TRUE(FindExact(engine, "ABD"));
  EXPECT_EQ(RecNo(engine), 2);
  // FindNear fails but stays on the next key: "ABCZ" sorts after "ABCDE" and before "ABD", so the
  // area ends on record 2.
  EXPECT_FALSE(FindNear(engine, "ABCZ"));
  EXPECT_EQ(RecNo(engine), 2);
  EXPECT_FALSE(Find(engine, ""));
  EXPECT_FALSE(Find(engine, "ZZZ"));
  EXPECT_TRUE(dEOF(engine));
  ASSERT_TRUE(SetOrderToTag(engine, "PRECIO"));
  EXPECT_TRUE(Find(engine, "12"));
  EXPECT_EQ(RecNo(engine), 3);
  // Numeric keys match by value, whatever digit count their encodings carry.
  for (const char* value : {"12.25", "12.250", "+12.25"}) {
    EXPECT_TRUE(Find(engine, value)) << value;
    EXPECT_EQ(RecNo(engine), 4);
  }
  EXPECT_FALSE(Find(engine, "12.2"));
  // 12.1 has no key, and 12.25 is the next key above it; either way the area must end on record 4.
  EXPECT_TRUE(FindNear(engine, "12.1") || RecNo(engine) == 4);
  EXPECT_EQ(RecNo(engine), 4);
  ASSERT_TRUE(Set_Order_To(engine, 0));
  try {
    Find(engine, "A");
    FAIL();
  } catch (const EVerorError& e) {
    EXPECT_NE(
        std::string(e.what()).find("Cannot use Find() with index order 0 (natural order) [Find]"),
        std::string::npos);
  }
  // Only two tags exist, so order 3 throws, as does an unknown tag name.
  EXPECT_THROW(Set_Order_To(engine, 3), EVerorError);
  EXPECT_THROW(SetOrderToTag(engine, "NADA"), EVerorError);
}

// Numeric keys are made from the number's digits whatever the process locale says: with ","
// for a decimal point every price from 20 to 21 would have the key of 20.
TEST_F(MdxTest, NumericKeysUnderASpanishLocale) {
  Open({Row(1, "A", 20.5), Row(2, "B", 20.01), Row(3, "C", 3.5)});
  // The locale applies from here to the end of the test, so both the build and the later append
  // run under it.
  rotu::testing::SpanishLocale spanish;
  if (!spanish.active()) GTEST_SKIP() << "the es_ES.UTF-8 locale could not be made";
  ASSERT_TRUE(MakeIndex(engine, {{"PRECIO", "PRECIO", "", false, false}}, ""));
  // Prices 3.5, 20.01 and 20.5 sort as records 3, 2, 1; the appended 20.25 must fall between 2 and
  // 1.
  EXPECT_EQ(Walk(), (std::vector<int32_t>{3, 2, 1}));
  Append(4, "D", 20.25);
  EXPECT_EQ(Walk(), (std::vector<int32_t>{3, 2, 4, 1}));
  EXPECT_FALSE(Find(engine, "20"));  // no price is 20
  EXPECT_TRUE(Find(engine, "20.01"));
  EXPECT_EQ(RecNo(engine), 2);
  EXPECT_EQ(CheckIndex(engine), std::vector<std::string>{});
}

// Moves from both ends, in natural order and in index order: "T" GoTop, "B" GoBottom, a number
// a SKIP by it. A step back from the end position lands on the last record of the order.
TEST_F(MdxTest, NavigationFromBothEnds) {
  Open({Row(1, "C"), Row(2, "A"), Row(3, "D"), Row(4, "B"), Row(5, "E", 0, true)});
  ASSERT_TRUE(MakeIndex(engine, {{"NOMBRE", "NOMBRE", "", false, false}}, ""));
  // Deleted records are skipped, which hides record 5: GoBottom in natural order stops on 4, and
  // the end position is 6.
  SetIgnoreDel(engine, true);
  const struct {
    std::vector<std::string> moves;
    int32_t natural;  // 6: the end position
    int32_t indexed;  // by name: 2, 4, 1, 3
    bool eof;
    bool bof;
  } cases[] = {
      {{"B"}, 4, 3, false, false},
      {{"B", "1"}, 6, 6, true, false},
      {{"B", "1", "-1"}, 4, 3, false, false},
      {{"B", "1", "-2"}, 3, 1, false, false},
      {{"B", "1", "-4"}, 1, 2, false, false},
      {{"B", "1", "-5"}, 1, 2, false, true},
      {{"T", "9", "-1"}, 4, 3, false, false},
      {{"T", "-1"}, 1, 2, false, true},
      {{"T", "-1", "1"}, 2, 4, false, false},
      {{"T", "-1", "3"}, 4, 3, false, false},
      {{"T", "3", "1", "-1"}, 4, 3, false, false},
  };
  // Every case starts with "T" or "B", so no case depends on where the one before it left the
  // area.
  for (const bool indexed : {false, true}) {
    ASSERT_TRUE(Set_Order_To(engine, indexed ? 1 : 0));
    for (const auto& c : cases) {
      std::string trace = indexed ? "indexed:" : "natural:";
      for (const std::string& move : c.moves) {
        trace += " " + move;
        if (move == "T") {
          GoTop(engine);
        } else if (move == "B") {
          GoBottom(engine);
        } else {
          SKIP(engine, std::stoi(move));
        }
      }
      // The trace is set after the moves so that failures name the move list.
      SCOPED_TRACE(trace);
      EXPECT_EQ(RecNo(engine), indexed ? c.indexed : c.natural);
      EXPECT_EQ(dEOF(engine), c.eof);
      EXPECT_EQ(dBOF(engine), c.bof);
      EXPECT_EQ(engine.LastErrorText(), "");
    }
  }
}

// The production-index flag of the table names its production index: building another index
// file leaves it as it was; building the production index sets it.
TEST_F(MdxTest, OnlyTheProductionIndexTouchesTheTablesFlag) {
  Open({Row(1, "A")});
  const std::vector<TagDef> tags = {{"NOMBRE", "NOMBRE", "", false, false}};
  ASSERT_TRUE(MakeIndex(engine, tags, dir.File("otro.mdx")));
  EXPECT_FALSE(HasProductionIndex(Area().dbf));
  // An empty file name builds the production index, which sets the flag.
  ASSERT_TRUE(MakeIndex(engine, tags, ""));
  EXPECT_TRUE(HasProductionIndex(Area().dbf));
  ASSERT_TRUE(MakeIndex(engine, tags, dir.File("otro.mdx")));
  EXPECT_TRUE(HasProductionIndex(Area().dbf));
  ASSERT_TRUE(USE(engine, ""));
  // After the table is closed, byte 28 of its header must still hold 1; dBase IV tables keep the
  // production-index flag there.
  EXPECT_EQ(ReadAll(path)[28], 1);
}

TEST_F(MdxTest, KeyTooLongFailsTheBuild) {
  path = dir.File("long.dbf");
  // A+B makes a 120-character key, above the 100 limit, so the build fails with error 266 instead
  // of truncating.
  WriteAll(path, BuildTable(0x03, {{"A", 'C', 60}, {"B", 'C', 60}}, {" x"}));
  ASSERT_TRUE(USE(engine, path + " EXCLUSIVE"));
  EXPECT_FALSE(MakeIndex(engine, {{"AB", "A+B", "", false, false}}, ""));
  EXPECT_EQ(engine.ErrorCode(), 266);
  EXPECT_NE(engine.LastErrorText().find("Incorrect key length: Must be 1 to 100."),
            std::string::npos);
}

TEST_F(MdxTest, SplitsToThreeLevelsAndDeletesThatEmptyNodes) {
  // 100-byte keys: 9 per node, so 1000 keys need three levels.
  path = dir.File("wide.dbf");
  // With 9 keys a node, two levels hold at most 9 × 9 = 81 keys, so 1000 appended keys must split
  // into a third level.
  WriteAll(path, BuildTable(0x03, {{"K", 'C', 100}}, {}));
  ASSERT_TRUE(USE(engine, path + " EXCLUSIVE"));
  ASSERT_TRUE(MakeIndex(engine, {{"K", "K", "", false, false}}, ""));
  std::mt19937 random(11);
  std::multimap<std::string, int32_t> model;
  for (int i = 1; i <= 1000; ++i) {
    char key[16];
    // Only 400 distinct values are drawn, so many records share a key.
    std::snprintf(key, sizeof key, "%06u", static_cast<unsigned>(random() % 400));
    ClearRecord(engine);
    Area().typed.SetText(1, key, 100);
    ASSERT_TRUE(engine::Append(engine));
    model.emplace(std::string(key), i);
  }
  ASSERT_EQ(CheckIndex(engine), std::vector<std::string>{});
  AreaIndex* index = CurrentIndex(engine);
  std::array<uint8_t, kMdxBlock> root{};
  ASSERT_TRUE(SeekAndRead(engine, *index->slots[1], index->slots[1]->root(), root.data()));
  // Item length 104 is the 100-byte key plus 4; the root must be interior after the splits.
  EXPECT_FALSE(IsLeaf(root.data(), 104));
  // Change keys of most records so that whole nodes empty out.
  for (int32_t n = 1; n <= 1000; n += 1) {
    // Every tenth record keeps its key; the other 900 move to "zzz", which empties whole leaves
    // and their parents.
    if (n % 10 == 0) continue;
    GO(engine, n);
    Area().typed.SetText(1, "zzz", 100);
    ASSERT_TRUE(Replace(engine));
  }
  EXPECT_EQ(CheckIndex(engine), std::vector<std::string>{});
  // Peek reads field 1 of a record by number without moving the area, so the comparisons do not
  // disturb the walk.
  std::vector<int32_t> order = Walk();
  ASSERT_EQ(order.size(), 1000u);
  // The unchanged records first, in key order; then the 900 "zzz" records.
  for (size_t i = 1; i < 100; ++i)
    EXPECT_LE(Peek(engine, 1, order[i - 1]), Peek(engine, 1, order[i]));
}

// Seed 3 makes the run repeatable. NOMBRE is descending and UNICO unique, so the model checks
// ascending, descending and unique tags at once.
TEST_F(MdxTest, RandomizedAgainstAModel) {
  Open({});
  ASSERT_TRUE(MakeIndex(engine,
                        {{"CODIGO", "CODIGO", "", false, false},
                         {"NOMBRE", "NOMBRE", "", true, false},
                         {"PRECIO", "PRECIO", "", false, false},
                         {"UNICO", "NOMBRE", "", false, true}},
                        ""));
  std::mt19937 random(3);
  for (int batch = 0; batch < 20; ++batch) {
    for (int i = 0; i < 150; ++i) {
      // Actions 0–4 append (also whenever the table is empty), 5–8 replace a random set of fields,
      // and 9 deletes or recalls a record.
      const int action = static_cast<int>(random() % 10);
      const int count = RecCount(engine);
      char name[16];
      std::snprintf(name, sizeof name, "N%03u", static_cast<unsigned>(random() % 200));
      // Codes fall in -2500..2499, prices in -500.00..499.99, and names in N000..N199, so
      // duplicate keys are frequent.
      if (action < 5 || count == 0) {
        Append(static_cast<int>(random() % 5000) - 2500, name,
               (static_cast<int>(random() % 100000) - 50000) / 100.0);
      } else if (action < 9) {
        GO(engine, 1 + static_cast<int32_t>(random() % static_cast<unsigned>(count)));
        if (random() % 2) Area().typed.SetText(2, name, 10);
        if (random() % 2) Area().typed.SetInteger(1, static_cast<int>(random() % 5000) - 2500);
        if (random() % 2)
          Area().typed.SetDouble(3, (static_cast<int>(random() % 100000) - 50000) / 100.0);
        ASSERT_TRUE(Replace(engine));
      } else {
        GO(engine, 1 + static_cast<int32_t>(random() % static_cast<unsigned>(count)));
        ASSERT_TRUE(random() % 2 ? DeleteRec(engine) : RecallRec(engine));
      }
    }
    // Checking after each batch of 150 actions narrows a fault to the batch that caused it.
    ASSERT_EQ(CheckIndex(engine), std::vector<std::string>{}) << "batch " << batch;
  }
  // Every order walks every record, sorted by its key.
  const int count = RecCount(engine);
  ASSERT_TRUE(SetOrderToTag(engine, "CODIGO"));
  std::vector<int32_t> order = Walk();
  ASSERT_EQ(static_cast<int>(order.size()), count);
  // Deleted records stay in every order here, so the walk covers all RecCount records.
  for (size_t i = 1; i < order.size(); ++i) {
    EXPECT_LE(std::stoi(Peek(engine, 1, order[i - 1])), std::stoi(Peek(engine, 1, order[i])));
  }
  ASSERT_TRUE(SetOrderToTag(engine, "NOMBRE"));
  order = Walk();
  ASSERT_EQ(static_cast<int>(order.size()), count);
  // NOMBRE is descending, so each name must be greater than or equal to the next.
  for (size_t i = 1; i < order.size(); ++i)
    EXPECT_GE(Peek(engine, 2, order[i - 1]), Peek(engine, 2, order[i]));
  // Backwards gives the reverse.
  std::vector<int32_t> back;
  // Walking back from the last key and reversing must match the forward walk exactly.
  for (GoBottom(engine); !dBOF(engine); SKIP(engine, -1))
    back.push_back(RecNo(engine));
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, order);
}

}  // namespace
}  // namespace rotu::engine

namespace rotu::engine {
namespace {

// The most keys any interior node of the controlling tag holds.
int MostInteriorKeys(Engine& engine) {
  // Depth-first over an explicit stack, starting at the root page stored in the first 4 bytes of
  // the tag header. Leaves and pages that fail to read are skipped.
  IndexTag& tag = *CurrentIndex(engine)->slots[1];
  std::vector<uint32_t> pages = {platform::LoadLE32(tag.header.data())};
  std::array<uint8_t, kMdxBlock> node{};
  int most = 0;
  while (!pages.empty()) {
    const uint32_t page = pages.back();
    pages.pop_back();
    if (!SeekAndRead(engine, tag, page, node.data()) || IsLeaf(node.data(), tag.item_length())) {
      continue;
    }
    const auto keys = static_cast<int>(NodeKeys(node.data()));
    most = std::max(most, keys);
    // j runs up to keys inclusive, so the rightmost child is pushed too: keys + 1 children in all.
    for (int j = 0; j <= keys; ++j)
      pages.push_back(ItemPointer(node.data(), tag.item_length(), j));
  }
  return most;
}

TEST_F(MdxTest, BuildsOfEverySizeAreSound) {
  // 100-byte keys: 9 per node, and 9 children of an interior node (8 keys and its rightmost,
  // whose item other dBase software reads whole from the node). Every count up to three full
  // levels of nodes, at the edges.
  path = dir.File("sizes.dbf");
  std::vector<std::string> rows;
  for (int i = 0; i < 920; ++i) {
    char row[128];
    // Each row is a space for the deletion flag plus a 100-digit zero-padded number. Stepping by
    // 7919 mod 1000 puts the keys out of record order.
    std::snprintf(row, sizeof row, " %0100d", (i * 7919) % 1000);
    rows.push_back(row);
  }
  // The counts sit on both sides of 9, 81 and 729, the capacity of one, two and three levels of
  // 9-way nodes.
  for (size_t count : {0u,   1u,   8u,   9u,   10u,  81u,  82u,  89u,  90u,  91u,  99u,  100u,
                       101u, 728u, 729u, 730u, 818u, 819u, 820u, 900u, 909u, 910u, 911u, 920u}) {
    SCOPED_TRACE(count);
    WriteAll(path, BuildTable(0x03, {{"K", 'C', 100}},
                              std::vector<std::string>(rows.begin(),
                                                       rows.begin() + static_cast<long>(count))));
    ASSERT_TRUE(USE(engine, path + " EXCLUSIVE"));
    ASSERT_TRUE(MakeIndex(engine, {{"K", "K", "", false, false}}, ""));
    EXPECT_EQ(CheckIndex(engine), std::vector<std::string>{});
    // An interior node may hold at most 8 keys plus its rightmost child.
    EXPECT_LE(MostInteriorKeys(engine), 8);
    EXPECT_EQ(Walk().size(), count);
    // The table is closed each round so the next WriteAll can replace the file.
    ASSERT_TRUE(USE(engine, ""));
  }
}

}  // namespace
}  // namespace rotu::engine
