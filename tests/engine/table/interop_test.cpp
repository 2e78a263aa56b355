// Tables written by independent dBase software (tests/fixtures/independent, where the README
// says which tool wrote each file and how) must read as that software reads them, memo texts
// included. The expected files hold the independent readers' view in the format of
// `rotu dbf info/dump --json`.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/table/dbf.h"
#include "engine/table/engine.h"
#include "engine/table/independent_fixtures.h"
#include "engine/table/memo.h"
#include "engine/table/workarea.h"
#include "platform/codepage.h"
#include "support/json.h"

namespace rotu::engine {
namespace {

using ::rotu::testing::ExpectedPath;
using ::rotu::testing::ExpectSameUpdateDate;
using ::rotu::testing::Int;
using ::rotu::testing::JsonValue;
using ::rotu::testing::kFixtureCodepage;
using ::rotu::testing::ParseJson;
using ::rotu::testing::ParseJsonLines;
using ::rotu::testing::ReadTextFile;
using ::rotu::testing::TablePath;

class InteropTest : public ::testing::TestWithParam<const char*> {
 protected:
  InteropTest() { engine.ErrorReportingOff(); }

  // Opens the fixture read-only with its text left as stored.
  void Open() {
    dbf.file_name = TablePath(GetParam());
    dbf.open_mode = platform::kModeReadOnlyDenyNone;
    dbf.oem = false;
    ASSERT_TRUE(OpenDbf(engine, dbf)) << engine.LastErrorText();
  }

  void TearDown() override {
    if (dbf.update_state != UpdateState::kClosed) {
      EXPECT_TRUE(CloseDbf(engine, dbf));
    }
  }

  Engine engine;
  DbfFile dbf;
};

TEST_P(InteropTest, HeaderAndFieldsReadAsTheWriterReadsThem) {
  const JsonValue info = ParseJson(ReadTextFile(ExpectedPath(GetParam(), ".info.json")));
  Open();
  EXPECT_EQ(dbf.version(), Int(info.at("version")));
  EXPECT_EQ(dbf.record_count, Int(info.at("records_header")));
  EXPECT_EQ(CountRecordsFromSize(dbf), Int(info.at("records_size")));
  EXPECT_EQ(dbf.header_length, Int(info.at("header_length")));
  EXPECT_EQ(dbf.record_length, Int(info.at("record_length")));
  EXPECT_EQ(HasProductionIndex(dbf), info.at("production_index").boolean);
  EXPECT_EQ(dbf.header[29], Int(info.at("language")));
  if (const JsonValue* date = info.Find("last_update"))
    ExpectSameUpdateDate(dbf.date, date->string);

  const std::vector<JsonValue>& fields = info.at("fields").array;
  ASSERT_EQ(dbf.fields.size(), fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(fields[i].at("name").string);
    EXPECT_EQ(dbf.fields[i].name, fields[i].at("name").string);
    EXPECT_EQ(std::string(1, dbf.fields[i].type), fields[i].at("type").string);
    EXPECT_EQ(dbf.fields[i].length, Int(fields[i].at("length")));
    EXPECT_EQ(dbf.fields[i].decimals, Int(fields[i].at("decimals")));
    EXPECT_EQ(dbf.fields[i].offset, Int(fields[i].at("offset")));
  }
}

TEST_P(InteropTest, RecordsReadAsTheWriterReadsThem) {
  const std::vector<JsonValue> records =
      ParseJsonLines(ReadTextFile(ExpectedPath(GetParam(), ".dump.jsonl")));
  Open();
  ASSERT_EQ(static_cast<size_t>(dbf.record_count), records.size());
  for (int32_t n = 1; n <= dbf.record_count; ++n) {
    const JsonValue& expected = records[n - 1];
    SCOPED_TRACE("record " + std::to_string(n));
    ASSERT_EQ(Int(expected.at("recno")), n);
    ASSERT_TRUE(GetDbfRecord(engine, dbf, n)) << engine.LastErrorText();
    EXPECT_EQ(dbf.current_record, n);
    EXPECT_EQ(dbf.record[0] == kRecordDeleted, expected.at("deleted").boolean);
    // recno, deleted and one member per field.
    EXPECT_EQ(expected.object.size(), dbf.fields.size() + 2);
    for (const FieldDesc& f : dbf.fields) {
      if (f.type == 'M') continue;  // the expected files hold memo texts: see below
      const std::string stored(reinterpret_cast<const char*>(dbf.record.data()) + f.offset,
                               f.length);
      EXPECT_EQ(platform::ToUtf8(kFixtureCodepage, stored), expected.at(f.name).string)
          << "field " << f.name;
    }
  }
}

// The lines of a memo text as the memo text reader gives them: split at CR LF, without a last
// empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find("\r\n", start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The tables with memo files: dBase III memos ended by 0x1A (Perl XBase: 1A 1A), dBase IV
// blocks, FoxPro blocks of 512 and of 64 bytes, level 7.
const char* const kMemoFixtures[] = {
    "xbase_iii_memo", "xbase_iv_memo", "xbase_fox",    "tdbf_iii_memo",
    "tdbf_iv_memo",   "tdbf_fox",      "tdbf_l7_memo", "tdbf_mdx",
};

using InteropMemoTest = InteropTest;

TEST_P(InteropMemoTest, MemosReadAsTheWriterReadsThem) {
  std::map<int, std::string> expected;  // record number -> memo text (UTF-8)
  for (const JsonValue& memo :
       ParseJsonLines(ReadTextFile(ExpectedPath(GetParam(), ".memo.jsonl")))) {
    expected[static_cast<int>(Int(memo.at("recno")))] = memo.at("NOTAS").string;
  }
  engine.settings.open_mode_override = platform::kModeReadOnlyDenyNone;
  ASSERT_TRUE(USE(engine, TablePath(GetParam()))) << engine.LastErrorText();
  const int field = FieldNo(engine, "NOTAS");
  ASSERT_GT(field, 0);
  WorkArea& area = *CurrentWorkArea(engine);
  for (int32_t n = 1; n <= RecCount(engine); ++n) {
    SCOPED_TRACE("record " + std::to_string(n));
    ASSERT_TRUE(GO(engine, n));
    const int32_t block = area.typed.Integer(field);
    const std::string want = expected.count(n) ? expected[n] : "";
    const std::string stored = platform::FromUtf8(kFixtureCodepage, want);

    // As stored: the bytes the writer put there.
    std::string text;
    engine.settings.ansi = true;
    ASSERT_TRUE(ReadMemo(engine, block, kTextBinary, &text)) << engine.LastErrorText();
    EXPECT_EQ(platform::ToUtf8(kFixtureCodepage, text), want);

    // Its length, as a blob field learns it (a dBase III memo is read to its end marker).
    if (block != 0) {
      ASSERT_NE(CreateBlobDescriptor(engine, block, BlobMode::kRead, kTextBinary), 0);
      EXPECT_EQ(SeekBlobStream(engine, 0, 2), static_cast<int64_t>(stored.size()));
      EXPECT_TRUE(DestroyBlobDescriptor(engine));
    }

    // Line by line through the memo text reader, as a memo expression reads it: the text of an
    // OEM table arrives in the ANSI code page.
    engine.settings.ansi = false;
    ASSERT_TRUE(AssignMemo(engine, block)) << engine.LastErrorText();
    std::vector<std::string> lines;
    for (std::string line; GetMemo(engine, &line);)
      lines.push_back(line);
    std::vector<std::string> want_lines;
    for (const std::string& line : Lines(want)) {
      want_lines.push_back(platform::FromUtf8(engine.codepages().ansi(), line));
    }
    EXPECT_EQ(lines, want_lines);
  }
  USE(engine, "");
}

INSTANTIATE_TEST_SUITE_P(Independent, InteropTest,
                         ::testing::ValuesIn(::rotu::testing::kIndependentTables),
                         [](const auto& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Independent, InteropMemoTest, ::testing::ValuesIn(kMemoFixtures),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace rotu::engine
