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
