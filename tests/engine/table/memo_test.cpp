/*
 * Tests the memo file layer for the dBase III, dBase IV, FoxPro and level 7 memo types. The
 * MemoTest fixture either creates a table and its memo file through the engine (Create) or writes
 * both from raw bytes (Raw). It reads the memo file's bytes through the area's own handle, so
 * layouts can be checked byte by byte. The tests cover where new memos go and their block headers,
 * dBase III memos ended by 0x1A, OEM/ANSI translation, and blob descriptor streams. They also
 * cover errors on damaged files and failing I/O, the lock byte that serialises writers, the line
 * reader, Zap and CopyStruTo. A blob descriptor is created, used and destroyed; creating a new one
 * or closing the table discards an unfinished one.
 */
#include "engine/table/memo.h"

#include <gtest/gtest.h>

#include <functional>

#include "dbf_fixture.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/coding.h"
#include "support/faults.h"
#include "support/holders.h"
#include "support/temp_dir.h"

namespace rotu::engine {
namespace {

using ::rotu::testing::ReadAll;
using ::rotu::testing::TempDir;
using ::rotu::testing::WriteAll;
using testing::BuildTable;

// Copies bytes [from, from + count) into a string. The caller keeps the range inside the vector.
std::string Text(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
  return std::string(bytes.begin() + static_cast<long>(from),
                     bytes.begin() + static_cast<long>(from + count));
}

// A record of a table whose only field is NOTAS M(10): the block number text as stored.
std::string MemoRow(const std::string& block) {
  // Deletion flag plus the block text right-aligned in 10 places. For example, "2" becomes a
  // space, nine more spaces and "2". Text longer than 10 gets no padding and makes a longer row.
  return " " + std::string(10 - std::min<size_t>(block.size(), 10), ' ') + block;
}

class MemoTest : public ::testing::Test {
 protected:
  MemoTest() { engine.ErrorReportingOff(); }

  // Creates t.dbf (CODIGO C(4), NOTAS M) of memo type `type` and opens it, exclusively unless
  // `shared`.
  void Create(uint8_t type, bool shared = false, uint16_t block_size = 512) {
    // CreateDBF takes the new memo file's type and block size from these settings. Zap and
    // CopyStruTo at the end of the file rely on the same settings.
    engine.settings.memo_type = type;
    engine.settings.memo_block_size = block_size;
    DbfFile created;
    ASSERT_TRUE(CreateDBF(engine, created, dir.File("t.dbf"),
                          {{"CODIGO", 'C', 4, 0}, {"NOTAS", 'M', 10, 0}}))
        << engine.LastErrorText();
    // FoxPro memos use the .fpt extension and every other type uses .dbt.
    memo_path = dir.File(type == kFoxProMemo ? "t.fpt" : "t.dbt");
    ASSERT_TRUE(USE(engine, dir.File("t.dbf") + (shared ? "" : " EXCLUSIVE")))
        << engine.LastErrorText();
  }

  // A table of `version` with one memo field NOTAS whose records store `blocks`, beside the
  // memo file `memo`; opened read/write shared.
  void Raw(uint8_t version, const std::vector<std::string>& blocks,
           const std::vector<uint8_t>& memo) {
    std::vector<std::string> rows;
    for (const std::string& b : blocks)
      rows.push_back(MemoRow(b));
    WriteAll(dir.File("r.dbf"), BuildTable(version, {{"NOTAS", 'M', 10}}, rows));
    // The memo type constants also serve as the table's version byte, so one value chooses both
    // the table version and the memo file's extension.
    memo_path = dir.File(version == kFoxProMemo ? "r.fpt" : "r.dbt");
    WriteAll(memo_path, memo);
    ASSERT_TRUE(USE(engine, dir.File("r.dbf"))) << engine.LastErrorText();
  }

  // Writes `data` as a new memo; returns the block number to store (0 on failure).
  int32_t Write(std::string_view data, int text_state = kTextUndecided) {
    int32_t block = 0;
    // Block 0 asks for a new memo. Empty data also gives 0, because nothing is written.
    if (!WriteMemo(engine, 0, data, text_state, &block)) return 0;
    return block;
  }

  // kTextBinary returns the bytes as stored, without code page translation.
  std::string Read(int32_t block, int text_state = kTextBinary) {
    std::string text;
    EXPECT_TRUE(ReadMemo(engine, block, text_state, &text)) << engine.LastErrorText();
    return text;
  }

  int NotasField() { return FieldNo(engine, "NOTAS"); }
  WorkArea& Area() { return *CurrentWorkArea(engine); }
  // The memo file's bytes, read through the area's own handle while the table is open (Windows
  // lets nobody else read a file opened for exclusive use).
  std::vector<uint8_t> Memo() {
    // Falls back to reading the file by path when no area, memo or open handle exists.
    WorkArea* area = CurrentWorkArea(engine);
    if (area == nullptr || !area->memo || !area->memo->handle.IsOpen()) return ReadAll(memo_path);
    return ReadAll(area->memo->handle);
  }

  Engine engine;
  TempDir dir;
  // Set by Create and Raw to the memo file of the table they open.
  std::string memo_path;
};

TEST_F(MemoTest, FirstMemoOfANewDbaseIVFileGoesToBlockOne) {
  struct Case {
    size_t length;
    uint32_t next_free;
  };
  // Block 1 holds 504 bytes after its 8-byte block header.
  for (const Case c : {Case{1, 2}, Case{504, 2}, Case{505, 3}}) {
    SCOPED_TRACE(c.length);
    Create(kDbaseIVMemo);
    // A new dBase IV memo file is only its 24-byte header. The first write pads it to 512 so that
    // block 1 starts at byte 512.
    ASSERT_EQ(Memo().size(), 24u);
    const std::string text(c.length, 'a');
    EXPECT_EQ(Write(text), 1);
    const auto memo = Memo();
    ASSERT_EQ(memo.size(), 520 + c.length);
    EXPECT_EQ(platform::LoadLE32(&memo[0]), c.next_free);
    EXPECT_EQ(std::vector<uint8_t>(memo.begin() + 24, memo.begin() + 512),
              std::vector<uint8_t>(488, 0));  // the padding
    EXPECT_EQ(Text(memo, 512, 4), std::string("\xFF\xFF\x08\x00", 4));
    // The stored length counts the 8 header bytes as well as the text.
    EXPECT_EQ(platform::LoadLE32(&memo[516]), c.length + 8);
    EXPECT_EQ(Text(memo, 520, c.length), text);
    EXPECT_EQ(Read(1), text);
    USE(engine, "");
  }
}

TEST_F(MemoTest, FirstMemoOfANewDbaseIIIFileOverwritesTheEndMarkerAndIsStoredNegated) {
  Create(kDbaseIIIMemo);
  // A new dBase III memo file is the 512-byte header followed by the 0x1A end marker at byte 512.
  ASSERT_EQ(Memo().size(), 513u);
  ASSERT_EQ(Memo()[512], 0x1A);
  ClearRecord(engine);
  Area().typed.SetText(1, "A1", 4);
  const int32_t block = Write("Hola");
  EXPECT_EQ(block, -1);
  Area().typed.SetInteger(NotasField(), block);
  ASSERT_TRUE(Append(engine));
  // The block is stored negated in the record. Read accepts -1 and 1 alike for the same memo.
  EXPECT_EQ(Peek(engine, NotasField(), 1), "        -1");

  const auto memo = Memo();
  // 512 + 8 + 4 for "Hola": the block form replaces the end marker rather than following it.
  ASSERT_EQ(memo.size(), 524u);
  EXPECT_EQ(platform::LoadLE32(&memo[0]), 2u);
  // The dBase IV block form, in place of the end marker.
  EXPECT_EQ(Text(memo, 512, 12), std::string("\xFF\xFF\x08\x00\x0C\x00\x00\x00Hola", 12));
  EXPECT_EQ(Read(-1), "Hola");
  EXPECT_EQ(Read(1), "Hola");

  // A second memo starts on the next block boundary, also negated.
  EXPECT_EQ(Write("Adios"), -2);
  // The second memo starts at byte 1024, so the file is 1024 + 8 + 5 bytes.
  EXPECT_EQ(Memo().size(), 1024u + 8 + 5);
  EXPECT_EQ(Read(-2), "Adios");
}

TEST_F(MemoTest, FoxProLayoutWithSmallBlocks) {
  Create(kFoxProMemo, false, 64);
  auto memo = Memo();
  ASSERT_EQ(memo.size(), 512u);
  // The FoxPro header stores the next free block big-endian at byte 0 and the block size at byte
  // 6. The 512-byte header fills blocks 0 to 7.
  EXPECT_EQ(platform::LoadBE32(&memo[0]), 8u);  // 511 / 64 + 1
  EXPECT_EQ(platform::LoadBE16(&memo[6]), 64);
  EXPECT_EQ(Area().memo->block_size, 64);

  const std::string text(100, 'f');
  EXPECT_EQ(Write(text), 8);
  memo = Memo();
  ASSERT_EQ(memo.size(), 620u);
  // A FoxPro block starts with a big-endian type (1 for text) and the text length, which here
  // excludes the 8 header bytes.
  EXPECT_EQ(platform::LoadBE32(&memo[512]), 1u);  // text
  EXPECT_EQ(platform::LoadBE32(&memo[516]), 100u);
  EXPECT_EQ(Text(memo, 520, 100), text);
  EXPECT_EQ(platform::LoadBE32(&memo[0]), 10u);  // ceil(620 / 64)
  // The file is padded from 620 to 640 bytes (10 * 64) so that the next memo starts on a block
  // boundary.
  EXPECT_EQ(Write("g"), 10);                     // padded to 640 first
  EXPECT_EQ(Read(8), text);
  EXPECT_EQ(Read(10), "g");
}

TEST_F(MemoTest, ReplacingAMemoAppendsAndTheFileOnlyGrows) {
  // The same checks run for each type: every non-empty write grows the file and gets a block
  // further on than the last. Absolute values are compared because dBase III blocks come back
  // negated.
  for (const uint8_t type : {kDbaseIIIMemo, kDbaseIVMemo, kFoxProMemo, kLevel7Memo}) {
    SCOPED_TRACE(static_cast<int>(type));
    Create(type);
    std::vector<std::pair<int32_t, std::string>> written;
    size_t size = Memo().size();
    for (const std::string& text :
         {std::string("uno"), std::string(600, 'x'), std::string("tres"), std::string()}) {
      const int32_t block = Write(text);
      if (text.empty()) {
        EXPECT_EQ(block, 0);  // no memo: nothing written
        EXPECT_EQ(Memo().size(), size);
        continue;
      }
      ASSERT_NE(block, 0);
      if (!written.empty()) {
        EXPECT_GT(std::abs(block), std::abs(written.back().first));
      }
      EXPECT_GT(Memo().size(), size);
      size = Memo().size();
      written.emplace_back(block, text);
    }
    for (const auto& [block, text] : written)
      EXPECT_EQ(Read(block), text);
    USE(engine, "");
  }
}

TEST_F(MemoTest, TextMemosAreTranslatedAndBinaryOnesAreNot) {
  struct Case {
    const char* name;
    bool ansi_table;
    std::string written;  // ANSI, as the caller gives it
    std::string stored;
  };
  const Case cases[] = {
      {"OEM text", false, "A\xF1o", "A\xA4o"},
      {"OEM text with tab, line breaks and glyph bytes", false, "\xF1\t\r\n\x0F\x14\x15",
       "\xA4\t\r\n\x0F\x14\x15"},
      {"byte 0x01 makes the memo binary", false, std::string("\x01\xF1", 2),
       std::string("\x01\xF1", 2)},
      {"ANSI table", true, "A\xF1o", "A\xF1o"},
  };
  Create(kDbaseIVMemo);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.settings.ansi = c.ansi_table;
    // WantedTextState follows settings.ansi, so each case writes and reads with the state its
    // table wants.
    const int32_t block = Write(c.written, WantedTextState(engine));
    ASSERT_NE(block, 0);
    // On an OEM table, byte 0xF1 is stored as 0xA4, while tab, CR, LF and 0x0F, 0x14, 0x15 pass
    // unchanged. The byte 0x01 makes the memo binary and nothing is translated. An ANSI table
    // stores the bytes as given.
    EXPECT_EQ(Read(block, kTextBinary), c.stored);
    // Reading back with the wanted text state returns exactly what the caller wrote.
    EXPECT_EQ(Read(block, WantedTextState(engine)), c.written);
  }
}

TEST(IsTextDataTest, Cases) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain text\t\r\n", true},
      {"\x0F\x14\x15", true},  // the OEM glyph bytes
      {"\x80\xA4\xFF", true},
      {std::string(1, '\0'), false},
      {"abc\x01", false},
      {"abc\x1A", false},
      {"\x1B", false},
  };
  // Empty data, tab, CR, LF, the three glyph bytes and bytes from 0x80 up count as text. NUL,
  // 0x01, 0x1A and 0x1B each make data binary.
  for (const auto& [text, is_text] : cases) {
    EXPECT_EQ(IsTextData(reinterpret_cast<const uint8_t*>(text.data()), text.size()), is_text)
        << "\"" << text << "\"";
  }
}

// A dBase III memo file as other programs write it: memos of plain text ended by 0x1A.
std::vector<uint8_t> DbaseIIIFile() {
  // Next free is 4 because the memos use block 1, block 2 and part of block 3. Block 1 holds text
  // ended by 0x1A 0x1A. Block 2 uses the dBase IV form with a stored length of 0x0B, which is 8
  // header bytes plus 3. Block 3 runs on to the end of the file.
  std::vector<uint8_t> memo(512, 0);
  platform::StoreLE32(memo.data(), 4);
  auto block = [&](std::string_view content) {
    std::vector<uint8_t> b(512, 'z');  // what follows a memo's end marker is not its text
    std::copy(content.begin(), content.end(), b.begin());
    memo.insert(memo.end(), b.begin(), b.end());
  };
  block("Hola\r\nmundo\x1A\x1A");
  block(
      std::string("\xFF\xFF\x08\x00\x0B\x00\x00\x00"
                  "abc\x1A",
                  12));                // dBase IV block form
  const std::string last = "sin fin";  // no end marker at all: the file ends
  memo.insert(memo.end(), last.begin(), last.end());
  return memo;
}

TEST_F(MemoTest, DbaseIIITextMemoEndsAtItsEndMarker) {
  Raw(kDbaseIIIMemo, {"1", "2", "3"}, DbaseIIIFile());
  // Reading stops at the first 0x1A, giving 11 bytes.
  EXPECT_EQ(Read(1), "Hola\r\nmundo");
  EXPECT_EQ(Read(2), "abc");      // by its stored length; the 0x1A is data here
  EXPECT_EQ(Read(3), "sin fin");  // up to the end of the file

  // Seeking to the end reads the memo to learn its length, and keeps the position.
  ASSERT_EQ(CreateBlobDescriptor(engine, 1, BlobMode::kRead, kTextBinary), 1);
  char buf[16] = {};
  ASSERT_EQ(ReadBlobStream(engine, buf, 2), 2);
  // SeekBlobStream's third argument measures from the start with 0, from the current position with
  // 1 and from the end with 2. After reading 2 bytes the position is 2.
  EXPECT_EQ(SeekBlobStream(engine, 0, 1), 2);
  // 11 is the memo's length, found by reading up to the end marker. The position then goes to 11.
  EXPECT_EQ(SeekBlobStream(engine, 0, 2), 11);
  // 11 - 3 = 8, so the 3 bytes left are "ndo".
  EXPECT_EQ(SeekBlobStream(engine, -3, 2), 8);
  EXPECT_EQ(ReadBlobStream(engine, buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf, 3), "ndo");
  // From position 11, -100 would go below zero, so the position stops at 0.
  EXPECT_EQ(SeekBlobStream(engine, -100, 1), 0);  // never below 0
  // Seeking past the memo's end is allowed, and a read there returns nothing.
  EXPECT_EQ(SeekBlobStream(engine, 50, 0), 50);
  EXPECT_EQ(ReadBlobStream(engine, buf, sizeof buf), 0);  // past the memo's end
  EXPECT_TRUE(DestroyBlobDescriptor(engine));

  // Block 0 is no memo: an open, empty descriptor.
  EXPECT_EQ(Read(0), "");
  // Block 0 gives the return value 0 but still opens a descriptor, of length 0.
  EXPECT_EQ(CreateBlobDescriptor(engine, 0, BlobMode::kRead, kTextBinary), 0);
  EXPECT_TRUE(Area().memo->blob.open);
  EXPECT_EQ(SeekBlobStream(engine, 0, 2), 0);
  EXPECT_EQ(ReadBlobStream(engine, buf, sizeof buf), 0);
}

TEST_F(MemoTest, DamagedMemoFilesGiveErrorsAndNeverReadOutsideTheFile) {
  struct Case {
    const char* name;
    uint8_t version;
    std::string block;  // as stored in record 1
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string error;  // "@" stands for the memo file's path
  };
  // Builds a damage that writes the dBase IV block marker and the given stored length at block 1.
  // That length includes the 8 header bytes.
  const auto dbase4 = [](uint32_t stored_length) {
    return [stored_length](std::vector<uint8_t>& m) {
      std::copy_n("\xFF\xFF\x08\x00", 4, m.begin() + 512);
      platform::StoreLE32(&m[516], stored_length);
    };
  };
  const std::string e1003 = "Error # 1003 (Invalid memo address)\r\n";
  const std::string e213 = "Error # 213 (End of file found unexpectedly)\r\n";
  const Case cases[] = {
      {"block beyond the end", kDbaseIVMemo, "9", [](auto&) {},
       e1003 + "9 @ Record # 1 [CreateBlobDescriptor]"},
      {"block at the very last byte", kDbaseIVMemo, "2", [](auto& m) { m.resize(1025); },
       e1003 + "2 @ Record # 1 [CreateBlobDescriptor]"},
      {"largest block number", kDbaseIVMemo, "2147483647", [](auto&) {},
       e1003 + "2147483647 @ Record # 1 [CreateBlobDescriptor]"},
      {"large negative block number", kDbaseIIIMemo, "-999999999", [](auto&) {},
       e1003 + "999999999 @ Record # 1 [CreateBlobDescriptor]"},
      {"length beyond the end", kDbaseIVMemo, "1", dbase4(8 + 1000),
       e213 + "1 @ Record # 1 [CreateBlobDescriptor]"},
      {"length of 4 GiB", kDbaseIVMemo, "1", dbase4(0xFFFFFFFF),
       e213 + "1 @ Record # 1 [CreateBlobDescriptor]"},
      {"length below the block header's own", kDbaseIVMemo, "1", dbase4(3),
       e213 + "1 @ Record # 1 [CreateBlobDescriptor]"},
      {"block header cut by the end of the file", kDbaseIVMemo, "1",
       [&](auto& m) {
         dbase4(9)(m);
         m.resize(518);
       },
       e213 + "1 @ Record # 1 [CreateBlobDescriptor]"},
      {"FoxPro length beyond the end", kFoxProMemo, "1",
       [](auto& m) { platform::StoreBE32(&m[516], 0x7FFFFFF0); },
       e213 + "1 @ Record # 1 [CreateBlobDescriptor]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Block 1 holds 16 bytes; record 2 points at a memo that is fine.
    std::vector<uint8_t> memo(1024, 'm');
    std::fill(memo.begin(), memo.begin() + 512, 0);
    if (c.version == kFoxProMemo) {
      platform::StoreBE16(&memo[6], 512);
      platform::StoreBE32(&memo[512], 1);
      platform::StoreBE32(&memo[516], 16);
    } else {
      if (c.version != kDbaseIIIMemo) platform::StoreLE16(&memo[20], 512);
      std::copy_n("\xFF\xFF\x08\x00", 4, memo.begin() + 512);
      platform::StoreLE32(&memo[516], 16 + 8);
    }
    c.damage(memo);
    const std::vector<uint8_t> before = memo;
    // Record 1 stores the damaged case's block and record 2 stores block 1.
    Raw(c.version, {c.block, "1"}, memo);
    std::string text = "untouched";
    // The text starts as "untouched" so the test can see that a failed read empties it.
    EXPECT_FALSE(ReadMemo(engine, Area().typed.Integer(1), kTextBinary, &text));
    std::string want = c.error;
    // Puts the memo file's path in place of the "@" in the expected error.
    want.replace(want.find('@'), 1, memo_path);
    EXPECT_EQ(engine.LastErrorText(), want);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(Area().memo->blob.open);
    // After the failure the descriptor is closed, and a read of block 0 still succeeds on the same
    // area.
    EXPECT_TRUE(ReadMemo(engine, 0, kTextBinary, &text));  // the area reads on
    ASSERT_TRUE(USE(engine, ""));
    EXPECT_EQ(ReadAll(memo_path), before);  // reading never writes
  }
}

TEST_F(MemoTest, AWriteStreamNeverWrittenLeavesNoBlockHeader) {
  Create(kDbaseIVMemo);
  ASSERT_EQ(CreateBlobDescriptor(engine, 0, BlobMode::kWrite, kTextUndecided), 1);
  // While a write descriptor is open, next free holds 0x7FFFFFFF because the memo's length is not
  // yet known.
  EXPECT_EQ(platform::LoadLE32(&Memo()[0]), 0x7FFFFFFFu);  // an allocation of open length
  ASSERT_TRUE(DestroyBlobDescriptor(engine));
  auto memo = Memo();
  // Destroying the descriptor unwritten leaves only the padding to 512, with block 1 free again.
  EXPECT_EQ(memo.size(), 512u);  // padded, nothing more
  EXPECT_EQ(platform::LoadLE32(&memo[0]), 1u);
  USE(engine, "");

  Create(kDbaseIIIMemo);
  // dBase III returns the block negated as -1. Destroying the descriptor unwritten keeps the end
  // marker at byte 512.
  ASSERT_EQ(CreateBlobDescriptor(engine, 0, BlobMode::kWrite, kTextUndecided), -1);
  ASSERT_TRUE(DestroyBlobDescriptor(engine));
  memo = Memo();
  EXPECT_EQ(memo.size(), 513u);
  EXPECT_EQ(memo[512], 0x1A);
  EXPECT_EQ(platform::LoadLE32(&memo[0]), 2u);
}

TEST_F(MemoTest, DiscardingAnUnfinishedWriteRestoresTheHeader) {
  Create(kDbaseIVMemo);
  ASSERT_EQ(CreateBlobDescriptor(engine, 0, BlobMode::kWrite, kTextUndecided), 1);
  ASSERT_EQ(WriteBlobStream(engine, "abc", 3), 3);
  // A new descriptor replaces the unfinished one; so does closing the table.
  EXPECT_EQ(Read(0), "");
  // The discarded 3-byte write still counts: next free moves to 2 and block 1 is not offered
  // again. The next descriptor gets block 2.
  EXPECT_EQ(platform::LoadLE32(&Memo()[0]), 2u);
  ASSERT_EQ(CreateBlobDescriptor(engine, 0, BlobMode::kWrite, kTextUndecided), 2);
  ASSERT_EQ(WriteBlobStream(engine, "def", 3), 3);
  USE(engine, "");
  // Closing the table discards the second unfinished write in the same way, leaving next free at
  // 3.
  EXPECT_EQ(platform::LoadLE32(&Memo()[0]), 3u);
}

TEST_F(MemoTest, NoTableOrNoMemoFile) {
  // With no table in use, creating or destroying a descriptor fails with error 215.
  EXPECT_EQ(CreateBlobDescriptor(engine, 1, BlobMode::kRead, kTextBinary), 0);
  EXPECT_EQ(engine.LastErrorText(), "Error # 215 (No database in use)\r\n [CreateBlobDescriptor]");
  EXPECT_FALSE(DestroyBlobDescriptor(engine));
  EXPECT_EQ(engine.LastErrorText(), "Error # 215 (No database in use)\r\n [DestroyBlobDescriptor]");

  WriteAll(dir.File("plain.dbf"), BuildTable(0x03, {{"CODIGO", 'C', 4}}, {" A1"}));
  ASSERT_TRUE(USE(engine, dir.File("plain.dbf")));
  // A table without a memo field gives error 1019. Read and seek on it return 0.
  EXPECT_EQ(CreateBlobDescriptor(engine, 1, BlobMode::kWrite, kTextBinary), 0);
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 1019 (Invalid memo operation: database not open or no memo field in "
            "database)\r\n" +
                dir.File("plain.dbf") + " No Memo Field [CreateBlobDescriptor]");
  EXPECT_FALSE(DestroyBlobDescriptor(engine));
  EXPECT_NE(engine.LastErrorText().find(" No Memo Field [DestroyBlobDescriptor]"),
            std::string::npos);
  EXPECT_EQ(ReadBlobStream(engine, nullptr, 10), 0);
  EXPECT_EQ(SeekBlobStream(engine, 5, 0), 0);

  Create(kDbaseIVMemo);
  // OpenMemofile is given the table's path. The error shows the memo file's path that it derived
  // and found already open.
  EXPECT_FALSE(OpenMemofile(engine, dir.File("t.dbf")));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 1007 (Memo file is already open)\r\n" + memo_path + " [USE]");
  // With a table open, GetMemoType gives that table's memo type.
  EXPECT_EQ(GetMemoType(engine), kDbaseIVMemo);
  USE(engine, "");
  engine.settings.memo_type = kFoxProMemo;
  EXPECT_EQ(GetMemoType(engine), kFoxProMemo);  // no table in use: the setting
}

TEST_F(MemoTest, CreatingOpeningAndClosingFailures) {
  const std::string missing_folder = dir.File("nada/x.dbt");
  // The last argument is the operation name shown in brackets in the error text.
  EXPECT_FALSE(CreateMemofile(engine, missing_folder, kDbaseIVMemo, 512, "Zap()"));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 3 (Path not found)\r\nCannot create memo file " + missing_folder + " [Zap()]");
  {
    ::rotu::testing::FailingWrites full;
    EXPECT_FALSE(CreateMemofile(engine, dir.File("lleno"), kFoxProMemo, 512, "CreateDbf()"));
  }
  // The FoxPro extension is added in upper case, as ".FPT".
  EXPECT_EQ(engine.LastErrorText(), ErrorText(::rotu::testing::kDiskFullCode) + "\r\n" +
                                        dir.File("lleno.FPT") + " [CreateDbf()]");

  Create(kDbaseIVMemo);
  ASSERT_TRUE(CloseMemofile(engine));
  // The memo file is closed and deleted, so reopening finds no file and leaves the area without a
  // memo.
  ASSERT_EQ(platform::DeleteFile(memo_path), platform::kOk);
  EXPECT_FALSE(OpenMemofile(engine, dir.File("t.dbf")));
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 2 (File not found)\r\nMemo file not found: " + memo_path + " [USE]");
  EXPECT_EQ(Area().memo, nullptr);
  USE(engine, "");

  Create(kDbaseIVMemo);
  {
    ::rotu::testing::FailingCloses failing;
    // Even when the close fails, the area gives up its memo.
    EXPECT_FALSE(CloseMemofile(engine));
  }
  const std::string error = engine.LastErrorText();
  EXPECT_EQ(error.substr(error.find("\r\n")), "\r\n" + memo_path + " [CloseMemofile]");
  EXPECT_EQ(Area().memo, nullptr);
}

TEST_F(MemoTest, AShortHeaderIsNeverOverwritten) {
  // A memo file that another station has cut short: a new memo at block 0 would overwrite what
  // is left.
  for (const uint8_t type : {kDbaseIVMemo, kFoxProMemo, kDbaseIIIMemo}) {
    SCOPED_TRACE(static_cast<int>(type));
    Create(type, /*shared=*/true);
    // The test cuts the memo file down to 10 bytes behind the shared area's back.
    WriteAll(memo_path, std::vector<uint8_t>(10, 1));
    // The write fails with error 30 and leaves the 10 bytes as they were. The memo lock is
    // released.
    EXPECT_EQ(Write("x"), 0);
    EXPECT_EQ(engine.LastErrorText(),
              "Error # 30 (Device read fault)\r\n" + memo_path + " [CreateBlobDescriptor]");
    EXPECT_EQ(Memo(), std::vector<uint8_t>(10, 1));
    EXPECT_FALSE(Area().memo->lock_held);
    USE(engine, "");
  }
}

TEST_F(MemoTest, ReadErrorsAndAnUnlockThatFails) {
  Create(kDbaseIVMemo, /*shared=*/true);
  const int32_t block = Write("texto");
  ASSERT_EQ(block, 1);
  {
    ::rotu::testing::FailingReads failing(2);  // the block header reads, the text does not
    std::string text;
    // The failed read closes the descriptor. Its error names block 1 and the file.
    EXPECT_FALSE(ReadMemo(engine, block, kTextBinary, &text));
  }
  const std::string error = engine.LastErrorText();
  EXPECT_EQ(error.substr(error.find("\r\n")),
            "\r\n1 " + memo_path + " Record # 0 [ReadBlobStream]");
  EXPECT_FALSE(Area().memo->blob.open);

  {
    ::rotu::testing::FailingUnlocks failing;
    // Write reports failure because the unlock failed with error 1018, yet the memo is fully
    // written at block 2.
    EXPECT_EQ(Write("otro"), 0);
  }
  EXPECT_EQ(engine.LastErrorText(), "Error # 1018 (Cannot unlock memo file)\r\n" + memo_path);
  EXPECT_EQ(Read(2), "otro");  // written and complete; only the unlock failed
}

class MemoLockTest : public MemoTest,
                     public ::testing::WithParamInterface<::rotu::testing::HolderKind> {};

TEST_P(MemoLockTest, WritersSerialiseOnByteTenOfTheMemoFile) {
  Create(kDbaseIVMemo, /*shared=*/true);
  // The holder, in this process or a child process by the test parameter, opens the memo file with
  // its own handle.
  const auto other = ::rotu::testing::MakeHolder(GetParam());
  ASSERT_EQ(other->Open(memo_path, platform::kModeReadWriteDenyNone), platform::kOk);

  // Another station is writing a memo: ours fails after its attempts and changes nothing.
  ASSERT_EQ(other->Lock(kMemoLockOffset, 1), platform::kOk);
  const auto before = Memo();
  // While another holder has the lock byte, the write fails with error 1017 and the file stays as
  // it was.
  EXPECT_EQ(Write("uno"), 0);
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 1017 (Cannot lock memo file)\r\n" + memo_path + " [CreateBlobDescriptor]");
  EXPECT_EQ(Memo(), before);
  ASSERT_EQ(other->Unlock(kMemoLockOffset, 1), platform::kOk);

  // Ours holds the byte from the start of the write to its completion, and only that byte.
  ASSERT_EQ(CreateBlobDescriptor(engine, 0, BlobMode::kWrite, kTextUndecided), 1);
  // The lock byte is held for as long as the write descriptor is open. The bytes on either side
  // stay free.
  EXPECT_NE(other->Lock(kMemoLockOffset, 1), platform::kOk);
  EXPECT_EQ(other->Lock(kMemoLockOffset + 1, 1), platform::kOk);
  EXPECT_EQ(other->Lock(kMemoLockOffset - 1, 1), platform::kOk);
  ASSERT_EQ(WriteBlobStream(engine, "dos", 3), 3);
  ASSERT_TRUE(DestroyBlobDescriptor(engine));
  // Destroying the descriptor releases the byte.
  EXPECT_EQ(other->Lock(kMemoLockOffset, 1), platform::kOk);
  other->Close();
  EXPECT_EQ(Read(1), "dos");
}

TEST_P(MemoLockTest, EveryFailedWriteReleasesTheLockAndLeavesAUsableHeader) {
  struct Case {
    // FailingWrites(n) fails the n-th write of a memo write, in the order given by the
    // failing_write comment.
    int failing_write;  // 1 padding, 2 allocation mark, 3 data, 4 block header, 5 next-free
    std::string error;  // "@" stands for the memo file's path
    uint32_t next_free;
  };
  const std::string disk_full = ErrorText(::rotu::testing::kDiskFullCode) + "\r\n";
  const std::string write_fault = "Error # 29 (Device write fault)\r\n";
  const Case cases[] = {
      {1, disk_full + "@ [LockMemoPadAndSeekEOF]", 1},
      {2, write_fault + "@ [CreateBlobDescriptor]", 1},
      {3, disk_full + "1 @ Record # 0 [WriteBlobStream]", 1},
      {4, write_fault + "@ [WriteGroupHeader()]", 2},
      {5, write_fault + "@ [UpdateMemoHeader()]", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing_write);
    Create(kDbaseIVMemo, /*shared=*/true);
    {
      ::rotu::testing::FailingWrites full(c.failing_write);
      EXPECT_EQ(Write("texto"), 0);
    }
    std::string want = c.error;
    want.replace(want.find('@'), 1, memo_path);
    EXPECT_EQ(engine.LastErrorText(), want);
    EXPECT_FALSE(Area().memo->blob.open);
    // Failures up to the data write leave next free at 1. Failures at the block header or at the
    // next-free update leave 2, after the data block.
    EXPECT_EQ(platform::LoadLE32(&Memo()[0]), c.next_free);  // never left at 0x7FFFFFFF
    const auto other = ::rotu::testing::MakeHolder(GetParam());
    ASSERT_EQ(other->Open(memo_path, platform::kModeReadWriteDenyNone), platform::kOk);
    // Another holder can take the lock byte, which shows the failed write released it.
    EXPECT_EQ(other->Lock(kMemoLockOffset, 1), platform::kOk);
    other->Close();
    // The next write works and goes after whatever the failed one left.
    const int32_t block = Write("otro");
    EXPECT_GE(block, 1);
    EXPECT_EQ(Read(block), "otro");
    USE(engine, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Holders, MemoLockTest,
                         ::testing::Values(::rotu::testing::HolderKind::kSameProcess,
                                           ::rotu::testing::HolderKind::kChildProcess),
                         [](const auto& info) { return ::rotu::testing::HolderName(info.param); });

// GetMemo ends a line at CR LF, LF or CR. A final CR LF gives no empty last line. The reader works
// in 512-byte steps, so a break or a line that spans a step is still joined correctly.
TEST_F(MemoTest, TheMemoTextReaderGivesLines) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"one line without a break", "uno", {"uno"}},
      {"CR LF, no last empty line", "uno\r\ndos\r\n", {"uno", "dos"}},
      {"LF, CR and empty lines", "a\nb\rc\r\n\r\nd", {"a", "b", "c", "", "d"}},
      {"CR LF across the reader's 512-byte steps",
       std::string(511, 'x') + "\r\nz",
       {std::string(511, 'x'), "z"}},
      {"CR at the end of a step, then a new line",
       std::string(511, 'x') + "\ry",
       {std::string(511, 'x'), "y"}},
      {"a long line", std::string(1500, 'l'), {std::string(1500, 'l')}},
      {"OEM text arrives as ANSI", "A\xF1o\r\nni\xF1o", {"A\xF1o", "ni\xF1o"}},
  };
  Create(kDbaseIVMemo);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t block = Write(c.text);
    ASSERT_TRUE(AssignMemo(engine, block));
    std::vector<std::string> lines;
    for (std::string line; GetMemo(engine, &line);)
      lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    // Once the last line is read, the descriptor is closed.
    EXPECT_FALSE(Area().memo->blob.open);  // finished
  }
  // A memo that cannot be read gives no lines.
  EXPECT_FALSE(AssignMemo(engine, 99));
  std::string line;
  EXPECT_FALSE(GetMemo(engine, &line));
}

TEST_F(MemoTest, ZapRecreatesTheMemoFileWithItsTypeAndBlockSize) {
  Create(kFoxProMemo, false, 64);
  ASSERT_EQ(Write("antes"), 8);
  // Zap recreates the FoxPro file with the same 64-byte block size. Its header again gives next
  // free 8, so the next memo starts at block 8.
  ASSERT_TRUE(Zap(engine));
  auto memo = Memo();
  ASSERT_EQ(memo.size(), 512u);
  EXPECT_EQ(platform::LoadBE32(&memo[0]), 8u);
  EXPECT_EQ(platform::LoadBE16(&memo[6]), 64);
  EXPECT_EQ(Write("despues"), 8);

  // The copy of a memo table's structure gets its memo file at once, of the engine's type.
  engine.settings.memo_type = kDbaseIIIMemo;
  ASSERT_TRUE(CopyStruTo(engine, dir.File("copia.dbf")));
  EXPECT_EQ(ReadAll(dir.File("copia.dbf"))[0], kDbaseIIIMemo);
  EXPECT_EQ(ReadAll(dir.File("copia.dbt")).size(), 513u);
}

}  // namespace
}  // namespace rotu::engine
