#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace rotu::engine {

class Engine;

// ---------------------------------------------------------------------------------------------
// dBase table files (.dbf)
//
// All integers little-endian. A file is: the 32-byte prolog; for level-7 tables (0x04, 0x8C) a
// 36-byte extension (32-byte language-driver name, 4 reserved); one descriptor per field (32
// bytes, 48 for level 7); the terminator 0x0D; the records, each `record length` bytes from
// offset `header length`; one 0x1A after the last record.
//
// Prolog:
//   OFFSET SIZE DESCRIPTION
//      0     1  version byte: 0x02 dBase II, 0x03 no memo, 0x83 dBase III memo, 0x8B dBase IV
//               memo, 0xF5 FoxPro memo, 0x04 level 7, 0x8C level 7 memo (bit 7: memo present)
//      1     3  date of last update: year - 1900, month, day
//      4     4  record count (unsigned)
//      8     2  header length: prolog, extension, descriptors and terminator
//     10     2  record length, deletion flag included
//     12     4  reserved (zero at creation, otherwise preserved)
//     16    12  multi-user area: never interpreted; re-read before each header write so that
//               what other programs keep there survives
//     28     1  production-index flag (a .mdx of the same name belongs to the table)
//     29     1  language-driver byte (preserved)
//     30     2  reserved
//
// Field descriptor (32-byte form):
//      0    11  name, ASCII, NUL-padded, at most 10 significant characters
//     11     1  type letter: C N F L D M (B G P read as M)
//     12     4  reserved (a field address in some writers; ignored)
//     16     1  length
//     17     1  decimal count
//     18    13  reserved
//     31     1  production-index tag flag
// Level-7 descriptor (48 bytes): name 0..31, type 32, length 33, decimals 34, the rest reserved.
//
// dBase II (0x02): an 8-byte prolog (version, count as 16 bits, month, day, year - 1900,
// record length as 16 bits), then 32 slots of 16 bytes from offset 8 (name 11, type 1, length 1,
// address 2, decimals 1) ending at the first slot that starts with 0x0D; records start at 521.
//
// Records: byte 0 is the deletion flag (blank live, '*' deleted), then the fields in descriptor
// order at their fixed widths.
// ---------------------------------------------------------------------------------------------

inline constexpr uint8_t kDbaseII = 0x02;
inline constexpr uint8_t kDbaseIII = 0x03;
inline constexpr uint8_t kDbaseIIIMemo = 0x83;
inline constexpr uint8_t kDbaseIVMemo = 0x8B;
inline constexpr uint8_t kFoxProMemo = 0xF5;
inline constexpr uint8_t kLevel7 = 0x04;
inline constexpr uint8_t kLevel7Memo = 0x8C;

bool IsAcceptedVersion(uint8_t version);

inline constexpr uint8_t kRecordLive = ' ';
inline constexpr uint8_t kRecordDeleted = '*';

struct FieldDesc {
  std::string name;  // at most 10 characters, upper-case
  char type = 'C';   // C N F L D M
  uint8_t length = 0;
  uint8_t decimals = 0;
  uint16_t offset = 0;  // inside the raw record; the first field is at 1
};

// One field of a table to create.
struct FieldDef {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
};

enum class UpdateState : uint8_t {
  kClosed = 0,
  kUnchanged = 1,
  kChanged = 2,   // records overwritten
  kAppended = 3,  // records appended
};

// Rewrites a byte range in place (the optional translation hooks of a table).
using TranslateHook = std::function<void(uint8_t* bytes, size_t count)>;

enum class TranslateDirection { kFromFile, kToFile };

// Records read ahead in one block instead of one read each, while the reads go forward or
// backward one record at a time.
//
// A table no other program can write (opened deny-all or deny-write) keeps its block from one
// read to the next; the block grows while the reads stay sequential. Every write through the
// DbfFile drops it.
//
// A shared table reads ahead only within one move (GoTop, GoBottom, SKIP): the records a move
// passes over may come from a block read during that move, and the block is dropped when the
// next move begins, so every record a move tests was read after the move began, as another
// station left it then. The first block of a move holds about as many records as the last
// moves needed, so a walk whose every record is visible still reads one record a move.
struct ReadAhead {
  std::vector<uint8_t> bytes;
  uint64_t start = 0;  // file offset of bytes[0]
  size_t size = 0;     // valid bytes
  int32_t last = 0;    // the record read last
  size_t window = 0;
  // Shared tables: records read in the current move, and the recent moves' average (in
  // sixteenths of a record).
  int32_t move_reads = 0;
  int32_t reads_per_move = 16;
  void Invalidate() { size = 0; }
};
// The state of one open table file.
struct DbfFile {
  std::string file_name;    // as opened, at most 255 characters
  std::string short_alias;  // name without folder, OEM when the table is, first 12 characters
  std::array<uint8_t, 32> header{};  // the prolog as last read or written
  bool has_memo = false;
  int16_t header_length = 0;
  uint16_t record_length = 0;
  std::vector<FieldDesc> fields;
  UpdateState update_state = UpdateState::kClosed;
  std::string date;             // "YYYYMMDD" of the last update
  std::vector<uint8_t> record;  // the raw record buffer, record_length bytes
  int32_t record_count = 0;
  int32_t current_record = 0;  // 0 when the table is empty
  bool bof = false;
  bool eof = false;
  // The open mode used (set by the caller before OpenDbf).
  uint8_t open_mode = platform::kModeReadWriteDenyNone;
  // Text is translated between the OEM and ANSI code pages on every read and write.
  bool oem = true;
  TranslateHook to_file_hook;
  TranslateHook from_file_hook;
  platform::File handle;
  ReadAhead read_ahead;

  uint8_t version() const { return header[0]; }
  bool is_dbase2() const { return header[0] == kDbaseII; }
  bool is_level7() const { return header[0] == kLevel7 || header[0] == kLevel7Memo; }
  int field_count() const { return static_cast<int>(fields.size()); }
  // File offset of record n (1-based).
  uint64_t RecordOffset(int32_t n) const {
    return static_cast<uint64_t>(static_cast<uint16_t>(header_length)) +
           static_cast<uint64_t>(n - 1) * record_length;
  }
};

// Opens an existing table. `dbf.file_name`, `dbf.open_mode` and `dbf.oem` are set by the caller.
// On failure nothing stays open and the error has been reported.
bool OpenDbf(Engine& engine, DbfFile& dbf);

// Creates a new empty table (and its memo file when it has memo fields) of the engine's
// `memo_type`. `dbf` is filled in and ends closed.
bool CreateDBF(Engine& engine, DbfFile& dbf, const std::string& file_name,
               const std::vector<FieldDef>& fields);

// Writes the header if the table changed, the end-of-file marker after appends, and closes.
bool CloseDbf(Engine& engine, DbfFile& dbf);

// Reads record n (1..count) into the raw buffer and makes it current. A shared table reads it
// from the file.
bool GetDbfRecord(Engine& engine, DbfFile& dbf, int32_t n);
// Starts a move that may pass over records (GoTop, GoBottom, SKIP): a shared table drops what
// it read ahead before.
void BeginMove(DbfFile& dbf);
// GetDbfRecord for the records a move passes over: a shared table may read them ahead in a
// block during the move (ReadAhead).
bool GetDbfRecordInMove(Engine& engine, DbfFile& dbf, int32_t n);
// Writes the raw buffer as record n; n beyond the count appends at count + 1.
bool PutDbfRecord(Engine& engine, DbfFile& dbf, int32_t n);
// Writes `count` whole records (record length bytes each, text in the engine's code page) after
// the last record in one write; their text is translated to the file's code page in place. The
// count grows by `count`; the current record does not change.
bool PutDbfRecords(Engine& engine, DbfFile& dbf, uint8_t* records, int32_t count);
// Writes only byte 0 (the deletion flag) of the raw buffer at record n.
bool WriteDeleteFlag(Engine& engine, DbfFile& dbf, int32_t n);

// Writes the prolog with today's date and the record count; returns the OS code (no report).
platform::OsError WriteDbfHeader(Engine& engine, DbfFile& dbf);
// When the table changed: writes the header (and the end-of-file marker after appends), then
// flushes; the state becomes unchanged.
bool CommitDbfHeader(Engine& engine, DbfFile& dbf);
bool FlushFile(Engine& engine, DbfFile& dbf);

// (file size - header length) / record length, rounded down (0 when it cannot be measured).
int32_t CountRecordsFromSize(const DbfFile& dbf);

bool HasProductionIndex(const DbfFile& dbf);
void SetProductionIndexFlag(DbfFile& dbf, bool on);

// "FPT" for FoxPro tables, "DBT" for every other type; an invalid type is replaced by the
// engine's memo type first.
std::string MemoFileExtension(const Engine& engine, uint8_t table_type);

// The memo file beside a table: the table's name with the memo extension, lower-case when the
// table's extension is ("articulos.dbf" -> "articulos.dbt", "DATOS_A.DBF" -> "DATOS_A.DBT"), so
// programs that look for the file by its exact name find it.
std::string MemoFileName(const Engine& engine, const std::string& table_file, uint8_t table_type);

// Code-page translation (and the hooks) of bytes 1 .. record length - 1 of a record buffer.
void TranslateRecord(const Engine& engine, const DbfFile& dbf, TranslateDirection direction,
                     uint8_t* buffer);

}  // namespace rotu::engine
