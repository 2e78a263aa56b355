// Work areas: opening tables in numbered areas, the current record and its two buffers,
// navigation in natural and index order with hidden deleted records and a filter, field access,
// editing, copying a structure and sequential search.
//
// Outline:
//   1. Helpers (current-area checks, text and number conversions)
//   2. Areas and opening (Select, USE, closing)
//   3. Record buffers (RawToTyped, TypedToRaw, ClearRecord)
//   4. Navigation (GoTop, GoBottom, SKIP, GO)
//   5. Fields
//   6. Editing (Replace, Append, DeleteRec, RecallRec, Zap, CopyStruTo)
//   7. Visibility and search (filters, Locate, LocateFields)
#include "engine/table/workarea.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/table/dates.h"
#include "engine/table/engine.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace rotu::engine {
namespace {

using platform::kOk;
using platform::OsError;

// ===========================================================================================
// 1. Helpers
// ===========================================================================================

using platform::Trim;
using platform::UpperAscii;

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// False when no index_active hook is set, so every index branch in this file is skipped when no
// index engine is attached.
bool IndexActive(Engine& engine) {
  return engine.index_hooks.index_active && engine.index_hooks.index_active(engine);
}

// An unset hook does nothing, which lets the callers below invoke optional index hooks without
// testing them.
void Hook(Engine& engine, const std::function<void(Engine&)>& hook) {
  if (hook) hook(engine);
}

// A number right-aligned in a field of `length` with `decimals`; asterisks when it does not fit.
std::string FormatNumber(double value, int length, int decimals) {
  // The buffer starts as `length` blanks, and NumberFieldText overwrites exactly that many
  // characters.
  std::string text(static_cast<size_t>(length), ' ');
  NumberFieldText(value, length, decimals, text.data());
  return text;
}

std::string FormatInteger(int64_t value, int length) {
  std::string text(static_cast<size_t>(length), ' ');
  IntegerFieldText(value, length, text.data());
  return text;
}

// Date texts that mean "no date".
bool IsBlankDateText(std::string_view text) {
  // The blank forms of 8- and 10-character dates with '/', '-' or '.' separators, plus the empty
  // text. Any other text is handled as a date.
  static constexpr std::string_view kBlank[] = {"",           "        ",   "          ",
                                                "  /  /  ",   "  /  /    ", "  -  -  ",
                                                "  -  -    ", "  .  .  ",   "  .  .    "};
  return std::find(std::begin(kBlank), std::end(kBlank), text) != std::end(kBlank);
}

// A walk in index order meets each record once; more steps than records means the index is
// damaged (its nodes share children or loop), and the walk stops instead of going on and on.
bool IndexWalkTooLong(Engine& engine, const WorkArea& area, int64_t steps, const char* operation) {
  // The +1 allows one step beyond the record count. With 100 records, 101 steps pass and the 102nd
  // reports a corrupted index.
  if (steps <= int64_t{area.dbf.record_count} + 1) return false;
  engine.ReportError(kErrCorruptedIndex,
                     "Index file corrupted. " + area.dbf.file_name + " [" + operation + "]");
  return true;
}

void ReadAndDecode(Engine& engine, WorkArea& area, int32_t n, bool* ok) {
  *ok = GetDbfRecord(engine, area.dbf, n);
  if (*ok) RawToTyped(engine, area);
}

// The end position: blank buffers, record count + 1, both end flags.
void PositionAtEnd(Engine& engine, WorkArea& area) {
  // ClearRecord blanks the raw record and re-assigns it, so the typed fields read blank rather
  // than the last record's values.
  ClearRecord(engine);
  area.dbf.current_record = area.dbf.record_count + 1;
  area.dbf.eof = true;
  area.dbf.bof = true;
}

void FreeFilter(Engine& engine, WorkArea& area) {
  // Frees through the expression hook only when one is set; the pointer is cleared either way, so
  // a stale filter is never evaluated.
  if (area.filter != nullptr && engine.expr_hooks.free) engine.expr_hooks.free(engine, area.filter);
  area.filter = nullptr;
}

bool AreaVisible(Engine& engine, WorkArea& area) {
  // Reads the raw record's first byte rather than the typed buffer, so records read during a walk
  // can be tested without being decoded. When no evaluate hook is set, a set filter hides nothing.
  if (area.hide_deleted && !area.dbf.record.empty() && area.dbf.record[0] == kRecordDeleted) {
    return false;
  }
  if (area.filter != nullptr && engine.expr_hooks.evaluate) {
    return engine.expr_hooks.evaluate(engine, area.filter);
  }
  return true;
}

// ===========================================================================================
// 2. Areas and opening
// ===========================================================================================

// Closes area `n`: indexes, locks, memo file, filter, then the table (header written if needed).
void CloseArea(Engine& engine, int n) {
  // An empty slot makes this a no-op. Otherwise the area becomes current for the duration, because
  // the hooks, Unlock and CloseMemofile act on the current area. The previous selection is
  // restored before the slot is freed.
  std::unique_ptr<WorkArea>& slot = engine.area_slot(n);
  if (!slot) return;
  WorkArea& area = *slot;
  const int saved = engine.current_area();
  engine.set_current_area(n);
  if (IndexActive(engine)) Hook(engine, engine.index_hooks.close_indexes);
  // Brings a shared table's count up to date from the file size before the table is closed.
  RefreshRecCount(area);
  Unlock(engine);
  area.swap.clear();
  if (area.memo) CloseMemofile(engine);
  FreeFilter(engine, area);
  CloseDbf(engine, area.dbf);
  engine.set_current_area(saved);
  slot.reset();
}

}  // namespace

bool Select(Engine& engine, int area) {
  // Areas 1 to kMaxSelectableArea can be chosen directly. Area 0 picks the lowest empty one among
  // them, and any other number is an error.
  if (area >= 1 && area <= kMaxSelectableArea) {
    engine.set_current_area(area);
    return true;
  }
  if (area == 0) {
    for (int n = 1; n <= kMaxSelectableArea; ++n) {
      if (!engine.area_slot(n)) {
        engine.set_current_area(n);
        return true;
      }
    }
    engine.ReportError(kErrInvalidParameter, "No free workarea available [Select(0)]");
    return false;
  }
  engine.ReportError(kErrInvalidParameter,
                     "Invalid workarea selected = [Select(" + std::to_string(area) + ")]");
  return false;
}

int CurrentArea(const Engine& engine) {
  return engine.current_area();
}

WorkArea* CurrentWorkArea(Engine& engine) {
  const int n = engine.current_area();
  // Accepts numbers up to kWorkAreaSlots, a wider range than Select allows. An out-of-range number
  // or an empty slot gives null.
  if (n < 1 || n > kWorkAreaSlots) return nullptr;
  return engine.area_slot(n).get();
}

WorkArea* RequireArea(Engine& engine, const char* operation) {
  WorkArea* area = CurrentWorkArea(engine);
  if (area == nullptr) {
    // Reports kErrNoDatabase and returns null; every caller returns early on null.
    engine.ReportError(kErrNoDatabase,
                       std::string("No database in use [") + operation +
                           "]  WorkArea = " + std::to_string(engine.current_area()));
  }
  return area;
}

void RefreshRecCount(WorkArea& area) {
  // An exclusive area keeps its count in memory, since no other station can append. A shared one
  // is recounted from the file size, which picks up records appended elsewhere.
  if (!area.exclusive) area.dbf.record_count = CountRecordsFromSize(area.dbf);
}

bool USE(Engine& engine, const std::string& command) {
  const int number = engine.current_area();
  if (number < 1 || number > kWorkAreaSlots) {
    engine.ReportError(kErrInvalidParameter,
                       "Invalid workarea selected = [Select(" + std::to_string(number) + ")]");
    return false;
  }
  // Whatever this area had open is closed first, so an empty command only closes the area and
  // returns true.
  CloseArea(engine, number);
  std::string text = Trim(command);
  if (text.empty()) return true;

  bool exclusive = false;
  // Only the exact uppercase " EXCLUSIVE", with its leading blank, is recognised; erasing 10
  // characters removes exactly that text.
  if (const size_t at = text.find(" EXCLUSIVE"); at != std::string::npos) {
    text.erase(at, 10);
    exclusive = true;
  }
  std::string alias;
  // The alias is the first word after " ALIAS ". Everything from " ALIAS " on is removed from the
  // file text, including any words after the alias.
  if (const size_t at = text.find(" ALIAS "); at != std::string::npos) {
    std::string rest = Trim(text.substr(at + 7));
    // When no further blank exists, find returns npos and the min with 64 caps the alias length.
    alias = rest.substr(0, std::min<size_t>(rest.find(' '), 64));
    text.erase(at);
  }
  std::string file = platform::FullPath(Trim(text));
  if (!platform::HasExtension(file)) file += ".DBF";
  if (alias.empty()) {
    // Without ALIAS, the alias is the file's base name with its extension removed.
    alias = platform::BaseName(file);
    if (platform::HasExtension(alias))
      alias.erase(alias.size() - platform::Extension(alias).size() - 1);
  }
  alias = UpperAscii(alias.substr(0, 64));

  const EngineSettings& settings = engine.settings;
  // A deny-all shared mode makes every open exclusive, and with locking disabled every open is
  // deny-all and exclusive. An explicit override then replaces the mode but leaves the exclusive
  // flag as decided here.
  exclusive = exclusive || settings.shared_open_mode == platform::kModeReadWriteDenyAll;
  uint8_t mode = exclusive ? platform::kModeReadWriteDenyAll : settings.shared_open_mode;
  if (!settings.locking_enabled) {
    mode = platform::kModeReadWriteDenyAll;
    exclusive = true;
  }
  if (settings.open_mode_override) mode = *settings.open_mode_override;

  auto area = std::make_unique<WorkArea>();
  area->number = number;
  area->dbf.file_name = file;
  area->dbf.open_mode = mode;
  area->dbf.oem = !settings.ansi;
  if (!OpenDbf(engine, area->dbf)) return false;
  area->alias = alias;
  area->exclusive = exclusive;
  // Sizes the typed buffer for this table's fields; RawToTyped and every field accessor rely on
  // it.
  area->typed.Layout(area->dbf.fields);

  // The alias check runs after the open, so a clash closes the just-opened table again. The area
  // is placed in its slot only once the check passes.
  for (int n = 1; n <= kWorkAreaSlots; ++n) {
    const auto& other = engine.area_slot(n);
    if (other && n != number && other->alias == alias) {
      CloseDbf(engine, area->dbf);
      engine.ReportError(kErrInvalidParameter,
                         "Alias name " + Quoted(alias) + " already in use." + " [USE]");
      return false;
    }
  }
  // The area must be in its slot before ClearRecord and GoTop run, because both find it through
  // the current area.
  WorkArea& placed = *(engine.area_slot(number) = std::move(area));
  if (placed.dbf.record_count < 1) {
    ClearRecord(engine);
    placed.dbf.bof = placed.dbf.eof = true;
  } else {
    GoTop(engine);
  }
  // The swap buffer matches the typed layout size; Replace refuses index maintenance when the
  // sizes differ.
  placed.swap.assign(placed.typed.size(), 0);
  if (placed.dbf.has_memo && !OpenMemofile(engine, file)) {
    // The memo open's error code is taken before CloseArea runs, so the report below carries that
    // code.
    const uint16_t code = engine.ErrorCode();
    const std::string size = std::to_string(placed.typed.size());
    CloseArea(engine, number);
    engine.ReportError(code,
                       "Problem opening memo file [USE(" + command + ",<@Buffer>," + size + ")]");
    return false;
  }
  return true;
}

void CloseAllAreas(Engine& engine) {
  // Closes only areas 1 to kMaxSelectableArea and then selects area 1.
  for (int n = 1; n <= kMaxSelectableArea; ++n)
    CloseArea(engine, n);
  engine.set_current_area(1);
}

// ===========================================================================================
// 3. Record buffers
// ===========================================================================================

void RawToTyped(Engine& engine, WorkArea& area) {
  // Only the deletion mark is read now; the fields decode on first access, using the date settings
  // in force at this call.
  area.typed.Assign(area.dbf.record.data(), area.dbf.record.size(), engine.settings.dates);
}

namespace {

// Whether field i must keep its stored text because the typed form cannot hold it: an integer
// field whose stored number lies beyond 32 bits (the typed value is its leading part that fits),
// or a date the typed text shows but cannot carry back (its century under a two-digit date
// format). Writing another field of the record then leaves such a field as it was.
bool KeepStored(const DateSettings& dates, const FieldDesc& f, std::string_view stored,
                const TypedRecord& typed, int i) {
  switch (f.type) {
    case 'N':
    case 'F': {
      if (f.decimals > 0) return false;
      const std::string text = Trim(stored);
      const double whole = platform::LeadingNumber(text);
      // For example, stored "3000000000" is beyond 32 bits, and LeadingInt32 keeps 300000000. If
      // the typed value still equals that, the field was not edited, so the stored text is kept.
      return (whole > 2147483647.0 || whole < -2147483648.0) &&
             typed.Integer(i) == LeadingInt32(text);
    }
    case 'D':
      // An unchanged date is one whose typed text still equals what the stored date decodes to
      // now. That keeps a century a two-digit format would otherwise lose.
      return typed.Text(i) == DtosToDtoc(dates, stored.substr(0, 8));
    default:
      return false;
  }
}

}  // namespace

void NumberFieldText(double value, int length, int decimals, char* out) {
  const size_t width = static_cast<size_t>(std::max(length, 0));
  char buf[platform::kFixedTextCapacity];
  // A non-finite value is given a length of width + 1, which forces asterisks. The output is
  // always exactly max(length, 0) characters.
  const size_t n = std::isfinite(value) ? platform::FormatFixed(value, decimals, buf) : width + 1;
  if (n > width) {
    std::fill_n(out, width, '*');
    return;
  }
  std::fill_n(out, width - n, ' ');
  std::copy_n(buf, n, out + (width - n));
}

void IntegerFieldText(int64_t value, int length, char* out) {
  const size_t width = static_cast<size_t>(std::max(length, 0));
  char buf[24];
  const auto [end, error] = std::to_chars(buf, buf + sizeof buf, value);
  // A conversion error is treated like text too long for the field. For example, 12345 in a 4-wide
  // field gives "****".
  const size_t n = error == std::errc() ? static_cast<size_t>(end - buf) : width + 1;
  if (n > width) {
    std::fill_n(out, width, '*');
    return;
  }
  std::fill_n(out, width - n, ' ');
  std::copy_n(buf, n, out + (width - n));
}

void TypedToRaw(Engine& engine, WorkArea& area) {
  DbfFile& dbf = area.dbf;
  // The deletion byte comes from the typed buffer, so set_deleted only reaches the raw record
  // here.
  dbf.record[0] = area.typed.deleted() ? kRecordDeleted : kRecordLive;
  for (int i = 1; i <= dbf.field_count(); ++i)
    TypedFieldToRaw(engine, area, i);
}

void TypedFieldToRaw(Engine& engine, WorkArea& area, int i) {
  DbfFile& dbf = area.dbf;
  const TypedRecord& typed = area.typed;
  const DateSettings& dates = engine.settings.dates;
  const FieldDesc& f = dbf.fields[static_cast<size_t>(i - 1)];
  const std::string_view stored(reinterpret_cast<const char*>(dbf.record.data()) + f.offset,
                                f.length);
  // Returns before building any text, so the stored bytes of such a field stay untouched.
  if (KeepStored(dates, f, stored, typed, i)) return;
  std::string raw;
  switch (f.type) {
    case 'C':
      // Text longer than the field is cut here; shorter text is blank-padded by the resize below.
      raw = std::string(typed.Text(i).substr(0, f.length));
      break;
    case 'D': {
      const std::string_view text = typed.Text(i);
      // Starts as eight blanks, the stored form of no date, and stays that way for blank,
      // malformed or out-of-range text.
      raw = "        ";
      if (IsBlankDateText(text)) break;
      // Text of the expected length (10 with century, 8 without) goes straight to SplitDateText;
      // other lengths must first pass IsValidDateText.
      if (text.size() != (dates.century ? 10u : 8u) && !IsValidDateText(dates, text)) break;
      int year = 0;
      int month = 0;
      int day = 0;
      // The parts are checked only to fit the eight-digit form; %04d%02d%02d pads each part with
      // zeros.
      if (SplitDateText(dates, text, &year, &month, &day) && year >= 0 && year <= 9999 &&
          month >= 0 && month <= 99 && day >= 0 && day <= 99) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
        raw = buf;
      }
      break;
    }
    case 'N':
    case 'F':
      // Numbers with decimals are stored from the double, and those without from the 32-bit
      // integer, right-aligned to the field length.
      raw = f.decimals > 0 ? FormatNumber(typed.Double(i), f.length, f.decimals)
                           : FormatInteger(typed.Integer(i), f.length);
      break;
    case 'L':
      raw = typed.Logical(i) ? "T" : "F";
      break;
    default:  // M
      // No memo is stored as blanks, as other dBase software writes it (some of it would read
      // "0" as block 0, the memo file's header); both mean no memo to the engine.
      raw = typed.Integer(i) == 0 ? std::string(f.length, ' ')
                                  : FormatInteger(typed.Integer(i), f.length);
      break;
  }
  // Pads or cuts to exactly the field length, so the copy never reaches a neighbouring field.
  raw.resize(f.length, ' ');
  std::copy(raw.begin(), raw.end(), dbf.record.begin() + f.offset);
}

void ClearRecord(Engine& engine) {
  WorkArea* area = RequireArea(engine, "ClearRecord");
  if (area == nullptr) return;
  // Every byte becomes a blank, including the deletion flag, before the record is re-assigned to
  // the typed buffer.
  std::fill(area->dbf.record.begin(), area->dbf.record.end(), ' ');
  RawToTyped(engine, *area);
}

// ===========================================================================================
// 4. Navigation
// ===========================================================================================

int32_t RecCount(Engine& engine) {
  WorkArea* area = RequireArea(engine, "RecCount");
  if (area == nullptr) return 0;
  // Recounts before answering, so a shared table reports records other stations have appended.
  RefreshRecCount(*area);
  return area->dbf.record_count;
}

int32_t RecNo(Engine& engine) {
  WorkArea* area = RequireArea(engine, "RecNo");
  return area == nullptr ? 0 : area->dbf.current_record;
}

int RecSize(Engine& engine) {
  WorkArea* area = RequireArea(engine, "RecSize");
  return area == nullptr ? 0 : area->dbf.record_length;
}

bool dEOF(Engine& engine) {
  WorkArea* area = RequireArea(engine, "dEOF");
  if (area == nullptr) return true;
  // Other stations only ever add records to a shared table, so a count taken from the file
  // size can only tell something new when the current number lies beyond the known count.
  if (area->dbf.current_record > area->dbf.record_count) RefreshRecCount(*area);
  // A position past the count sets the end flag, so the flag can turn on here without any move.
  if (area->dbf.current_record > area->dbf.record_count) area->dbf.eof = true;
  // With an index active, the end is the index's end as the hook reports it, not the table's flag.
  if (IndexActive(engine)) return engine.index_hooks.at_index_end(engine);
  return area->dbf.eof;
}

bool dBOF(Engine& engine) {
  WorkArea* area = RequireArea(engine, "dBOF");
  if (area == nullptr) return true;
  if (IndexActive(engine)) return engine.index_hooks.at_index_start(engine);
  return area->dbf.bof;
}

// Records passed over while looking for a visible one are read but not decoded: visibility is
// decided on the raw record, and only the record the move ends on is decoded.
void GoTop(Engine& engine) {
  WorkArea* area = RequireArea(engine, "GoTop");
  if (area == nullptr) return;
  RefreshRecCount(*area);
  // An empty table leaves the position and the buffers as they are.
  if (area->dbf.record_count == 0) return;
  const bool indexed = IndexActive(engine);
  const IndexHooks& hooks = engine.index_hooks;
  DbfFile& dbf = area->dbf;
  int32_t candidate = 1;
  if (indexed) {
    Hook(engine, hooks.begin_access);
    // The index holds what other stations appended up to now.
    RefreshRecCount(*area);
    candidate = hooks.first_key_record(engine);
    // A first key beyond the record count means no usable record, so the area goes to the end
    // position.
    if (candidate > dbf.record_count) {
      PositionAtEnd(engine, *area);
      Hook(engine, hooks.end_access);
      return;
    }
  }
  BeginMove(dbf);
  bool ok = GetDbfRecordInMove(engine, dbf, candidate);
  int64_t steps = 0;
  // Walks until it reaches a visible record; a candidate past the record count ends the walk at
  // the end position.
  while (ok && !AreaVisible(engine, *area) && !dbf.eof) {
    if (indexed && IndexWalkTooLong(engine, *area, ++steps, "GoTop")) {
      PositionAtEnd(engine, *area);
      break;
    }
    if (indexed) {
      // At the index end, the candidate is pushed past the count, which ends the walk below.
      candidate = hooks.at_index_end(engine) ? dbf.record_count + 1 : hooks.next_key_record(engine);
    } else {
      ++candidate;
    }
    if (candidate > dbf.record_count) {
      PositionAtEnd(engine, *area);
      if (indexed) Hook(engine, hooks.sync_to_record);
      break;
    }
    ok = GetDbfRecordInMove(engine, dbf, candidate);
  }
  // Only the record the walk stops on is decoded; at the end, PositionAtEnd has already cleared
  // the buffers.
  if (ok && !dbf.eof) RawToTyped(engine, *area);
  if (indexed) {
    Hook(engine, hooks.finish_move);
    Hook(engine, hooks.end_access);
  }
}

void GoBottom(Engine& engine) {
  WorkArea* area = RequireArea(engine, "GoBottom");
  if (area == nullptr) return;
  RefreshRecCount(*area);
  DbfFile& dbf = area->dbf;
  if (dbf.record_count == 0) return;
  const bool indexed = IndexActive(engine);
  const IndexHooks& hooks = engine.index_hooks;
  // Without an index the walk starts at the last record number; with one, at the last key's
  // record.
  int32_t candidate = dbf.record_count;
  if (indexed) {
    Hook(engine, hooks.begin_access);
    candidate = hooks.last_key_record(engine);
    if (candidate > dbf.record_count) {
      PositionAtEnd(engine, *area);
      Hook(engine, hooks.finish_move);
      Hook(engine, hooks.end_access);
      return;
    }
  }
  BeginMove(dbf);
  bool ok = GetDbfRecordInMove(engine, dbf, candidate);
  bool at_end = false;
  int64_t steps = 0;
  while (ok && !AreaVisible(engine, *area)) {
    if (indexed && IndexWalkTooLong(engine, *area, ++steps, "GoBottom")) {
      PositionAtEnd(engine, *area);
      at_end = true;
      break;
    }
    // Steps backwards. Without an index, a hidden record 1 means no visible record at all, and the
    // area goes to the end.
    int32_t previous = candidate - 1;
    bool none = previous < 1;
    if (indexed) {
      none = hooks.at_index_start(engine);
      if (!none) {
        previous = hooks.prior_key_record(engine);
        // A prior key equal to the current record means the index did not move, which is treated
        // like its start.
        none = previous == candidate;
      }
    }
    // No visible record: the area goes to the end position with both flags set, and the index is
    // told to mark both its start and its end.
    if (none) {
      PositionAtEnd(engine, *area);
      at_end = true;
      if (indexed) {
        Hook(engine, hooks.sync_to_record);
        Hook(engine, hooks.set_index_start);
        Hook(engine, hooks.set_index_end);
      }
      break;
    }
    candidate = previous;
    ok = GetDbfRecordInMove(engine, dbf, candidate);
  }
  // at_end guards against decoding over the blank buffers PositionAtEnd left.
  if (ok && !at_end) RawToTyped(engine, *area);
  if (indexed) {
    Hook(engine, hooks.finish_move);
    Hook(engine, hooks.end_access);
  }
}

bool SKIP(Engine& engine, int32_t n) {
  WorkArea* area = RequireArea(engine, "SKIP");
  if (area == nullptr) return false;
  DbfFile& dbf = area->dbf;
  // SKIP 0 rereads the current record from the file and decodes it, refreshing both buffers. At
  // the end or out of range, it only clears them and returns true.
  if (n == 0) {
    if (dbf.record_count > 0 && !dbf.eof && dbf.current_record >= 1 &&
        dbf.current_record <= dbf.record_count) {
      bool ok = false;
      ReadAndDecode(engine, *area, dbf.current_record, &ok);
      return ok;
    }
    ClearRecord(engine);
    return true;
  }
  // Moving forward from the end is an error, while moving backward from the beginning just returns
  // true (see below).
  if (n > 0 && dbf.eof) {
    engine.ReportError(kErrBeyondRange,
                       "Database " + Quoted(dbf.file_name) + " is past EOF." + " [SKIP]");
    return false;
  }
  if (dbf.record_count == 0) {
    dbf.bof = dbf.eof = true;
    engine.ReportError(kErrBeyondRange,
                       "Database " + Quoted(dbf.file_name) + " is empty." + " [SKIP]");
    return false;
  }
  if (n < 0 && dbf.bof) return true;

  dbf.bof = dbf.eof = false;
  const bool indexed = IndexActive(engine);
  const IndexHooks& hooks = engine.index_hooks;
  if (indexed) Hook(engine, hooks.begin_access);
  BeginMove(dbf);
  const bool forward = n > 0;
  // The number of visible records still to pass. It is held in 64 bits so that negating the most
  // negative int32 cannot overflow.
  int64_t remaining = forward ? int64_t{n} : -int64_t{n};
  bool ok = true;
  bool landed = false;
  int64_t steps = 0;
  while (remaining > 0) {
    // Steps spent reaching n visible records are subtracted, so only the extra steps over hidden
    // records count against the index. For example, SKIP 5 on 100 records reports an error at step
    // 107.
    if (indexed && IndexWalkTooLong(engine, *area, ++steps - (forward ? n : -int64_t{n}), "SKIP")) {
      ClearRecord(engine);
      dbf.current_record = dbf.record_count + 1;
      dbf.eof = true;
      ok = false;
      break;
    }
    const int32_t current = dbf.current_record;
    int32_t next = 0;
    bool boundary = false;
    if (indexed) {
      next = forward ? hooks.next_key_record(engine) : hooks.prior_key_record(engine);
      // A key of a record another station appended since this area last counted.
      if (next > dbf.record_count) RefreshRecCount(*area);
      // The index not moving, a number below 1, or a number beyond the refreshed count each mark
      // the boundary.
      boundary = next == current || next < 1 || next > dbf.record_count;
    } else if (forward) {
      // Other stations only ever add records while the table is shared: the count taken from
      // the file size matters when the walk reaches the end of the records known so far.
      next = current + 1;
      if (next > dbf.record_count) RefreshRecCount(*area);
      boundary = next > dbf.record_count;
    } else {
      next = current - 1;
      boundary = next < 1;
    }
    if (boundary) {
      if (forward) {
        ClearRecord(engine);
        dbf.current_record = dbf.record_count + 1;
        dbf.eof = true;
        if (indexed) Hook(engine, hooks.sync_to_record);
      } else {
        // Going before the first record lands on the top (the first visible record) with BOF set.
        // If no visible record is left there, the buffers are cleared.
        GoTop(engine);
        dbf.bof = true;
        if (indexed) Hook(engine, hooks.set_index_start);
        if (!AreaVisible(engine, *area) || dbf.eof) ClearRecord(engine);
      }
      break;
    }
    ok = GetDbfRecordInMove(engine, dbf, next);
    if (!ok) break;
    // Only visible records count toward n; hidden ones are read and passed over without being
    // decoded.
    if (AreaVisible(engine, *area) && --remaining == 0) landed = true;
  }
  // The record is decoded once, where the walk lands. A walk stopped by a boundary or a failed
  // read decodes nothing further here.
  if (landed) RawToTyped(engine, *area);
  if (indexed) {
    Hook(engine, hooks.end_access);
    Hook(engine, hooks.finish_move);
  }
  // Reaching a boundary still returns true; only a failed read or a damaged index gives false.
  return ok;
}

bool GO(Engine& engine, int32_t n) {
  WorkArea* area = RequireArea(engine, "GO");
  if (area == nullptr) return false;
  DbfFile& dbf = area->dbf;
  // Recounts only when n lies beyond the known count, which lets GO reach records appended by
  // other stations.
  if (n > dbf.record_count) RefreshRecCount(*area);
  const std::string detail = "Invalid record number = " + std::to_string(n) + " " + "Database " +
                             Quoted(dbf.file_name) + " [GO]";
  if (dbf.record_count == 0) {
    dbf.bof = dbf.eof = true;
    ClearRecord(engine);
    engine.ReportError(kErrBeyondRange, detail);
    return false;
  }
  // An out-of-range n makes the position count + 1 with EOF set, and the error is reported.
  if (n < 1 || n > dbf.record_count) {
    dbf.current_record = dbf.record_count + 1;
    dbf.eof = true;
    engine.ReportError(kErrBeyondRange, detail);
    return false;
  }
  dbf.bof = dbf.eof = false;
  const bool indexed = IndexActive(engine);
  if (indexed) Hook(engine, engine.index_hooks.begin_access);
  bool ok = false;
  // GO lands on record n whether or not it is deleted or filtered out; visibility is not tested.
  ReadAndDecode(engine, *area, n, &ok);
  if (indexed) {
    Hook(engine, engine.index_hooks.sync_to_record);
    Hook(engine, engine.index_hooks.finish_move);
    Hook(engine, engine.index_hooks.end_access);
  }
  return ok;
}

bool GoIfValid(Engine& engine, int32_t n) {
  // RecCount refreshes the count first. An out-of-range n returns false with no error report,
  // unlike GO.
  if (n < 1 || n > RecCount(engine)) return false;
  return GO(engine, n);
}

bool Dbf4RawGo(Engine& engine, int32_t n) {
  WorkArea* area = RequireArea(engine, "Dbf4RawGo");
  if (area == nullptr) return false;
  DbfFile& dbf = area->dbf;
  // Past the known count, with no recount, the area moves to the end and the call returns true;
  // only n <= 0 is an error.
  if (n > dbf.record_count) {
    dbf.current_record = dbf.record_count + 1;
    dbf.eof = true;
    ClearRecord(engine);
    return true;
  }
  if (n <= 0) {
    engine.ReportError(kErrBeyondRange, "Invalid record number = " + std::to_string(n) + " " +
                                            "Database " + Quoted(dbf.file_name) + " [Dbf4RawGo]");
    return false;
  }
  bool ok = false;
  ReadAndDecode(engine, *area, n, &ok);
  return ok;
}

// ===========================================================================================
// 5. Fields
// ===========================================================================================

namespace {

// Returns null both when no area is open and when the field number is outside 1 to the field
// count, with a separate report for each case.
const FieldDesc* CheckedField(Engine& engine, int n, const char* operation) {
  WorkArea* area = RequireArea(engine, operation);
  if (area == nullptr) return nullptr;
  if (n < 1 || n > area->dbf.field_count()) {
    engine.ReportError(kErrInvalidParameter, std::string("Invalid field number. [") + operation +
                                                 "(" + std::to_string(n) + ")]");
    return nullptr;
  }
  return &area->dbf.fields[static_cast<size_t>(n - 1)];
}

}  // namespace

int FieldCount(Engine& engine) {
  WorkArea* area = RequireArea(engine, "FieldCount");
  return area == nullptr ? 0 : area->dbf.field_count();
}

char FieldType(Engine& engine, int n) {
  const FieldDesc* f = CheckedField(engine, n, "FieldType");
  return f == nullptr ? ' ' : f->type;
}

int FieldLen(Engine& engine, int n) {
  const FieldDesc* f = CheckedField(engine, n, "FieldLen");
  if (f == nullptr) return 0;
  // Date fields report their displayed length, 10 with century and 8 without, rather than their
  // stored width.
  if (f->type == 'D') return engine.settings.dates.century ? 10 : 8;
  return f->length;
}

int FieldDec(Engine& engine, int n) {
  const FieldDesc* f = CheckedField(engine, n, "FieldDec");
  return f == nullptr ? 0 : f->decimals;
}

std::string Field(Engine& engine, int n) {
  const FieldDesc* f = CheckedField(engine, n, "Field");
  return f == nullptr ? "" : f->name;
}

int FieldNo(Engine& engine, const std::string& name) {
  WorkArea* area = RequireArea(engine, "FieldNo");
  if (area == nullptr) return 0;
  // The name is trimmed, uppercased and cut to 10 characters before an exact comparison; no match
  // gives 0.
  const std::string wanted = UpperAscii(Trim(name).substr(0, 10));
  for (int i = 0; i < area->dbf.field_count(); ++i) {
    if (area->dbf.fields[static_cast<size_t>(i)].name == wanted) return i + 1;
  }
  return 0;
}

int FieldAddress(Engine& engine, int n) {
  WorkArea* area = RequireArea(engine, "FieldAddress");
  if (area == nullptr) return 0;
  // Field 0 is the deletion mark, whose address is 0.
  if (n == 0) return 0;
  if (CheckedField(engine, n, "FieldAddress") == nullptr) return 0;
  return area->typed.FieldAddress(n);
}

// Reads one field's stored bytes straight from the file, bypassing the record buffers and the
// current position. A short read returns fewer bytes, and a bad field or record number gives empty
// text with no report.
std::string Peek(Engine& engine, int field, int32_t recno) {
  WorkArea* area = RequireArea(engine, "Peek");
  if (area == nullptr || field < 1 || field > area->dbf.field_count() || recno < 1) return "";
  const FieldDesc& f = area->dbf.fields[static_cast<size_t>(field - 1)];
  std::string bytes(f.length, ' ');
  size_t got = 0;
  area->dbf.handle.Read(area->dbf.RecordOffset(recno) + f.offset, bytes.data(), bytes.size(), &got);
  bytes.resize(got);
  return bytes;
}

// ===========================================================================================
// 6. Editing
// ===========================================================================================

namespace {

bool InLockList(const WorkArea& area, int32_t n) {
  return std::find(area.locked_records.begin(), area.locked_records.end(), n) !=
         area.locked_records.end();
}

}  // namespace

bool Replace(Engine& engine) {
  WorkArea* area = RequireArea(engine, "Replace");
  if (area == nullptr) return false;
  DbfFile& dbf = area->dbf;
  // Needs a current record within 1 to the record count; position 0 is reported as empty, and past
  // the count as EOF.
  if (dbf.current_record < 1 || dbf.current_record > dbf.record_count) {
    engine.ReportError(kErrBeyondRange,
                       "Database " + Quoted(dbf.file_name) +
                           (dbf.current_record < 1 ? " is empty." : " is at EOF.") + " [REPLACE]");
    return false;
  }
  // A shared table needs either a file lock or the current record in its lock list.
  if (!area->exclusive && area->lock_state != LockState::kFile &&
      !InLockList(*area, dbf.current_record)) {
    engine.ReportError(kErrRecordNotLocked, "Record #" + std::to_string(dbf.current_record) +
                                                " in " + dbf.file_name + " [REPLACE]");
    return false;
  }
  const bool indexed = IndexActive(engine) && engine.settings.index_maintenance_on_replace;
  const IndexHooks& hooks = engine.index_hooks;
  if (indexed) {
    // Index maintenance needs the swap buffer sized to the layout, as USE sets it.
    if (area->swap.size() != area->typed.size()) {
      engine.ReportError(kErrInternal, dbf.file_name + " " + "Swap-buffer NIL." + " [REPLACE]");
      return false;
    }
    if (hooks.begin_key_update && !hooks.begin_key_update(engine)) return false;
    // data() decodes every pending field, so swap receives the whole edited record. The stored
    // version is then reread so before_update sees the old values. The edits are copied back
    // whether or not that succeeded.
    std::copy_n(area->typed.data(), area->typed.size(), area->swap.data());
    bool ok = false;
    ReadAndDecode(engine, *area, dbf.current_record, &ok);
    if (ok && hooks.before_update) ok = hooks.before_update(engine);
    std::copy_n(area->swap.data(), area->typed.size(), area->typed.data());
    if (!ok) {
      Hook(engine, hooks.end_key_update);
      return false;
    }
  }
  TypedToRaw(engine, *area);
  const bool written = PutDbfRecord(engine, dbf, dbf.current_record);
  // Decoding again after the write makes the typed buffer show what was stored, for example text
  // cut to the field length or kept stored numbers.
  RawToTyped(engine, *area);
  if (indexed) {
    // after_update runs only when the write succeeded, while end_key_update always closes the
    // begin_key_update above.
    if (written && hooks.after_update) hooks.after_update(engine);
    Hook(engine, hooks.end_key_update);
  }
  return written;
}

bool Append(Engine& engine) {
  WorkArea* area = RequireArea(engine, "Append");
  if (area == nullptr) return false;
  DbfFile& dbf = area->dbf;
  // A shared table needs the append lock.
  if (!area->exclusive && area->lock_state != LockState::kAppend) {
    engine.ReportError(kErrAccessDenied,
                       "File must be locked to append: " + dbf.file_name + " [APPEND]");
    return false;
  }
  RefreshRecCount(*area);
  TypedToRaw(engine, *area);
  const bool indexed = IndexActive(engine);
  const IndexHooks& hooks = engine.index_hooks;
  if (indexed && hooks.begin_key_update && !hooks.begin_key_update(engine)) return false;
  // Writes at count + 1 only after the recount above, so a record another station appended is not
  // overwritten.
  const bool written = PutDbfRecord(engine, dbf, dbf.record_count + 1);
  RawToTyped(engine, *area);
  if (indexed) {
    if (written && hooks.add_keys) hooks.add_keys(engine);
    Hook(engine, hooks.end_key_update);
  }
  dbf.bof = dbf.eof = false;
  return written;
}

namespace {

bool SetDeletionMark(Engine& engine, bool deleted) {
  const char* operation = deleted ? "DeleteRec" : "RecallRec";
  WorkArea* area = RequireArea(engine, operation);
  if (area == nullptr) return false;
  DbfFile& dbf = area->dbf;
  // Allowed when the table is exclusive, file-locked, or record-locked with the current record in
  // the lock list.
  if (!area->exclusive && area->lock_state != LockState::kFile &&
      !(area->lock_state == LockState::kRecords && InLockList(*area, dbf.current_record))) {
    engine.ReportError(kErrRecordNotLocked,
                       dbf.file_name + " " +
                           (deleted ? std::string("Record not locked ") + "[DeleteRec]"
                                    : std::string("Record not locked [RecallRec]")));
    return false;
  }
  if (!deleted) RefreshRecCount(*area);
  if (dbf.current_record < 1 || dbf.current_record > dbf.record_count) {
    // Deleting at the end succeeds without doing anything, while recalling at the end is an error.
    if (deleted) return true;
    engine.ReportError(kErrInvalidOperation, dbf.file_name + " at EOF [RecallRec]");
    return false;
  }
  area->typed.set_deleted(deleted);
  // The typed mark and the raw byte change together, and only the flag byte is written to the
  // file.
  dbf.record[0] = deleted ? kRecordDeleted : kRecordLive;
  return WriteDeleteFlag(engine, dbf, dbf.current_record);
}

}  // namespace

bool DeleteRec(Engine& engine) {
  return SetDeletionMark(engine, true);
}

bool RecallRec(Engine& engine) {
  return SetDeletionMark(engine, false);
}

bool HoldTableExclusive(Engine& engine) {
  WorkArea* area = RequireArea(engine, "HoldTableExclusive");
  if (area == nullptr) return false;
  // Holding is a no-op when the table is already exclusive or already held, so repeated calls
  // succeed.
  if (area->exclusive || area->held_exclusive) return true;
  // Changes the share mode of the open handle in place. A failure returns false without a report
  // here.
  if (area->dbf.handle.ChangeShareMode(platform::kModeReadWriteDenyAll) != kOk) return false;
  area->held_exclusive = true;
  return true;
}

bool ReleaseTableExclusive(Engine& engine, const char* operation) {
  WorkArea* area = RequireArea(engine, "ReleaseTableExclusive");
  // Returns true when nothing is held and false only when no area is open.
  if (area == nullptr || !area->held_exclusive) return area != nullptr;
  area->held_exclusive = false;
  // Other stations may write again: nothing read ahead outlives the hold.
  area->dbf.read_ahead.Invalidate();
  // The memos written meanwhile reach the disk before another station can read them.
  OsError err = area->memo ? area->memo->handle.Flush() : kOk;
  // A flush failure is reported, but the share mode is still restored below.
  if (err != kOk) {
    engine.SetIoResult(err);
    engine.ReportError(err, "Unable to flush file [FlushFile]");
  }
  // Returns to the open mode chosen at USE.
  err = area->dbf.handle.ChangeShareMode(area->dbf.open_mode);
  if (err != kOk) {
    engine.ReportError(
        err, "Cannot re-open database sharable. " + area->dbf.file_name + " [" + operation + "]");
    return false;
  }
  return true;
}

bool AppendRecords(Engine& engine, uint8_t* records, int32_t count) {
  WorkArea* area = RequireArea(engine, "AppendRecords");
  if (area == nullptr) return false;
  DbfFile& dbf = area->dbf;
  // Needs an exclusive open or a hold; an append lock is not enough here.
  if (!area->exclusive && !area->held_exclusive) {
    engine.ReportError(kErrAccessDenied,
                       "File must be locked to append: " + dbf.file_name + " [APPEND]");
    return false;
  }
  RefreshRecCount(*area);
  return PutDbfRecords(engine, dbf, records, count);
}

bool Zap(Engine& engine) {
  WorkArea* area = RequireArea(engine, "Zap");
  if (area == nullptr) return false;
  DbfFile& dbf = area->dbf;
  // A shared table is taken for exclusive use in place: the handle (and its locks) stay, and
  // nothing changes when another station has the table open.
  const bool reopened = !area->exclusive && !area->held_exclusive;
  if (reopened && !HoldTableExclusive(engine)) return false;
  // Releases only a hold taken by this call; a hold the caller already had is left in place.
  const auto back_to_shared = [&] { return !reopened || ReleaseTableExclusive(engine, "Zap"); };

  const uint64_t header = static_cast<uint16_t>(dbf.header_length);
  const uint8_t eof = 0x1A;
  // Read-ahead is dropped before truncation so that no removed records are served from it.
  dbf.read_ahead.Invalidate();
  OsError err = dbf.handle.Truncate(header);
  // Cuts the file back to its header and writes the end-of-file byte right after it.
  if (err == kOk) err = dbf.handle.Write(header, &eof, 1);
  engine.SetIoResult(err);
  if (err != kOk) {
    engine.ReportError(err, "Error zapping " + dbf.file_name);
    back_to_shared();
    return false;
  }
  dbf.record_count = 0;
  dbf.update_state = UpdateState::kChanged;
  // Commits the header, now with a count of 0, because the state was marked as changed just above.
  bool ok = CommitDbfHeader(engine, dbf);
  ClearRecord(engine);
  // Leaves position 0 with both flags set, not the count + 1 that PositionAtEnd uses.
  dbf.current_record = 0;
  dbf.bof = dbf.eof = true;
  if (ok && area->memo) {
    const std::string memo_name = area->memo->file_name;
    const uint8_t memo_type = area->memo->memo_type;
    const uint16_t block_size = area->memo->block_size;
    // The memo file is recreated empty with its previous name, type and block size, then reopened
    // for this table.
    CloseMemofile(engine);
    ok = CreateMemofile(engine, memo_name, memo_type, block_size, "Zap()") &&
         OpenMemofile(engine, dbf.file_name);
  }
  if (ok && IndexActive(engine) && engine.index_hooks.zap_tags)
    ok = engine.index_hooks.zap_tags(engine);
  // The release runs even after a failure; the result is false if either the release or the zap
  // failed.
  return back_to_shared() && ok;
}

bool CopyStruTo(Engine& engine, const std::string& file_name) {
  WorkArea* area = RequireArea(engine, "CopyStruTo");
  if (area == nullptr) return false;
  std::string name = platform::FullPath(Trim(file_name));
  if (!platform::HasExtension(name)) name += ".DBF";
  std::vector<FieldDef> defs;
  // Only the field definitions are copied, with no records.
  for (const FieldDesc& f : area->dbf.fields)
    defs.push_back({f.name, f.type, f.length, f.decimals});
  DbfFile created;
  return CreateDBF(engine, created, name, defs);
}

// ===========================================================================================
// 7. Visibility and search
// ===========================================================================================

bool Set_Filter_To(Engine& engine, const std::string& expression) {
  WorkArea* area = RequireArea(engine, "Set_Filter_To");
  if (area == nullptr) return false;
  // Any previous filter is freed first, so an empty expression just removes it and returns true.
  FreeFilter(engine, *area);
  const std::string text = Trim(expression);
  if (text.empty()) return true;
  if (!engine.expr_hooks.compile) {
    engine.ReportError(kErrInvalidOperation, "No expression engine [Set_Filter_To]");
    return false;
  }
  // A failed compile leaves no filter set and returns false.
  area->filter = engine.expr_hooks.compile(engine, text);
  return area->filter != nullptr;
}

bool SetIgnoreDel(Engine& engine, bool on) {
  WorkArea* area = RequireArea(engine, "SetIgnoreDel");
  if (area == nullptr) return false;
  const bool previous = area->hide_deleted;
  area->hide_deleted = on;
  // SKIP 0 rereads the current record so the buffers reflect the new setting. The function returns
  // the previous setting, not success.
  SKIP(engine, 0);
  return previous;
}

bool RecordVisible(Engine& engine) {
  WorkArea* area = RequireArea(engine, "RecordVisible");
  return area != nullptr && AreaVisible(engine, *area);
}

bool RepositionIfHidden(Engine& engine) {
  WorkArea* area = RequireArea(engine, "RepositionIfHidden");
  if (area == nullptr || AreaVisible(engine, *area)) return false;
  Unlock(engine);
  const int32_t remembered = area->dbf.current_record;
  // Moves to the next visible record. If that reaches the end, it goes back to the remembered
  // record and one visible step before it.
  if (!area->dbf.eof) SKIP(engine, 1);
  if (area->dbf.eof) {
    if (GoIfValid(engine, remembered)) SKIP(engine, -1);
  }
  // True means the record was hidden and a move was attempted.
  return true;
}

namespace {

// The search text of a Locate as the field stores it.
std::string SearchText(Engine& engine, const WorkArea& area, const FieldDesc& f,
                       const LocateValue& value, bool exact) {
  std::string text;
  switch (f.type) {
    case 'C': {
      if (const auto* s = std::get_if<std::string>(&value)) {
        text = *s;
      } else if (const auto* d = std::get_if<double>(&value)) {
        text = FormatNumber(*d, 0, 0);
      } else {
        text = std::get<bool>(value) ? "T" : "F";
      }
      // EXACT pads the text with blanks to the field length so it can equal the whole stored
      // field.
      if (exact) text.resize(std::max<size_t>(text.size(), f.length), ' ');
      // The stored bytes are compared untranslated: bring the search text to the file's page.
      if (area.dbf.oem) {
        engine.codepages().AnsiToOem(reinterpret_cast<uint8_t*>(text.data()), text.size());
      }
      break;
    }
    case 'D':
      if (const auto* d = std::get_if<double>(&value)) {
        // A number is converted by JulianToDtos, and a string is compared as given.
        text = JulianToDtos(*d);
      } else if (const auto* s = std::get_if<std::string>(&value)) {
        text = *s;
      }
      break;
    case 'L':
      if (const auto* b = std::get_if<bool>(&value)) {
        text = *b ? "T" : "F";
      } else if (const auto* s = std::get_if<std::string>(&value)) {
        const char c = s->empty() ? 'F' : (*s)[0];
        // Only T, t, Y and y mean true, as when an L field is decoded; any other text, empty
        // included, means F.
        text = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? "T" : "F";
      }
      break;
    default: {  // N, F, M
      double number = 0;
      if (const auto* d = std::get_if<double>(&value)) {
        number = *d;
      } else if (const auto* s = std::get_if<std::string>(&value)) {
        number = platform::LeadingNumber(Trim(*s));
      }
      // Numbers are formatted as the field stores them, right-aligned to its full length, so the
      // comparison lines up with the stored bytes. Memo block numbers use no decimals.
      text = FormatNumber(number, f.length, f.type == 'M' ? 0 : f.decimals);
      break;
    }
  }
  return text;
}

bool Matches(std::string stored, std::string text, bool nocase, bool exact, bool contained) {
  if (nocase) {
    stored = UpperAscii(std::move(stored));
    text = UpperAscii(std::move(text));
  }
  // CONTAINED takes precedence over EXACT; with neither, the stored field must begin with the
  // text. For example, stored "SMITH     " matches "SMI" as a prefix.
  if (contained) return stored.find(text) != std::string::npos;
  if (exact) return stored == text;
  return stored.size() >= text.size() && stored.compare(0, text.size(), text) == 0;
}

// Searches from `start` for the last Locate's field and text; the first visible match becomes
// current. Returns its number, or 0 with the area at the end.
int32_t SearchFrom(Engine& engine, WorkArea& area, int32_t start) {
  const WorkArea::LastLocate& l = area.last_locate;
  RefreshRecCount(area);
  // Scans record numbers in natural order regardless of any index. Stored bytes are compared
  // through Peek, so only matching records are read through GO.
  for (int32_t n = std::max(start, 1); n <= area.dbf.record_count; ++n) {
    if (!Matches(Peek(engine, l.field, n), l.text, l.nocase, l.exact, l.contained)) continue;
    // A failed GO ends the search with 0 and leaves the area where GO left it.
    if (!GO(engine, n)) return 0;
    // A match that is hidden by the deletion setting or the filter is skipped, and the scan
    // continues.
    if (AreaVisible(engine, area)) return n;
  }
  // No visible match: GoBottom and then SKIP 1 reach the end with the flags SKIP sets.
  // PositionAtEnd covers the case where that move did not reach the end.
  GoBottom(engine);
  if (!area.dbf.eof) SKIP(engine, 1);
  if (!area.dbf.eof) PositionAtEnd(engine, area);
  return 0;
}

int32_t LocateFrom(Engine& engine, const std::string& field_options, const LocateValue& value,
                   int32_t start) {
  WorkArea* area = RequireArea(engine, "Locate");
  if (area == nullptr) return 0;
  std::vector<std::string> words;
  // Splits on blanks; repeated blanks produce no empty words.
  for (size_t i = 0; i < field_options.size();) {
    while (i < field_options.size() && field_options[i] == ' ')
      ++i;
    const size_t end = std::min(field_options.find(' ', i), field_options.size());
    if (end > i) words.push_back(field_options.substr(i, end - i));
    i = end;
  }
  if (words.empty()) {
    engine.ReportError(kErrInvalidParameter, "No field name specified [Locate/Count/Sum]");
    return 0;
  }
  const int field = FieldNo(engine, words[0]);
  if (field == 0) {
    engine.ReportError(kErrInvalidParameter,
                       "Unrecognized field name [Locate/Count/Sum(" + field_options + ")]");
    return 0;
  }
  WorkArea::LastLocate& l = area->last_locate;
  // The options reset on each call, and words other than NOCASE, EXACT and CONTAINED are ignored.
  l = WorkArea::LastLocate{};
  l.field = field;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string word = UpperAscii(words[i]);
    l.nocase = l.nocase || word == "NOCASE";
    l.exact = l.exact || word == "EXACT";
    l.contained = l.contained || word == "CONTAINED";
  }
  l.text =
      SearchText(engine, *area, area->dbf.fields[static_cast<size_t>(field - 1)], value, l.exact);
  // Lets Continue repeat this search from the record after the current one.
  l.active = true;
  return SearchFrom(engine, *area, start);
}

}  // namespace

bool Locate(Engine& engine, const std::string& field_options, const LocateValue& value,
            int32_t start_record) {
  return LocateFrom(engine, field_options, value, start_record) != 0;
}

bool Continue(Engine& engine) {
  WorkArea* area = RequireArea(engine, "Continue");
  if (area == nullptr || !area->last_locate.active) return false;
  // Reuses the field, text and options stored by the last Locate, starting after the current
  // record.
  return SearchFrom(engine, *area, area->dbf.current_record + 1) != 0;
}

bool LocateFields(Engine& engine, const std::string& field_list,
                  const std::vector<LocateValue>& values, bool case_insensitive, bool exact,
                  bool restore) {
  WorkArea* area = RequireArea(engine, "LocateFields");
  if (area == nullptr) return false;
  const int32_t remembered = area->dbf.current_record;
  std::vector<std::string> names;
  // The <= keeps the last segment even when it is empty: "A;B" gives two names, and "" gives one
  // empty name.
  for (size_t i = 0; i <= field_list.size();) {
    const size_t end = std::min(field_list.find(';', i), field_list.size());
    names.push_back(Trim(field_list.substr(i, end - i)));
    i = end + 1;
  }
  std::string options_suffix;
  if (case_insensitive) options_suffix += " NOCASE";
  if (exact) options_suffix += " EXACT";
  // Extra names or extra values are ignored.
  const size_t count = std::min(names.size(), values.size());
  int32_t start = 1;
  int32_t found = 0;
  // Leapfrog search. If field 1 first matches at record 5 but field 2 matches only from record 9
  // on, field 1 is searched again from 9, until every field matches the same record or one has no
  // match. Each LocateFrom overwrites last_locate, so a later Continue repeats only the last
  // field's search.
  bool restart = count > 0;
  while (restart) {
    restart = false;
    int32_t position = 0;
    for (size_t i = 0; i < count; ++i) {
      const int32_t at =
          LocateFrom(engine, names[i] + options_suffix, values[i], i == 0 ? start : position);
      if (at == 0) {
        // A field with no match from that point ends the whole search unfound.
        position = 0;
        break;
      }
      if (i == 0) {
        position = at;
      } else if (at != position) {
        start = at;
        restart = true;
        break;
      }
    }
    if (!restart) found = position;
  }
  if (found != 0) {
    // Returns to the record every field matched, since the searches moved the area.
    GO(engine, found);
    return true;
  }
  // On failure with restore set, the area returns to the remembered record if it is still in
  // range; otherwise it stays where the last search left it.
  if (restore) GoIfValid(engine, remembered);
  return false;
}

}  // namespace rotu::engine
