// rotu dbf: inspect, dump and create table files.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/rotu/cli.h"
#include "engine/dataset/tzdbf.h"
#include "engine/index/index_engine.h"
#include "engine/table/dates.h"
#include "engine/table/dbf.h"
#include "engine/table/memo.h"
#include "engine/table/workarea.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/json.h"
#include "platform/number_text.h"

namespace rotu::cli {
namespace {

using engine::DbfFile;

// USE takes options after the file name; a name is passed as it is (a name containing
// " ALIAS " or " EXCLUSIVE" is not supported).
std::string QuoteForUse(const std::string& file) {
  return file;
}

// Maps the table's version byte to a readable name; any byte the engine constants do not name
// gives "unknown".
const char* VersionName(uint8_t version) {
  switch (version) {
    case engine::kDbaseII:
      return "dBase II";
    case engine::kDbaseIII:
      return "dBase III/IV, no memo";
    case engine::kDbaseIIIMemo:
      return "dBase III with memo";
    case engine::kDbaseIVMemo:
      return "dBase IV with memo";
    case engine::kFoxProMemo:
      return "FoxPro with memo";
    case engine::kLevel7:
      return "level 7, no memo";
    case engine::kLevel7Memo:
      return "level 7 with memo";
    default:
      return "unknown";
  }
}

// Opens a table read-only and shared, with its text left as stored (no code-page translation).
void OpenForReading(Context& context, const std::string& file, DbfFile& dbf) {
  // The open mode and the oem flag must be set on the descriptor before OpenDbf, which reads them
  // while it opens the file.
  dbf.file_name = file;
  dbf.open_mode = platform::kModeReadOnlyDenyNone;
  dbf.oem = false;
  engine::OpenDbf(context.engine, dbf);  // a failure halts through the engine
}

std::string FormattedDate(const std::string& yyyymmdd) {
  // Any text that is not exactly eight characters, including an empty date, is returned unchanged;
  // "12345678" becomes "1234-56-78".
  if (yyyymmdd.size() != 8) return yyyymmdd;
  return yyyymmdd.substr(0, 4) + "-" + yyyymmdd.substr(4, 2) + "-" + yyyymmdd.substr(6, 2);
}

// Prints the header and the field list of one table, as text or as one JSON object, without going
// through a work area.
int Info(const Args& args, Context& context) {
  args.Allow({"json"});
  DbfFile dbf;
  OpenForReading(context, args.Positional(1, "FILE"), dbf);
  // Two record counts are reported side by side: this one is worked out from the file's size, and
  // the next one is read from the header.
  const int32_t from_size = engine::CountRecordsFromSize(dbf);
  // A dBase II header keeps its count as a 16-bit little-endian value in bytes 1 and 2; header[1]
  // = 0x10 and header[2] = 0x02 give 0x0210 = 528.
  const uint32_t from_header = dbf.is_dbase2() ? dbf.header[1] | (dbf.header[2] << 8)
                                               : static_cast<uint32_t>(dbf.record_count);
  // Byte 29 of the header is reported as the language byte; dBase II tables report 0.
  const int language = dbf.is_dbase2() ? 0 : dbf.header[29];
  const bool production = engine::HasProductionIndex(dbf);
  char version_hex[8];
  // "0x" plus two hex digits plus the terminator fits the 8-byte buffer, because a uint8_t is at
  // most 0xFF.
  std::snprintf(version_hex, sizeof version_hex, "0x%02X", dbf.version());
  FILE* out = context.out;
  if (args.Flag("json")) {
    // The JSON form prints the date as it is stored, while the text form below passes it through
    // FormattedDate.
    std::fprintf(out,
                 "{\"file\": %s, \"version\": %d, \"version_hex\": \"%s\", \"version_name\": %s, "
                 "\"last_update\": \"%s\", \"records_header\": %u, \"records_size\": %d, "
                 "\"header_length\": %d, \"record_length\": %u, \"production_index\": %s, "
                 "\"language\": %d, \"fields\": [",
                 platform::json::Quote(dbf.file_name).c_str(), dbf.version(), version_hex,
                 platform::json::Quote(VersionName(dbf.version())).c_str(), dbf.date.c_str(),
                 from_header, from_size, dbf.header_length, dbf.record_length,
                 production ? "true" : "false", language);
    // Fields are joined with ", ", so only the first one is printed without a leading separator.
    for (size_t i = 0; i < dbf.fields.size(); ++i) {
      const auto& f = dbf.fields[i];
      std::fprintf(out,
                   "%s{\"name\": %s, \"type\": \"%c\", \"length\": %u, \"decimals\": %u, "
                   "\"offset\": %u}",
                   i == 0 ? "" : ", ", platform::json::Quote(f.name).c_str(), f.type, f.length,
                   f.decimals, f.offset);
    }
    std::fprintf(out, "]}\n");
  } else {
    std::fprintf(out, "File:               %s\n", dbf.file_name.c_str());
    std::fprintf(out, "Version:            %s (%s)\n", version_hex, VersionName(dbf.version()));
    std::fprintf(out, "Last update:        %s\n", FormattedDate(dbf.date).c_str());
    std::fprintf(out, "Records (header):   %u\n", from_header);
    std::fprintf(out, "Records (size):     %d\n", from_size);
    std::fprintf(out, "Header length:      %d\n", dbf.header_length);
    std::fprintf(out, "Record length:      %u\n", dbf.record_length);
    std::fprintf(out, "Production index:   %s\n", production ? "yes" : "no");
    std::fprintf(out, "Language byte:      0x%02X\n", language);
    std::fprintf(out, "Fields:             %d\n", dbf.field_count());
    std::fprintf(out, "  %3s  %-10s  %4s  %3s  %3s  %6s\n", "#", "Name", "Type", "Len", "Dec",
                 "Offset");
    for (size_t i = 0; i < dbf.fields.size(); ++i) {
      const auto& f = dbf.fields[i];
      // Fields are numbered from 1 in the text table, while the JSON form gives no number.
      std::fprintf(out, "  %3zu  %-10s  %4c  %3u  %3u  %6u\n", i + 1, f.name.c_str(), f.type,
                   f.length, f.decimals, f.offset);
    }
  }
  // Both output forms reach this point, so the table is closed after either one.
  engine::CloseDbf(context.engine, dbf);
  return 0;
}

// Only type 'M' counts as a memo; every other field type is read straight from the record buffer.
bool IsMemoField(const engine::FieldDesc& f) {
  return f.type == 'M';
}

// The memo of field `n` of the current record, as stored (no code-page translation); a memo
// that cannot be read halts through the engine.
std::string StoredMemo(engine::Engine& e, int n) {
  std::string text;
  // Field n (1-based) of the current record holds the memo's block number, read as an integer;
  // kTextBinary returns the bytes without translation.
  engine::ReadMemo(e, engine::CurrentWorkArea(e)->typed.Integer(n), engine::kTextBinary, &text);
  return text;
}

// Control characters of a memo in the tab-separated dump, so that each record stays one line.
std::string EscapeControls(const std::string& text) {
  // The backslash is escaped as well, so every escape can be read back without doubt; for example,
  // a stored "\t" becomes "\\t" and a real tab becomes "\t".
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        // Other bytes below 0x20 become \xHH, so byte 0x1A is written as "\x1A"; bytes 0x20 and
        // above are copied unchanged.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Sets the filter given with --filter (UTF-8 text) on the current area; a filter that does not
// compile ends the command through the engine.
void ApplyFilter(const Args& args, Context& context) {
  // Without --filter no filter is set, and the walk visits every record that the deleted-record
  // setting lets through.
  if (const auto filter = args.Option("filter")) {
    engine::Set_Filter_To(context.engine, ExpressionToAnsi(context, *filter));
  }
}

// Walks the table in the chosen order with the filter applied, and prints one line per record:
// tab-separated with a header, or one JSON object per line.
int Dump(const Args& args, Context& context) {
  args.Allow({"json", "ansi", "skip-deleted", "order", "filter"});
  engine::Engine& e = context.engine;
  const auto& pages = e.codepages();
  const bool ansi = args.Flag("ansi");
  // Read-only and shared. An OEM table's text is held as ANSI text, as filters expect it; it is
  // turned back into the stored bytes (the translation is one-to-one) and decoded from there.
  e.settings.ansi = ansi;
  // Both settings are read by USE, so they must be in place before the table is opened.
  e.settings.open_mode_override = platform::kModeReadOnlyDenyNone;
  engine::USE(e, QuoteForUse(args.Positional(1, "FILE")));
  engine::WorkArea& area = *engine::CurrentWorkArea(e);
  // This must be set before GoTop, because the walk reads it to decide whether deleted records are
  // skipped.
  engine::SetIgnoreDel(e, args.Flag("skip-deleted"));
  if (const auto order = args.Option("order")) {
    // The production index is opened first so that --order can name one of its tags; an unknown
    // tag ends the command through the engine.
    engine::SetIndexTo(e, "");
    engine::SetOrderToTag(e, *order);
  }
  // The filter is set after the order, so GoTop already starts at the first record that passes it.
  ApplyFilter(args, context);
  const bool json = args.Flag("json");
  FILE* out = context.out;
  if (!json) {
    std::fprintf(out, "RECNO\tDEL");
    for (const auto& f : area.dbf.fields)
      std::fprintf(out, "\t%s", f.name.c_str());
    std::fprintf(out, "\n");
  }
  // GoTop and SKIP follow the active tag and the filter, so the RECNO column may be out of
  // sequence or have gaps.
  for (engine::GoTop(e); !engine::dEOF(e); engine::SKIP(e, 1)) {
    const auto& record = area.dbf.record;
    // The first byte of the record buffer holds the deletion mark, and field offsets count from
    // the start of the buffer.
    const bool deleted = record[0] == engine::kRecordDeleted;
    const int32_t n = engine::RecNo(e);
    if (json) {
      std::fprintf(out, "{\"recno\": %d, \"deleted\": %s", n, deleted ? "true" : "false");
    } else {
      std::fprintf(out, "%d\t%s", n, deleted ? "*" : "");
    }
    for (size_t i = 0; i < area.dbf.fields.size(); ++i) {
      const engine::FieldDesc& f = area.dbf.fields[i];
      const bool memo = IsMemoField(f);
      std::string stored;
      if (memo) {
        stored = StoredMemo(e, static_cast<int>(i + 1));  // the bytes as stored
      } else {
        // Fields that are not memos are copied from the buffer at their offset and length, so
        // trailing padding is kept.
        stored.assign(reinterpret_cast<const char*>(record.data()) + f.offset, f.length);
        // Without --ansi the buffer holds the ANSI form of OEM bytes; AnsiToOem restores the
        // stored bytes, which are then decoded with the OEM page. Memos skip this step because
        // they are already read as stored.
        if (!ansi) pages.AnsiToOem(reinterpret_cast<uint8_t*>(stored.data()), stored.size());
      }
      // The page used here must match the one the bytes are in: ANSI with --ansi, OEM without it.
      const std::string text = platform::ToUtf8(ansi ? pages.ansi() : pages.oem(), stored);
      if (json) {
        std::fprintf(out, ", %s: %s", platform::json::Quote(f.name).c_str(),
                     platform::json::Quote(text).c_str());
      } else {
        // Only memos can hold line breaks or tabs, so only they are escaped; a character field is
        // printed as it is.
        std::fprintf(out, "\t%s", memo ? EscapeControls(text).c_str() : text.c_str());
      }
    }
    std::fprintf(out, json ? "}\n" : "\n");
  }
  // An empty USE closes the work area so that the next command starts without an open table.
  engine::USE(e, "");
  return 0;
}

// The number of records a GoTop/SKIP walk visits, shared or exclusive.
int Count(const Args& args, Context& context) {
  // Counts records that pass the filter and the deleted-record setting; the count is printed only
  // after the table is closed.
  args.Allow({"filter", "exclusive", "ansi", "skip-deleted"});
  engine::Engine& e = context.engine;
  const bool exclusive = args.Flag("exclusive");
  e.settings.ansi = args.Flag("ansi");
  // --exclusive sets two things: a deny-all open mode, and the EXCLUSIVE word appended to the USE
  // command below.
  e.settings.open_mode_override =
      exclusive ? platform::kModeReadOnlyDenyAll : platform::kModeReadOnlyDenyNone;
  engine::USE(e, QuoteForUse(args.Positional(1, "FILE")) + (exclusive ? " EXCLUSIVE" : ""));
  engine::SetIgnoreDel(e, args.Flag("skip-deleted"));
  ApplyFilter(args, context);
  long long count = 0;
  for (engine::GoTop(e); !engine::dEOF(e); engine::SKIP(e, 1))
    ++count;
  engine::USE(e, "");
  std::fprintf(context.out, "%lld\n", count);
  return 0;
}

// Turns "NAME,TYPE[,LEN[,DEC]]" into a field definition. "PRICE,N,10,2" has four parts, while
// "CODE,C" gets length 0 and 0 decimals.
engine::FieldDef ParseFieldDef(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // When no comma is left, comma - start with npos as comma still reaches the end of the text,
    // so the last part is taken whole.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The type must be exactly one character, so "A,,5" or "A,CH,5" is rejected; the letter itself
  // is not checked here.
  if (parts.size() < 2 || parts.size() > 4 || parts[1].size() != 1) {
    throw UsageError("--field wants NAME,TYPE,LEN,DEC: " + text);
  }
  engine::FieldDef def;
  def.name = parts[0];
  def.type = parts[1][0];
  // Length and decimals are optional, and both stay 0 when they are left out.
  def.length = parts.size() > 2 ? static_cast<int>(ParseInt(parts[2], "field length")) : 0;
  def.decimals = parts.size() > 3 ? static_cast<int>(ParseInt(parts[3], "field decimals")) : 0;
  return def;
}

// Creates a new table from the --field definitions in the order they are given, and optionally
// with a chosen memo type.
int Create(const Args& args, Context& context) {
  args.Allow({"field", "memo-type"});
  const std::string file = args.Positional(1, "FILE");
  std::vector<engine::FieldDef> fields;
  for (const std::string& text : args.Options("field"))
    fields.push_back(ParseFieldDef(text));
  if (fields.empty()) throw UsageError("at least one --field is needed");
  if (const auto memo = args.Option("memo-type")) {
    const long long type = ParseInt(*memo, "--memo-type");
    // Only these four values are accepted; any other value is a usage error, given before any file
    // is created.
    if (type != 0x83 && type != 0x8B && type != 0xF5 && type != 0x8C) {
      throw UsageError("--memo-type must be 0x83, 0x8B, 0xF5 or 0x8C");
    }
    // The memo type is passed to CreateDBF through the engine settings, so it must be set before
    // that call.
    context.engine.settings.memo_type = static_cast<uint8_t>(type);
  }
  DbfFile dbf;
  // CreateDBF reports its own failure, so only the exit code is returned here.
  if (!engine::CreateDBF(context.engine, dbf, file, fields)) return 1;
  std::fprintf(context.out, "created %s\n", dbf.file_name.c_str());
  return 0;
}

// Opens FILE shared in area 1 (a failure halts through the engine).
engine::WorkArea& UseTable(Context& context, const Args& args) {
  // The code-page setting must be set before USE, because USE reads it when it opens the table.
  engine::Engine& e = context.engine;
  e.settings.ansi = args.Flag("ansi");
  engine::USE(e, QuoteForUse(args.Positional(1, "FILE")));
  return *engine::CurrentWorkArea(e);
}

// Only the presence and the number format are checked here; the range is checked by GoToRecord.
int32_t RecnoOption(const Args& args) {
  const auto text = args.Option("recno");
  if (!text) throw UsageError("--recno N is needed");
  return static_cast<int32_t>(ParseInt(*text, "--recno"));
}

// Goes to record N, or fails with a usage error when the table has no such record.
void GoToRecord(Context& context, int32_t n) {
  engine::Engine& e = context.engine;
  // Record numbers are 1-based, and 0 is rejected as well; with 10 records, n = 11 gives "no
  // record 11 (the table has 10)".
  if (n < 1 || n > engine::RecCount(e)) {
    throw UsageError("no record " + std::to_string(n) + " (the table has " +
                     std::to_string(engine::RecCount(e)) + ")");
  }
  engine::GO(e, n);
}

// One FIELD=VALUE assignment, checked and converted before anything is written.
struct Assignment {
  // Points into the dataset's field list, so it can be used only while that table stays open.
  dataset::TField* field;
  dataset::FieldValue value;
};

// The --set assignments (UTF-8 text) as values of the table's fields; a value a field cannot
// take is a usage error.
std::vector<Assignment> ParseAssignments(Context& context, const Args& args,
                                         dataset::TTzDbf& table) {
  // Every value is converted before the caller calls Append or Edit, so one bad value leaves the
  // table untouched.
  engine::Engine& e = context.engine;
  const int ansi_page = e.codepages().ansi();
  std::vector<Assignment> assignments;
  for (const std::string& assignment : args.Options("set")) {
    // The name ends at the first '=', so "NOTE=a=b" sets NOTE to "a=b"; an empty name fails the
    // field lookup below.
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos) throw UsageError("--set wants FIELD=VALUE: " + assignment);
    const std::string name = assignment.substr(0, eq);
    const std::string value = assignment.substr(eq + 1);
    dataset::TField* field = table.FindField(name);
    if (field == nullptr) {
      throw UsageError("no field " + name + " in " + engine::CurrentWorkArea(e)->dbf.file_name);
    }
    dataset::FieldValue converted;
    switch (field->TypeLetter()) {
      case 'N':
      case 'F': {
        double number = 0;
        if (!platform::ParseNumber(value, &number)) {
          throw UsageError(name + ": not a number: " + value);
        }
        // A field with decimals takes a double. A field without them takes an integer only if the
        // number is whole and fits 32 bits: "42" is accepted, while "12.5" or "3000000000" is
        // rejected.
        if (field->Decimals() > 0) {
          converted = dataset::FieldValue::Double(number);
        } else {
          if (number != static_cast<double>(static_cast<int64_t>(number)) ||
              number < -2147483648.0 || number > 2147483647.0) {
            throw UsageError(name + ": not a whole number that fits the field: " + value);
          }
          converted = dataset::FieldValue::Integer(static_cast<int64_t>(number));
        }
        break;
      }
      case 'D':
        // An empty value leaves a default-constructed FieldValue, which is the value the field is
        // then given.
        if (!value.empty()) {
          const double julian = engine::DtosToJulian(value);
          // The value must be exactly eight characters and give a date that is not blank.
          if (value.size() != 8 || julian == engine::kBlankDate) {
            throw UsageError(name + ": not a date YYYYMMDD: " + value);
          }
          converted = dataset::FieldValue::Date(julian);
        }
        break;
      case 'L': {
        // Only the first character is looked at, so "Yes" is true, "no" is false and an empty
        // value is an error.
        const std::string v = value.empty() ? "" : std::string(1, value[0]);
        if (v != "T" && v != "t" && v != "Y" && v != "y" && v != "F" && v != "f" && v != "N" &&
            v != "n") {
          throw UsageError(name + ": not a logical (T, F, Y, N): " + value);
        }
        converted = dataset::FieldValue::Bool(v == "T" || v == "t" || v == "Y" || v == "y");
        break;
      }
      default: {  // C, and M: a new memo at the end of the memo file (empty: no memo)
        size_t missing = 0;
        // Text is converted from UTF-8 to the ANSI page, and one character that page cannot hold
        // rejects the whole assignment.
        const std::string text = platform::FromUtf8(ansi_page, value, &missing);
        if (missing > 0) throw UsageError(name + ": characters the table cannot store: " + value);
        converted = dataset::FieldValue::Text(text);
        break;
      }
    }
    assignments.push_back({field, std::move(converted)});
  }
  return assignments;
}

// Prints one memo exactly as stored in the memo file.
int PrintMemo(const Args& args, Context& context) {
  args.Allow({"recno", "field"});
  engine::Engine& e = context.engine;
  const auto field = args.Option("field");
  if (!field) throw UsageError("--field NAME is needed");
  // The ansi setting turns code-page translation off, so the bytes written are exactly those in
  // the memo file.
  e.settings.ansi = true;  // no code-page translation
  e.settings.open_mode_override = platform::kModeReadOnlyDenyNone;
  engine::USE(e, QuoteForUse(args.Positional(1, "FILE")));
  engine::WorkArea& area = *engine::CurrentWorkArea(e);
  // FieldNo returns 0 for an unknown name, and otherwise a 1-based position, hence the n - 1
  // below.
  const int n = engine::FieldNo(e, *field);
  if (n == 0) throw UsageError("no field " + *field + " in " + area.dbf.file_name);
  if (!IsMemoField(area.dbf.fields[static_cast<size_t>(n - 1)])) {
    throw UsageError(*field + " is not a memo field");
  }
  GoToRecord(context, RecnoOption(args));
  const std::string text = StoredMemo(e, n);
  // The memo is written with no newline added, so a byte-for-byte copy can be compared with the
  // file.
  std::fwrite(text.data(), 1, text.size(), context.out);
  engine::USE(e, "");
  return 0;
}

int LockFailed(Context& context, const char* operation) {
  // The engine shows the message, and the 1 becomes the command's exit code.
  context.engine.ShowEngineMessage("Lock failed [%s]", {std::string(operation)});
  return 1;
}

// The table through the dataset layer, as the program's windows edit it: shared, its
// production index kept in step, every write under its lock ("Lock failed [...]" when another
// station holds it).
std::unique_ptr<dataset::TTzDbf> OpenDataset(Context& context, const Args& args) {
  auto table = std::make_unique<dataset::TTzDbf>(context.engine);
  table->SetDbfFileName(args.Positional(1, "FILE"));
  // A missing file is not created, so a wrong path fails on Open instead of leaving a new empty
  // table.
  table->SetCreateIfNotFound(false);
  // --ansi selects ANSI text for the dataset; without it the table is treated as OEM.
  table->SetTableLanguage(args.Flag("ansi") ? dataset::TTableLanguage::tlAnsi
                                            : dataset::TTableLanguage::tlOem);
  table->Open();
  return table;
}

// Goes to record N of the dataset, or fails with a usage error when there is no such record.
void GoToRecord(dataset::TTzDbf& table, int32_t n) {
  const int32_t count = table.RecordCount();
  if (n < 1 || n > count) {
    throw UsageError("no record " + std::to_string(n) + " (the table has " + std::to_string(count) +
                     ")");
  }
  table.Go(n);
}

// Adds one record with the --set values under the dataset's locking, and prints its record number
// when Post succeeds.
int AppendRecord(const Args& args, Context& context) {
  args.Allow({"set", "ansi"});
  const auto table = OpenDataset(context, args);
  // The values are parsed before Append, so a usage error adds no blank record.
  const std::vector<Assignment> assignments = ParseAssignments(context, args, *table);
  table->Append();
  for (const Assignment& a : assignments)
    a.field->SetValue(a.value);
  const bool written = table->Post();
  // The new record number is read before Close, while the table is still positioned on that
  // record.
  const int32_t n = table->RecNo();
  table->Close();
  if (!written) return 1;
  std::fprintf(context.out, "appended record %d\n", n);
  return 0;
}

// Changes the --set fields of one record; fields that are not named keep their stored values.
int ReplaceRecord(const Args& args, Context& context) {
  args.Allow({"set", "recno", "ansi"});
  const auto table = OpenDataset(context, args);
  const int32_t n = RecnoOption(args);
  // The record number is checked before the values, so a bad --recno is reported first.
  GoToRecord(*table, n);
  const std::vector<Assignment> assignments = ParseAssignments(context, args, *table);
  // Editing starts from the record as it is stored now.
  table->Edit();
  for (const Assignment& a : assignments)
    a.field->SetValue(a.value);
  const bool written = table->Post();
  table->Close();
  if (!written) return 1;
  std::fprintf(context.out, "replaced record %d\n", n);
  return 0;
}

// Sets or clears the deletion mark of one record through the dataset; the record stays in the
// file.
int MarkRecord(const Args& args, Context& context, bool deleted) {
  args.Allow({"recno"});
  const auto table = OpenDataset(context, args);
  const int32_t n = RecnoOption(args);
  GoToRecord(*table, n);
  // Delete and Restore report whether the change was written, which decides the exit code.
  const bool written = deleted ? table->Delete() : table->Restore();
  table->Close();
  if (!written) return 1;
  std::fprintf(context.out, "%s record %d\n", deleted ? "deleted" : "recalled", n);
  return 0;
}

int ZapTable(const Args& args, Context& context) {
  args.Allow({});
  // Through the dataset layer, so that the production index is emptied with the table.
  const auto table = OpenDataset(context, args);
  // The file name is taken while the dataset still has the table open in the current work area.
  const std::string file = engine::CurrentWorkArea(context.engine)->dbf.file_name;
  const bool ok = table->Zap();
  table->Close();
  // A failed Zap is reported as the table being open at another station, and the table is left as
  // it was.
  if (!ok) {
    std::fprintf(context.err, "%s is open at another station: nothing was removed\n", file.c_str());
    return 1;
  }
  std::fprintf(context.out, "zapped %s\n", file.c_str());
  return 0;
}

// Writes a new, empty table with the same fields as FILE.
int CopyStructure(const Args& args, Context& context) {
  args.Allow({});
  engine::Engine& e = context.engine;
  // TARGET is read before the table is opened, so a missing argument is reported without opening
  // anything.
  const std::string target = args.Positional(2, "TARGET");
  UseTable(context, args);
  const bool ok = engine::CopyStruTo(e, target);
  engine::USE(e, "");
  if (!ok) return 1;
  std::fprintf(context.out, "created %s\n", target.c_str());
  return 0;
}

// Takes a lock on a record or for appending, holds it for --hold seconds and then releases it, so
// locking at other stations can be tried.
int HoldLock(const Args& args, Context& context) {
  args.Allow({"recno", "append", "hold"});
  engine::Engine& e = context.engine;
  const auto hold = args.Option("hold");
  if (!hold) throw UsageError("--hold SECONDS is needed");
  const long long seconds = ParseInt(*hold, "--hold");
  if (seconds < 0) throw UsageError("--hold must not be negative");
  const bool append = args.Flag("append");
  // Exactly one of the two must be given; giving both or neither is a usage error.
  if (append == args.Option("recno").has_value()) throw UsageError("give --recno N or --append");
  UseTable(context, args);
  if (append) {
    if (!engine::ALock(e)) return LockFailed(context, "Insert");
  } else {
    GoToRecord(context, RecnoOption(args));
    if (!engine::RLock(e)) return LockFailed(context, "Post");
  }
  std::fprintf(context.out, "locked\n");
  // The flush makes sure a process that waits for "locked" sees it before the sleep begins.
  std::fflush(context.out);
  // The wait is capped at 86400 seconds. The largest value, 86,400,000 ms, fits in a uint32_t.
  platform::SleepMs(static_cast<uint32_t>(std::min<long long>(seconds, 86400) * 1000));
  engine::Unlock(e);
  engine::USE(e, "");
  return 0;
}

}  // namespace

int RunDbf(const std::vector<std::string>& words, Context& context) {
  // The second list names the options that are read as flags; each action then limits the accepted
  // options with Allow.
  const Args args(words, {"json", "ansi", "skip-deleted", "append", "exclusive"});
  const std::string action = args.Positional(0, "dbf action");
  if (action == "info") return Info(args, context);
  if (action == "dump") return Dump(args, context);
  if (action == "count") return Count(args, context);
  if (action == "create") return Create(args, context);
  if (action == "append") return AppendRecord(args, context);
  if (action == "replace") return ReplaceRecord(args, context);
  if (action == "delete") return MarkRecord(args, context, true);
  if (action == "recall") return MarkRecord(args, context, false);
  if (action == "zap") return ZapTable(args, context);
  if (action == "copy-structure") return CopyStructure(args, context);
  if (action == "lock") return HoldLock(args, context);
  if (action == "memo") return PrintMemo(args, context);
  // Any action that is not named above is a usage error.
  throw UsageError("unknown dbf action: " + action);
}

}  // namespace rotu::cli
