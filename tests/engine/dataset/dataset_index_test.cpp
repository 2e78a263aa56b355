// Index orders through the dataset layer: the three searches, Locate through the current tag,
// keys kept in step by posts, index selection, Zap and the structure copy.
#include <gtest/gtest.h>

#include "dataset_fixture.h"
#include "engine/index/index_engine.h"
#include "engine/table/workarea.h"
#include "platform/file.h"

namespace rotu::dataset::testing {
namespace {

class IndexTest : public DatasetTest {
 protected:
  void SetUp() override {
    path = WriteTable("art.dbf", {{"CODIGO", 'N', 6}, {"NOMBRE", 'C', 10}},
                      {" "
                       "   123"
                       "PERA      ",
                       " "
                       "    45"
                       "MANZANA   ",
                       " "
                       "   300"
                       "BANANA    ",
                       " "
                       "    45"
                       "MANGO     "});
  }

  std::unique_ptr<TTzDbf> Articles() {
    auto ds = Dataset(path, "TB_ART");
    ds->SetIndexList({"CODIGO,F,F,CODIGO", "", "NOMBRE,F,F,NOMBRE", ""});
    ds->Open();
    return ds;
  }

  // A name as the record buffer holds it: at the field's full width.
  static std::string FixedName(const std::string& name) {
    return name + std::string(10 - name.size(), ' ');
  }

  std::string path;
};

TEST_F(IndexTest, TheThreeSearchesAndTheirMisses) {
  auto ds = Articles();
  ASSERT_TRUE(ds->SetOrderToTag("nombre"));
  EXPECT_EQ(Walk(*ds), (std::vector<int32_t>{3, 4, 2, 1}));

  EXPECT_TRUE(ds->Find("MAN"));  // a prefix
  EXPECT_TRUE(ds->Found());
  EXPECT_EQ(ds->RecNo(), 4);
  EXPECT_EQ(ds->FieldByName("NOMBRE").AsString(), "MANGO");
  ds->Next();
  EXPECT_EQ(ds->RecNo(), 2);  // index order from the record found

  EXPECT_FALSE(ds->FindExact("MAN"));  // the whole key only
  EXPECT_FALSE(ds->Found());
  EXPECT_EQ(ds->RecNo(), 1);  // not found: the last record of the order
  EXPECT_TRUE(ds->Eof());
  EXPECT_TRUE(ds->FindExact("MANGO"));
  EXPECT_EQ(ds->RecNo(), 4);

  EXPECT_FALSE(ds->FindNear("MANO"));  // the nearest key after it
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_FALSE(ds->Find("ZZZ"));
  EXPECT_EQ(ds->RecNo(), 1);

  ASSERT_TRUE(ds->SetOrderToTag(""));  // natural order: no searches
  EXPECT_THROW(ds->Find("PERA"), engine::EVerorError);
}

TEST_F(IndexTest, LocateWithAnOrderSeeksTheValueInTheCurrentTag) {
  auto ds = Articles();
  ASSERT_TRUE(ds->SetOrderToTag("CODIGO"));
  // The field named is ignored: 123 is sought as a key of CODIGO.
  EXPECT_TRUE(ds->Locate("NOMBRE", FieldValue::Integer(123)));
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_TRUE(ds->Locate("CODIGO", FieldValue::Text("45")));
  EXPECT_EQ(ds->RecNo(), 2);  // the first 45 in key order
  EXPECT_FALSE(ds->Locate("CODIGO", FieldValue::Integer(46)));

  ASSERT_TRUE(ds->SetOrderToTag("NOMBRE"));
  EXPECT_FALSE(ds->Locate("NOMBRE", FieldValue::Text("BAN")));
  EXPECT_TRUE(ds->Locate("NOMBRE", FieldValue::Text("BAN"), {.partial_key = true}));
  EXPECT_EQ(ds->RecNo(), 3);
}

TEST_F(IndexTest, PostsKeepEveryTagInStep) {
  auto ds = Articles();
  ASSERT_TRUE(ds->SetOrderToTag("NOMBRE"));
  ds->Append();
  ds->FieldByName("CODIGO").SetAsInteger(7);
  ds->FieldByName("NOMBRE").SetAsString("LIMA");
  ASSERT_TRUE(ds->Post());
  EXPECT_EQ(ds->RecNo(), 5);
  ds->Next();
  EXPECT_EQ(ds->RecNo(), 4);  // after LIMA comes MANGO
  ds->Prior();
  ds->Prior();
  EXPECT_EQ(ds->RecNo(), 3);  // and before it BANANA

  ASSERT_TRUE(ds->FindExact("PERA"));
  ds->Edit();
  ds->FieldByName("NOMBRE").SetAsString("ALBARICOQUE");
  ASSERT_TRUE(ds->Post());
  EXPECT_EQ(Walk(*ds), (std::vector<int32_t>{1, 3, 5, 4, 2}));
  ASSERT_TRUE(ds->SetOrderToTag("CODIGO"));
  EXPECT_TRUE(ds->FindExact("7"));
  EXPECT_EQ(ds->RecNo(), 5);
  engine::Select(engine, ds->WorkAreaNumber());
  EXPECT_TRUE(engine::CheckIndex(engine).empty());
}

TEST_F(IndexTest, ViewRowsAroundTheActiveRecordLeaveTheDatasetWhereItIs) {
  auto ds = Articles();
  ASSERT_TRUE(ds->SetOrderToTag("NOMBRE"));  // 3 BANANA, 4 MANGO, 2 MANZANA, 1 PERA
  int events = 0;
  ds->AddDataObserver([&events](DataEvent, TField*) { ++events; });
  const struct {
    const char* filter;
    const char* on;
    int lines;
    int active_line;
    std::vector<int32_t> recnos;
    int active;
  } cases[] = {
      {"", "MANGO", 3, 1, {3, 4, 2}, 1},
      {"", "MANGO", 3, 2, {3, 4, 2}, 1},  // only one record before it
      {"", "MANGO", 2, 0, {4, 2}, 0},
      {"", "BANANA", 3, 2, {3, 4, 2}, 0},  // the start: it stands higher
      {"", "PERA", 3, 0, {4, 2, 1}, 2},    // the end: records before it fill the lines
      {"", "PERA", 9, 0, {3, 4, 2, 1}, 3},
      {"", "MANZANA", 1, 0, {2}, 0},
      {"CODIGO<>45", "PERA", 3, 2, {3, 1}, 1},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ds->SetFilterTo(c.filter));
    ASSERT_TRUE(ds->FindExact(c.on));
    const int32_t recno = ds->RecNo();
    events = 0;
    int active = -1;
    const auto rows = ds->ReadViewRows(c.lines, c.active_line, &active);
    std::vector<int32_t> recnos;
    for (const auto& row : rows)
      recnos.push_back(row.recno);
    EXPECT_EQ(recnos, c.recnos) << c.on << " " << c.lines << " " << c.active_line;
    EXPECT_EQ(active, c.active) << c.on;
    ASSERT_EQ(rows[static_cast<size_t>(active)].values[1], FieldValue::Text(FixedName(c.on)));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(ds->RecNo(), recno);
    EXPECT_FALSE(ds->Bof() || ds->Eof());
  }
  // The engine stands where the dataset does: the next record follows the one shown.
  ASSERT_TRUE(ds->SetFilterTo(""));
  ASSERT_TRUE(ds->FindExact("MANGO"));
  int active = -1;
  ds->ReadViewRows(4, 0, &active);
  ds->Next();
  EXPECT_EQ(ds->FieldByName("NOMBRE").AsString(), "MANZANA");
  ds->Prior();
  ds->Prior();
  EXPECT_EQ(ds->FieldByName("NOMBRE").AsString(), "BANANA");
  // Nothing shown, nothing read.
  ASSERT_TRUE(ds->SetFilterTo("CODIGO=0"));
  EXPECT_TRUE(ds->ReadViewRows(5, 2, &active).empty());
  EXPECT_EQ(active, -1);
}

TEST_F(IndexTest, IndexFilesZapAndStructureCopies) {
  auto ds = Articles();
  EXPECT_EQ(ds->SetIndexTo(""), 0);  // closes the indexes: natural order
  EXPECT_EQ(Walk(*ds), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(ds->SetIndexTo(dir.File("nada.mdx")), 2);
  EXPECT_EQ(ds->SetIndexTo(dir.File("art")), 0);
  ASSERT_TRUE(ds->SetOrderToTag("CODIGO"));
  EXPECT_EQ(Walk(*ds), (std::vector<int32_t>{2, 4, 1, 3}));

  ASSERT_TRUE(ds->CopyStruTo(dir.File("copia")));
  auto copy = Dataset(dir.File("copia.dbf"));
  copy->Open();
  EXPECT_TRUE(copy->IsEmpty());
  EXPECT_EQ(copy->FieldCount(), 2);

  EXPECT_TRUE(ds->Zap());
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_EQ(ds->RecordCount(), 0);
  ds->Append();
  ds->FieldByName("CODIGO").SetAsInteger(1);
  ASSERT_TRUE(ds->Post());
  EXPECT_TRUE(ds->FindExact("1"));
  EXPECT_FALSE(ds->FindExact("123"));
}

}  // namespace
}  // namespace rotu::dataset::testing
