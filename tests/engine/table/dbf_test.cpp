/*
 * Tests opening, creating, reading, writing and closing table files through OpenDbf, CreateDBF,
 * GetDbfRecord, PutDbfRecord, WriteDeleteFlag, CommitDbfHeader and CloseDbf. Tables are built with
 * BuildTable and compared byte by byte after close, so each test pins down which header bytes are
 * rewritten and which are left alone. Failure tests check the engine's error code and full error
 * text, and that the file on disk is unchanged. The fixture turns error reporting off, so failures
 * come back as return values. It also fixes today's date, so header dates are predictable.
 */
#include "engine/table/dbf.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>

#include "dbf_fixture.h"
#include "engine/table/engine.h"
#include "platform/paths.h"
#include "support/faults.h"
#include "support/holders.h"
#include "support/temp_dir.h"

namespace rotu::engine {
namespace {

using ::rotu::testing::ReadAll;
using ::rotu::testing::TempDir;
using ::rotu::testing::WriteAll;
using testing::BuildTable;
using testing::RawField;

// Two fields make records of 1 + 6 + 10 = 17 bytes after a 97-byte header; these are the numbers
// used throughout.
const std::vector<RawField> kTwoFields = {{"CODIGO", 'N', 6}, {"NOMBRE", 'C', 10}};

class DbfTest : public ::testing::Test {
 protected:
  DbfTest() {
    // With reporting off, a failure returns false and leaves its code and text in the engine
    // instead of halting.
    engine.ErrorReportingOff();
    // Today is fixed at 2026-12-12, which headers store as 126, 12, 12, the year less 1900.
    engine.today = [] { return platform::LocalDate{2026, 12, 12}; };
  }

  // Opens `path` shared and returns whether it opened; on failure `error` holds LastErrorText.
  bool Open(const std::string& path, DbfFile& dbf,
            uint8_t mode = platform::kModeReadWriteDenyNone) {
    dbf.file_name = path;
    dbf.open_mode = mode;
    const bool ok = OpenDbf(engine, dbf);
    error = ok ? "" : engine.LastErrorText();
    return ok;
  }

  // Cuts field `index` out of the current record buffer by its offset and length.
  std::string Field(const DbfFile& dbf, int index) const {
    const FieldDesc& f = dbf.fields[index];
    return std::string(reinterpret_cast<const char*>(dbf.record.data()) + f.offset, f.length);
  }

  Engine engine;
  TempDir dir;
  std::string error;
};

struct BadFileCase {
  const char* name;
  std::function<std::vector<uint8_t>()> bytes;
  uint16_t code;
  // The detail text, with "@" standing for the full path and "#" for the bare name.
  std::string detail;
};

// Replaces every '@' and then every '#', so one detail pattern fits any temporary folder.
std::string Expand(std::string text, const std::string& path, const std::string& name) {
  for (size_t at; (at = text.find('@')) != std::string::npos;)
    text.replace(at, 1, path);
  for (size_t at; (at = text.find('#')) != std::string::npos;)
    text.replace(at, 1, name);
  return text;
}

TEST_F(DbfTest, DamagedFilesFailWithTheirCodeAndDetailAndStayUntouched) {
  const auto valid = [] { return BuildTable(0x03, kTwoFields, {" 1"}); };
  // Each case damages a valid one-record table in one spot, or writes bytes from scratch; expected
  // texts are compared exactly as written.
  const BadFileCase cases[] = {
      {"31-byte file",
       [&] {
         auto b = valid();
         b.resize(31);
         return b;
       },
       210, "@ is not a dBASE database. (Prolog is less than 32 bytes) [USE/OpenDBF]"},
      {"empty file", [] { return std::vector<uint8_t>{}; }, 210,
       "@ is not a dBASE database. (Prolog is less than 32 bytes) [USE/OpenDBF]"},
      {"version 0x30",
       [&] {
         auto b = valid();
         b[0] = 0x30;
         return b;
       },
       210, "@ is not a dBASE database.(Invalid version byte)+ [USE/OpenDBF]"},
      {"header length 32",
       [&] {
         auto b = valid();
         // A 32-byte header leaves room for no descriptor, which counts as zero fields.
         platform::StoreLE16(&b[8], 32);
         return b;
       },
       210, "# is not a dBASE database. (Number of fields is out of range) [Use/OpenDbf]"},
      {"256 fields",
       [&] {
         auto b = valid();
         // 32 * 257 + 1 bytes leaves 256 descriptor slots, more than allowed.
         platform::StoreLE16(&b[8], 32 * 257 + 1);
         return b;
       },
       210, "# is not a dBASE database. (Number of fields is out of range) [Use/OpenDbf]"},
      {"negative header length",
       [&] {
         auto b = valid();
         // Read as a signed 16-bit value, 0xFFF0 is below zero.
         platform::StoreLE16(&b[8], 0xFFF0);
         return b;
       },
       210, "# is not a dBASE database. (Number of fields is out of range) [Use/OpenDbf]"},
      {"terminator in the first slot",
       [&] {
         auto b = valid();
         // The first descriptor slot starts with the terminator, which leaves no fields; this is
         // reported as 222, not 210.
         b[32] = 0x0D;
         return b;
       },
       222, "Error reading @ [Use/OpenDbf]"},
      {"header longer than the file",
       [&] {
         auto b = valid();
         // Room for 199 descriptors, far beyond the bytes present, so reading the header itself
         // fails with 100.
         platform::StoreLE16(&b[8], 32 * 200 + 1);
         return b;
       },
       100, "Error reading @ [Use/OpenDbf]"},
      {"unknown field type",
       [&] {
         auto b = valid();
         // The type byte, at offset 11, of the second descriptor, so the message names NOMBRE.
         b[32 + 32 + 11] = 'X';
         return b;
       },
       211, "Field: NOMBRE [X] in @ is not a valid field type"},
      {"record length shorter than its fields",
       [&] {
         auto b = valid();
         // 7 is less than the 17 bytes that the flag and both fields need; 0 below fails the same
         // way.
         platform::StoreLE16(&b[10], 7);
         return b;
       },
       210, "@ is not a dBASE database. (Record length is shorter than its fields) [USE/OpenDbf]"},
      {"record length 0",
       [&] {
         auto b = valid();
         platform::StoreLE16(&b[10], 0);
         return b;
       },
       210, "@ is not a dBASE database. (Record length is shorter than its fields) [USE/OpenDbf]"},
      {"dBase II shorter than 521 bytes",
       [] {
         std::vector<uint8_t> b(300, 0);
         // A version byte of 2 selects the layout with a 521-byte header, so 300 bytes is too
         // short.
         b[0] = 0x02;
         return b;
       },
       210, "@ is not a dBASE database.(Header is less than 521 bytes) [Use/OpenDBF]"},
      {"dBase II without terminator",
       [] {
         std::vector<uint8_t> b(600, 'A');
         b[0] = 0x02;
         // All 32 slots of 16 bytes from offset 8 look like 'C' descriptors and none is 0x0D, so
         // the scan runs out of slots.
         for (int i = 0; i < 32; ++i)
           b[8 + 16 * i + 11] = 'C';
         return b;
       },
       210, "# is not a dBASE database.(Number of fields is out of range) [Use/OpenDbf]"},
  };
  for (const BadFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("bad.dbf");
    const std::vector<uint8_t> bytes = c.bytes();
    WriteAll(path, bytes);
    DbfFile dbf;
    EXPECT_FALSE(Open(path, dbf));
    EXPECT_EQ(engine.ErrorCode(), c.code);
    EXPECT_EQ(error, ErrorText(c.code) + "\r\n" + Expand(c.detail, path, "bad.dbf"));
    EXPECT_FALSE(dbf.handle.IsOpen());
    // A failed open must not write to the file, not even to repair it.
    EXPECT_EQ(ReadAll(path), bytes);
  }
}

TEST_F(DbfTest, MissingFilesAndFoldersAndDirectories) {
  // A directory whose name ends in .dbf gives a path that exists but is not a file, reported as 5.
  ASSERT_EQ(platform::MakeDirectory(dir.File("carpeta.dbf")), platform::kOk);
  const struct {
    std::string path;
    uint16_t code;
  } cases[] = {
      {dir.File("missing.dbf"), 2},
      {dir.File("nofolder/x.dbf"), 3},
      {dir.File("carpeta.dbf"), 5},
  };
  for (const auto& c : cases) {
    DbfFile dbf;
    EXPECT_FALSE(Open(c.path, dbf));
    EXPECT_EQ(engine.ErrorCode(), c.code);
    // System codes pass through (2 missing file, 3 missing folder, 5 directory), all with the same
    // "Failure to open" detail.
    EXPECT_EQ(error, ErrorText(c.code) + "\r\nFailure to open " + c.path + " [USE/OpenDbf]");
  }
  // A name without extension gets ".DBF".
  DbfFile dbf;
  EXPECT_FALSE(Open(dir.File("articulos"), dbf));
  EXPECT_EQ(error, "Error # 2 (File not found)\r\nFailure to open " + dir.File("articulos.DBF") +
                       " [USE/OpenDbf]");
}

TEST_F(DbfTest, WithReportingOnAMissingTableHaltsWithCodeTwo) {
  engine.ErrorReportingOn();
  uint16_t code = 0;
  std::string box;
  // The handler receives the code, the error text and the detail. HaltBoxText joins them into the
  // same form LastErrorText has with reporting off.
  engine.SetHaltHandler([&](uint16_t c, const std::string& text, const std::string& detail) {
    code = c;
    box = HaltBoxText(text, detail);
  });
  DbfFile dbf;
  dbf.file_name = dir.File("nada.dbf");
  EXPECT_FALSE(OpenDbf(engine, dbf));
  EXPECT_EQ(code, 2);
  EXPECT_EQ(box, "Error # 2 (File not found)\r\nFailure to open " + dir.File("nada.dbf") +
                     " [USE/OpenDbf]");
}

TEST_F(DbfTest, DescriptorScanStopsAtAnEarlyTerminatorAndReadsBgpAsMemo) {
  // Version 0x8B with a 'P' field; the record " abc0" is padded to 1 + 3 + 10 + 2 = 16 bytes.
  auto bytes = BuildTable(0x8B, {{"A", 'C', 3}, {"NOTA", 'P', 10}, {"ZZ", 'C', 2}}, {" abc0"});
  // Offset 96 is the first byte of the third descriptor (32 + 2 * 32). Putting 0x0D there ends the
  // list after two fields, although the header length leaves room for three.
  bytes[32 + 64] = 0x0D;  // third slot holds the terminator
  const std::string path = dir.File("scan.dbf");
  WriteAll(path, bytes);
  DbfFile dbf;
  ASSERT_TRUE(Open(path, dbf)) << error;
  ASSERT_EQ(dbf.field_count(), 2);
  // P is read as a memo field, which also sets has_memo.
  EXPECT_EQ(dbf.fields[1].type, 'M');
  EXPECT_EQ(dbf.fields[1].length, 10);
  // 4 = the flag byte plus the 3-byte field A.
  EXPECT_EQ(dbf.fields[1].offset, 4);
  EXPECT_TRUE(dbf.has_memo);
  // Comes from the fixture's prolog bytes 99, 1, 2.
  EXPECT_EQ(dbf.date, "19990102");
}

TEST_F(DbfTest, CreatedTableLayout) {
  // Names are trimmed and upper-cased and a lower-case type is upper-cased. Lengths and decimals
  // are forced where the type fixes them: L becomes 1, D 8 and M 10, and C loses its decimals.
  const std::vector<FieldDef> defs = {{" codigo ", 'C', 10, 3},
                                      {"pvp", 'N', 5, 2},
                                      {"activo", 'l', 7, 1},
                                      {"alta", 'D', 0, 0},
                                      {"notas", 'M', 0, 0}};
  const std::string path = dir.File("nuevo.dbf");
  DbfFile dbf;
  ASSERT_TRUE(CreateDBF(engine, dbf, path, defs)) << engine.LastErrorText();
  // CreateDBF leaves the table closed.
  EXPECT_FALSE(dbf.handle.IsOpen());
  const auto bytes = ReadAll(path);
  // Five descriptors give a header of 32 + 160 + 1 = 193 bytes; with no records, only the end byte
  // follows, for 194.
  ASSERT_EQ(bytes.size(), 194u);
  EXPECT_EQ(bytes[0], 0x8B);
  EXPECT_EQ((std::vector<uint8_t>{bytes[1], bytes[2], bytes[3]}),
            (std::vector<uint8_t>{126, 12, 12}));
  EXPECT_EQ(platform::LoadLE32(&bytes[4]), 0u);
  EXPECT_EQ(platform::LoadLE16(&bytes[8]), 193);
  // 35 = 1 + 10 + 5 + 1 + 8 + 10.
  EXPECT_EQ(platform::LoadLE16(&bytes[10]), 35);
  EXPECT_EQ(bytes[192], 0x0D);
  EXPECT_EQ(bytes[193], 0x1A);
  const struct {
    const char* name;
    char type;
    int length;
    int decimals;
  } expected[] = {{"CODIGO", 'C', 10, 0},
                  {"PVP", 'N', 5, 2},
                  {"ACTIVO", 'L', 1, 0},
                  {"ALTA", 'D', 8, 0},
                  {"NOTAS", 'M', 10, 0}};
  for (int i = 0; i < 5; ++i) {
    const uint8_t* d = &bytes[32 + 32 * i];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d)), expected[i].name);
    EXPECT_EQ(d[11], expected[i].type);
    EXPECT_EQ(d[16], expected[i].length);
    EXPECT_EQ(d[17], expected[i].decimals);
    // Reserved descriptor bytes stay zero.
    for (int k : {12, 13, 14, 15, 18, 30, 31})
      EXPECT_EQ(d[k], 0) << i << " byte " << k;
  }
  // The memo file is 24 bytes: next free block 1 at 0, the table's base name padded with NULs at
  // 8, and block size 512 at 20.
  const auto memo = ReadAll(dir.File("nuevo.dbt"));
  ASSERT_EQ(memo.size(), 24u);
  EXPECT_EQ(platform::LoadLE32(&memo[0]), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&memo[8]), 8), std::string("nuevo\0\0\0", 8));
  EXPECT_EQ(memo[18], 0x02);
  EXPECT_EQ(memo[19], 0x01);
  EXPECT_EQ(platform::LoadLE16(&memo[20]), 512);

  // The same fields without the memo: version 0x03 and no memo file.
  DbfFile plain;
  // Without the memo field the version is 0x03 and no memo file appears. A path without extension
  // becomes ".DBF", so the memo file would have been ".DBT".
  const std::vector<FieldDef> no_memo(defs.begin(), defs.end() - 1);
  ASSERT_TRUE(CreateDBF(engine, plain, dir.File("plano"), no_memo));
  EXPECT_EQ(ReadAll(dir.File("plano.DBF"))[0], 0x03);
  EXPECT_FALSE(platform::FileExists(dir.File("plano.DBT")));
}

TEST_F(DbfTest, CreatedTableOfEveryMemoTypeReopens) {
  const struct {
    uint8_t memo_type;
    uint8_t version;
    const char* memo_file;
    size_t memo_size;
    char f_type;
  } cases[] = {
      {0x83, 0x83, "t.dbt", 513, 'N'},
      {0x8B, 0x8B, "t.dbt", 24, 'F'},
      {0xF5, 0xF5, "t.fpt", 512, 'F'},
      {0x8C, 0x8C, "t.dbt", 24, 'F'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.memo_type));
    TempDir folder;
    engine.settings.memo_type = c.memo_type;
    DbfFile dbf;
    ASSERT_TRUE(CreateDBF(engine, dbf, folder.File("t.dbf"),
                          {{"PRECIO", 'F', 9, 2}, {"NOTAS", 'M', 10, 0}}));
    const auto bytes = ReadAll(folder.File("t.dbf"));
    EXPECT_EQ(bytes[0], c.version);
    const auto memo = ReadAll(folder.File(c.memo_file));
    EXPECT_EQ(memo.size(), c.memo_size);
    if (c.memo_type == 0x83) {
      EXPECT_EQ(memo[0], 1);
      EXPECT_EQ(memo[512], 0x1A);
    }
    if (c.memo_type == 0xF5) {
      EXPECT_EQ(platform::LoadBE32(&memo[0]), 1u);
      EXPECT_EQ(platform::LoadBE16(&memo[6]), 512);
    }
    if (c.memo_type == 0x8C) {
      // For 0x8C the header holds 36 more bytes after the prolog, and its descriptors are 48
      // bytes: 32 + 36 + 96 + 1, plus the end byte, is 166.
      EXPECT_EQ(bytes.size(), 32u + 36 + 2 * 48 + 1 + 1);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[32]), 8), "DBWINWE0");
    }
    DbfFile again;
    ASSERT_TRUE(Open(folder.File("t.dbf"), again)) << error;
    ASSERT_EQ(again.field_count(), 2);
    // The F field reads back as N in the 0x83 table and as F in the others.
    EXPECT_EQ(again.fields[0].type, c.f_type);
    EXPECT_EQ(again.fields[0].decimals, 2);
    // 10 = the flag byte plus the 9-byte PRECIO.
    EXPECT_EQ(again.fields[1].offset, 10);
    EXPECT_TRUE(CloseDbf(engine, again));
  }
  // The memo extension follows the case of the table's.
  engine.settings.memo_type = 0xF5;
  DbfFile upper;
  ASSERT_TRUE(CreateDBF(engine, upper, dir.File("DATOS_A.DBF"), {{"NOTAS", 'M', 10, 0}}));
  EXPECT_EQ(ReadAll(dir.File("DATOS_A.FPT")).size(), 512u);
  engine.settings.memo_type = 0x8C;
  DbfFile level7;
  ASSERT_TRUE(CreateDBF(engine, level7, dir.File("l7.dbf"), {{"N", 'N', 4, 0}}));
  // 0x8C without a memo field gives version 0x04.
  EXPECT_EQ(ReadAll(dir.File("l7.dbf"))[0], 0x04);
}

TEST_F(DbfTest, InvalidDefinitionsWriteNothing) {
  const struct {
    const char* name;
    std::vector<FieldDef> defs;
    uint8_t memo_type;
  } cases[] = {
      {"blank name", {{"   ", 'C', 5, 0}}, 0x8B},
      {"zero-length C", {{"A", 'C', 0, 0}}, 0x8B},
      {"zero-length N", {{"A", 'N', 0, 0}}, 0x8B},
      {"C longer than a byte", {{"A", 'C', 300, 0}}, 0x8B},
      {"unknown type", {{"A", 'X', 5, 0}}, 0x8B},
      {"B in a dBase III table", {{"A", 'B', 10, 0}}, 0x83},
      {"no fields", {}, 0x8B},
  };
  // Every definition fails with 211 before anything is written, so no file is left behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine.settings.memo_type = c.memo_type;
    DbfFile dbf;
    EXPECT_FALSE(CreateDBF(engine, dbf, dir.File("bad.dbf"), c.defs));
    EXPECT_EQ(engine.ErrorCode(), 211);
    EXPECT_EQ(engine.LastErrorText(),
              "Error # 211 (Invalid database field type encountered)\r\n"
              "Invalid dBASE field definition [CreateDBF]");
    EXPECT_FALSE(platform::FileExists(dir.File("bad.dbf")));
  }
  // B, G and P are accepted for dBase IV tables and make a memo table.
  engine.settings.memo_type = 0x8B;
  DbfFile dbf;
  // Lower-case 'g' is upper-cased and, as with M, the length becomes 10 and the decimals 0.
  ASSERT_TRUE(CreateDBF(engine, dbf, dir.File("blob.dbf"), {{"FOTO", 'g', 1, 3}}));
  const auto bytes = ReadAll(dir.File("blob.dbf"));
  EXPECT_EQ(bytes[0], 0x8B);
  EXPECT_EQ(bytes[32 + 11], 'G');
  EXPECT_EQ(bytes[32 + 16], 10);
  EXPECT_EQ(bytes[32 + 17], 0);
}

TEST_F(DbfTest, RecordRangeAndAppendBeyondTheEnd) {
  const std::string path = dir.File("r.dbf");
  WriteAll(path, BuildTable(0x03, kTwoFields, {"      1uno", "      2dos"}));
  DbfFile dbf;
  ASSERT_TRUE(Open(path, dbf));
  // Record numbers run 1..record_count; 0, one past the end and negatives fail with 212 and name
  // the number.
  for (int32_t n : {0, 3, -1}) {
    EXPECT_FALSE(GetDbfRecord(engine, dbf, n));
    EXPECT_EQ(engine.ErrorCode(), 212);
    EXPECT_EQ(engine.LastErrorText(),
              "Error # 212 (Request beyond range)\r\nInvalid record number = " + std::to_string(n) +
                  " (" + path + ")  [GetDbfRecord]");
  }
  ASSERT_TRUE(GetDbfRecord(engine, dbf, 2));
  EXPECT_EQ(Field(dbf, 1), "dos       ");
  EXPECT_EQ(dbf.current_record, 2);
  std::fill(dbf.record.begin() + 1, dbf.record.end(), 'x');
  // A number past record_count + 1 appends as the next record, 3, and leaves no gap; update_state
  // marks the append.
  ASSERT_TRUE(PutDbfRecord(engine, dbf, 2 + 5));
  EXPECT_EQ(dbf.record_count, 3);
  EXPECT_EQ(dbf.current_record, 3);
  EXPECT_EQ(dbf.update_state, UpdateState::kAppended);
  EXPECT_FALSE(PutDbfRecord(engine, dbf, 0));
  EXPECT_EQ(engine.ErrorCode(), 212);
  ASSERT_TRUE(CloseDbf(engine, dbf));
  const auto bytes = ReadAll(path);
  // 97 + 3 * 17 + 1 = 149: three records, then the end byte moved past the new record.
  EXPECT_EQ(bytes.size(), 97u + 3 * 17 + 1);
  EXPECT_EQ(bytes.back(), 0x1A);
  EXPECT_EQ(platform::LoadLE32(&bytes[4]), 3u);
}

TEST_F(DbfTest, ClosingAnUnchangedTableLeavesItByteForByte) {
  const std::string path = dir.File("same.dbf");
  auto bytes = BuildTable(0x03, kTwoFields, {"      1uno"});
  // Distinct values in bytes 16..27 would show any rewrite of that header area by close.
  for (int i = 16; i < 28; ++i)
    bytes[i] = static_cast<uint8_t>(i);
  WriteAll(path, bytes);
  DbfFile dbf;
  ASSERT_TRUE(Open(path, dbf));
  ASSERT_TRUE(GetDbfRecord(engine, dbf, 1));
  ASSERT_TRUE(CloseDbf(engine, dbf));
  // After only a read, close leaves the file byte for byte, header date included.
  EXPECT_EQ(ReadAll(path), bytes);
}

TEST_F(DbfTest, AppendingUpdatesCountDateAndEndMarkerAndKeepsOtherProgramsBytes) {
  std::vector<std::string> records;
  for (int i = 1; i <= 10; ++i)
    records.push_back(" " + std::string(6 - std::to_string(i).size(), ' ') + std::to_string(i));
  const std::string path = dir.File("ten.dbf");
  auto bytes = BuildTable(0x03, kTwoFields, records);
  bytes[28] = 1;     // production index
  bytes[29] = 0x57;  // language driver
  WriteAll(path, bytes);
  DbfFile dbf;
  ASSERT_TRUE(Open(path, dbf));
  // Another program writes its multi-user bytes while the table is open.
  {
    platform::File other;
    ASSERT_EQ(platform::File::Open(path, platform::kModeReadWriteDenyNone, other), platform::kOk);
    // Written through a second handle after open, so close must not write back the header it read
    // at open.
    ASSERT_EQ(other.Write(16, "MULTIUSER!!!", 12), platform::kOk);
  }
  for (int i = 0; i < 3; ++i) {
    std::fill(dbf.record.begin(), dbf.record.end(), ' ');
    ASSERT_TRUE(PutDbfRecord(engine, dbf, dbf.record_count + 1));
  }
  ASSERT_TRUE(CloseDbf(engine, dbf));
  const auto after = ReadAll(path);
  ASSERT_EQ(after.size(), 97u + 13 * 17 + 1);
  EXPECT_EQ(platform::LoadLE32(&after[4]), 13u);
  // The date bytes become today's: 126, 12, 12.
  EXPECT_EQ((std::vector<uint8_t>{after[1], after[2], after[3]}),
            (std::vector<uint8_t>{126, 12, 12}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&after[16]), 12), "MULTIUSER!!!");
  EXPECT_EQ(after[28], 1);
  EXPECT_EQ(after[29], 0x57);
  EXPECT_EQ(after.back(), 0x1A);
  // The first 170 record bytes, the ten original records, are not rewritten.
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 97, after.begin() + 97 + 170),
            std::vector<uint8_t>(bytes.begin() + 97, bytes.begin() + 97 + 170));
}

TEST_F(DbfTest, AutoFixRecCountTrustsTheFileSize) {
  for (bool with_eof : {true, false}) {
    std::vector<std::string> records(7, "      7siete");
    auto bytes = BuildTable(0x03, kTwoFields, records);
    // The header count is zero while seven records lie on disk.
    platform::StoreLE32(&bytes[4], 0);
    // Without the end byte the size is 216 rather than 217; both give (size - 97) / 17 = 7 by
    // integer division.
    if (!with_eof) bytes.pop_back();
    const std::string path = dir.File("fix.dbf");
    WriteAll(path, bytes);
    DbfFile plain;
    ASSERT_TRUE(Open(path, plain));
    // Without the setting, the header count stands: no records, both ends set, record 0.
    EXPECT_EQ(plain.record_count, 0);
    EXPECT_TRUE(plain.eof && plain.bof);
    EXPECT_EQ(plain.current_record, 0);
    EXPECT_EQ(CountRecordsFromSize(plain), 7);
    CloseDbf(engine, plain);
    // With auto_fix_rec_count the count comes from the size, and the table opens on record 1.
    engine.settings.auto_fix_rec_count = true;
    DbfFile fixed;
    ASSERT_TRUE(Open(path, fixed));
    EXPECT_EQ(fixed.record_count, 7);
    EXPECT_EQ(fixed.current_record, 1);
    EXPECT_FALSE(fixed.eof || fixed.bof);
    engine.settings.auto_fix_rec_count = false;
  }
}

TEST_F(DbfTest, OemTablesStoreCodepageBytesAndReadBack) {
  for (bool oem : {true, false}) {
    SCOPED_TRACE(oem);
    const std::string path = dir.File(oem ? "oem.dbf" : "ansi.dbf");
    WriteAll(path, BuildTable(0x03, kTwoFields, {}));
    DbfFile dbf;
    // Set before opening, dbf.oem turns on translation between the caller's ANSI bytes and the
    // file's code page bytes.
    dbf.oem = oem;
    ASSERT_TRUE(Open(path, dbf));
    const std::string ansi =
        "     1Ca\xF1"
        "a \xE1"
        "cida";  // "Caña ácida" in CP1252
    std::copy(ansi.begin(), ansi.end(), dbf.record.begin() + 1);
    ASSERT_TRUE(PutDbfRecord(engine, dbf, 1));
    EXPECT_EQ(std::string(dbf.record.begin() + 1, dbf.record.end()), ansi);  // caller keeps ANSI
    ASSERT_TRUE(GetDbfRecord(engine, dbf, 1));
    EXPECT_EQ(std::string(dbf.record.begin() + 1, dbf.record.end()), ansi);
    ASSERT_TRUE(CloseDbf(engine, dbf));
    const auto bytes = ReadAll(path);
    // Bytes 98..113 are the 16 field bytes of record 1 after its flag at 97; only with oem on do
    // they differ from the ANSI text.
    const std::string stored(bytes.begin() + 98, bytes.begin() + 98 + 16);
    EXPECT_EQ(stored, oem ? std::string("     1Ca\xA4"
                                        "a \xA0"
                                        "cida")
                          : ansi);
  }
}

TEST_F(DbfTest, TranslationHooksRunAroundTheCodepage) {
  const std::string path = dir.File("hooks.dbf");
  WriteAll(path, BuildTable(0x03, kTwoFields, {}));
  DbfFile dbf;
  dbf.oem = false;
  ASSERT_TRUE(Open(path, dbf));
  // XOR with 0x20 flips letter case, so an 'a' stored as 'A' shows that to_file_hook ran on the
  // way out.
  dbf.to_file_hook = [](uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
      p[i] ^= 0x20;
  };
  // The same XOR undoes itself, so using it for reading restores the record.
  dbf.from_file_hook = dbf.to_file_hook;
  dbf.record[0] = ' ';
  std::fill(dbf.record.begin() + 1, dbf.record.end(), 'a');
  ASSERT_TRUE(PutDbfRecord(engine, dbf, 1));
  ASSERT_TRUE(CloseDbf(engine, dbf));
  const auto bytes = ReadAll(path);
  EXPECT_EQ(bytes[97], ' ');  // the deletion flag is never translated
  EXPECT_EQ(bytes[98], 'A');
}

TEST_F(DbfTest, DeleteFlagAndProductionIndexFlagReachTheDisk) {
  const std::string path = dir.File("flags.dbf");
  WriteAll(path, BuildTable(0x03, kTwoFields, {"      1uno", "      2dos"}));
  DbfFile dbf;
  ASSERT_TRUE(Open(path, dbf));
  EXPECT_FALSE(HasProductionIndex(dbf));
  // Setting the flag only marks the header changed. CommitDbfHeader then writes it at offset 28
  // and returns the state to unchanged.
  SetProductionIndexFlag(dbf, true);
  EXPECT_EQ(dbf.update_state, UpdateState::kChanged);
  ASSERT_TRUE(GetDbfRecord(engine, dbf, 2));
  std::fill(dbf.record.begin(), dbf.record.end(), 'z');
  dbf.record[0] = '*';
  // The whole buffer holds 'z', yet only byte 0 of record 2, at 97 + 17, goes to disk.
  ASSERT_TRUE(WriteDeleteFlag(engine, dbf, 2));
  ASSERT_TRUE(CommitDbfHeader(engine, dbf));
  EXPECT_EQ(dbf.update_state, UpdateState::kUnchanged);
  const auto bytes = ReadAll(path);
  EXPECT_EQ(bytes[28], 1);
  EXPECT_EQ(bytes[97 + 17], '*');
  EXPECT_EQ(bytes[97 + 18], ' ');  // only the flag byte was written
  // Committing the header also stamps today's year byte.
  EXPECT_EQ(bytes[1], 126);
  ASSERT_TRUE(CloseDbf(engine, dbf));
}

TEST_F(DbfTest, ShortReadOfATruncatedTable) {
  auto bytes = BuildTable(0x03, kTwoFields, {"      1uno", "      2dos", "      3tres"});
  // Keeps all of record 1 and the first 5 bytes of record 2, and nothing of record 3, while the
  // header still says 3.
  bytes.resize(97 + 17 + 5);  // record 2 is cut
  const std::string path = dir.File("cut.dbf");
  WriteAll(path, bytes);
  DbfFile dbf;
  ASSERT_TRUE(Open(path, dbf));
  EXPECT_TRUE(GetDbfRecord(engine, dbf, 1));
  EXPECT_FALSE(GetDbfRecord(engine, dbf, 2));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 213 (End of file found unexpectedly)\r\nFile:  " + path + "  [GetDbfRecord]");
  // A record wholly past the end also reports 213, since the count says it exists.
  EXPECT_FALSE(GetDbfRecord(engine, dbf, 3));
  EXPECT_EQ(engine.ErrorCode(), 213);
  ASSERT_TRUE(CloseDbf(engine, dbf));
  // Close after failed reads leaves the file as it was.
  EXPECT_EQ(ReadAll(path), bytes);
}

TEST_F(DbfTest, FailedWritesReportAndChangeNothing) {
  const std::string path = dir.File("w.dbf");
  const auto bytes = BuildTable(0x03, kTwoFields, {"      1uno"});
  WriteAll(path, bytes);
  DbfFile dbf;
  ASSERT_TRUE(Open(path, dbf));
  ASSERT_TRUE(GetDbfRecord(engine, dbf, 1));
  const auto before = dbf.record;
  {
    ::rotu::testing::FailingWrites full;
    const std::string disk_full = ErrorText(::rotu::testing::kDiskFullCode);
    EXPECT_FALSE(PutDbfRecord(engine, dbf, 2));
    EXPECT_EQ(engine.LastErrorText(),
              disk_full + "\r\nFile:  " + path + " [Replace/Append/PutDbfRecord]");
    // A failed append leaves the count and the record buffer as they were.
    EXPECT_EQ(dbf.record_count, 1);
    EXPECT_EQ(dbf.record, before);
    EXPECT_FALSE(WriteDeleteFlag(engine, dbf, 1));
    EXPECT_EQ(engine.LastErrorText(), disk_full + "\r\nFile:  " + path + " [DeleteRec/RecallRec]");
  }
  // update_state is untouched by the failures, so close has nothing to write.
  EXPECT_EQ(dbf.update_state, UpdateState::kUnchanged);
  ASSERT_TRUE(CloseDbf(engine, dbf));
  EXPECT_EQ(ReadAll(path), bytes);
}

TEST_F(DbfTest, DbaseIITable) {
  // This layout has a 521-byte header. It holds a 16-bit count at 1, the month, day and year less
  // 1900 at 3..5 and the record length at 6. 16-byte descriptors start at 8, with the type at 11
  // and the length at 12.
  std::vector<uint8_t> bytes(521, 0);
  bytes[0] = 0x02;
  platform::StoreLE16(&bytes[1], 2);
  bytes[3] = 5;   // month
  bytes[4] = 17;  // day
  bytes[5] = 84;  // year - 1900
  // 8 = 1 + 4 + 3.
  platform::StoreLE16(&bytes[6], 8);
  const char* names[] = {"NAME", "QTY"};
  const char types[] = {'C', 'N'};
  const uint8_t lengths[] = {4, 3};
  for (int i = 0; i < 2; ++i) {
    uint8_t* slot = &bytes[8 + 16 * i];
    std::copy(names[i], names[i] + std::strlen(names[i]), slot);
    slot[11] = static_cast<uint8_t>(types[i]);
    slot[12] = lengths[i];
  }
  // The terminator follows the two 16-byte descriptors, at 8 + 32.
  bytes[8 + 32] = 0x0D;
  // Byte by byte: GCC 12's optimiser reads a range insert here as out of bounds (a false
  // -Warray-bounds).
  for (const std::string_view r : {" ABCD 12", "*WXYZ  3"}) {
    for (const char c : r)
      bytes.push_back(static_cast<uint8_t>(c));
  }
  const std::string path = dir.File("old.dbf");
  WriteAll(path, bytes);
  DbfFile dbf;
  ASSERT_TRUE(Open(path, dbf)) << error;
  EXPECT_EQ(dbf.header_length, 521);
  EXPECT_EQ(dbf.record_count, 2);
  EXPECT_EQ(dbf.date, "19840517");
  ASSERT_EQ(dbf.field_count(), 2);
  // 5 = the flag plus the 4-byte NAME.
  EXPECT_EQ(dbf.fields[1].offset, 5);
  ASSERT_TRUE(GetDbfRecord(engine, dbf, 2));
  EXPECT_EQ(dbf.record[0], '*');
  EXPECT_EQ(Field(dbf, 0), "WXYZ");
  // This layout has no production index flag.
  EXPECT_FALSE(HasProductionIndex(dbf));
  ASSERT_TRUE(PutDbfRecord(engine, dbf, 3));
  ASSERT_TRUE(CloseDbf(engine, dbf));
  const auto after = ReadAll(path);
  EXPECT_EQ(platform::LoadLE16(&after[1]), 3);
  // The date is written back in this layout's order: 12, 12, 126.
  EXPECT_EQ((std::vector<uint8_t>{after[3], after[4], after[5]}),
            (std::vector<uint8_t>{12, 12, 126}));
  // 521 + 3 * 8 + 1 = 546.
  EXPECT_EQ(after.size(), 521u + 3 * 8 + 1);
}

class DbfSharingTest : public DbfTest,
                       public ::testing::WithParamInterface<rotu::testing::HolderKind> {};

TEST_P(DbfSharingTest, TableHeldDenyAllElsewhereDoesNotOpenAndIsNotRecreated) {
  const std::string path = dir.File("held.dbf");
  const auto bytes = BuildTable(0x03, kTwoFields, {"      1uno"});
  WriteAll(path, bytes);
  auto other = rotu::testing::MakeHolder(GetParam());
  // The other holder is a second handle in this process or a child process, chosen by the
  // parameter, and it opens deny-all.
  ASSERT_EQ(other->Open(path, platform::kModeReadWriteDenyAll), platform::kOk);
  DbfFile dbf;
  EXPECT_FALSE(Open(path, dbf));
  EXPECT_EQ(error,
            "Error # 32 (File sharing violation)\r\nFailure to open " + path + " [USE/OpenDbf]");
  DbfFile created;
  // CreateDBF on a held existing file fails with 32 and leaves it intact, as the byte comparison
  // after release shows.
  EXPECT_FALSE(CreateDBF(engine, created, path, {{"X", 'C', 1, 0}}));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 32 (File sharing violation)\r\nError writing " + path + ". [CreateDbf]");
  other->Close();
  EXPECT_EQ(ReadAll(path), bytes);
  // Once the holder closes, the same file opens.
  EXPECT_TRUE(Open(path, dbf)) << error;
}

INSTANTIATE_TEST_SUITE_P(Holders, DbfSharingTest,
                         ::testing::Values(rotu::testing::HolderKind::kSameProcess,
                                           rotu::testing::HolderKind::kChildProcess),
                         [](const auto& info) { return rotu::testing::HolderName(info.param); });

TEST(MemoFileExtensionTest, ByTableType) {
  Engine engine;
  // 0xF5 gives FPT in every case. Other values give DBT unless settings.memo_type is 0xF5, which
  // turns the unknown 0x77 into FPT but leaves 0x8B as DBT.
  EXPECT_EQ(MemoFileExtension(engine, 0xF5), "FPT");
  EXPECT_EQ(MemoFileExtension(engine, 0x83), "DBT");
  EXPECT_EQ(MemoFileExtension(engine, 0x03), "DBT");
  EXPECT_EQ(MemoFileExtension(engine, 0x77), "DBT");
  engine.settings.memo_type = 0xF5;
  EXPECT_EQ(MemoFileExtension(engine, 0x77), "FPT");
  EXPECT_EQ(MemoFileExtension(engine, 0x8B), "DBT");
}

}  // namespace
}  // namespace rotu::engine
