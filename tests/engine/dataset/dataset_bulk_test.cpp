// Appending in bulk: what TTzBulkAppend stores must be what Insert, SetValue on each field and
// Post store, byte for byte and message for message, and the table must be this station's alone
// while it lasts, complete when it ends, and as it was when it does not end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dataset_fixture.h"
#include "engine/index/index_engine.h"
#include "engine/table/station.h"
#include "engine/table/workarea.h"
#include "support/temp_dir.h"

namespace rotu::dataset {
namespace {

using engine::testing::RawField;
using rotu::testing::ReadAll;

const std::vector<RawField> kSourceFields = {
    {"NOMBRE", 'C', 8},  {"PRECIO", 'N', 9, 2}, {"STOCK", 'N', 6},  {"BIG", 'N', 12},
    {"PESO", 'F', 8, 3}, {"ALTA", 'D', 8},      {"ACTIVO", 'L', 1}, {"GRANDE", 'N', 20, 2},
};

// Stored texts as other programs leave them: canonical and not, blank, garbage, too wide for
// the value, negative zeros, an embedded NUL, text in code page 850, impossible dates.
std::vector<std::string> SourceRecords() {
  struct Row {
    std::string nombre, precio, stock, big, peso, alta;
    char activo;
    std::string grande = "";
  };
  const Row rows[] = {
      {"Ca\xA4"
       "a",
       "  1234.50", "    12", " 12345678901", "  -0.375", "20141231", 'T', "12345678901234567.89"},
      {std::string("ab\0cd", 5), "12.5", "12", "           0", "   1e-2", "        ", 't',
       "   1234567890123.45"},
      {"  lead  ", "   -0.00", "    -0", "          -7", "  12.3456", "20140231", 'Y',
       " 9999999999999999.99"},
      {"", "", "", "", "", "2014123x", 'y'},
      {"\xB0\xB1 box", "  1e3", "  1.7", "-2147483649", "*******", "00000000", 'N'},
      {"abc", "abc", "******", "999999999999", "-999.999", "19991301", '?'},
      {"x", "     .5", "999999", "  2147483647", "    .125", "20000229", ' '},
      {"y", "123456789", "-99999", "   123456789", " 1234.56", "20140102", 'F'},
      {"z", "  -12.34", "  +5", "  0012", "  -0.000", "20141231", 'T'},
      {"q", "99999.995", "   007", "1", "0.0005", "19000101", 'T'},
  };
  std::vector<std::string> records;
  for (const Row& r : rows) {
    auto cell = [](std::string text, size_t width) {
      text.resize(width, ' ');
      return text;
    };
    records.push_back(" " + cell(r.nombre, 8) + cell(r.precio, 9) + cell(r.stock, 6) +
                      cell(r.big, 12) + cell(r.peso, 8) + cell(r.alta, 8) +
                      std::string(1, r.activo) + cell(r.grande, 20));
  }
  records[2][0] = '*';  // a deleted source record: the labels are live
  return records;
}

class BulkAppendTest : public testing::DatasetTest {
 protected:
  BulkAppendTest() {
    // A short date format that disagrees with the date order (month first): storing some dates
    // shows the invalid-date message, others move to another date, as Post does it.
    engine::SetDateType(engine.settings.dates, 0);
    engine.settings.dates.short_date_format = "dd/MM/yyyy";
  }

  // A work table: the source's structure (empty `fields`) or its own, with its tags.
  std::unique_ptr<TTzDbf> WorkTable(TTzDbf& source, const std::string& name,
                                    const std::vector<std::string>& fields,
                                    std::vector<std::string> tags = {"W_NOMBRE,F,F,NOMBRE", ""}) {
    const std::string file = dir.File(name + ".dbf");
    if (fields.empty()) source.CopyStruTo(file);
    auto work = Dataset(file, name);
    work->SetDbfFields(fields);
    work->SetIndexList(std::move(tags));
    work->Open();
    return work;
  }

  // Labels the old way: Insert, each field's value, Post.
  void FillRecordByRecord(TTzDbf& source, TTzDbf& work, int copies) {
    for (source.First(); !source.Eof(); source.Next()) {
      for (int copy = 0; copy < copies; ++copy) {
        work.Insert();
        const size_t count = std::min(
            {static_cast<size_t>(work.FieldCount()), work.Fields().size(), source.Fields().size()});
        for (size_t i = 0; i < count; ++i)
          work.Fields()[i]->SetValue(source.Fields()[i]->Value());
        ASSERT_TRUE(work.Post());
      }
    }
  }

  void FillInBulk(TTzDbf& source, TTzDbf& work, int copies) {
    TTzBulkAppend bulk(work);
    ASSERT_TRUE(bulk.Begin());
    for (source.First(); !source.Eof(); source.Next()) {
      for (int copy = 0; copy < copies; ++copy)
        bulk.AppendCopyOf(source);
    }
    ASSERT_TRUE(bulk.Finish());
  }

  // The faults of the open index of a dataset's table (none: sound).
  std::vector<std::string> IndexFaults(TTzDbf& ds) {
    engine::Select(engine, ds.WorkAreaNumber());
    return engine::CheckIndex(engine);
  }
};

TEST_F(BulkAppendTest, StoresWhatInsertSetValueAndPostStore) {
  auto source = Dataset(WriteTable("src.dbf", kSourceFields, SourceRecords()), "SRC");
  source->Open();
  struct Case {
    const char* name;
    std::vector<std::string> fields;  // empty: the source's structure
  };
  const Case cases[] = {
      {"same", {}},
      {"other",
       {"NOMBRE, C, 5, 0", "PRECIO, N, 9, 1", "STOCK, C, 6, 0", "BIG, N, 12, 0", "PESO, N, 8, 3",
        "ALTA, C, 10, 0", "ACTIVO, L, 1, 0", "EXTRA, N, 5, 2", "MAS, D, 8, 0", "SI, L, 1, 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string one = std::string(c.name) + "_one";
    const std::string bulk = std::string(c.name) + "_bulk";
    {
      const std::vector<std::string> tags = {"W_NOMBRE,F,F,NOMBRE", "", "W_STR,F,F,STR(BIG)+NOMBRE",
                                             ""};
      auto by_record = WorkTable(*source, one, c.fields, tags);
      messages.messages.clear();
      FillRecordByRecord(*source, *by_record, 2);
      const std::vector<std::string> shown = messages.messages;
      auto in_bulk = WorkTable(*source, bulk, c.fields, tags);
      messages.messages.clear();
      FillInBulk(*source, *in_bulk, 2);
      EXPECT_EQ(messages.messages, shown);
      EXPECT_EQ(in_bulk->RecordCount(), 20);
      EXPECT_EQ(in_bulk->RecNo(), 20);  // on the last label, as after the last Post
      EXPECT_EQ(IndexFaults(*in_bulk), std::vector<std::string>{});
    }
    EXPECT_EQ(ReadAll(dir.File(bulk + ".dbf")), ReadAll(dir.File(one + ".dbf")));
  }
}

TEST_F(BulkAppendTest, CopiesMemosAsSetValueWritesThem) {
  const std::string file = dir.File("memos.dbf");
  {
    auto source = Dataset(file, "SRC");
    source->SetDbfFields({"CODIGO, N, 6, 0", "NOTAS, M, 10, 0", "ALTA, D, 8, 0"});
    source->Open();
    const std::string notes[] = {"una l\xEDnea", "", "dos\r\nl\xEDneas", std::string(700, 'x')};
    int code = 0;
    for (const std::string& note : notes) {
      source->Append();
      source->FieldByName("CODIGO").SetAsInteger(++code);
      source->FieldByName("NOTAS").SetAsString(note);
      source->FieldByName("ALTA").SetAsString("12/31/2014");
      ASSERT_TRUE(source->Post());
    }
  }
  auto source = Dataset(file, "SRC");
  source->Open();
  {
    auto by_record = WorkTable(*source, "memo_one", {}, {"W_CODIGO,F,F,CODIGO", ""});
    FillRecordByRecord(*source, *by_record, 1);
    auto in_bulk = WorkTable(*source, "memo_bulk", {}, {"W_CODIGO,F,F,CODIGO", ""});
    FillInBulk(*source, *in_bulk, 1);
    in_bulk->Last();
    EXPECT_EQ(in_bulk->FieldByName("NOTAS").AsString(), std::string(700, 'x'));
  }
  EXPECT_EQ(ReadAll(dir.File("memo_bulk.dbf")), ReadAll(dir.File("memo_one.dbf")));
  // The memo files differ only in the table name their header carries (bytes 8 to 15).
  std::vector<uint8_t> one = ReadAll(dir.File("memo_one.dbt"));
  std::vector<uint8_t> bulk = ReadAll(dir.File("memo_bulk.dbt"));
  ASSERT_EQ(one.size(), bulk.size());
  std::fill(one.begin() + 8, one.begin() + 16, 0);
  std::fill(bulk.begin() + 8, bulk.begin() + 16, 0);
  EXPECT_EQ(bulk, one);
}

// While the bulk append lasts no other station can open the table, and its header names no
// index; afterwards the table is shared again with its index. A table another station has open
// is not taken.
TEST_F(BulkAppendTest, TheTableIsThisStationsAloneWhileItIsFilled) {
  // Started before this process opens anything, so that it holds none of its files.
  engine::testing::Station other;
  auto source = Dataset(WriteTable("src.dbf", kSourceFields, SourceRecords()), "SRC");
  source->Open();
  auto work = WorkTable(*source, "work", {});
  const std::string file = dir.File("work.dbf");
  {
    TTzBulkAppend bulk(*work);
    ASSERT_TRUE(bulk.Begin());
    for (source->First(); !source->Eof(); source->Next())
      bulk.AppendCopyOf(*source);
    EXPECT_EQ(other.Do("use " + file), "fail");
    // Read through the table's own handle: on Windows nobody else may even read it now.
    engine::Select(engine, work->WorkAreaNumber());
    const std::vector<uint8_t> held = ReadAll(engine::CurrentWorkArea(engine)->dbf.handle);
    ASSERT_GT(held.size(), 28u);
    EXPECT_EQ(held[28], 0);
    ASSERT_TRUE(bulk.Finish());
  }
  const std::vector<uint8_t> given_back = ReadAll(file);
  ASSERT_GT(given_back.size(), 28u);
  EXPECT_EQ(given_back[28], 1);
  ASSERT_EQ(other.Do("use " + file), "ok");
  EXPECT_EQ(other.Do("count"), "10");
  TTzBulkAppend refused(*work);
  EXPECT_FALSE(refused.Begin());
  EXPECT_EQ(IndexFaults(*work), std::vector<std::string>{});
}

// An append that does not finish leaves the table with the records and the index it had, even
// after blocks of records reached the file; a value a field cannot take raises as SetValue does.
TEST_F(BulkAppendTest, AnUnfinishedAppendIsUndone) {
  std::vector<std::string> rows;
  // More records than one block holds, so that some reach the file before the end.
  for (int i = 0; i < 12000; ++i)
    rows.push_back(" " + std::string(8, 'a' + i % 26) + "    12.50    12" + std::string(12, ' ') +
                   std::string(8, ' ') + "20141231T");
  rows.push_back(" letras  abc      12" + std::string(37, ' '));
  auto source = Dataset(WriteTable("src.dbf", kSourceFields, rows), "SRC");
  source->Open();
  auto work = WorkTable(*source, "work", {"NOMBRE, C, 8, 0", "PRECIO, C, 9, 0", "STOCK, N, 6, 0"});
  for (int i = 0; i < 2; ++i) {
    work->Append();
    work->FieldByName("NOMBRE").SetAsString("antes" + std::to_string(i));
    ASSERT_TRUE(work->Post());
  }
  const std::string records[] = {StoredRecord(dir.File("work.dbf"), 1),
                                 StoredRecord(dir.File("work.dbf"), 2)};
  {
    TTzBulkAppend bulk(*work);
    ASSERT_TRUE(bulk.Begin());
    for (source->First(); source->RecNo() <= 12000; source->Next())
      bulk.AppendCopyOf(*source);
    EXPECT_EQ(bulk.Appended(), 12000);
  }
  EXPECT_EQ(work->RecordCount(), 2);
  EXPECT_EQ(StoredRecord(dir.File("work.dbf"), 1), records[0]);
  EXPECT_EQ(StoredRecord(dir.File("work.dbf"), 2), records[1]);
  EXPECT_EQ(ReadAll(dir.File("work.dbf")).size(), 32 + 3 * 32 + 1 + 2 * 24 + 1u);
  EXPECT_EQ(IndexFaults(*work), std::vector<std::string>{});

  auto numbers = WorkTable(*source, "numbers", {"NOMBRE, N, 8, 0"});
  {
    TTzBulkAppend bulk(*numbers);
    ASSERT_TRUE(bulk.Begin());
    source->Last();
    try {
      bulk.AppendCopyOf(*source);
      ADD_FAILURE() << "no exception";
    } catch (const EDatabaseError& error) {
      EXPECT_STREQ(error.what(), "'letras' is not a valid integer value");
    }
  }
  EXPECT_EQ(numbers->RecordCount(), 0);
  EXPECT_EQ(IndexFaults(*numbers), std::vector<std::string>{});
}

}  // namespace
}  // namespace rotu::dataset
