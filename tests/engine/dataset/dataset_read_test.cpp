// Reading through the dataset layer: typed values and their null rules, navigation and its
// ends, bookmarks, filters, searches without an index, and operations on closed datasets.
#include <gtest/gtest.h>

#include <algorithm>

#include "dataset_fixture.h"
#include "engine/table/dates.h"
#include "engine/table/workarea.h"

namespace rotu::dataset::testing {
namespace {

using engine::testing::RawField;

// Each row is one deletion-flag byte plus 6 + 10 + 9 + 8 + 1, which is 35 characters; PVP has two
// decimals.
const std::vector<RawField> kFields = {{"CODIGO", 'N', 6},
                                       {"NOMBRE", 'C', 10},
                                       {"PVP", 'N', 9, 2},
                                       {"ALTA", 'D', 8},
                                       {"ACTIVO", 'L', 1}};

class ReadTest : public DatasetTest {
 protected:
  void SetUp() override {
    // Record 1 is filled, record 2 is blank in every field, record 3 is marked deleted with '*',
    // and record 4 has a negative price and a 1999 date.
    path = WriteTable("art.dbf", kFields,
                      {" "
                       "     7"
                       "ABC       "
                       "  12.3456"
                       "20141231"
                       "T",
                       " "
                       "      "
                       "          "
                       "         "
                       "        "
                       " ",
                       "*"
                       "     9"
                       "BORRADO   "
                       "     1.00"
                       "20000101"
                       "F",
                       " "
                       "    10"
                       "ZETA      "
                       "    -0.50"
                       "19991231"
                       "F"});
  }
  std::string path;
};

TEST_F(ReadTest, TypedValuesFollowTheNullRules) {
  auto ds = Dataset(path, "TB_ART");
  ds->Open();
  ASSERT_EQ(ds->Fields().size(), 5u);
  // The field name matches in any case. An N field without decimals maps to an integer, and one
  // with decimals maps to a float.
  EXPECT_EQ(ds->FieldByName("codigo").DataType(), TFieldType::ftInteger);
  EXPECT_EQ(ds->FieldByName("PVP").DataType(), TFieldType::ftFloat);
  EXPECT_EQ(ds->FieldByName("ALTA").DataType(), TFieldType::ftDate);

  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(ds->FieldByName("CODIGO").Value(), FieldValue::Integer(7));
  EXPECT_EQ(ds->FieldByName("NOMBRE").Value(), FieldValue::Text("ABC"));  // trimmed
  EXPECT_EQ(ds->FieldByName("PVP").Value(), FieldValue::Double(12.35));   // rounded to N(9,2)
  EXPECT_EQ(ds->FieldByName("ALTA").Value(), FieldValue::FromDate(2014, 12, 31));
  // AsString writes a date as month/day/year.
  EXPECT_EQ(ds->FieldByName("ALTA").AsString(), "12/31/2014");
  EXPECT_EQ(ds->FieldByName("ACTIVO").Value(), FieldValue::Bool(true));
  // As text, the value is written with the field's two decimals.
  EXPECT_EQ(ds->FieldByName("PVP").AsString(), "12.35");

  ds->Next();                                                          // the blank record
  EXPECT_EQ(ds->FieldByName("NOMBRE").Value(), FieldValue::Text(""));  // blank C: "", not null
  EXPECT_TRUE(ds->FieldByName("ALTA").IsNull());                       // blank D: null
  EXPECT_EQ(ds->FieldByName("ALTA").AsString(), "");
  // Blank N and L fields read as zero and false rather than null, unlike a blank D field.
  EXPECT_EQ(ds->FieldByName("CODIGO").Value(), FieldValue::Integer(0));
  EXPECT_EQ(ds->FieldByName("PVP").Value(), FieldValue::Double(0));
  EXPECT_EQ(ds->FieldByName("ACTIVO").Value(), FieldValue::Bool(false));

  ds->Next();
  EXPECT_TRUE(ds->IsDeleted());
  // FieldByName throws on an unknown name while FindField returns null, so FindField is the call
  // for a field that may be absent.
  EXPECT_THROW(ds->FieldByName("NADA"), EDatabaseError);
  EXPECT_EQ(ds->FindField("nada"), nullptr);
  EXPECT_EQ(ds->FieldCount(), 5);
  // The deleted record still counts.
  EXPECT_EQ(ds->RecordCount(), 4);
}

// Bof and Eof are set by a move that fails at an end, and the record number stays on the first or
// last record rather than going past it.
TEST_F(ReadTest, ScrollingPastEitherEndKeepsTheRecordAndAPriorGoesBack) {
  auto ds = Dataset(path);
  ds->Open();
  EXPECT_TRUE(ds->Bof());
  EXPECT_EQ(Walk(*ds), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->RecNo(), 4);
  ds->Next();  // past the end again: nothing moves
  EXPECT_EQ(ds->RecNo(), 4);
  ds->Prior();
  EXPECT_FALSE(ds->Eof());
  EXPECT_EQ(ds->RecNo(), 3);

  ds->First();
  ds->Prior();
  EXPECT_TRUE(ds->Bof());
  EXPECT_EQ(ds->RecNo(), 1);
  ds->Next();
  EXPECT_EQ(ds->RecNo(), 2);

  ds->Last();
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->RecNo(), 4);
  // MoveBy returns how many records it actually moved, as a positive count even going backwards:
  // from record 4, asking for -10 stops at record 1 after 3 moves.
  EXPECT_EQ(ds->MoveBy(-10), 3);
  EXPECT_TRUE(ds->Bof());
  EXPECT_EQ(ds->RecNo(), 1);
  // From record 1, two moves forward reach record 3.
  EXPECT_EQ(ds->MoveBy(2), 2);
  EXPECT_EQ(ds->RecNo(), 3);

  ds->SetRecNo(2);
  EXPECT_EQ(ds->RecNo(), 2);
  ds->SetRecNo(99);  // not a record: the last one
  EXPECT_EQ(ds->RecNo(), 4);
}

TEST_F(ReadTest, HiddenDeletedRecordsAndAnEmptyTable) {
  auto ds = Dataset(path);
  ds->Open();
  // Record 3 is the deleted one.
  ASSERT_TRUE(ds->Go(3));
  ds->SetHideDeletedRecs(true);  // the current record is now hidden: the dataset moves off it
  EXPECT_EQ(ds->RecNo(), 4);
  // With deleted records hidden, the walk skips record 3.
  EXPECT_EQ(Walk(*ds), (std::vector<int32_t>{1, 2, 4}));
  ds->Close();

  const std::string empty = WriteTable("vacia.dbf", kFields, {});
  auto none = Dataset(empty);
  none->Open();
  EXPECT_TRUE(none->IsEmpty());
  EXPECT_TRUE(none->Bof());
  EXPECT_TRUE(none->Eof());
  // An empty table reports record 0 and both ends at once, and moving on it changes nothing.
  EXPECT_EQ(none->RecNo(), 0);
  EXPECT_TRUE(none->FieldByName("NOMBRE").IsNull());
  none->Next();
  none->Last();
  EXPECT_TRUE(none->IsEmpty());
  // With no record there is no bookmark.
  EXPECT_FALSE(none->GetBookmark());
}

TEST_F(ReadTest, AFilterThatHidesTheRecordMovesToTheLastVisibleOne) {
  auto ds = Dataset(path);
  ds->Open();
  ASSERT_EQ(ds->RecNo(), 1);
  // Record 1 (7) and the blank record 2 (read as 0) pass the filter; records 3 (9) and 4 (10) do
  // not.
  EXPECT_TRUE(ds->SetFilterTo("CODIGO < 9"));
  EXPECT_TRUE(ds->Filtered());
  EXPECT_EQ(ds->Filter(), "CODIGO < 9");
  EXPECT_EQ(ds->RecNo(), 1);  // still visible: stays
  EXPECT_EQ(Walk(*ds), (std::vector<int32_t>{1, 2}));

  ds->First();
  EXPECT_TRUE(ds->SetFilterTo("CODIGO <> 7"));
  EXPECT_EQ(ds->RecNo(), 4);  // the current record is hidden: the last visible one
  // Only record 1 holds 7; the blank record 2 passes as 0.
  EXPECT_EQ(Walk(*ds), (std::vector<int32_t>{2, 3, 4}));

  EXPECT_FALSE(ds->SetFilterTo("CODIGO >"));  // does not compile: no filter
  EXPECT_FALSE(ds->Filtered());
  // The failed compile is reported through the engine's error state rather than thrown.
  EXPECT_EQ(engine.error_state().last_reported != 0, true);
  // An empty filter text clears the filter and still returns true.
  EXPECT_TRUE(ds->SetFilterTo(""));
  EXPECT_EQ(Walk(*ds), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(ReadTest, BookmarksLocateAndLookup) {
  auto ds = Dataset(path);
  ds->Open();
  ds->Next();
  // A bookmark here carries the record number.
  const TBookmark second = ds->GetBookmark();
  ASSERT_EQ(second, TBookmark(2));
  ds->Last();
  ds->GotoBookmark(second);
  EXPECT_EQ(ds->RecNo(), 2);
  // Checking a bookmark does not move the cursor, even when the bookmark is valid.
  EXPECT_FALSE(ds->BookmarkValid(TBookmark(99)));
  EXPECT_TRUE(ds->BookmarkValid(TBookmark(4)));
  EXPECT_EQ(ds->RecNo(), 2);
  ds->Next();
  EXPECT_EQ(ds->RecNo(), 3);  // the checks left the cursor where it was
  // Going to a bookmark that names no record throws and leaves the position where it was.
  EXPECT_THROW(ds->GotoBookmark(TBookmark(99)), EDatabaseError);
  EXPECT_EQ(ds->RecNo(), 3);
  // Two real bookmarks compare by record number. An empty one sorts after any real one and equals
  // another empty one.
  EXPECT_EQ(TTzDbf::CompareBookmarks(TBookmark(2), TBookmark(3)), -1);
  EXPECT_EQ(TTzDbf::CompareBookmarks(TBookmark(), TBookmark()), 0);
  EXPECT_EQ(TTzDbf::CompareBookmarks(TBookmark(), TBookmark(1)), 1);
  EXPECT_EQ(TTzDbf::CompareBookmarks(TBookmark(1), TBookmark()), -1);

  // Lookup matches values case-sensitively while field names match in any case, and it returns a
  // null value when nothing matches.
  EXPECT_EQ(ds->Lookup("NOMBRE", {FieldValue::Text("ZETA")}, "codigo"), FieldValue::Integer(10));
  EXPECT_TRUE(ds->Lookup("NOMBRE", {FieldValue::Text("zeta")}, "CODIGO").is_null());
  EXPECT_EQ(ds->RecNo(), 3);  // Lookup does not move the dataset
  ds->Next();
  EXPECT_EQ(ds->RecNo(), 4);

  // Standing on record 4, Locate still finds record 1, so the search does not run only forward
  // from the current record.
  EXPECT_TRUE(ds->Locate("NOMBRE", FieldValue::Text("abc"), {.case_insensitive = true}));
  EXPECT_EQ(ds->RecNo(), 1);
  // Without partial_key, "ZE" must equal the whole trimmed value.
  EXPECT_FALSE(ds->Locate("NOMBRE", FieldValue::Text("ZE")));
  EXPECT_EQ(ds->RecNo(), 1);  // a failed search stays
  EXPECT_TRUE(ds->Locate("NOMBRE", FieldValue::Text("ZE"), {.partial_key = true}));
  EXPECT_EQ(ds->RecNo(), 4);
  // Several field names are separated by ';' and take one value each. The deleted record 3 is
  // still searched.
  EXPECT_TRUE(ds->Locate("CODIGO;ACTIVO", {FieldValue::Integer(9), FieldValue::Bool(false)}));
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_TRUE(ds->Locate("ALTA", FieldValue::FromDate(1999, 12, 31)));
  EXPECT_EQ(ds->RecNo(), 4);
}

TEST_F(ReadTest, GoToZeroFailsWithError212) {
  auto ds = Dataset(path);
  ds->Open();
  ds->Next();
  // Before reporting and raise mode are switched on, Go(0) fails by returning false and only
  // records code 212.
  EXPECT_FALSE(ds->Go(0));
  EXPECT_EQ(engine.error_state().last_reported, 212);
  EXPECT_TRUE(ds->Go(3));
  EXPECT_EQ(ds->RecNo(), 3);

  // With both switched on, the same call throws instead, and the message carries the code.
  engine.SetErrorReporting(true);
  engine.SetRaiseMode(true);
  try {
    ds->Go(0);
    FAIL() << "no exception";
  } catch (const engine::EVerorError& e) {
    EXPECT_NE(std::string(e.what()).find("Error # 212"), std::string::npos) << e.what();
  }
}

TEST_F(ReadTest, ClosedDatasetsAndMissingFiles) {
  // Built directly on the engine and never opened, so every call below meets a closed dataset.
  TTzDbf ds(engine, "TB_ART");
  // Operations that need the engine: error 1103, and the application is asked to end.
  try {
    ds.CopyStruTo(dir.File("copia"));
    FAIL() << "no exception";
  } catch (const EDatasetError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Dataset error: Error # 1103 (Invalid Operation )\r\n"
              "Database is not open [TB_ART.CopyStruTo]");
  }
  // The CopyStruTo failure asked the application to end exactly once.
  EXPECT_EQ(messages.terminations, 1);
  // Go is checked by the dataset and throws the dataset's error type; First is checked by the
  // cursor and throws its own.
  EXPECT_THROW(ds.Go(1), EDatasetError);
  EXPECT_THROW(ds.First(), EDatabaseError);  // the cursor's own check
  EXPECT_FALSE(rotu::platform::FileExists(dir.File("copia.dbf")));

  try {
    ds.Open();  // no file name
    FAIL() << "no exception";
  } catch (const EDatasetError& e) {
    EXPECT_EQ(std::string(e.what()), "Missing DbfFilename property");
  }
  // The name gets ".DBF" appended because it has no extension.
  ds.SetDbfFileName(dir.File("nada"));
  EXPECT_EQ(ds.DbfFileName(), dir.File("nada") + ".DBF");
  // With creation turned off, a missing file fails with error 2 instead of being created.
  ds.SetCreateIfNotFound(false);
  try {
    ds.Open();
    FAIL() << "no exception";
  } catch (const EDatasetError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Dataset error: Error # 2 (File not found)\r\n", 0), 0u)
        << e.what();
  }
  EXPECT_FALSE(ds.Active());
  // A failed open leaves no work area number and frees every slot.
  EXPECT_EQ(ds.WorkAreaNumber(), 0);
  for (int n = 1; n <= engine::kWorkAreaSlots; ++n)
    EXPECT_FALSE(engine.area_slot(n)) << n;
}

TEST_F(ReadTest, WithReportingOnAFailedOpenHaltsAndLeavesNothingOpen) {
  struct Halted {
    uint16_t code;
  };
  engine.SetErrorReporting(true);
  // The handler throws so the test regains control at the point where the engine would halt.
  engine.SetHaltHandler(
      [](uint16_t code, const std::string&, const std::string&) { throw Halted{code}; });
  auto ds = Dataset(dir.File("nada.dbf"), "TB_NADA");
  ds->SetCreateIfNotFound(false);
  try {
    ds->Open();
    FAIL() << "no halt";
  } catch (const Halted& halted) {
    EXPECT_EQ(halted.code, 2);
  }
  // Even a halt inside Open leaves no area behind.
  EXPECT_FALSE(ds->Active());
  for (int n = 1; n <= engine::kWorkAreaSlots; ++n)
    EXPECT_FALSE(engine.area_slot(n)) << n;
}

TEST_F(ReadTest, FileNamesGetTheirExtension) {
  TTzDbf ds(engine);
  // Surrounding spaces are trimmed and an existing extension is kept as written. A trailing dot
  // counts as an extension, a dot in a directory name does not, and an empty name stays empty.
  const struct {
    const char* given;
    const char* stored;
  } cases[] = {{"  datos  ", "datos.DBF"},
               {"datos.dbf", "datos.dbf"},
               {"datos.", "datos."},
               {"dir.x/datos", "dir.x/datos.DBF"},
               {"", ""}};
  for (const auto& c : cases) {
    ds.SetDbfFileName(c.given);
    EXPECT_EQ(ds.DbfFileName(), c.stored) << c.given;
  }
}

TEST_F(ReadTest, ViewsAreToldOfScrollsAndStates) {
  auto ds = Dataset(path);
  std::vector<DataEvent> events;
  // The observer receives every data event, and the id returned here is what RemoveDataObserver
  // takes.
  const int id = ds->AddDataObserver([&](DataEvent e, TField*) { events.push_back(e); });
  int scrolls = 0;
  ds->AfterScroll = [&](TTzDbf&) { ++scrolls; };
  ds->Open();
  ds->Next();
  ds->Next();
  EXPECT_EQ(scrolls, 3);  // the first record on opening, then two moves
  EXPECT_NE(std::count(events.begin(), events.end(), DataEvent::kStateChange), 0);
  // Each scroll also reaches the observers as one kDataSetScroll event.
  EXPECT_EQ(std::count(events.begin(), events.end(), DataEvent::kDataSetScroll), 3);
  ds->RemoveDataObserver(id);
  events.clear();
  ds->Next();
  // Once removed, the observer hears nothing.
  EXPECT_TRUE(events.empty());
}

TEST_F(ReadTest, TwoDatasetsOnOneEngineKeepTheirOwnPlaces) {
  auto a = Dataset(path, "A");
  auto b = Dataset(path, "B");
  a->Open();
  b->Open();
  // Each dataset gets its own work area, so moving one never moves the other.
  EXPECT_NE(a->WorkAreaNumber(), b->WorkAreaNumber());
  a->Last();
  b->First();
  b->Next();
  a->Prior();
  EXPECT_EQ(a->RecNo(), 3);
  EXPECT_EQ(b->RecNo(), 2);
  // a sits on record 3 and b on the blank record 2.
  EXPECT_EQ(a->FieldByName("NOMBRE").AsString(), "BORRADO");
  EXPECT_EQ(b->FieldByName("NOMBRE").AsString(), "");
  std::vector<int32_t> pairs;
  // a walks forward from record 1 while b walks back from record 4. Each pair is a's number times
  // ten plus b's, so the first is 1*10 + 4 = 14.
  for (a->First(), b->Last(); !a->Eof(); a->Next(), b->Prior()) {
    pairs.push_back(a->RecNo() * 10 + b->RecNo());
  }
  EXPECT_EQ(pairs, (std::vector<int32_t>{14, 23, 32, 41}));
}

}  // namespace
}  // namespace rotu::dataset::testing
