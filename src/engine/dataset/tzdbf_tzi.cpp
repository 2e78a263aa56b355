// The Tzi operations: the dataset's cursor over its work area (the begin and end marks, the
// fetches, the copies between the engine's TypedRecord and the record buffer), and the public
// methods that drive the engine directly (Go, SetFilterTo, Zap, Find, SetIndexTo, ...).
#include "engine/dataset/tzdbf.h"

#include "engine/index/index_engine.h"
#include "engine/index/mdx.h"
#include "engine/table/dates.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/number_text.h"
#include "platform/regional.h"
#include "platform/text.h"

namespace rotu::dataset {
namespace {

using platform::Trim;

using engine::WorkArea;

// A day number in the short date format of the settings; "" for a day number without a date.
std::string FormatShortDate(const engine::DateSettings& settings, double julian) {
  platform::DateTime when;
  // A day number that JulianToDate cannot split into year, month and day gives the empty text
  // rather than a formatted date.
  if (!engine::JulianToDate(julian, &when.year, &when.month, &when.day)) return "";
  return platform::FormatDateTime(settings.short_date_format, when, settings.date_separator, ':');
}

// Integers and doubles both go to LocateFields as doubles, and dates as day numbers; a null value
// gives the empty string.
engine::LocateValue ToLocateValue(const FieldValue& value) {
  switch (value.kind()) {
    case FieldValue::Kind::kText:
      return value.text();
    case FieldValue::Kind::kInteger:
    case FieldValue::Kind::kDouble:
      return value.ToDouble();
    case FieldValue::Kind::kBool:
      return value.boolean();
    case FieldValue::Kind::kDate:
      return value.julian();
    case FieldValue::Kind::kNull:
      break;
  }
  return std::string();
}

}  // namespace

// --- Selection and errors ------------------------------------------------------------------------

void TTzDbf::TziSelect(const char* routine) {
  // The area number alone is not enough: the slot must still hold the very work area TziOpenTable
  // recorded, or a table opened later into the same number would be used as this one.
  if (area_ != 0 && engine_.area_slot(area_).get() != area_identity_) {
    // The area was closed behind the dataset's back (the engine shut down): it is not ours.
    area_ = 0;
    area_identity_ = nullptr;
  }
  if (area_ == 0) {
    std::string detail = "Database is not open [" + name_ + "." + routine + "]";
    // The detail text is converted in place from the OEM to the ANSI code page before it is
    // reported.
    engine_.codepages().OemToAnsi(reinterpret_cast<uint8_t*>(detail.data()), detail.size());
    if (engine::MessageService* service = engine_.message_service()) service->RequestTermination();
    engine_.ReportError(engine::kErrInvalidOperation, detail);
    // With reporting off the error is only recorded; the operation cannot go on.
    throw EDatasetError("Dataset error: " + TziErrorText(engine::kErrInvalidOperation));
  }
  // Select is called only when another area is current. The ansi setting is an engine-wide
  // setting, so it is set again on every selection to match this table's language.
  if (engine_.current_area() != area_) engine::Select(engine_, area_);
  engine_.settings.ansi = table_language_ == TTableLanguage::tlAnsi;
}

std::string TTzDbf::TziErrorText(int code) {
  const engine::ErrorState& state = engine_.error_state();
  // When the engine last reported this very code, its own full message is used; otherwise the
  // generic text for the code is joined to the last detail on a new line.
  if (state.last_reported == code) return engine_.LastErrorText();
  return engine::ErrorText(static_cast<uint32_t>(code)) + "\r\n" + state.last_detail;
}

int TTzDbf::EngineErrorCode() const {
  const engine::ErrorState& state = engine_.error_state();
  // The last reported code comes first, then the current one; kTziOpenFailed stands in when both
  // are 0, so a failure path never hands back 0.
  if (state.last_reported != 0) return state.last_reported;
  if (state.current != 0) return state.current;
  return kTziOpenFailed;
}

bool TTzDbf::EngineShowsNoRecord() {
  TziSelect("SyncCursor");
  // Being at the beginning and at the end at once means there is no visible record to show.
  return engine::dBOF(engine_) && engine::dEOF(engine_);
}

bool TTzDbf::EngineOnRecord() {
  const WorkArea* area = engine::CurrentWorkArea(engine_);
  // The record number must lie from 1 to the record count: with 10 records, the position 11 that
  // the engine takes past the end is not a record.
  return area != nullptr && area->dbf.current_record >= 1 &&
         area->dbf.current_record <= area->dbf.record_count;
}

// --- Opening and closing -------------------------------------------------------------------------

int TTzDbf::TziOpen() {
  // The properties are cleared first, so a failed open leaves none from a previous table.
  field_props_.clear();
  if (dbf_file_name_.empty()) return kTziNoFileName;
  // The area that was current is selected again only when the open fails; after a good open the
  // new area stays selected.
  const int remembered = engine_.current_area();
  const auto back_to_remembered = [&] {
    if (remembered >= 1 && remembered <= engine::kMaxSelectableArea) {
      engine::Select(engine_, remembered);
    }
  };
  // A closed dataset has no area: 0 takes the first free one.
  if (!engine::Select(engine_, 0)) {
    const int code = EngineErrorCode();
    back_to_remembered();
    return code;
  }
  // The language is set before USE, so the table opens with this dataset's setting.
  engine_.settings.ansi = table_language_ == TTableLanguage::tlAnsi;
  if (!TziOpenTable(dbf_file_name_)) {
    const int code = EngineErrorCode();
    back_to_remembered();
    return code;
  }
  // Deleted records are hidden or shown according to hide_deleted_recs_ as soon as the table is
  // open.
  engine::SetIgnoreDel(engine_, hide_deleted_recs_);
  BuildFieldProps();
  return kTziOk;
}

void TTzDbf::TziClose() {
  if (area_ == 0) return;
  const int number = area_;
  // The identity is compared before the dataset forgets its area; if the slot now holds another
  // work area, nothing is selected or closed.
  const bool ours = engine_.area_slot(number).get() == area_identity_;
  area_ = 0;
  area_identity_ = nullptr;
  if (!ours) return;
  engine::Select(engine_, number);
  // The dataset has no record-filter event of its own to clear; USE with an empty command
  // closes the area: indexes, locks, memo file, filter, header.
  engine::USE(engine_, "");
}

void TTzDbf::BuildFieldProps() {
  field_props_.clear();
  const WorkArea* area = engine::CurrentWorkArea(engine_);
  if (area == nullptr) return;
  // There is one entry per field, in field order, so entry i is field number i + 1; each entry
  // keeps the typed field address and the raw offset that BufferValue reads from.
  for (size_t i = 0; i < area->dbf.fields.size(); ++i) {
    const engine::FieldDesc& f = area->dbf.fields[i];
    field_props_.push_back({f.name, f.type, f.length, f.decimals,
                            area->typed.FieldAddress(static_cast<int>(i + 1)), f.offset});
  }
}

// --- Position ------------------------------------------------------------------------------------

int32_t TTzDbf::TziGetRecordCount() {
  TziSelect("GetRecordCount");
  return engine::RecCount(engine_);
}

void TTzDbf::TziForceReread() {
  TziSelect("ForceReread");
  // The record count of the area is refreshed so that records appended by other stations are
  // counted.
  if (WorkArea* area = engine::CurrentWorkArea(engine_)) engine::RefreshRecCount(*area);
}

void TTzDbf::TziSetToBegin() {
  TziSelect("SetToBegin");
  // The engine moves to the first record only when there is one; the begin mark means the next
  // GetNextRecord reads the record the engine stands on instead of skipping past it.
  if (engine::RecCount(engine_) > 0) engine::GoTop(engine_);
  begin_mark_ = true;
  end_mark_ = false;
}

void TTzDbf::TziSetToEnd() {
  TziSelect("SetToEnd");
  // As with the begin mark, the end mark makes the next GetPriorRecord read the engine's record
  // instead of stepping back from it.
  if (engine::RecCount(engine_) > 0) engine::GoBottom(engine_);
  begin_mark_ = false;
  end_mark_ = true;
}

int TTzDbf::TziGetRecord(RecordBuffer* buffer, int32_t* recno) {
  // The marks are checked before any selection, so a cursor at either end answers without touching
  // the engine.
  if (begin_mark_) return kTziBeforeFirst;
  if (end_mark_) return kTziAfterLast;
  TziSelect("GetRecord");
  // Every read of the current record comes from disk: other stations may have changed it.
  if (!engine::SKIP(engine_, 0)) return EngineErrorCode();
  // A skip that left the engine past the last record is reported as after-last, not as an error.
  if (!EngineOnRecord()) return kTziAfterLast;
  if (buffer != nullptr) CopyTypedToBuffer(*buffer);
  *recno = engine::RecNo(engine_);
  return kTziOk;
}

int TTzDbf::TziGetNextRecord(RecordBuffer* buffer, int32_t* recno) {
  if (end_mark_) return kTziAfterLast;
  TziSelect("GetNextRecord");
  // From the begin mark, SKIP 0 reads the record GoTop placed the engine on; otherwise the engine
  // steps forward, but only while it is not already at the end.
  if (begin_mark_) {
    if (!engine::SKIP(engine_, 0)) return EngineErrorCode();
    begin_mark_ = false;
  } else if (!engine::dEOF(engine_)) {
    if (!engine::SKIP(engine_, 1)) return EngineErrorCode();
  }
  if (!engine::dEOF(engine_) && EngineOnRecord()) {
    if (buffer != nullptr) CopyTypedToBuffer(*buffer);
    *recno = engine::RecNo(engine_);
    return kTziOk;
  }
  // Past the end: the engine goes back to the last visible record, so that a Prior from here
  // shows the record before it.
  if (!engine::dBOF(engine_)) engine::SKIP(engine_, -1);
  end_mark_ = true;
  return kTziAfterLast;
}

int TTzDbf::TziGetPriorRecord(RecordBuffer* buffer, int32_t* recno) {
  if (begin_mark_) return kTziBeforeFirst;
  TziSelect("GetPriorRecord");
  // From the end mark, SKIP 0 re-reads the record the engine stands on (the one GoBottom or
  // GetNextRecord's step back left), so that record comes back first.
  if (end_mark_) {
    if (!engine::SKIP(engine_, 0)) return EngineErrorCode();
    end_mark_ = false;
  } else if (!engine::dBOF(engine_)) {
    if (!engine::SKIP(engine_, -1)) return EngineErrorCode();
  }
  // Stepping before the first record sets the begin mark, and the next GetNextRecord starts from
  // there.
  if (engine::dBOF(engine_) || !EngineOnRecord()) {
    begin_mark_ = true;
    return kTziBeforeFirst;
  }
  if (buffer != nullptr) CopyTypedToBuffer(*buffer);
  *recno = engine::RecNo(engine_);
  return kTziOk;
}

bool TTzDbf::TziGotoBookmark(int32_t n) {
  TziSelect("GotoBookmark");
  if (engine::GoIfValid(engine_, n)) {
    begin_mark_ = end_mark_ = false;
    return true;
  }
  // A record number GoIfValid refuses puts the cursor after the last record, with the engine on
  // the bottom record.
  TziSetToEnd();
  return false;
}

void TTzDbf::TziSyncCursor() {
  // A record being inserted is not on disk yet, so there is nothing to move the engine to.
  if (!Active() || !has_record_ || active_.inserted) return;
  TziSelect("SyncCursor");
  if (engine::RecNo(engine_) != active_.recno) {
    TziGotoBookmark(active_.recno);
  } else {
    begin_mark_ = end_mark_ = false;
  }
}

bool TTzDbf::TziLocate(const std::string& key_fields, const std::vector<FieldValue>& values,
                       TLocateOptions options) {
  TziSelect("Locate");
  std::vector<engine::LocateValue> wanted;
  for (const FieldValue& v : values)
    wanted.push_back(ToLocateValue(v));
  // A case-insensitive search is passed through as given; an exact match is asked for unless a
  // partial key is allowed.
  const bool found = engine::LocateFields(engine_, key_fields, wanted, options.case_insensitive,
                                          !options.partial_key, true);
  // The marks are cleared only on a match; on a miss the caller moves the engine back with
  // TziSyncCursor.
  if (found) begin_mark_ = end_mark_ = false;
  return found;
}

// --- Records -------------------------------------------------------------------------------------

void TTzDbf::CopyTypedToBuffer(RecordBuffer& buffer) {
  const WorkArea* area = engine::CurrentWorkArea(engine_);
  if (area == nullptr) return;
  // Every fetch follows a read of the record, so the typed record is the raw record it was
  // given, decoded: the buffer keeps that raw record and makes each value when asked for it.
  const engine::TypedRecord& typed = area->typed;
  buffer.deleted = typed.deleted();
  buffer.raw = typed.assigned_raw();
  // The values are resized only when the field count differs; old values stay but all are marked
  // pending, so each one is decoded from the new raw record the first time BufferValue asks for
  // it.
  if (buffer.values.size() != field_props_.size()) buffer.values.resize(field_props_.size());
  buffer.pending.assign(field_props_.size(), 1);
}

FieldValue& TTzDbf::BufferValue(RecordBuffer& buffer, size_t index) {
  FieldValue& value = buffer.values[index];
  // An index past the pending list counts as already decoded, and its value is returned as it
  // stands.
  if (index >= buffer.pending.size() || buffer.pending[index] == 0) return value;
  buffer.pending[index] = 0;
  const TDbfFieldProps& p = field_props_[index];
  std::string_view stored;
  // When the raw record is too short for the field, the stored text stays empty and the field is
  // decoded from no bytes.
  if (static_cast<size_t>(p.raw_offset) + static_cast<size_t>(p.length) <= buffer.raw.size()) {
    stored = std::string_view(reinterpret_cast<const char*>(buffer.raw.data()) + p.raw_offset,
                              static_cast<size_t>(p.length));
  }
  // The values the engine's typed record gives for these bytes (engine::TypedRecord).
  switch (p.type) {
    case 'C':
      // The text is kept untrimmed and cut to 255 characters.
      value = FieldValue::Text(std::string(stored.substr(0, 255)));
      break;
    case 'D': {
      // From the stored "YYYYMMDD": the typed text has a two-digit year when the century
      // setting is off, and would put 1940 in 2040.
      const double julian = engine::DtosToJulian(stored.substr(0, 8));
      value = julian == engine::kBlankDate ? FieldValue() : FieldValue::Date(julian);
      break;
    }
    case 'N':
    case 'F':
      // With decimals the leading number is rounded to the field's places, for example " 3.5" with
      // 1 decimal gives the double 3.5; without decimals LeadingInt32 gives an integer.
      value = p.decimals > 0
                  ? FieldValue::Double(platform::RoundToDecimals(
                        platform::LeadingNumber(platform::TrimView(stored)), p.decimals))
                  : FieldValue::Integer(engine::LeadingInt32(platform::TrimView(stored)));
      break;
    case 'L': {
      const char c = stored.empty() ? ' ' : stored[0];
      // Only T, t, Y and y are true; a blank, "?" or any other byte is false.
      value = FieldValue::Bool(c == 'T' || c == 't' || c == 'Y' || c == 'y');
      break;
    }
    default:  // M: the memo block number
      value = FieldValue::Integer(engine::LeadingInt32(platform::TrimView(stored)));
      break;
  }
  return value;
}

const std::vector<FieldValue>& TTzDbf::BufferValues(RecordBuffer& buffer) {
  // Every pending value is decoded before the whole list is returned.
  for (size_t i = 0; i < buffer.values.size(); ++i)
    BufferValue(buffer, i);
  return buffer.values;
}

void TTzDbf::SetBufferValue(RecordBuffer& buffer, size_t index, FieldValue value) {
  // Clearing the pending flag keeps a later BufferValue from overwriting the value just set with
  // one decoded from the old raw bytes.
  if (index < buffer.pending.size()) buffer.pending[index] = 0;
  buffer.values[index] = std::move(value);
}

void TTzDbf::StoreFieldInTyped(int number, FieldValue& value) {
  WorkArea* area = engine::CurrentWorkArea(engine_);
  if (area == nullptr) return;
  engine::TypedRecord& typed = area->typed;
  // The value is taken by reference: an invalid date sets it to null. CopyBufferToTyped passes a
  // copy, so its buffer keeps the date.
  const TDbfFieldProps& p = field_props_[static_cast<size_t>(number - 1)];
  const engine::DateSettings& dates = engine_.settings.dates;
  switch (p.type) {
    case 'C':
      // A null text is stored as the empty text, with the field length given to SetText.
      typed.SetText(number, value.is_null() ? "" : value.text(), static_cast<size_t>(p.length));
      break;
    case 'D': {
      if (value.is_null()) {
        typed.SetText(number, engine::BlankDateText(dates), 10);
        break;
      }
      // The date as the rest of the system writes it, checked the way the engine reads it.
      std::string text = Trim(FormatShortDate(dates, value.julian())).substr(0, 10);
      if (!engine::IsValidDateText(dates, text)) {
        engine_.ShowEngineMessage("        Invalid date       ");
        typed.SetText(number, engine::BlankDateText(dates), 10);
        value = FieldValue();
        break;
      }
      // A two-digit year the window would read as another century is given in full.
      int year = 0;
      int month = 0;
      int day = 0;
      int read_year = 0;
      int read_month = 0;
      int read_day = 0;
      engine::JulianToDate(value.julian(), &year, &month, &day);
      // The text is split back with the same settings; if that gives another date (for example a
      // two-digit year the window would place in another century), the text is made again from the
      // date with the century on.
      if (!engine::SplitDateText(dates, text, &read_year, &read_month, &read_day) ||
          read_year != year || read_month != month || read_day != day) {
        engine::DateSettings full = dates;
        full.century = true;
        text = engine::DtosToDtoc(full, engine::JulianToDtos(value.julian()));
      }
      typed.SetText(number, text, 10);
      break;
    }
    case 'N':
    case 'F':
      if (p.decimals > 0) {
        // Fields with decimals take a double; integer fields take 0 for null and otherwise the
        // value cast to 32 bits.
        typed.SetDouble(number, value.ToDouble());
      } else {
        typed.SetInteger(number, static_cast<int32_t>(value.is_null() ? 0 : value.integer()));
      }
      break;
    case 'L':
      // A null logical is stored as false.
      typed.SetLogical(number, !value.is_null() && value.boolean());
      break;
    default:  // M
      // A null memo value stores block 0, a field with no memo.
      typed.SetInteger(number, static_cast<int32_t>(value.is_null() ? 0 : value.integer()));
      break;
  }
}

void TTzDbf::CopyBufferToTyped(RecordBuffer& buffer) {
  WorkArea* area = engine::CurrentWorkArea(engine_);
  if (area == nullptr) return;
  // The deleted flag is copied first; the loop stops at the shorter of the field list and the
  // value list.
  area->typed.set_deleted(buffer.deleted);
  for (size_t i = 0; i < field_props_.size() && i < buffer.values.size(); ++i) {
    // Each value goes through BufferValue, so fields never touched are decoded from the raw record
    // and written back as they were read.
    FieldValue value = BufferValue(buffer, i);
    StoreFieldInTyped(static_cast<int>(i + 1), value);
  }
}

void TTzDbf::TziInitRecord(RecordBuffer& buffer) {
  TziSelect("InitRecord");
  // Only the engine's typed record is blanked and the deleted flag cleared; the values in the
  // buffer are left as they are.
  engine::ClearRecord(engine_);
  buffer.deleted = false;
}

int TTzDbf::TziAppendRecord(RecordBuffer& buffer) {
  TziSelect("AppendRecord");
  // The typed record is filled before the lock is taken, so the lock is held only for the append
  // itself.
  CopyBufferToTyped(buffer);
  last_write_ok_ = s_AppendWithLock();
  // A refused lock or a read-only dataset leaves write_error_ at 0, so kTziOk comes back with
  // last_write_ok_ false; only a failed engine write returns a code.
  if (write_error_ != 0) return write_error_;
  begin_mark_ = end_mark_ = false;
  return kTziOk;
}

int TTzDbf::TziPostRecord(RecordBuffer& buffer) {
  if (begin_mark_) return kTziBeforeFirst;
  if (end_mark_) return kTziAfterLast;
  TziSelect("PostRecord");
  // The engine is moved to the buffer's record only when it stands on another one; a record number
  // GoIfValid refuses ends the post with the engine's error.
  if (engine::RecNo(engine_) != buffer.recno && !engine::GoIfValid(engine_, buffer.recno)) {
    return EngineErrorCode();
  }
  CopyBufferToTyped(buffer);
  last_write_ok_ = s_ReplaceWithLock();
  if (write_error_ != 0) return write_error_;
  return kTziOk;
}

int TTzDbf::TziDeleteRecord() {
  TziSelect("DeleteRecord");
  // The engine's current record is the one deleted; the caller must have put the engine on it.
  last_write_ok_ = s_DeleteWithLock();
  if (write_error_ != 0) return write_error_;
  return kTziOk;
}

// --- Engine operations ---------------------------------------------------------------------------

int TTzDbf::FieldCount() {
  TziSelect("FieldCount");
  return engine::FieldCount(engine_);
}

bool TTzDbf::Go(int32_t n) {
  TziSelect("Go");
  const bool ok = engine::GO(engine_, n);
  ResyncOnEngine(ok);
  return ok;
}

bool TTzDbf::SetFilterTo(const std::string& expression) {
  TziSelect("SetFilterTo");
  TziSyncCursor();
  const bool ok = engine::Set_Filter_To(engine_, expression);
  // The filter is remembered only when it was set and is not blank; a failed or blank expression
  // clears filter_.
  filtered_ = ok && !Trim(expression).empty();
  filter_ = filtered_ ? expression : std::string();
  TziSelect("SetFilterTo");
  // The dataset stays on its record only when that record is on disk and passes the new filter;
  // otherwise editing is left and the cursor goes to the last visible record.
  const bool stays =
      has_record_ && !active_.inserted && EngineOnRecord() && engine::RecordVisible(engine_);
  if (stays) {
    ResyncOnEngine(ok);
  } else {
    LeaveEditState();
    Last();
  }
  return ok;
}

bool TTzDbf::Zap() {
  TziSelect("Zap");
  CheckCanModify();
  // First can run the dataset's events, which may select other areas, so the table is selected
  // again before the zap.
  First();
  TziSelect("Zap");
  const bool ok = engine::Zap(engine_);
  if (ok) TziAfterZap();
  ResyncOnEngine(ok);
  return ok;
}

bool TTzDbf::CopyStruTo(const std::string& file_name) {
  TziSelect("CopyStruTo");
  return engine::CopyStruTo(engine_, file_name);
}

bool TTzDbf::SeekKey(const std::string& key, int kind) {
  static constexpr const char* kRoutines[] = {"Find", "FindExact", "FindNear"};
  TziSelect(kRoutines[kind]);
  // The key is cut to 100 characters; kind 0 is Find, 1 FindExact, and 2 FindNear.
  const std::string text = key.substr(0, 100);
  bool found = false;
  switch (kind) {
    case 0:
      found = engine::Find(engine_, text);
      break;
    case 1:
      found = engine::FindExact(engine_, text);
      break;
    default:
      found = engine::FindNear(engine_, text);
      break;
  }
  found_ = found;
  // A search that leaves the engine at the end puts the dataset on its last record instead of on
  // the end position.
  if (engine::dEOF(engine_)) {
    LeaveEditState();
    Last();
  } else {
    ResyncOnEngine(true);
  }
  return found;
}

bool TTzDbf::Find(const std::string& key) {
  return SeekKey(key, 0);
}
bool TTzDbf::FindExact(const std::string& key) {
  return SeekKey(key, 1);
}
bool TTzDbf::FindNear(const std::string& key) {
  return SeekKey(key, 2);
}

int TTzDbf::SetIndexTo(const std::string& file_name) {
  TziSelect("SetIndexTo");
  const std::string name = Trim(file_name);
  // A blank name closes the index instead of opening one.
  const bool ok = name.empty() ? engine::CloseIndex(engine_) : engine::SetIndexTo(engine_, name);
  const int code = ok ? kTziOk : EngineErrorCode();
  ResyncOnEngine(ok);
  return code;
}

bool TTzDbf::SetOrderToTag(const std::string& tag) {
  TziSelect("SetOrderToTag");
  // The tag name is cut to 10 characters, the same length ParseTagLines keeps for tag names.
  const bool ok = engine::SetOrderToTag(engine_, tag.substr(0, 10));
  ResyncOnEngine(ok);
  return ok;
}

std::string TTzDbf::SearchKeyText(const FieldValue& value) const {
  switch (value.kind()) {
    case FieldValue::Kind::kDate:
      // A date becomes the engine's date text under the current date settings, so it is in the
      // form an index key is searched with.
      return engine::JulianToDtoc(engine_.settings.dates, value.julian());
    default:
      return value.ToString();
  }
}

bool TTzDbf::Locate(const std::string& key_fields, const std::vector<FieldValue>& values,
                    TLocateOptions options) {
  CheckBrowseMode();
  TziSelect("Locate");
  // With an index order set, only the first value is used, as the key of that order; key_fields is
  // then ignored, and a partial key gives Find, otherwise FindExact.
  if (engine::CurrentOrder(engine_) != 0) {
    // Through the index: the first value is the key of the current order.
    const std::string key = values.empty() ? std::string() : SearchKeyText(values.front());
    return options.partial_key ? Find(key) : FindExact(key);
  }
  DoBeforeScroll();
  TziSyncCursor();
  if (!TziLocate(key_fields, values, options)) {
    // On a miss the engine is moved back to the record the dataset still shows.
    TziSyncCursor();
    return false;
  }
  Resync(true);
  DoAfterScroll();
  return true;
}

FieldValue TTzDbf::Lookup(const std::string& key_fields, const std::vector<FieldValue>& values,
                          const std::string& result_field) {
  CheckActive();
  const TField& field = FieldByName(result_field);
  TziSelect("Lookup");
  // The dataset does not move: the match is read into a scratch buffer and the engine goes back to
  // this record afterwards.
  const int32_t remembered = engine::RecNo(engine_);
  std::vector<engine::LocateValue> wanted;
  for (const FieldValue& v : values)
    wanted.push_back(ToLocateValue(v));
  FieldValue result;
  // The match is always case-sensitive and exact; without a match the result stays null.
  if (engine::LocateFields(engine_, key_fields, wanted, false, true, true)) {
    RecordBuffer found;
    ZeroBuffer(found);
    CopyTypedToBuffer(found);
    result = ValueFromBuffer(found, field);
  }
  // If the remembered record can no longer be reached, TziGotoBookmark leaves the cursor after the
  // last record.
  TziGotoBookmark(remembered);
  return result;
}

}  // namespace rotu::dataset
