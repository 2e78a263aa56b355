// Work areas: selecting and opening tables in numbered areas (Select, USE, closing), the
// current record's two buffers (the raw record and its typed form) and field access.
#include "engine/table/workarea.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/table/dates.h"
#include "engine/table/engine.h"
#include "engine/table/workarea_internal.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace rotu::engine {
namespace {

using platform::Trim;
using platform::UpperAscii;
using workarea_internal::FormatNumber;
using workarea_internal::FreeFilter;
using workarea_internal::Hook;
using workarea_internal::IndexActive;
using workarea_internal::Quoted;

// The value is right-aligned in `length` characters, or filled with asterisks when it does not
// fit, through IntegerFieldText.
std::string FormatInteger(int64_t value, int length) {
  std::string text(static_cast<size_t>(length), ' ');
  IntegerFieldText(value, length, text.data());
  return text;
}

// Date texts that mean "no date".
bool IsBlankDateText(std::string_view text) {
  // The list holds the empty text, 8 or 10 spaces, and the slash, dash and dot forms, each with a
  // two-digit and a four-digit year width.
  static constexpr std::string_view kBlank[] = {"",           "        ",   "          ",
                                                "  /  /  ",   "  /  /    ", "  -  -  ",
                                                "  -  -    ", "  .  .  ",   "  .  .    "};
  return std::find(std::begin(kBlank), std::end(kBlank), text) != std::end(kBlank);
}

// Closes area `n`: indexes, locks, memo file, filter, then the table (header written if needed).
void CloseArea(Engine& engine, int n) {
  std::unique_ptr<WorkArea>& slot = engine.area_slot(n);
  if (!slot) return;
  WorkArea& area = *slot;
  // Hooks, Unlock and CloseMemofile act on the current area, so area `n` is made current for the
  // close and the earlier choice is restored afterwards.
  const int saved = engine.current_area();
  engine.set_current_area(n);
  if (IndexActive(engine)) Hook(engine, engine.index_hooks.close_indexes);
  RefreshRecCount(area);
  Unlock(engine);
  area.swap.clear();
  if (area.memo) CloseMemofile(engine);
  FreeFilter(engine, area);
  CloseDbf(engine, area.dbf);
  engine.set_current_area(saved);
  // The slot is freed only after the current area is restored; `area` must not be used after this.
  slot.reset();
}

}  // namespace

bool Select(Engine& engine, int area) {
  // A number in range is selected whether or not a table is open in it.
  if (area >= 1 && area <= kMaxSelectableArea) {
    engine.set_current_area(area);
    return true;
  }
  if (area == 0) {
    // Area 0 picks the lowest empty slot: with areas 1 and 2 open, Select(0) selects 3.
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
  // The bound is the slot count, not the selectable maximum; an empty slot also gives null.
  if (n < 1 || n > kWorkAreaSlots) return nullptr;
  return engine.area_slot(n).get();
}

WorkArea* RequireArea(Engine& engine, const char* operation) {
  WorkArea* area = CurrentWorkArea(engine);
  if (area == nullptr) {
    engine.ReportError(kErrNoDatabase,
                       std::string("No database in use [") + operation +
                           "]  WorkArea = " + std::to_string(engine.current_area()));
  }
  return area;
}

void RefreshRecCount(WorkArea& area) {
  // An exclusive area keeps its own count, since no other station can append to it.
  if (!area.exclusive) area.dbf.record_count = CountRecordsFromSize(area.dbf);
}

bool USE(Engine& engine, const std::string& command) {
  const int number = engine.current_area();
  if (number < 1 || number > kWorkAreaSlots) {
    engine.ReportError(kErrInvalidParameter,
                       "Invalid workarea selected = [Select(" + std::to_string(number) + ")]");
    return false;
  }
  // Whatever the area held is closed first, so an empty command just closes it.
  CloseArea(engine, number);
  std::string text = Trim(command);
  if (text.empty()) return true;

  bool exclusive = false;
  // EXCLUSIVE is matched in capitals only and removed before ALIAS is read, so it may follow the
  // alias. "CUST ALIAS C EXCLUSIVE" leaves "CUST ALIAS C", giving alias C and file CUST.
  if (const size_t at = text.find(" EXCLUSIVE"); at != std::string::npos) {
    text.erase(at, 10);
    exclusive = true;
  }
  std::string alias;
  if (const size_t at = text.find(" ALIAS "); at != std::string::npos) {
    std::string rest = Trim(text.substr(at + 7));
    // The alias is the first word after ALIAS, cut to 64 characters; with no later space, find
    // gives npos and the min keeps 64.
    alias = rest.substr(0, std::min<size_t>(rest.find(' '), 64));
    text.erase(at);
  }
  std::string file = platform::FullPath(Trim(text));
  if (!platform::HasExtension(file)) file += ".DBF";
  // With no alias given, the file's base name without its extension is used: "/data/cust.dbf"
  // gives "CUST".
  if (alias.empty()) {
    alias = platform::BaseName(file);
    if (platform::HasExtension(alias))
      alias.erase(alias.size() - platform::Extension(alias).size() - 1);
  }
  alias = UpperAscii(alias.substr(0, 64));

  const EngineSettings& settings = engine.settings;
  // A shared mode that already denies all access counts as exclusive. With locking disabled, every
  // open is exclusive.
  exclusive = exclusive || settings.shared_open_mode == platform::kModeReadWriteDenyAll;
  uint8_t mode = exclusive ? platform::kModeReadWriteDenyAll : settings.shared_open_mode;
  if (!settings.locking_enabled) {
    mode = platform::kModeReadWriteDenyAll;
    exclusive = true;
  }
  // The override replaces only the open mode; the area's exclusive flag stays as decided above.
  if (settings.open_mode_override) mode = *settings.open_mode_override;

  auto area = std::make_unique<WorkArea>();
  area->number = number;
  area->dbf.file_name = file;
  area->dbf.open_mode = mode;
  area->dbf.oem = !settings.ansi;
  // On failure the slot stays empty, since the old area was already closed.
  if (!OpenDbf(engine, area->dbf)) return false;
  area->alias = alias;
  area->exclusive = exclusive;
  area->typed.Layout(area->dbf.fields);

  // The alias is checked after the file is opened, so a clash closes the new table again before
  // reporting.
  for (int n = 1; n <= kWorkAreaSlots; ++n) {
    const auto& other = engine.area_slot(n);
    if (other && n != number && other->alias == alias) {
      CloseDbf(engine, area->dbf);
      engine.ReportError(kErrInvalidParameter,
                         "Alias name " + Quoted(alias) + " already in use." + " [USE]");
      return false;
    }
  }
  // The area must be in its slot before GoTop and ClearRecord, which act on the current area;
  // `area` is empty after the move.
  WorkArea& placed = *(engine.area_slot(number) = std::move(area));
  if (placed.dbf.record_count < 1) {
    ClearRecord(engine);
    placed.dbf.bof = placed.dbf.eof = true;
  } else {
    GoTop(engine);
  }
  placed.swap.assign(placed.typed.size(), 0);
  // The error code is read before CloseArea so the reported code is the memo open's; the size text
  // is taken before the area is destroyed.
  if (placed.dbf.has_memo && !OpenMemofile(engine, file)) {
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
  // Only selectable areas are closed, and area 1 is selected afterwards.
  for (int n = 1; n <= kMaxSelectableArea; ++n)
    CloseArea(engine, n);
  engine.set_current_area(1);
}

// ===========================================================================================
// Record buffers
// ===========================================================================================

void RawToTyped(Engine& engine, WorkArea& area) {
  // The typed form is rebuilt from the whole raw record, with the date settings deciding how dates
  // are shown.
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
      // Only integer fields can overflow the typed value; fields with decimals use a double.
      if (f.decimals > 0) return false;
      const std::string text = Trim(stored);
      const double whole = platform::LeadingNumber(text);
      // The stored number is kept only while the typed value still equals what reading gave. For a
      // stored 3000000000, an unchanged typed value keeps the text, and a new value written by the
      // caller is stored.
      return (whole > 2147483647.0 || whole < -2147483648.0) &&
             typed.Integer(i) == LeadingInt32(text);
    }
    case 'D':
      // An unchanged date keeps its stored bytes, so a century the display cannot show is not
      // lost.
      return typed.Text(i) == DtosToDtoc(dates, stored.substr(0, 8));
    default:
      return false;
  }
}

}  // namespace

void NumberFieldText(double value, int length, int decimals, char* out) {
  const size_t width = static_cast<size_t>(std::max(length, 0));
  char buf[platform::kFixedTextCapacity];
  // A non-finite value gets a length past the width, so it prints as asterisks. If FormatFixed
  // gives 7 characters and the field is 6 long, six asterisks are written.
  const size_t n = std::isfinite(value) ? platform::FormatFixed(value, decimals, buf) : width + 1;
  if (n > width) {
    std::fill_n(out, width, '*');
    return;
  }
  // Leading spaces right-align the digits; a negative length gives width 0 and writes nothing.
  std::fill_n(out, width - n, ' ');
  std::copy_n(buf, n, out + (width - n));
}

void IntegerFieldText(int64_t value, int length, char* out) {
  const size_t width = static_cast<size_t>(std::max(length, 0));
  char buf[24];
  // 24 bytes hold any int64 (at most 20 characters). -12345 in a length of 4 gives "****", and in
  // a length of 8 gives "  -12345".
  const auto [end, error] = std::to_chars(buf, buf + sizeof buf, value);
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
  // The deletion mark goes in the record's first byte, and then each field is written in order.
  dbf.record[0] = area.typed.deleted() ? kRecordDeleted : kRecordLive;
  for (int i = 1; i <= dbf.field_count(); ++i)
    TypedFieldToRaw(engine, area, i);
}

void TypedFieldToRaw(Engine& engine, WorkArea& area, int i) {
  DbfFile& dbf = area.dbf;
  const TypedRecord& typed = area.typed;
  const DateSettings& dates = engine.settings.dates;
  const FieldDesc& f = dbf.fields[static_cast<size_t>(i - 1)];
  // The field's current bytes are viewed before they are overwritten, so KeepStored can compare
  // them.
  const std::string_view stored(reinterpret_cast<const char*>(dbf.record.data()) + f.offset,
                                f.length);
  if (KeepStored(dates, f, stored, typed, i)) return;
  std::string raw;
  switch (f.type) {
    case 'C':
      // Text longer than the field is cut here; shorter text is padded with spaces below.
      raw = std::string(typed.Text(i).substr(0, f.length));
      break;
    case 'D': {
      const std::string_view text = typed.Text(i);
      raw = "        ";
      // A blank or unusable date text is stored as 8 spaces.
      if (IsBlankDateText(text)) break;
      if (text.size() != (dates.century ? 10u : 8u) && !IsValidDateText(dates, text)) break;
      int year = 0;
      int month = 0;
      int day = 0;
      // The range checks ensure the year takes 4 digits and the month and day 2 each, so exactly 8
      // characters are written.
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
  // The text is padded or cut to the field's length, so exactly `length` bytes are copied at the
  // field's offset.
  raw.resize(f.length, ' ');
  std::copy(raw.begin(), raw.end(), dbf.record.begin() + f.offset);
}

void ClearRecord(Engine& engine) {
  WorkArea* area = RequireArea(engine, "ClearRecord");
  if (area == nullptr) return;
  // The first byte, which holds the deletion mark, is also set to a space before the typed form is
  // rebuilt.
  std::fill(area->dbf.record.begin(), area->dbf.record.end(), ' ');
  RawToTyped(engine, *area);
}

// ===========================================================================================
// Fields
// ===========================================================================================

namespace {

const FieldDesc* CheckedField(Engine& engine, int n, const char* operation) {
  WorkArea* area = RequireArea(engine, operation);
  if (area == nullptr) return nullptr;
  // Field numbers are 1-based; both a missing area and a bad number are reported.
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
  // A date reports its display length under the century setting, not its stored length.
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
  // The name is trimmed, cut to 10 characters, put in capitals and matched exactly; when nothing
  // matches, 0 is returned with no error.
  const std::string wanted = UpperAscii(Trim(name).substr(0, 10));
  for (int i = 0; i < area->dbf.field_count(); ++i) {
    if (area->dbf.fields[static_cast<size_t>(i)].name == wanted) return i + 1;
  }
  return 0;
}

int FieldAddress(Engine& engine, int n) {
  WorkArea* area = RequireArea(engine, "FieldAddress");
  if (area == nullptr) return 0;
  // Field 0 answers 0 without reporting an error.
  if (n == 0) return 0;
  if (CheckedField(engine, n, "FieldAddress") == nullptr) return 0;
  return area->typed.FieldAddress(n);
}

std::string Peek(Engine& engine, int field, int32_t recno) {
  WorkArea* area = RequireArea(engine, "Peek");
  if (area == nullptr || field < 1 || field > area->dbf.field_count() || recno < 1) return "";
  const FieldDesc& f = area->dbf.fields[static_cast<size_t>(field - 1)];
  std::string bytes(f.length, ' ');
  size_t got = 0;
  // The field is read straight from the file for any record number, without touching the record
  // buffers; a short read shortens the result.
  area->dbf.handle.Read(area->dbf.RecordOffset(recno) + f.offset, bytes.data(), bytes.size(), &got);
  bytes.resize(got);
  return bytes;
}

}  // namespace rotu::engine
