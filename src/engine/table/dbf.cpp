/*
 * Opens, creates, reads and writes dBASE-style tables: a header prolog, field descriptors, then
 * fixed-length records, each starting with a one-byte delete flag. OpenDbf reads the prolog and
 * then either the dBASE II layout with its fixed slots or the general layout (32-byte descriptors,
 * 48 for level 7) into dbf.fields. Record reads go through ReadRecord, which may serve them from
 * the read-ahead block in dbf.read_ahead, and every write invalidates that block first. Writes
 * mark update_state as changed or appended, and CloseDbf or CommitDbfHeader then rewrite the
 * header, plus an end-of-file byte after appends. TranslateRecord converts record bytes between
 * file and engine form around each transfer.
 */
#include "engine/table/dbf.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "engine/table/engine.h"
#include "engine/table/memo.h"
#include "platform/codepage.h"
#include "platform/coding.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace rotu::engine {
namespace {

using platform::kOk;
using platform::OsError;

// Size of the general layouts' prolog; level 7 tables have a further 36-byte extension between
// prolog and descriptors.
constexpr size_t kPrologSize = 32;
constexpr size_t kLevel7ExtensionSize = 36;
// The dBASE II header is fixed: an 8-byte prolog, then 512 bytes of 32 slots of 16 bytes each, as
// OpenDbf reads them, plus one byte more.
constexpr int kDbaseIIHeaderLength = 521;
// kTerminator ends the descriptor list; kEndOfFile is the byte written right after the last
// record.
constexpr uint8_t kTerminator = 0x0D;
constexpr uint8_t kEndOfFile = 0x1A;
// Written into the level 7 extension by CreateDBF; only its eight characters are copied, not the
// NUL.
constexpr char kLevel7Driver[] = "DBWINWE0";

using platform::Trim;
using platform::TrimRight;
using platform::UpperAscii;

// The stored-date form "YYYYMMDD". The 32-byte buffer leaves room for any int, but the widths are
// minimums, so a year outside 0..9999 gives more than eight characters.
std::string DateString(int year, int month, int day) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
  return buf;
}

// A field name from a descriptor: bytes up to the first NUL, upper-cased, first 10 kept.
std::string DescriptorName(const uint8_t* bytes, size_t width) {
  // A name that fills the whole width without a NUL keeps everything up to the ten-character cut.
  size_t n = 0;
  while (n < width && bytes[n] != 0)
    ++n;
  return UpperAscii(std::string(reinterpret_cast<const char*>(bytes), std::min<size_t>(n, 10)));
}

// Type letter as the engine keeps it: B, G and P (either case) are memo fields.
char OpenedType(uint8_t letter) {
  switch (letter) {
    case 'B':
    case 'b':
    case 'G':
    case 'g':
    case 'P':
    case 'p':
      return 'M';
    default:
      return static_cast<char>(letter);
  }
}

// Called after OpenedType, so B, G and P arrive here as M; any other letter makes the table fail
// to open.
bool IsKnownType(char type) {
  return type == 'C' || type == 'D' || type == 'F' || type == 'L' || type == 'M' || type == 'N';
}

// Reads record n at `offset` through the read-ahead block; a sequential read that misses the
// block reads a new one of `first_window` bytes, or of twice the last block.
OsError ReadAheadRecord(DbfFile& dbf, int32_t n, uint64_t offset, size_t first_window,
                        size_t* got) {
  // The block never grows past 64 KiB unless a single record is larger. Example with 100-byte
  // records and first_window 800: the first sequential miss reads 800 bytes, the next 1600, then
  // 3200, and so on up to 65536.
  constexpr size_t kMaxWindow = 64 * 1024;
  ReadAhead& ra = dbf.read_ahead;
  const size_t length = dbf.record.size();
  *got = 0;
  // ra.last of 0 means no earlier read, so the first read after a reset is neither forward nor
  // backward and goes straight to disk.
  const bool forward = ra.last != 0 && n == ra.last + 1;
  const bool backward = ra.last != 0 && n == ra.last - 1;
  ra.last = n;
  // A hit is served from the block in either direction without reading or resizing anything.
  if (ra.size > 0 && offset >= ra.start && offset + length <= ra.start + ra.size) {
    std::copy_n(ra.bytes.begin() + static_cast<ptrdiff_t>(offset - ra.start), length,
                dbf.record.begin());
    *got = length;
    return kOk;
  }
  if (!forward && !backward) {
    // Random access: one record, and the window starts small again.
    ra.window = 0;
    ra.size = 0;
    return dbf.handle.Read(offset, dbf.record.data(), length, got);
  }
  ra.window = std::clamp(ra.window == 0 ? first_window : 2 * ra.window, length,
                         std::max(kMaxWindow, length));
  // header_length is a signed 16-bit field; reading it as unsigned keeps headers of 32768..65535
  // bytes from giving a negative first-record offset.
  const uint64_t first = static_cast<uint16_t>(dbf.header_length);
  uint64_t start = offset;
  // Going backward, the block is placed so that it ends at the requested record's end, covering
  // the records before it, but it never starts before the first record.
  if (backward) start = offset + length > first + ra.window ? offset + length - ra.window : first;
  ra.bytes.resize(ra.window);
  ra.size = 0;
  const OsError err = dbf.handle.Read(start, ra.bytes.data(), ra.window, &ra.size);
  if (err != kOk) {
    ra.size = 0;
    return err;
  }
  ra.start = start;
  // At end of file the block can be short: the record is then copied only in part and *got stays
  // below its length, which ReadRecord reports as an unexpected end of file.
  if (offset + length <= ra.start + ra.size) {
    std::copy_n(ra.bytes.begin() + static_cast<ptrdiff_t>(offset - ra.start), length,
                dbf.record.begin());
    *got = length;
  } else if (offset < ra.start + ra.size) {
    *got = static_cast<size_t>(ra.start + ra.size - offset);
    std::copy_n(ra.bytes.begin() + static_cast<ptrdiff_t>(offset - ra.start), *got,
                dbf.record.begin());
  }
  return kOk;
}

// Used both after a failed open and after a close: the handle is closed with its result ignored,
// memory is freed and the state becomes closed. file_name is kept.
void ReleaseBuffers(DbfFile& dbf) {
  dbf.read_ahead = ReadAhead{};
  dbf.handle.Close();
  dbf.fields.clear();
  dbf.fields.shrink_to_fit();
  dbf.record.clear();
  dbf.record.shrink_to_fit();
  dbf.update_state = UpdateState::kClosed;
}

// Closes what OpenDbf opened, then reports (the order the callers rely on).
bool FailOpen(Engine& engine, DbfFile& dbf, uint32_t code, std::string detail) {
  ReleaseBuffers(dbf);
  engine.ReportError(code, std::move(detail));
  return false;
}

std::string NotDbase(const std::string& who, const std::string& why) {
  return who + " is not a dBASE database." + why;
}

// Decodes the descriptors of the general layout into dbf.fields; returns false after reporting.
bool DecodeDescriptors(Engine& engine, DbfFile& dbf, const std::vector<uint8_t>& block, int count,
                       size_t size) {
  // Field offsets start at 1 because byte 0 of every record is the delete flag. Level 7
  // descriptors hold a 32-byte name with type, length and decimals at bytes 32..34; the others
  // hold an 11-byte name with them at 11, 16 and 17.
  const bool level7 = dbf.is_level7();
  uint32_t offset = 1;
  // count is only an upper bound taken from the header length; a terminator byte ends the list
  // early.
  for (int i = 1; i <= count; ++i) {
    const uint8_t* d = block.data() + static_cast<size_t>(i - 1) * size;
    if (d[0] == kTerminator) {
      if (i == 1) {
        return FailOpen(engine, dbf, kErrCorruptedIndex,
                        "Error reading " + dbf.file_name + " [Use/OpenDbf]");
      }
      break;
    }
    FieldDesc field;
    field.name = DescriptorName(d, level7 ? 32 : 11);
    const uint8_t letter = level7 ? d[32] : d[11];
    field.type = OpenedType(letter);
    field.length = level7 ? d[33] : d[16];
    field.decimals = level7 ? d[34] : d[17];
    if (!IsKnownType(field.type)) {
      return FailOpen(engine, dbf, kErrFieldType,
                      "Field: " + field.name + " [" + std::string(1, static_cast<char>(letter)) +
                          "] in " + dbf.file_name + " is not a valid field type");
    }
    // The offset is clamped to fit the 16-bit field. Example: fields of length 10 and 8 get
    // offsets 1 and 11 and leave offset at 19, so the record length must be at least 19.
    field.offset = static_cast<uint16_t>(std::min<uint32_t>(offset, 0xFFFF));
    offset += field.length;
    dbf.fields.push_back(std::move(field));
  }
  // The record length is trusted, but fields reaching past it would be read and written
  // outside the record: such a file is damaged, not a table.
  if (offset > dbf.record_length) {
    return FailOpen(
        engine, dbf, kErrNotDbase,
        NotDbase(dbf.file_name, " (Record length is shorter than its fields)") + " [USE/OpenDbf]");
  }
  return true;
}

// Reads up to 32 slots of 16 bytes each, with the type at 11, the length at 12 and the decimals at
// 15. Success needs a terminator slot; 32 fields without one fail as out of range, and the record
// length is checked only once the terminator is reached.
bool DecodeDbaseII(Engine& engine, DbfFile& dbf, const uint8_t* slots) {
  uint32_t offset = 1;
  for (int i = 1; i <= 32; ++i) {
    const uint8_t* d = slots + static_cast<size_t>(i - 1) * 16;
    if (d[0] == kTerminator) {
      if (i == 1) {
        return FailOpen(engine, dbf, kErrCorruptedIndex,
                        "Error reading " + dbf.file_name + " [Use/OpenDbf]");
      }
      if (offset > dbf.record_length) {
        return FailOpen(engine, dbf, kErrNotDbase,
                        NotDbase(dbf.file_name, " (Record length is shorter than its fields)") +
                            " [USE/OpenDbf]");
      }
      return true;
    }
    FieldDesc field;
    field.name = DescriptorName(d, 11);
    field.type = OpenedType(d[11]);
    field.length = d[12];
    field.decimals = d[15];
    if (!IsKnownType(field.type)) {
      return FailOpen(engine, dbf, kErrFieldType,
                      "Field: " + field.name + " [" + std::string(1, static_cast<char>(d[11])) +
                          "] in " + dbf.file_name + " is not a valid field type");
    }
    field.offset = static_cast<uint16_t>(std::min<uint32_t>(offset, 0xFFFF));
    offset += field.length;
    dbf.fields.push_back(std::move(field));
  }
  return FailOpen(engine, dbf, kErrNotDbase,
                  NotDbase(platform::BaseName(dbf.file_name),
                           "(Number of fields is out of range) [Use/OpenDbf]"));
}

// The alias is cut to 12 bytes after the conversion to the OEM code page, so the cut counts OEM
// bytes.
std::string ShortAlias(const Engine& engine, const DbfFile& dbf) {
  std::string alias = platform::BaseName(dbf.file_name);
  if (dbf.oem) alias = platform::FromUtf8(engine.codepages().oem(), alias);
  return alias.substr(0, 12);
}

// The byte lands where record record_count + 1 would start, right after the last record; the
// read-ahead block is dropped because the file changes.
OsError WriteEndOfFile(DbfFile& dbf) {
  dbf.read_ahead.Invalidate();
  const uint8_t eof = kEndOfFile;
  return dbf.handle.Write(dbf.RecordOffset(dbf.record_count + 1), &eof, 1);
}

}  // namespace

// Also consulted by MemoFileExtension to decide whether a type byte can be used as it is.
bool IsAcceptedVersion(uint8_t version) {
  switch (version) {
    case kDbaseII:
    case kDbaseIII:
    case kDbaseIIIMemo:
    case kDbaseIVMemo:
    case kFoxProMemo:
    case kLevel7:
    case kLevel7Memo:
      return true;
    default:
      return false;
  }
}

bool OpenDbf(Engine& engine, DbfFile& dbf) {
  // Trailing blanks are removed and ".DBF" is added only when the name has no extension at all.
  dbf.file_name = TrimRight(dbf.file_name);
  if (!platform::HasExtension(dbf.file_name)) dbf.file_name += ".DBF";
  const std::string& file = dbf.file_name;

  OsError err = platform::File::Open(file, dbf.open_mode, dbf.handle);
  engine.SetIoResult(err);
  if (err != kOk) return FailOpen(engine, dbf, err, "Failure to open " + file + " [USE/OpenDbf]");
  dbf.short_alias = ShortAlias(engine, dbf);

  // The size is needed only for the dBASE II check that the file is at least as long as its fixed
  // header.
  uint64_t size = 0;
  err = dbf.handle.Size(&size);
  size_t got = 0;
  if (err == kOk) err = dbf.handle.Read(0, dbf.header.data(), kPrologSize, &got);
  if (err != kOk) return FailOpen(engine, dbf, err, "Error reading " + file + " [Use/OpenDbf]");
  if (got < kPrologSize) {
    return FailOpen(engine, dbf, kErrNotDbase,
                    NotDbase(file, " (Prolog is less than 32 bytes) [USE/OpenDBF]"));
  }
  const uint8_t version = dbf.header[0];
  if (!IsAcceptedVersion(version)) {
    return FailOpen(engine, dbf, kErrNotDbase,
                    NotDbase(file, "(Invalid version byte)+ [USE/OpenDBF]"));
  }

  const uint8_t* h = dbf.header.data();
  if (version == kDbaseII) {
    dbf.has_memo = false;
    // dBASE II prolog: a 16-bit record count at byte 1, the date as month, day and year - 1900 at
    // bytes 3..5, and the record length at byte 6.
    dbf.record_count = platform::LoadLE16(h + 1);
    dbf.date = DateString(h[5] + 1900, h[3], h[4]);
    dbf.record_length = platform::LoadLE16(h + 6);
    dbf.header_length = kDbaseIIHeaderLength;
    if (size < kDbaseIIHeaderLength) {
      return FailOpen(engine, dbf, kErrNotDbase,
                      NotDbase(file, "(Header is less than 521 bytes) [Use/OpenDBF]"));
    }
    std::vector<uint8_t> slots(512);
    err = dbf.handle.Read(8, slots.data(), slots.size(), &got);
    if (err == kOk && got < slots.size()) err = kErrDiskRead;
    if (err != kOk) return FailOpen(engine, dbf, err, "Error reading " + file + " [Use/OpenDbf]");
    dbf.record.assign(dbf.record_length, ' ');
    dbf.update_state = UpdateState::kUnchanged;
    if (!DecodeDbaseII(engine, dbf, slots.data())) return false;
  } else {
    // The version byte's high bit marks a table with a memo file.
    dbf.has_memo = (version & 0x80) != 0;
    const bool level7 = dbf.is_level7();
    dbf.header_length = static_cast<int16_t>(platform::LoadLE16(h + 8));
    const int descriptor_size = level7 ? 48 : 32;
    const int descriptors_at = level7 ? kPrologSize + kLevel7ExtensionSize : kPrologSize;
    // The terminator byte is left over as the remainder. Example: three 32-byte descriptors give
    // header length 3*32 + 33 = 129 and (129 - 32) / 32 = 3; level 7 with two fields gives 2*48 +
    // 33 + 36 = 165 and (165 - 68) / 48 = 2. A negative header length gives count <= 0 and fails.
    const int count = (dbf.header_length - descriptors_at) / descriptor_size;
    if (count <= 0 || count > 255) {
      return FailOpen(
          engine, dbf, kErrNotDbase,
          NotDbase(platform::BaseName(file), " (Number of fields is out of range) [Use/OpenDbf]"));
    }
    // General prolog: the date as year - 1900, month and day at bytes 1..3, the 32-bit record
    // count at 4 and the record length at 10.
    dbf.date = DateString(h[1] + 1900, h[2], h[3]);
    dbf.record_count = static_cast<int32_t>(platform::LoadLE32(h + 4));
    dbf.record_length = platform::LoadLE16(h + 10);
    dbf.record.assign(dbf.record_length, ' ');
    dbf.update_state = UpdateState::kUnchanged;
    // The extension is only required to be readable; its contents are not kept.
    if (level7) {
      uint8_t extension[kLevel7ExtensionSize];
      err = dbf.handle.Read(kPrologSize, extension, sizeof extension, &got);
      if (err == kOk && got < sizeof extension) err = kErrDiskRead;
      if (err != kOk) {
        return FailOpen(engine, dbf, kErrDiskRead, "Error reading " + file + " [Use/OpenDbf]");
      }
    }
    // The block covers every descriptor plus the terminator byte, so a file shorter than its
    // header fails here.
    std::vector<uint8_t> block(static_cast<size_t>(dbf.header_length - descriptors_at));
    err = dbf.handle.Read(descriptors_at, block.data(), block.size(), &got);
    if (err != kOk || got < block.size()) {
      return FailOpen(engine, dbf, kErrDiskRead, "Error reading " + file + " [Use/OpenDbf]");
    }
    if (!DecodeDescriptors(engine, dbf, block, count, descriptor_size)) return false;
  }

  // With auto_fix_rec_count set, the header's count is replaced by the count derived from the file
  // size.
  if (engine.settings.auto_fix_rec_count) dbf.record_count = CountRecordsFromSize(dbf);
  // An empty table has no current record and is at both ends at once.
  if (dbf.record_count < 1) {
    dbf.current_record = 0;
    dbf.bof = dbf.eof = true;
  } else {
    dbf.current_record = 1;
    dbf.bof = dbf.eof = false;
  }
  return true;
}

bool CreateDBF(Engine& engine, DbfFile& dbf, const std::string& file_name,
               const std::vector<FieldDef>& defs) {
  // The memo_type setting becomes the version byte only for tables with memo fields; B, G and P
  // are accepted only for the dBASE IV memo and level 7 types.
  const uint8_t type = engine.settings.memo_type;
  const bool level7 = type == kLevel7Memo;
  const bool extra_types = type == kDbaseIVMemo || type == kLevel7Memo;
  const size_t descriptor_size = level7 ? 48 : 32;

  dbf = DbfFile{};
  const std::string invalid = "Invalid dBASE field definition [CreateDBF]";
  // A table without fields, or with more than a descriptor count can say, could never be
  // opened again: refuse it like any other invalid definition.
  if (defs.empty() || defs.size() > 255) {
    engine.ReportError(kErrFieldType, invalid);
    return false;
  }
  // The descriptors plus the 32-byte prolog and one terminator byte, plus the level 7 extension.
  // Example: three fields in the 32-byte layout give 96 + 33 = 129.
  const size_t header_length =
      defs.size() * descriptor_size + 33 + (level7 ? kLevel7ExtensionSize : 0);
  std::vector<uint8_t> header(header_length, 0);
  header[header_length - 1] = kTerminator;
  platform::StoreLE16(header.data() + 8, static_cast<uint16_t>(header_length));
  if (level7) std::copy_n(kLevel7Driver, 8, header.begin() + kPrologSize);

  const size_t first_descriptor = level7 ? kPrologSize + kLevel7ExtensionSize : kPrologSize;
  uint32_t record_length = 1;
  bool has_memo = false;
  for (size_t i = 0; i < defs.size(); ++i) {
    const FieldDef& def = defs[i];
    char letter = UpperAscii(def.type);
    const bool accepted =
        IsKnownType(letter) || (extra_types && (letter == 'B' || letter == 'G' || letter == 'P'));
    // The name is trimmed, cut to ten characters and upper-cased; it is copied into a zeroed
    // descriptor, so the NUL after it is already there.
    std::string name = UpperAscii(Trim(def.name).substr(0, 10));
    if (name.empty() || !accepted) {
      engine.ReportError(kErrFieldType, invalid);
      return false;
    }
    if (letter == 'B' || letter == 'G' || letter == 'M' || letter == 'P') has_memo = true;
    // F fields are written as N when the memo type setting is the dBASE III memo type.
    if (letter == 'F' && type == kDbaseIIIMemo) letter = 'N';
    int length = def.length;
    int decimals = def.decimals;
    // Lengths of D, L and memo fields are fixed at 8, 1 and 10 whatever the definition says; only
    // C, F and N take theirs from it, and it must be 1..255.
    if (letter == 'D') {
      length = 8;
    } else if (letter == 'L') {
      length = 1;
    } else if (letter != 'C' && letter != 'F' && letter != 'N') {
      length = 10;
    } else if (length <= 0 || length > 255) {
      // A length the one-byte descriptor cannot hold would be stored wrong.
      engine.ReportError(kErrFieldType, invalid);
      return false;
    }
    // Decimals are kept only for numeric fields; the rest get 0.
    if (letter != 'N' && letter != 'F') decimals = 0;
    if (decimals < 0 || decimals > 255) {
      engine.ReportError(kErrFieldType, invalid);
      return false;
    }
    uint8_t* d = header.data() + first_descriptor + i * descriptor_size;
    std::copy(name.begin(), name.end(), d);
    d[level7 ? 32 : 11] = static_cast<uint8_t>(letter);
    d[level7 ? 33 : 16] = static_cast<uint8_t>(length);
    d[level7 ? 34 : 17] = static_cast<uint8_t>(decimals);

    FieldDesc field;
    field.name = name;
    field.type = OpenedType(static_cast<uint8_t>(letter));
    field.length = static_cast<uint8_t>(length);
    field.decimals = static_cast<uint8_t>(decimals);
    field.offset = static_cast<uint16_t>(record_length);
    dbf.fields.push_back(std::move(field));
    record_length += static_cast<uint32_t>(length);
  }
  // Without memo fields the version byte is the plain level 7 or dBASE III type even when
  // memo_type names another.
  header[0] = has_memo ? type : (level7 ? kLevel7 : kDbaseIII);
  platform::StoreLE16(header.data() + 10, static_cast<uint16_t>(record_length));

  std::string name = Trim(file_name);
  if (!platform::HasExtension(name)) name += ".DBF";
  dbf.file_name = name;
  dbf.has_memo = has_memo;
  dbf.header_length = static_cast<int16_t>(header_length);
  dbf.record_length = static_cast<uint16_t>(record_length);
  // Only the prolog is kept in dbf.header, which is the part WriteDbfHeader rewrites.
  std::copy_n(header.begin(), kPrologSize, dbf.header.begin());
  dbf.open_mode = platform::kModeReadWriteDenyAll;
  dbf.short_alias = ShortAlias(engine, dbf);

  OsError err = platform::File::Create(name, dbf.handle);
  if (err == kOk) err = dbf.handle.Write(0, header.data(), header.size());
  engine.SetIoResult(err);
  if (err != kOk) {
    ReleaseBuffers(dbf);
    engine.ReportError(err, "Error writing " + name + ". [CreateDbf]");
    return false;
  }
  // Marking the table appended with zero records makes CloseDbf write the header with today's date
  // and put the end-of-file byte right after the header.
  dbf.update_state = UpdateState::kAppended;
  dbf.record_count = 0;
  const platform::LocalDate today = engine.today();
  dbf.date = DateString(today.year, today.month, today.day);
  // The new table is closed again and must be opened with OpenDbf before use.
  if (!CloseDbf(engine, dbf)) return false;

  // The memo file is created only after the table is written and closed; MemoFileName gives its
  // extension the same case as the table's.
  if (has_memo) {
    if (!CreateMemofile(engine, MemoFileName(engine, name, type), type,
                        engine.settings.memo_block_size, "CreateDbf()")) {
      return false;
    }
  }
  return true;
}

// The header, and after appends the end-of-file byte, is written only when something changed; the
// first error of header, end-of-file write and close is the one reported.
bool CloseDbf(Engine& engine, DbfFile& dbf) {
  OsError first = kOk;
  if (dbf.handle.IsOpen()) {
    if (dbf.update_state == UpdateState::kChanged || dbf.update_state == UpdateState::kAppended) {
      first = WriteDbfHeader(engine, dbf);
      if (dbf.update_state == UpdateState::kAppended) {
        const OsError err = WriteEndOfFile(dbf);
        if (first == kOk) first = err;
      }
    }
    const OsError err = dbf.handle.Close();
    if (first == kOk) first = err;
  }
  const std::string file = dbf.file_name;
  // Buffers are released and the state closed even when writing or closing failed.
  ReleaseBuffers(dbf);
  engine.SetIoResult(first);
  if (first != kOk) {
    engine.ReportError(first, "File:  " + file + " [CloseDbf(" + file + ")]");
    return false;
  }
  return true;
}

namespace {

// Records are numbered from 1 and must exist. A failed read leaves current_record as it was.
bool ReadRecord(Engine& engine, DbfFile& dbf, int32_t n, bool in_move) {
  if (n < 1 || n > dbf.record_count) {
    engine.ReportError(kErrBeyondRange, "Invalid record number = " + std::to_string(n) + " (" +
                                            dbf.file_name + ")  [GetDbfRecord]");
    return false;
  }
  dbf.bof = dbf.eof = false;
  size_t got = 0;
  const size_t length = dbf.record.size();
  OsError err = kOk;
  // Exclusively opened tables always read ahead, starting with a window of eight records. Shared
  // tables read ahead only during a move and otherwise read each record from disk.
  if (platform::ModeDeniesOthers(dbf.open_mode)) {
    err = ReadAheadRecord(dbf, n, dbf.RecordOffset(n), 8 * length, &got);
  } else if (in_move) {
    ReadAhead& ra = dbf.read_ahead;
    ++ra.move_reads;
    // reads_per_move is sixteen times a weighted average of reads per move (see BeginMove), so
    // this gives about that average in records. Example: reads_per_move 64 gives (64 + 15) / 16 =
    // 4 records; 0 gives 1.
    const size_t records = static_cast<size_t>(std::max(1, (ra.reads_per_move + 15) / 16));
    err = ReadAheadRecord(dbf, n, dbf.RecordOffset(n), records * length, &got);
  } else {
    err = dbf.handle.Read(dbf.RecordOffset(n), dbf.record.data(), length, &got);
  }
  engine.SetIoResult(err);
  if (err != kOk) {
    // Only a read error sets bof; a short read reports an end of file and leaves the flags
    // cleared.
    dbf.bof = true;
    engine.ReportError(err, "File:  " + dbf.file_name + "  [GetDbfRecord]");
    return false;
  }
  if (got < length) {
    engine.ReportError(kErrUnexpectedEof, "File:  " + dbf.file_name + "  [GetDbfRecord]");
    return false;
  }
  dbf.current_record = n;
  // The record is kept in engine form, so it is translated right after every read.
  TranslateRecord(engine, dbf, TranslateDirection::kFromFile, dbf.record.data());
  return true;
}

}  // namespace

bool GetDbfRecord(Engine& engine, DbfFile& dbf, int32_t n) {
  return ReadRecord(engine, dbf, n, false);
}

bool GetDbfRecordInMove(Engine& engine, DbfFile& dbf, int32_t n) {
  return ReadRecord(engine, dbf, n, true);
}

void BeginMove(DbfFile& dbf) {
  // Only shared tables are tuned: the block is dropped and the window restarts small for the new
  // move.
  if (platform::ModeDeniesOthers(dbf.open_mode)) return;
  ReadAhead& ra = dbf.read_ahead;
  ra.size = 0;
  ra.window = 0;
  // The recent moves' reads, weighted towards the last ones.
  const int32_t reads = std::min(ra.move_reads, int32_t{1} << 16);
  // Example: from 0, a move with 4 reads gives (0 + 64) / 4 = 16, a second gives (48 + 64) / 4 =
  // 28, and steady moves of 4 reads approach 64, a window of 4 records. Reads are capped at 65536
  // to keep the sum from overflowing.
  ra.reads_per_move = (3 * ra.reads_per_move + 16 * reads) / 4;
  ra.move_reads = 0;
}

bool PutDbfRecord(Engine& engine, DbfFile& dbf, int32_t n) {
  const std::string detail = "File:  " + dbf.file_name + " [Replace/Append/PutDbfRecord]";
  // Record numbers below 1 would land on the header.
  if (n < 1) {
    engine.ReportError(kErrBeyondRange, "Invalid record number = " + std::to_string(n) + " (" +
                                            dbf.file_name + ")  [Replace/Append/PutDbfRecord]");
    return false;
  }
  // Any n past the last record appends at record_count + 1, whatever n was.
  const bool append = n > dbf.record_count;
  if (append) n = dbf.record_count + 1;
  dbf.read_ahead.Invalidate();
  TranslateRecord(engine, dbf, TranslateDirection::kToFile, dbf.record.data());
  const OsError err = dbf.handle.Write(dbf.RecordOffset(n), dbf.record.data(), dbf.record.size());
  // Translated back after the write so that dbf.record stays in engine form whether or not the
  // write worked.
  TranslateRecord(engine, dbf, TranslateDirection::kFromFile, dbf.record.data());
  engine.SetIoResult(err);
  if (err != kOk) {
    engine.ReportError(err, detail);
    return false;
  }
  if (append) {
    dbf.record_count = n;
    dbf.update_state = UpdateState::kAppended;
  } else if (dbf.update_state != UpdateState::kAppended) {
    dbf.update_state = UpdateState::kChanged;
  }
  dbf.current_record = n;
  return true;
}

// The records in the caller's buffer are translated in place and stay in file form afterwards.
// They are written after the last record in one write, and the count grows only when the write
// succeeds.
bool PutDbfRecords(Engine& engine, DbfFile& dbf, uint8_t* records, int32_t count) {
  if (count <= 0) return true;
  const size_t length = dbf.record_length;
  dbf.read_ahead.Invalidate();
  for (int32_t i = 0; i < count; ++i)
    TranslateRecord(engine, dbf, TranslateDirection::kToFile,
                    records + static_cast<size_t>(i) * length);
  const OsError err = dbf.handle.Write(dbf.RecordOffset(dbf.record_count + 1), records,
                                       static_cast<size_t>(count) * length);
  engine.SetIoResult(err);
  if (err != kOk) {
    engine.ReportError(err, "File:  " + dbf.file_name + " [Replace/Append/PutDbfRecord]");
    return false;
  }
  dbf.record_count += count;
  dbf.update_state = UpdateState::kAppended;
  return true;
}

bool WriteDeleteFlag(Engine& engine, DbfFile& dbf, int32_t n) {
  if (n < 1 || n > dbf.record_count) {
    engine.ReportError(kErrBeyondRange, "Invalid record number = " + std::to_string(n) + " (" +
                                            dbf.file_name + ")  [DeleteRec/RecallRec]");
    return false;
  }
  dbf.read_ahead.Invalidate();
  // Only byte 0 of dbf.record, the delete flag, is written, so the caller sets that byte first;
  // the rest of the record on disk is untouched.
  const OsError err = dbf.handle.Write(dbf.RecordOffset(n), dbf.record.data(), 1);
  engine.SetIoResult(err);
  if (err != kOk) {
    engine.ReportError(err, "File:  " + dbf.file_name + " [DeleteRec/RecallRec]");
    return false;
  }
  if (dbf.update_state != UpdateState::kAppended) dbf.update_state = UpdateState::kChanged;
  return true;
}

OsError WriteDbfHeader(Engine& engine, DbfFile& dbf) {
  const platform::LocalDate today = engine.today();
  uint8_t* h = dbf.header.data();
  OsError err = kOk;
  // dBASE II rewrites its 8-byte prolog: the 16-bit count, then month, day and year - 1900.
  if (dbf.is_dbase2()) {
    platform::StoreLE16(h + 1, static_cast<uint16_t>(dbf.record_count));
    h[3] = static_cast<uint8_t>(today.month);
    h[4] = static_cast<uint8_t>(today.day);
    h[5] = static_cast<uint8_t>(today.year - 1900);
    err = dbf.handle.Write(0, h, 8);
  } else {
    // Other programs keep their own data in bytes 16..27: take what is on disk now.
    uint8_t multi_user[12];
    size_t got = 0;
    if (dbf.handle.Read(16, multi_user, sizeof multi_user, &got) == kOk &&
        got == sizeof multi_user) {
      std::copy_n(multi_user, sizeof multi_user, h + 16);
    }
    // The year byte is kept within one byte by the modulo; a negative record count is stored as 0.
    h[1] = static_cast<uint8_t>((today.year - 1900) % 256);
    h[2] = static_cast<uint8_t>(today.month);
    h[3] = static_cast<uint8_t>(today.day);
    platform::StoreLE32(h + 4, static_cast<uint32_t>(std::max(dbf.record_count, 0)));
    err = dbf.handle.Write(0, h, kPrologSize);
  }
  // dbf.date follows the header only when the write worked; update_state is left for the callers
  // to reset.
  if (err == kOk) dbf.date = DateString(today.year, today.month, today.day);
  engine.SetIoResult(err);
  return err;
}

// Like the header part of CloseDbf, but the file stays open. update_state becomes unchanged only
// when the writes worked, and the file is flushed after that.
bool CommitDbfHeader(Engine& engine, DbfFile& dbf) {
  OsError err = kOk;
  if (dbf.update_state == UpdateState::kChanged || dbf.update_state == UpdateState::kAppended) {
    err = WriteDbfHeader(engine, dbf);
    if (err == kOk && dbf.update_state == UpdateState::kAppended) err = WriteEndOfFile(dbf);
  }
  if (err != kOk) {
    engine.SetIoResult(err);
    engine.ReportError(err, "File:  " + dbf.file_name + " [CommitDbfHeader]");
    return false;
  }
  dbf.update_state = UpdateState::kUnchanged;
  return FlushFile(engine, dbf);
}

bool FlushFile(Engine& engine, DbfFile& dbf) {
  const OsError err = dbf.handle.Flush();
  engine.SetIoResult(err);
  if (err != kOk) {
    engine.ReportError(err, "Unable to flush file [FlushFile]");
    return false;
  }
  return true;
}

// Example: size 1129, header 129, record length 100 gives 10 records; a trailing end-of-file byte
// or partial record is dropped by the integer division. The result is capped at the largest
// int32_t, and an unreadable size gives 0.
int32_t CountRecordsFromSize(const DbfFile& dbf) {
  uint64_t size = 0;
  if (dbf.record_length == 0 || dbf.handle.Size(&size) != kOk) return 0;
  const uint64_t header = static_cast<uint16_t>(dbf.header_length);
  if (size <= header) return 0;
  const uint64_t count = (size - header) / dbf.record_length;
  return static_cast<int32_t>(std::min<uint64_t>(count, std::numeric_limits<int32_t>::max()));
}

bool HasProductionIndex(const DbfFile& dbf) {
  // Byte 28 of the general prolog; dBASE II has no such byte and never reports one.
  return !dbf.is_dbase2() && dbf.header[28] != 0;
}

void SetProductionIndexFlag(DbfFile& dbf, bool on) {
  // Only the header in memory changes; marking the table changed makes the next close or commit
  // write it, and an appended state is left as it is.
  if (dbf.is_dbase2() || (dbf.header[28] != 0) == on) return;
  dbf.header[28] = on ? 1 : 0;
  if (dbf.update_state == UpdateState::kUnchanged) dbf.update_state = UpdateState::kChanged;
}

std::string MemoFileExtension(const Engine& engine, uint8_t table_type) {
  // A type byte that is not an accepted version falls back to the memo_type setting; only the
  // FoxPro memo type gives FPT.
  if (!IsAcceptedVersion(table_type)) table_type = engine.settings.memo_type;
  return table_type == kFoxProMemo ? "FPT" : "DBT";
}

std::string MemoFileName(const Engine& engine, const std::string& table_file, uint8_t table_type) {
  std::string extension = MemoFileExtension(engine, table_type);
  const std::string table_extension = platform::Extension(table_file);
  // Any lower-case letter in the table's extension makes the memo extension lower case. Example:
  // "x.dbf" gives "x.dbt" and "X.Dbf" gives "X.dbt".
  const bool lower = std::any_of(table_extension.begin(), table_extension.end(),
                                 [](char c) { return c >= 'a' && c <= 'z'; });
  if (lower) {
    for (char& c : extension)
      c = static_cast<char>(c - 'A' + 'a');
  }
  return platform::ChangeExtension(table_file, extension);
}

void TranslateRecord(const Engine& engine, const DbfFile& dbf, TranslateDirection direction,
                     uint8_t* buffer) {
  // Byte 0, the delete flag, is never translated; a record of one byte or less has nothing to
  // translate.
  if (dbf.record_length < 2) return;
  uint8_t* bytes = buffer + 1;
  const size_t count = dbf.record_length - 1u;
  // The directions mirror each other: from the file the hook runs before OEM to ANSI, and to the
  // file ANSI to OEM runs before the hook.
  if (direction == TranslateDirection::kFromFile) {
    if (dbf.from_file_hook) dbf.from_file_hook(bytes, count);
    if (dbf.oem) engine.codepages().OemToAnsi(bytes, count);
  } else {
    if (dbf.oem) engine.codepages().AnsiToOem(bytes, count);
    if (dbf.to_file_hook) dbf.to_file_hook(bytes, count);
  }
}

}  // namespace rotu::engine
