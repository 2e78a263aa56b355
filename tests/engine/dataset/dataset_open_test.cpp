// Opening a dataset: creating a missing table from DbfFields, the production-index policy, the
// component name as the area's alias, and the options that reopen.
#include <gtest/gtest.h>

#include "dataset_fixture.h"
#include "engine/index/index_engine.h"
#include "engine/index/semaphore.h"
#include "engine/table/workarea.h"
#include "index/index_station.h"
#include "platform/file.h"

namespace rotu::dataset::testing {
namespace {

using engine::testing::RawField;

// Reads the whole file so a test can check header bytes, or confirm that a read-only or reopened
// table left the disk untouched.
std::vector<uint8_t> Bytes(const std::string& path) {
  return rotu::testing::ReadAll(path);
}

// --- Creating a missing table --------------------------------------------------------------------

TEST_F(DatasetTest, AMissingTableIsCreatedFromItsFieldList) {
  // The file does not exist yet, so Open must create it from the DbfFields lines.
  const std::string path = dir.File("clientes.dbf");
  auto ds = Dataset(path, "TB_CLIENTES");
  ds->SetDbfFields({"codigo, N, 6, 0", "nombre, C, 50, 0"});
  ds->Open();
  EXPECT_TRUE(ds->Active());
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(messages.messages.empty());
  ASSERT_EQ(ds->Fields().size(), 2u);
  // The name comes back in upper case although the definition line wrote it in lower case.
  EXPECT_EQ(ds->Fields()[0]->FieldName(), "CODIGO");
  EXPECT_EQ(ds->Fields()[1]->Size(), 50);
  const std::vector<uint8_t> bytes = Bytes(path);
  ASSERT_GE(bytes.size(), 32u);
  EXPECT_EQ(bytes[0], 0x03);
  // Bytes 10 and 11 hold the record length, low byte first: one deletion-flag byte plus the 6 of
  // CODIGO plus the 50 of NOMBRE gives 57.
  EXPECT_EQ(bytes[10] | (bytes[11] << 8), 57);
}

// Each case pairs a definition line with the message expected and the type, length and decimals
// the field ends with. For example, N,25,2 is cut to 20 digits, C,255,3 drops its decimals and is
// cut to 254, and N,10,19 keeps 8 decimals, two fewer than its length.
TEST_F(DatasetTest, FieldDefinitionsAreCorrectedWithAMessage) {
  const struct {
    const char* line;
    const char* message;  // "" when nothing changes
    char type;
    int length;
    int decimals;
  } cases[] = {
      {"precio, N, 25, 2",
       "Invalid field definition for TB_X: precio,N,25,2. Will use corrected definition: "
       "precio,N,20,2",
       'N', 20, 2},
      {"foto, G, 10, 0",
       "Invalid field definition for TB_X: foto,G,10,0. Will use corrected "
       "definition: foto,M,10,0",
       'M', 10, 0},
      {"raro, Q, 5, 0",
       "Invalid field definition for TB_X: raro,Q,5,0. Will use corrected "
       "definition: raro,C,5,0",
       'C', 5, 0},
      {"largo, C, 255, 3",
       "Invalid field definition for TB_X: largo,C,255,3. Will use "
       "corrected definition: largo,C,254,0",
       'C', 254, 0},
      {"ratio, N, 10, 19",
       "Invalid field definition for TB_X: ratio,N,10,19. Will use "
       "corrected definition: ratio,N,10,8",
       'N', 10, 8},
      {"corto, N, 1, 1",
       "Invalid field definition for TB_X: corto,N,1,1. Will use corrected "
       "definition: corto,N,1,0",
       'N', 1, 0},
      {"stock, n, +8, 2", "", 'N', 8, 2},
      {"nombre_demasiado_largo, C, 4, 0", "", 'C', 4, 0},
  };
  // Each case gets its own file, so a table created by an earlier case is never reopened in place
  // of a new one.
  int n = 0;
  for (const auto& c : cases) {
    messages.messages.clear();
    const std::string path = dir.File("t" + std::to_string(++n) + ".dbf");
    auto ds = Dataset(path, "TB_X");
    ds->SetDbfFields({"codigo, N, 6, 0", c.line});
    ds->Open();
    // The last two cases expect no message: a lower-case type with a signed length is accepted,
    // and so is a long field name.
    if (*c.message == '\0') {
      EXPECT_TRUE(messages.messages.empty()) << c.line;
    } else {
      EXPECT_EQ(messages.messages, std::vector<std::string>{c.message});
    }
    // CODIGO is always listed first, so the field under test is always the second one.
    ASSERT_EQ(ds->Fields().size(), 2u) << c.line;
    const TField& f = *ds->Fields()[1];
    EXPECT_EQ(f.TypeLetter(), c.type) << c.line;
    EXPECT_EQ(f.Size(), c.length) << c.line;
    EXPECT_EQ(f.Decimals(), c.decimals) << c.line;
  }
}

// A malformed line (too few items, a non-numeric length, too many items) makes the whole list
// fail, even next to a valid line, and only the creation failure is reported. An X line is instead
// skipped, and it fails only when it leaves no fields at all.
TEST_F(DatasetTest, AFieldListThatCannotBeUsedCreatesNothing) {
  const struct {
    std::vector<std::string> fields;
    std::vector<std::string> messages;
  } cases[] = {
      {{}, {"FieldList.Count is <= 0 trying to create a database"}},
      {{"codigo, N, 6, 0", "nombre, C, 50"}, {}},
      {{"codigo, N, seis, 0"}, {}},
      {{"codigo, N, 6, 0, 1"}, {}},
      {{"nada, X, 1, 0"}, {}},  // every line skipped: no fields
  };
  for (const auto& c : cases) {
    messages.messages.clear();
    // The same path serves every case. This works only because each failed open leaves no file
    // behind, as the loop's last check asserts.
    const std::string path = dir.File("nueva.dbf");
    auto ds = Dataset(path);
    ds->SetDbfFields(c.fields);
    EXPECT_THROW(ds->Open(), EDatasetError);
    EXPECT_FALSE(ds->Active());
    std::vector<std::string> expected = c.messages;
    expected.push_back("Could not create \"" + path + "\"");
    EXPECT_EQ(messages.messages, expected);
    EXPECT_FALSE(platform::FileExists(path));
  }
  // "X" lines are left out of a table that has other fields.
  auto ds = Dataset(dir.File("con_x.dbf"));
  // With the X line skipped, three lines leave CODIGO and NOMBRE.
  ds->SetDbfFields({"codigo, N, 6, 0", "nada, X, 1, 0", "nombre, C, 5, 0"});
  ds->Open();
  EXPECT_EQ(ds->FieldCount(), 2);
}

// --- The component name --------------------------------------------------------------------------

TEST_F(DatasetTest, TwoComponentsWithOneNameFailWithTheAliasError) {
  // The first table holds one record: a blank deletion flag, then CODIGO right-aligned in six
  // characters.
  auto first = Dataset(WriteTable("a.dbf", {{"CODIGO", 'N', 6}},
                                  {" "
                                   "     1"}),
                       "TB_ART");
  auto second = Dataset(WriteTable("b.dbf", {{"CODIGO", 'N', 6}}, {}), "TB_ART");
  first->Open();
  // The second Open on the same name must throw, and the catch looks for the alias text inside the
  // error message.
  try {
    second->Open();
    FAIL() << "no exception";
  } catch (const EDatasetError& e) {
    EXPECT_NE(std::string(e.what()).find("Alias name \"TB_ART\" already in use."),
              std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(second->Active());
  EXPECT_EQ(first->FieldByName("CODIGO").AsInteger(), 1);
  // Counting the occupied work-area slots shows that the failed open gave back the area it took,
  // leaving only the first table's.
  int open_areas = 0;
  for (int n = 1; n <= engine::kWorkAreaSlots; ++n)
    open_areas += engine.area_slot(n) ? 1 : 0;
  EXPECT_EQ(open_areas, 1);
  // Renaming removes the clash, so the same dataset object can then open.
  second->SetName("TB_OTRA");
  second->Open();
  EXPECT_TRUE(second->Active());
}

// Changing Exclusive or DbfFileName on an open dataset reopens it at once instead of waiting for
// the next Open.
TEST_F(DatasetTest, ExclusiveAndFileNameReopen) {
  const std::string a = WriteTable("a.dbf", {{"CODIGO", 'N', 6}},
                                   {" "
                                    "     1",
                                    " "
                                    "     2"});
  const std::string b = WriteTable("b.dbf", {{"NOMBRE", 'C', 4}},
                                   {" "
                                    "uno "});
  auto ds = Dataset(a);
  ds->Open();
  // Moving to record 2 first makes the return to record 1 after the reopen visible.
  ds->Next();
  ds->SetExclusive(true);
  EXPECT_TRUE(ds->Active());
  EXPECT_TRUE(engine.area_slot(ds->WorkAreaNumber())->exclusive);
  EXPECT_EQ(ds->RecNo(), 1);  // reopened on its first record
  // Switching to b reopens on a different structure, so NOMBRE is found where CODIGO used to be.
  ds->SetDbfFileName(b);
  EXPECT_TRUE(ds->Active());
  EXPECT_EQ(ds->FieldByName("NOMBRE").AsString(), "uno");
}

TEST_F(DatasetTest, OpenSettingsApplyToTheOpenOnly) {
  // A header that counts one record of the three in the file.
  const std::string path = WriteTable("a.dbf", {{"CODIGO", 'N', 6}},
                                      {" "
                                       "     1",
                                       " "
                                       "     2",
                                       " "
                                       "     3"});
  // Byte 4 is the low byte of the header's record count. With three records the other count bytes
  // are already zero, so writing 1 there makes the header claim a single record.
  std::vector<uint8_t> bytes = Bytes(path);
  bytes[4] = 1;
  rotu::testing::WriteAll(path, bytes);
  auto ds = Dataset(path);
  ds->SetExclusive(true);  // an exclusive table keeps the count it opened with
  ds->SetReadOnly(true);
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 1);
  ds->Close();
  // Only the second open asks for the fix, and it sees all three records.
  ds->SetAutoFixRecCount(true);
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 3);
  // The engine settings that Open relied on are reset afterwards, so they do not carry over to a
  // later open on this engine.
  EXPECT_FALSE(engine.settings.auto_fix_rec_count);
  EXPECT_FALSE(engine.settings.open_mode_override.has_value());
  ds->Close();
  // The comparison is against the patched bytes: even the fixed count is not written back, because
  // the table is read-only.
  EXPECT_EQ(Bytes(path), bytes);  // read-only: nothing written back
}

// --- The production index ------------------------------------------------------------------------

const std::vector<RawField> kArticleFields = {
    {"CODIGO", 'N', 6}, {"DESCRIPCIO", 'C', 20}, {"FAMILIA", 'N', 3}, {"REFERENCIA", 'C', 13}};

// Builds one row matching kArticleFields: a blank deletion flag, then CODIGO in 6, DESCRIPCIO
// left-aligned in 20, FAMILIA in 3 and REFERENCIA in 13, which is 43 characters in all.
std::string ArticleRow(int code, const std::string& name, int family, const std::string& ref) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " %6d%-20s%3d%-13s", code, name.c_str(), family, ref.c_str());
  return buf;
}

// Each tag line is followed by an empty entry. A line gives the tag name, two letters and the key
// expression; the second letter is the one a later case switches to T for a unique tag. The last
// tag joins two fields.
const std::vector<std::string> kFiveTags = {"DATOS_A1,F,F,CODIGO",
                                            "",
                                            "DATOS_A2,F,F,DESCRIPCIO",
                                            "",
                                            "DATOS_A3,F,F,FAMILIA",
                                            "",
                                            "DATOS_A4,F,F,REFERENCIA",
                                            "",
                                            "DATOS_A5,F,F,STR(FAMILIA)+DESCRIPCIO",
                                            ""};

class ProductionIndexTest : public DatasetTest {
 protected:
  void SetUp() override {
    // Records 1 to 3 are stored with codes 30, 10 and 20, out of key order, so each tag walks the
    // table differently from record order.
    path = WriteTable("datos_a.dbf", kArticleFields,
                      {ArticleRow(30, "TORNILLO", 2, "8400000000030"),
                       ArticleRow(10, "ARANDELA", 1, "8400000000010"),
                       ArticleRow(20, "TUERCA", 2, "8400000000020")});
    mdx = dir.File("datos_a.mdx");
  }

  // Every dataset made here shares the fixture's path and alias, so the tests close or drop one
  // before opening another.
  std::unique_ptr<TTzDbf> Articles(TCreateIndex policy = TCreateIndex::ciNotFound) {
    auto ds = Dataset(path, "TB_ARTICULOS");
    ds->SetIndexList(kFiveTags);
    ds->SetCreateIndex(policy);
    // The hook logs each build request and answers with allow_build, which lets a test count
    // builds or refuse one.
    ds->OnBeforeMakeIndex = [this](const std::string& name, bool& can_make) {
      built.push_back(name);
      can_make = allow_build;
    };
    ds->OnAfterMakeIndex = [this](const std::string& name) { after.push_back(name); };
    return ds;
  }

  // Collects the names of the tag definitions the engine reports for the index it has open, in the
  // order given.
  std::vector<std::string> TagNames() {
    std::vector<std::string> names;
    for (const engine::TagDef& def : engine::IndexTagDefs(engine))
      names.push_back(def.name);
    return names;
  }

  std::string path;
  std::string mdx;
  std::vector<std::string> built;
  std::vector<std::string> after;
  // Set to false to make the before-build hook refuse the build.
  bool allow_build = true;
};

TEST_F(ProductionIndexTest, FiveTagsAreBuiltWithProgressAndTheFlagReachesTheDisk) {
  auto ds = Articles();
  ds->Open();
  ASSERT_TRUE(platform::FileExists(mdx));
  // The hook receives the index file's path, not a tag name, and it fires once for all five tags.
  EXPECT_EQ(built, std::vector<std::string>{mdx});
  EXPECT_EQ(after, std::vector<std::string>{mdx});
  EXPECT_EQ(messages.captions, std::vector<std::string>{"Indexing " + mdx + "..."});
  EXPECT_FALSE(messages.shown.empty());
  EXPECT_EQ(TagNames(),
            (std::vector<std::string>{"DATOS_A1", "DATOS_A2", "DATOS_A3", "DATOS_A4", "DATOS_A5"}));
  // Byte 28 of the table header marks that a production index belongs to the table.
  EXPECT_EQ(Bytes(path)[28], 0);  // not yet: the header is written when the table closes
  // Tag names match regardless of case.
  EXPECT_TRUE(ds->SetOrderToTag("Datos_A2"));
  // Ordered by DESCRIPCIO: ARANDELA is record 2, TORNILLO record 1, TUERCA record 3.
  EXPECT_EQ(Walk(*ds), (std::vector<int32_t>{2, 1, 3}));
  ds->Close();
  EXPECT_EQ(Bytes(path)[28], 1);

  // Open again: the index exists, nothing is built.
  const std::vector<uint8_t> index_bytes = Bytes(mdx);
  built.clear();
  messages.captions.clear();
  ds->Open();
  EXPECT_TRUE(built.empty());
  EXPECT_TRUE(messages.captions.empty());
  EXPECT_EQ(TagNames().size(), 5u);
  EXPECT_TRUE(ds->SetOrderToTag("DATOS_A1"));
  // Ordered by CODIGO: 10 is record 2, 20 is record 3, 30 is record 1.
  EXPECT_EQ(Walk(*ds), (std::vector<int32_t>{2, 3, 1}));
  ds->Close();
  // Opening and closing with an existing index leaves the index file byte for byte the same.
  EXPECT_EQ(Bytes(mdx), index_bytes);
}

TEST_F(ProductionIndexTest, PoliciesDecideWhenToBuild) {
  {
    auto ds = Articles();
    ds->SetShowProgress(false);
    ds->Open();
  }
  EXPECT_TRUE(messages.captions.empty());  // no progress window without ShowProgress
  // With an index present, ciNotFound and a matching ciVerifyHeader keep it and ciAlways rebuilds
  // it. ciVerifyHeader rebuilds when the tag count or the unique letter differs, but not when only
  // the letter case does.
  const struct {
    TCreateIndex policy;
    std::vector<std::string> index_list;
    bool builds;
  } cases[] = {
      {TCreateIndex::ciNotFound, kFiveTags, false},
      {TCreateIndex::ciAlways, kFiveTags, true},
      {TCreateIndex::ciVerifyHeader, kFiveTags, false},
      {TCreateIndex::ciVerifyHeader,
       {"DATOS_A1,F,F,CODIGO", "", "DATOS_A2,F,F,descripcio", ""},  // fewer tags
       true},
      {TCreateIndex::ciVerifyHeader,
       {"datos_a1,F,F,codigo", "", "datos_a2,F,F,descripcio", ""},
       false},  // the same, in other case
      {TCreateIndex::ciVerifyHeader,
       {"DATOS_A1,F,T,CODIGO", "", "DATOS_A2,F,F,DESCRIPCIO", ""},  // unique now
       true},
      {TCreateIndex::ciNever, {}, false},
  };
  // Each iteration's dataset goes out of scope before the next one is made under the same alias.
  for (const auto& c : cases) {
    built.clear();
    auto ds = Articles(c.policy);
    ds->SetIndexList(c.index_list);
    ds->Open();
    EXPECT_EQ(!built.empty(), c.builds) << static_cast<int>(c.policy) << " " << c.index_list.size();
    // Even ciNever with no index list ends with tags open, because the table's header flag still
    // opens the existing index.
    EXPECT_FALSE(TagNames().empty());
  }
}

TEST_F(ProductionIndexTest, ADamagedIndexIsRebuiltAndAVetoClearsTheFlag) {
  // A hundred filler bytes sit where the index file belongs, so the open finds a file it cannot
  // read as an index.
  rotu::testing::WriteAll(mdx, std::vector<uint8_t>(100, 0x55));
  {
    auto ds = Articles();
    ds->Open();
    EXPECT_EQ(built.size(), 1u);
    EXPECT_EQ(TagNames().size(), 5u);
  }
  EXPECT_EQ(Bytes(path)[28], 1);
  // The rebuild leaves no error code recorded in the engine.
  EXPECT_EQ(engine.error_state().last_reported, 0);

  // With the index file gone and the hook refusing, ciNotFound asks for a build and is turned
  // down.
  std::remove(mdx.c_str());
  allow_build = false;
  {
    auto ds = Articles();
    ds->Open();
    // after still holds only the first block's entry, so a refused build never reaches
    // OnAfterMakeIndex.
    EXPECT_TRUE(after.size() == 1u);  // the veto builds nothing
    EXPECT_TRUE(TagNames().empty());
    EXPECT_FALSE(platform::FileExists(mdx));
    // Without an index, the walk follows record order.
    EXPECT_EQ(Walk(*ds), (std::vector<int32_t>{1, 2, 3}));
  }
  // Closing after the refusal writes the flag as cleared, so a later open without an index list
  // will not look for an index.
  EXPECT_EQ(Bytes(path)[28], 0);
}

TEST_F(ProductionIndexTest, WithoutAnIndexListOnlyAFlaggedTableOpensItsIndex) {
  {
    auto ds = Articles();
    ds->Open();
  }
  // This dataset has no index list and no build hooks. The index it sees comes only from the flag
  // written when the first block closed.
  auto plain = Dataset(path);
  plain->Open();  // the header carries the flag: the index is opened
  EXPECT_EQ(TagNames().size(), 5u);
  // built still holds only the first block's entry: the plain open built nothing.
  EXPECT_TRUE(built.size() == 1u);
  plain->Close();

  // A freshly written table has the flag clear, so nothing is opened or created for it.
  const std::string other = WriteTable("otra.dbf", kArticleFields, {ArticleRow(1, "X", 1, "")});
  auto unflagged = Dataset(other);
  unflagged->Open();
  EXPECT_TRUE(TagNames().empty());
  EXPECT_FALSE(platform::FileExists(dir.File("otra.mdx")));
}

TEST_F(ProductionIndexTest, ASecondStationWithCiAlwaysDoesNotRebuildAnIndexInUse) {
  {
    auto ds = Articles();
    ds->Open();
  }
  const std::vector<uint8_t> index_bytes = Bytes(mdx);
  // The station opens the same table and its index through its own commands and keeps them open,
  // ordered by DATOS_A1.
  engine::testing::IndexStation station;
  ASSERT_EQ(station.Do("use " + path), "ok");
  ASSERT_EQ(station.Do("setindex"), "ok");
  ASSERT_EQ(station.Do("order DATOS_A1"), "ok");

  built.clear();
  {
    auto ds = Articles(TCreateIndex::ciAlways);
    ds->Open();
    // The index is in use elsewhere, so ciAlways skips the rebuild and opens the existing index.
    EXPECT_TRUE(built.empty());
    EXPECT_EQ(TagNames().size(), 5u);
    // Record 3 holds code 20.
    EXPECT_TRUE(ds->FindExact("20"));
    EXPECT_EQ(ds->RecNo(), 3);
  }
  // Neither the second open nor its close changed the index file, and the station can still search
  // and check it.
  EXPECT_EQ(Bytes(mdx), index_bytes);
  EXPECT_EQ(station.Do("find 20"), "3");
  EXPECT_EQ(station.Do("check"), "clean");
  ASSERT_EQ(station.Do("close"), "ok");

  // Nobody else has it open now: ciAlways builds it again.
  auto ds = Articles(TCreateIndex::ciAlways);
  ds->Open();
  EXPECT_EQ(built.size(), 1u);
}

TEST_F(ProductionIndexTest, AReadOnlyDatasetWritesNothing) {
  const std::vector<uint8_t> before = Bytes(path);
  auto ds = Articles();
  ds->SetReadOnly(true);
  ds->Open();
  EXPECT_TRUE(built.empty());
  EXPECT_FALSE(platform::FileExists(mdx));
  // A read-only dataset refuses to enter edit or append mode, and the locked delete reports
  // failure by returning false instead of throwing.
  EXPECT_THROW(ds->Edit(), EDatabaseError);
  EXPECT_THROW(ds->Append(), EDatabaseError);
  EXPECT_FALSE(ds->s_DeleteWithLock());
  ds->Close();
  EXPECT_EQ(Bytes(path), before);
  // These refusals come as exceptions or false results, and none is recorded as an engine error.
  EXPECT_EQ(engine.error_state().last_reported, 0);
}

}  // namespace
}  // namespace rotu::dataset::testing
