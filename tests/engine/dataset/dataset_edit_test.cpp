// Editing through the dataset layer: insert, edit, post, cancel, delete and restore; values
// set into fields; writes under locks another station holds; blob streams over memo fields.
#include <gtest/gtest.h>

#include "dataset_fixture.h"
#include "engine/table/dates.h"
#include "engine/table/workarea.h"
#include "support/locales.h"
#include "table/station.h"

namespace rotu::dataset::testing {
namespace {

using engine::testing::RawField;

// Every EditTest starts from art.dbf holding six fields and no records. Offsets in the
// stored-record checks follow from the widths: flag 0, CODIGO 1-6, NOMBRE 7-16, PVP 17-25, ALTA
// 26-33, ACTIVO 34, NOTAS 35-44, 45 bytes in all.
class EditTest : public DatasetTest {
 protected:
  void SetUp() override {
    // The memo file art.dbt, read by later tests, is looked for in the same temporary folder.
    path = dir.File("art.dbf");
    auto ds = Dataset(path);
    // Each entry gives name, type, length and decimals; NOTAS is a memo whose record slot is 10
    // bytes wide.
    ds->SetDbfFields({"CODIGO, N, 6, 0", "NOMBRE, C, 10, 0", "PVP, N, 9, 2", "ALTA, D, 8, 0",
                      "ACTIVO, L, 1, 0", "NOTAS, M, 10, 0"});
    // Opening with this field list leaves the table on disk; the dataset is dropped at the end of
    // SetUp, so each test opens the file afresh.
    ds->Open();
  }

  // Appends one record through the dataset.
  void Add(TTzDbf& ds, int code, const std::string& name) {
    // ASSERT_TRUE inside this void helper returns only from Add; the calling test goes on after a
    // failed post.
    ds.Append();
    ds.FieldByName("CODIGO").SetAsInteger(code);
    ds.FieldByName("NOMBRE").SetAsString(name);
    ASSERT_TRUE(ds.Post());
  }

  std::string path;
};

TEST_F(EditTest, InsertEditCancelAndPost) {
  // The name TB_ART appears in nothing this test checks; the second dataset below takes another
  // name, OTRO.
  auto ds = Dataset(path, "TB_ART");
  ds->Open();
  ds->Append();
  EXPECT_EQ(ds->State(), DataSetState::kInsert);
  // The appended record counts at once, so the dataset is not empty while still in insert state.
  EXPECT_FALSE(ds->IsEmpty());
  ds->FieldByName("CODIGO").SetAsInteger(5);
  ds->FieldByName("NOMBRE").SetAsString(
      "Ca\xF1"
      "a");  // ANSI "Caña"
  ds->FieldByName("PVP").SetAsFloat(1.25);
  ds->FieldByName("ALTA").SetValue(FieldValue::FromDate(2014, 3, 31));
  ds->FieldByName("ACTIVO").SetAsBoolean(true);
  EXPECT_TRUE(ds->Modified());
  EXPECT_TRUE(ds->Post());
  EXPECT_EQ(ds->State(), DataSetState::kBrowse);
  // The post puts the new record first in the empty table.
  EXPECT_EQ(ds->RecNo(), 1);
  // Stored in code page 850 (ñ is 0xA4), numbers right-aligned, the date as YYYYMMDD.
  EXPECT_EQ(StoredRecord(path, 1),
            " "
            "     5"
            "Ca\xA4"
            "a      "
            "     1.25"
            "20140331"
            "T" +
                std::string(10, ' '));

  // Add posts a second record and leaves the dataset on it.
  Add(*ds, 6, "SEGUNDO");
  EXPECT_EQ(ds->RecNo(), 2);
  ds->First();
  ds->Edit();
  ds->FieldByName("NOMBRE").SetAsString("OTRO");
  // Cancel drops the buffered name, so both the field and the file keep the posted value.
  ds->Cancel();
  EXPECT_EQ(ds->FieldByName("NOMBRE").AsString(),
            "Ca\xF1"
            "a");
  // Seven skips the deletion flag and the six bytes of CODIGO.
  EXPECT_EQ(StoredRecord(path, 1).substr(7, 10),
            "Ca\xA4"
            "a      ");

  // Moving on posts a modified record.
  ds->Edit();
  ds->FieldByName("NOMBRE").SetAsString("NUEVO");
  ds->FieldByName("ALTA").Clear();
  // Next posts the pending edit before moving, which is why record 1 changes on disk.
  ds->Next();
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_EQ(StoredRecord(path, 1).substr(7, 10), "NUEVO     ");
  // 26 is 1 + 6 + 10 + 9, the start of ALTA.
  EXPECT_EQ(StoredRecord(path, 1).substr(26, 8), "        ");  // a null date is eight blanks

  // Edit re-reads the record: a change made meanwhile by someone else is what gets edited.
  ds->First();
  {
    // A second dataset on the same file writes PVP 9.5 to record 1; the braces close it before ds
    // calls Edit.
    auto other = Dataset(path, "OTRO");
    other->Open();
    other->Edit();
    other->FieldByName("PVP").SetAsFloat(9.5);
    ASSERT_TRUE(other->Post());
  }
  ds->Edit();
  EXPECT_EQ(ds->FieldByName("PVP").AsFloat(), 9.5);
  ds->Cancel();

  // Insert followed by Cancel stays on the record it started from.
  ds->Insert();
  // The table still has two records and the dataset is back on record 1.
  ds->Cancel();
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(ds->RecordCount(), 2);
}

TEST_F(EditTest, EditingAnEmptyTableInserts) {
  auto ds = Dataset(path);
  ds->Open();
  // Insert then Cancel on an empty table leaves it empty and at Eof, the state in which Edit is
  // tried.
  ds->Insert();
  ds->Cancel();
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Eof());
  // With no record to edit, Edit goes into insert state instead.
  ds->Edit();
  EXPECT_EQ(ds->State(), DataSetState::kInsert);
  ds->FieldByName("CODIGO").SetAsInteger(4);
  ds->First();  // moving posts the new record
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->FieldByName("CODIGO").AsInteger(), 4);
}

// With tlAnsi the bytes are stored unconverted in both the record and the memo file, unlike the
// first test where ñ became another byte.
TEST_F(EditTest, AnAnsiTableKeepsItsTextAsGiven) {
  auto ds = Dataset(path);
  ds->SetTableLanguage(TTableLanguage::tlAnsi);
  ds->Open();
  ds->Append();
  ds->FieldByName("NOMBRE").SetAsString(
      "Ca\xF1"
      "a");
  ds->FieldByName("NOTAS").SetAsString("ni\xF1o");
  ASSERT_TRUE(ds->Post());
  EXPECT_EQ(StoredRecord(path, 1).substr(7, 4),
            "Ca\xF1"
            "a");
  // The memo text is looked for anywhere in art.dbt, not at a fixed block.
  const std::vector<uint8_t> memo = rotu::testing::ReadAll(dir.File("art.dbt"));
  EXPECT_NE(std::string(memo.begin(), memo.end()).find("ni\xF1o"), std::string::npos);
  EXPECT_EQ(ds->FieldByName("NOTAS").AsString(), "ni\xF1o");
}

TEST_F(EditTest, DeleteAndRestore) {
  auto ds = Dataset(path);
  ds->Open();
  Add(*ds, 1, "UNO");
  Add(*ds, 2, "DOS");
  Add(*ds, 3, "TRES");
  int restores = 0;
  // Both hooks bump one counter, so the count of 2 after a single Restore shows each fired once.
  ds->BeforeRestore = [&](TTzDbf&) { ++restores; };
  ds->AfterRestore = [&](TTzDbf&) { ++restores; };
  ASSERT_TRUE(ds->Go(2));
  EXPECT_TRUE(ds->Delete());
  EXPECT_TRUE(ds->IsDeleted());
  // Byte 0 of the stored record is the deletion flag.
  EXPECT_EQ(StoredRecord(path, 2)[0], '*');
  EXPECT_TRUE(ds->Restore());
  EXPECT_EQ(restores, 2);
  EXPECT_FALSE(ds->IsDeleted());
  EXPECT_EQ(StoredRecord(path, 2)[0], ' ');

  // Once deleted records are hidden, deleting the current record also moves the dataset off it.
  ds->SetHideDeletedRecs(true);
  ASSERT_TRUE(ds->Go(2));
  EXPECT_TRUE(ds->Delete());
  EXPECT_EQ(ds->RecNo(), 3);  // moved off the record that is now hidden
  // Walk skips the hidden record 2.
  EXPECT_EQ(Walk(*ds), (std::vector<int32_t>{1, 3}));
  ds->Last();
  // Last is record 3; deleting it leaves record 1 as the only visible one.
  EXPECT_TRUE(ds->Delete());
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_TRUE(ds->Delete());
  EXPECT_TRUE(ds->IsEmpty());
  // Deleting when no visible record remains throws.
  EXPECT_THROW(ds->Delete(), EDatabaseError);
}

TEST_F(EditTest, ValuesSetIntoFields) {
  auto ds = Dataset(path);
  ds->Open();
  EXPECT_THROW(ds->FieldByName("CODIGO").SetAsInteger(1), EDatabaseError);  // browse state
  ds->Append();
  TField& codigo = ds->FieldByName("CODIGO");
  TField& alta = ds->FieldByName("ALTA");
  // Text that is not a number, and a value too wide for N(6,0) (more than 999999), are rejected
  // with exceptions.
  EXPECT_THROW(codigo.SetAsString("doce"), EDatabaseError);
  EXPECT_THROW(codigo.SetAsFloat(1e12), EDatabaseError);
  EXPECT_THROW(ds->FieldByName("ACTIVO").SetAsString("quizas"), EDatabaseError);
  // Blanks around the digits are accepted.
  codigo.SetAsString(" 12 ");
  EXPECT_EQ(codigo.Value(), FieldValue::Integer(12));
  // A field with no decimals rounds 2.6 up to 3.
  codigo.SetAsFloat(2.6);
  EXPECT_EQ(codigo.Value(), FieldValue::Integer(3));
  ds->FieldByName("PVP").SetAsString("3.5");
  EXPECT_EQ(ds->FieldByName("PVP").Value(), FieldValue::Double(3.5));
  ds->FieldByName("NOMBRE").SetAsString("DEMASIADO LARGO");
  EXPECT_EQ(ds->FieldByName("NOMBRE").AsString(), "DEMASIADO");  // cut to C(10)
  // Y is accepted as true.
  ds->FieldByName("ACTIVO").SetAsString("Y");
  EXPECT_TRUE(ds->FieldByName("ACTIVO").AsBoolean());

  // Date text is read in the engine's short date format, month first here; 2024 is a leap year, so
  // Feb 29 is valid.
  alta.SetAsString("02/29/2024");
  EXPECT_EQ(alta.Value(), FieldValue::FromDate(2024, 2, 29));
  EXPECT_TRUE(messages.messages.empty());
  alta.SetAsString("  /  /    ");  // the blank text of the format clears the field
  EXPECT_TRUE(alta.IsNull());
  const std::vector<std::string> invalid = {"02/30/2024", "hoy"};
  // Each case first sets a valid date, so the null that follows proves the bad text cleared the
  // field, and the message check proves exactly one message per text.
  for (const std::string& text : invalid) {
    messages.messages.clear();
    alta.SetAsDate(engine::DateToJulian(2020, 1, 1));
    alta.SetAsString(text);
    EXPECT_EQ(messages.messages, std::vector<std::string>{"        Invalid date       "}) << text;
    EXPECT_TRUE(alta.IsNull()) << text;
  }
  EXPECT_TRUE(ds->Post());
  // CODIGO holds 3 from the rounded 2.6, NOMBRE the cut text, PVP 3.50 at two decimals, and ALTA
  // begins blank because the field is null.
  EXPECT_EQ(StoredRecord(path, 1).substr(0, 27),
            " "
            "     3"
            "DEMASIADO "
            "     3.50"
            " ");
  // Nine bytes from 26 cover the eight blanks of the null ALTA and the T of ACTIVO.
  EXPECT_EQ(StoredRecord(path, 1).substr(26, 9), "        T");
}

// Under a Spanish locale numbers still go in and out as "20.01": text set into numeric fields,
// the field's text, what is stored, a number set into a character field, and a number sought in
// a numeric index. Exact halves round away from zero when stored and read.
TEST_F(EditTest, NumbersUnderASpanishLocale) {
  rotu::testing::SpanishLocale spanish;
  // The rest runs only when the helper reports the Spanish locale active.
  if (!spanish.active()) GTEST_SKIP() << "the es_ES.UTF-8 locale could not be made";
  auto ds = Dataset(path);
  // A tag named PVP over the PVP field, used by SetOrderToTag and Locate at the end.
  ds->SetIndexList({"PVP,F,F,PVP", ""});
  ds->Open();
  ds->Append();
  ds->FieldByName("CODIGO").SetAsString("7");
  ds->FieldByName("PVP").SetAsString("20.01");
  EXPECT_EQ(ds->FieldByName("PVP").AsString(), "20.01");
  // A number set into the character field is stored as 100, left-aligned.
  ds->FieldByName("NOMBRE").SetValue(FieldValue::Double(100));
  ASSERT_TRUE(ds->Post());
  // Twenty-five bytes from 1 span CODIGO, NOMBRE and PVP.
  EXPECT_EQ(StoredRecord(path, 1).substr(1, 25),
            "     7"
            "100       "
            "    20.01");
  EXPECT_EQ(ds->FieldByName("PVP").Value(), FieldValue::Double(20.01));

  ds->Edit();
  // 0.125 is an exact half at the second decimal: rounded away from zero it becomes 0.13 in the
  // file and when read back.
  ds->FieldByName("PVP").SetAsFloat(0.125);
  ASSERT_TRUE(ds->Post());
  EXPECT_EQ(StoredRecord(path, 1).substr(17, 9), "     0.13");
  EXPECT_EQ(ds->FieldByName("PVP").Value(), FieldValue::Double(0.13));
  EXPECT_EQ(ds->FieldByName("PVP").AsString(), "0.13");
  ds->Edit();
  // The post updates the PVP tag, so Locate through it finds 100 in record 1.
  ds->FieldByName("PVP").SetAsFloat(100);
  ASSERT_TRUE(ds->Post());
  ds->First();
  ASSERT_TRUE(ds->SetOrderToTag("PVP"));
  EXPECT_TRUE(ds->Locate("PVP", FieldValue::Double(100)));
  EXPECT_EQ(ds->RecNo(), 1);
}

TEST_F(EditTest, DatesKeepTheirCenturyWithTwoDigitYears) {
  // Regional settings with two-digit years: the window (pivot 1956) reads 40 as 2040.
  engine.settings.dates.century = false;
  engine.settings.dates.short_date_format = "MM/dd/yy";
  // viejo.dbf is built byte by byte with one record: flag, CODIGO(6), ALTA(8).
  const std::string old = WriteTable("viejo.dbf", {{"CODIGO", 'N', 6}, {"ALTA", 'D', 8}},
                                     {" "
                                      "     1"
                                      "19400101"});
  auto ds = Dataset(old);
  ds->Open();
  // The stored eight-digit year is kept despite the two-digit display format.
  EXPECT_EQ(ds->FieldByName("ALTA").Value(), FieldValue::FromDate(1940, 1, 1));
  ds->Edit();
  ds->FieldByName("CODIGO").SetAsInteger(2);
  ASSERT_TRUE(ds->Post());
  // Posting a change to another field writes ALTA back unchanged.
  EXPECT_EQ(StoredRecord(old, 1),
            " "
            "     2"
            "19400101");
  ds->Edit();
  ds->FieldByName("ALTA").SetValue(FieldValue::FromDate(1930, 5, 6));
  ds->Append();  // posts the edit
  ds->FieldByName("ALTA").SetValue(FieldValue::FromDate(2024, 2, 29));
  ASSERT_TRUE(ds->Post());
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(StoredRecord(old, 1),
            " "
            "     2"
            "19300506");
  // CODIGO was never set on the appended record and is stored as 0.
  EXPECT_EQ(StoredRecord(old, 2),
            " "
            "     0"
            "20240229");
}

// --- Locks held by another station
// ----------------------------------------------------------------

class LockTest : public EditTest {
 protected:
  // Two records, UNO and DOS, are added to the table EditTest::SetUp created.
  void SetUp() override {
    EditTest::SetUp();
    auto ds = Dataset(path);
    ds->Open();
    Add(*ds, 1, "UNO");
    Add(*ds, 2, "DOS");
  }
};

TEST_F(LockTest, PostingARecordLockedElsewhereShowsTheMessageAndWritesNothing) {
  // The station stands for another program: each text command answers ok on success, and here it
  // holds the lock on record 1.
  engine::testing::Station station;
  ASSERT_EQ(station.Do("use " + path), "ok");
  ASSERT_EQ(station.Do("go 1"), "ok");
  ASSERT_EQ(station.Do("rlock"), "ok");
  // The bytes are kept to prove later that no failed call wrote anything.
  const std::string before = StoredRecord(path, 1);

  auto ds = Dataset(path, "TB_ART");
  ds->Open();
  ds->Edit();
  ds->FieldByName("NOMBRE").SetAsString("CAMBIADO");
  // The failed post shows the message, returns to browse and rereads the record.
  EXPECT_FALSE(ds->Post());
  EXPECT_EQ(messages.messages, std::vector<std::string>{"Lock failed [Post]"});
  EXPECT_EQ(ds->State(), DataSetState::kBrowse);
  EXPECT_EQ(StoredRecord(path, 1), before);
  EXPECT_EQ(ds->FieldByName("NOMBRE").AsString(), "UNO");  // the record as stored

  messages.messages.clear();
  EXPECT_FALSE(ds->Delete());
  EXPECT_FALSE(ds->Restore());
  EXPECT_EQ(messages.messages,
            (std::vector<std::string>{"Lock failed [Delete]", "Lock failed [Restore]"}));
  EXPECT_EQ(StoredRecord(path, 1), before);

  // The event decides instead of the message: here it lets the other station go and retries.
  messages.messages.clear();
  int failures = 0;
  // With the handler set, no message is shown; it frees the other station's lock and asks for a
  // retry, so Post succeeds after one failure.
  ds->OnRLockFailedOnPost = [&](TTzDbf& sender, bool& retry) {
    EXPECT_EQ(&sender, ds.get());
    ++failures;
    retry = station.Do("unlock") == "ok";
  };
  ds->Edit();
  ds->FieldByName("NOMBRE").SetAsString("CAMBIADO");
  EXPECT_TRUE(ds->Post());
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(StoredRecord(path, 1).substr(7, 10), "CAMBIADO  ");
  // The post let its lock go: the other station can take it.
  EXPECT_EQ(station.Do("rlock"), "ok");
}

TEST_F(LockTest, AppendingWhileTheAppendLockIsHeldElsewhere) {
  engine::testing::Station station;
  ASSERT_EQ(station.Do("use " + path), "ok");
  // The other station takes the append lock.
  ASSERT_EQ(station.Do("alock"), "ok");
  auto ds = Dataset(path);
  ds->Open();
  ds->Append();
  ds->FieldByName("CODIGO").SetAsInteger(3);
  EXPECT_FALSE(ds->Post());
  // After the failed append the table still has two records and the dataset is back on record 2.
  EXPECT_EQ(messages.messages, std::vector<std::string>{"Lock failed [Insert]"});
  EXPECT_EQ(ds->RecordCount(), 2);
  EXPECT_EQ(ds->State(), DataSetState::kBrowse);
  EXPECT_EQ(ds->RecNo(), 2);

  bool gave_up = false;
  // Refusing the retry makes Post fail; messages were not cleared, so a size of 1 shows the
  // refusal added no second message.
  ds->OnALockFailedOnInsert = [&](TTzDbf&, bool& retry) {
    gave_up = true;
    retry = false;
  };
  ds->Append();
  EXPECT_FALSE(ds->Post());
  EXPECT_TRUE(gave_up);
  EXPECT_EQ(messages.messages.size(), 1u);
  // With the append lock freed, the third record goes in, and the other station counts it.
  ASSERT_EQ(station.Do("unlock"), "ok");
  ds->Append();
  ds->FieldByName("CODIGO").SetAsInteger(3);
  EXPECT_TRUE(ds->Post());
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_EQ(station.Do("count"), "3");
}

TEST_F(LockTest, ARecordThePostHidesIsLeftAndItsLockReleased) {
  auto ds = Dataset(path);
  ds->Open();
  // Setting CODIGO to 500 takes record 1 outside this filter.
  ASSERT_TRUE(ds->SetFilterTo("CODIGO < 100"));
  ds->First();
  ds->Edit();
  ds->FieldByName("CODIGO").SetAsInteger(500);
  EXPECT_TRUE(ds->Post());
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_EQ(Walk(*ds), std::vector<int32_t>{2});
  engine::testing::Station station;
  ASSERT_EQ(station.Do("use " + path), "ok");
  ASSERT_EQ(station.Do("go 1"), "ok");
  // The other station can lock record 1, so the post released its lock.
  EXPECT_EQ(station.Do("rlock"), "ok");
}

// --- Blob streams
// ----------------------------------------------------------------------------------

TEST_F(EditTest, MemosThroughBlobStreams) {
  auto ds = Dataset(path);
  ds->Open();
  ds->Append();
  TField& notas = ds->FieldByName("NOTAS");
  {
    // While this write stream is open, a read stream on the same field is refused.
    auto stream = ds->CreateBlobStream(notas, TBlobStreamMode::bmWrite);
    const std::string text = "ni\xF1o\r\nsegunda l\xEDnea";  // ANSI
    EXPECT_EQ(stream->Write(text.data(), static_cast<int32_t>(text.size())),
              static_cast<int32_t>(text.size()));
    EXPECT_THROW(ds->CreateBlobStream(notas, TBlobStreamMode::bmRead), EDatabaseError);
  }
  // Closing the write stream at the end of the scope has already given the field a memo block
  // before the post.
  EXPECT_NE(notas.MemoBlock(), 0);
  EXPECT_TRUE(ds->Post());
  const std::vector<uint8_t> memo = rotu::testing::ReadAll(dir.File("art.dbt"));
  const std::string stored(memo.begin(), memo.end());
  EXPECT_NE(stored.find("ni\xA4o\r\nsegunda l\xA1nea"), std::string::npos);  // OEM in the file
  ds->Close();

  ds->Open();
  EXPECT_EQ(ds->FieldByName("NOTAS").AsString(), "ni\xF1o\r\nsegunda l\xEDnea");
  auto reader = ds->CreateBlobStream(ds->FieldByName("NOTAS"), TBlobStreamMode::bmRead);
  // Seeking 0 from origin 2 returns the length, 19 bytes: 4 + 2 + 13.
  EXPECT_EQ(reader->Seek(0, 2), 19);
  // Origin 0 counts from the start, so the next read skips the first four bytes.
  reader->Seek(4, 0);
  EXPECT_EQ(reader->ReadAll(), "\r\nsegunda l\xEDnea");
  // The reader is released before the next stream is asked for.
  reader.reset();
  // A stream on a non-memo field throws.
  EXPECT_THROW(ds->CreateBlobStream(ds->FieldByName("CODIGO"), TBlobStreamMode::bmRead),
               EDatabaseError);

  ds->Edit();
  ds->FieldByName("NOTAS").SetAsString("otra");
  ASSERT_TRUE(ds->Post());
  EXPECT_EQ(ds->FieldByName("NOTAS").AsString(), "otra");
}

TEST_F(EditTest, AnUnwrittenBlobStreamClearsTheMemoField) {
  auto ds = Dataset(path);
  ds->Open();
  ds->Append();
  ds->FieldByName("NOTAS").SetAsString("algo");
  ASSERT_TRUE(ds->Post());
  ASSERT_NE(ds->FieldByName("NOTAS").MemoBlock(), 0);
  std::vector<TField*> changed;
  ds->AddDataObserver([&](DataEvent event, TField* field) {
    if (event == DataEvent::kFieldChange) changed.push_back(field);
  });

  // A write stream closed unwritten puts the dataset in edit, sets the memo block to 0 and sends
  // one field-change event.
  ds->CreateBlobStream(ds->FieldByName("NOTAS"), TBlobStreamMode::bmWrite).reset();
  EXPECT_EQ(ds->State(), DataSetState::kEdit);
  EXPECT_EQ(ds->FieldByName("NOTAS").MemoBlock(), 0);
  EXPECT_EQ(changed, std::vector<TField*>{&ds->FieldByName("NOTAS")});
  ASSERT_TRUE(ds->Post());
  EXPECT_EQ(ds->FieldByName("NOTAS").AsString(), "");
  // The NOTAS slot in the record, from offset 35, is left blank.
  EXPECT_EQ(StoredRecord(path, 1).substr(35, 10), std::string(10, ' '));
}

TEST_F(EditTest, AStreamOutlivingItsDatasetDoesNothing) {
  auto ds = Dataset(path);
  ds->Open();
  ds->Append();
  auto stream = ds->CreateBlobStream(ds->FieldByName("NOTAS"), TBlobStreamMode::bmWrite);
  ds->Close();
  // After the dataset closes, the stream writes nothing, its Close fails, and the appended record
  // was never posted.
  EXPECT_EQ(stream->Write("x", 1), 0);
  EXPECT_FALSE(stream->Close());
  ds->Open();
  EXPECT_TRUE(ds->IsEmpty());
}

}  // namespace
}  // namespace rotu::dataset::testing
