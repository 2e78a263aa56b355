// rotu dbf: inspect, dump and create table files.
#include <cstdio>
#include <string>
#include <vector>

#include "app/rotu/cli.h"
#include "app/rotu/json.h"
#include "engine/table/dbf.h"
#include "platform/codepage.h"

namespace rotu::cli {
namespace {

using engine::DbfFile;

const char* VersionName(uint8_t version) {
  switch (version) {
    case engine::kDbaseII: return "dBase II";
    case engine::kDbaseIII: return "dBase III/IV, no memo";
    case engine::kDbaseIIIMemo: return "dBase III with memo";
    case engine::kDbaseIVMemo: return "dBase IV with memo";
    case engine::kFoxProMemo: return "FoxPro with memo";
    case engine::kLevel7: return "level 7, no memo";
    case engine::kLevel7Memo: return "level 7 with memo";
    default: return "unknown";
  }
}

// Opens a table read-only and shared, with its text left as stored (no code-page translation).
void OpenForReading(Context& context, const std::string& file, DbfFile& dbf) {
  dbf.file_name = file;
  dbf.open_mode = platform::kModeReadOnlyDenyNone;
  dbf.oem = false;
  engine::OpenDbf(context.engine, dbf);  // a failure halts through the engine
}

std::string FormattedDate(const std::string& yyyymmdd) {
  if (yyyymmdd.size() != 8) return yyyymmdd;
  return yyyymmdd.substr(0, 4) + "-" + yyyymmdd.substr(4, 2) + "-" + yyyymmdd.substr(6, 2);
}

int Info(const Args& args, Context& context) {
  args.Allow({"json"});
  DbfFile dbf;
  OpenForReading(context, args.Positional(1, "FILE"), dbf);
  const int32_t from_size = engine::CountRecordsFromSize(dbf);
  const uint32_t from_header = dbf.is_dbase2() ? dbf.header[1] | (dbf.header[2] << 8)
                                               : static_cast<uint32_t>(dbf.record_count);
  const int language = dbf.is_dbase2() ? 0 : dbf.header[29];
  const bool production = engine::HasProductionIndex(dbf);
  char version_hex[8];
  std::snprintf(version_hex, sizeof version_hex, "0x%02X", dbf.version());
  FILE* out = context.out;
  if (args.Flag("json")) {
    std::fprintf(out,
                 "{\"file\": %s, \"version\": %d, \"version_hex\": \"%s\", \"version_name\": %s, "
                 "\"last_update\": \"%s\", \"records_header\": %u, \"records_size\": %d, "
                 "\"header_length\": %d, \"record_length\": %u, \"production_index\": %s, "
                 "\"language\": %d, \"fields\": [",
                 JsonString(dbf.file_name).c_str(), dbf.version(), version_hex,
                 JsonString(VersionName(dbf.version())).c_str(), dbf.date.c_str(), from_header,
                 from_size, dbf.header_length, dbf.record_length, production ? "true" : "false",
                 language);
    for (size_t i = 0; i < dbf.fields.size(); ++i) {
      const auto& f = dbf.fields[i];
      std::fprintf(out,
                   "%s{\"name\": %s, \"type\": \"%c\", \"length\": %u, \"decimals\": %u, "
                   "\"offset\": %u}",
                   i == 0 ? "" : ", ", JsonString(f.name).c_str(), f.type, f.length, f.decimals,
                   f.offset);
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
      std::fprintf(out, "  %3zu  %-10s  %4c  %3u  %3u  %6u\n", i + 1, f.name.c_str(), f.type,
                   f.length, f.decimals, f.offset);
    }
  }
  engine::CloseDbf(context.engine, dbf);
  return 0;
}

int Dump(const Args& args, Context& context) {
  args.Allow({"json", "ansi"});
  DbfFile dbf;
  OpenForReading(context, args.Positional(1, "FILE"), dbf);
  const auto& pages = context.engine.codepages();
  const int codepage = args.Flag("ansi") ? pages.ansi() : pages.oem();
  const bool json = args.Flag("json");
  FILE* out = context.out;
  if (!json) {
    std::fprintf(out, "RECNO\tDEL");
    for (const auto& f : dbf.fields) std::fprintf(out, "\t%s", f.name.c_str());
    std::fprintf(out, "\n");
  }
  // Shared tables are read as far as the file goes: other stations may have appended records
  // without rewriting the header yet.
  const int32_t count = engine::CountRecordsFromSize(dbf);
  dbf.record_count = count;
  for (int32_t n = 1; n <= count; ++n) {
    engine::GetDbfRecord(context.engine, dbf, n);
    const bool deleted = dbf.record[0] == engine::kRecordDeleted;
    if (json) {
      std::fprintf(out, "{\"recno\": %d, \"deleted\": %s", n, deleted ? "true" : "false");
    } else {
      std::fprintf(out, "%d\t%s", n, deleted ? "*" : "");
    }
    for (const auto& f : dbf.fields) {
      const std::string stored(reinterpret_cast<const char*>(dbf.record.data()) + f.offset,
                               f.length);
      const std::string text = platform::ToUtf8(codepage, stored);
      if (json) {
        std::fprintf(out, ", %s: %s", JsonString(f.name).c_str(), JsonString(text).c_str());
      } else {
        std::fprintf(out, "\t%s", text.c_str());
      }
    }
    std::fprintf(out, json ? "}\n" : "\n");
  }
  engine::CloseDbf(context.engine, dbf);
  return 0;
}

engine::FieldDef ParseFieldDef(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() < 2 || parts.size() > 4 || parts[1].size() != 1) {
    throw UsageError("--field wants NAME,TYPE,LEN,DEC: " + text);
  }
  engine::FieldDef def;
  def.name = parts[0];
  def.type = parts[1][0];
  def.length = parts.size() > 2 ? static_cast<int>(ParseInt(parts[2], "field length")) : 0;
  def.decimals = parts.size() > 3 ? static_cast<int>(ParseInt(parts[3], "field decimals")) : 0;
  return def;
}

int Create(const Args& args, Context& context) {
  args.Allow({"field", "memo-type"});
  const std::string file = args.Positional(1, "FILE");
  std::vector<engine::FieldDef> fields;
  for (const std::string& text : args.Options("field")) fields.push_back(ParseFieldDef(text));
  if (fields.empty()) throw UsageError("at least one --field is needed");
  if (const auto memo = args.Option("memo-type")) {
    const long long type = ParseInt(*memo, "--memo-type");
    if (type != 0x83 && type != 0x8B && type != 0xF5 && type != 0x8C) {
      throw UsageError("--memo-type must be 0x83, 0x8B, 0xF5 or 0x8C");
    }
    context.engine.settings.memo_type = static_cast<uint8_t>(type);
  }
  DbfFile dbf;
  if (!engine::CreateDBF(context.engine, dbf, file, fields)) return 1;
  std::fprintf(context.out, "created %s\n", dbf.file_name.c_str());
  return 0;
}

}  // namespace

int RunDbf(const std::vector<std::string>& words, Context& context) {
  const Args args(words, {"json", "ansi"});
  const std::string action = args.Positional(0, "dbf action (info, dump, create)");
  if (action == "info") return Info(args, context);
  if (action == "dump") return Dump(args, context);
  if (action == "create") return Create(args, context);
  throw UsageError("unknown dbf action: " + action);
}

}  // namespace rotu::cli
