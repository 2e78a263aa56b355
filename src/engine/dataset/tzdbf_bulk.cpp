// Appending in bulk to a table this station holds for itself (TTzBulkAppend).
//
// A record is built in the table's raw form straight from the source's raw record, field by
// field, and must come out as the dataset's value path would store it: the source's value
// (TField::Value), converted for the table's field (ConvertForField), stored into the engine's
// record (StoreFieldInTyped) and encoded (TypedToRaw). For the fields that a copy between two
// tables of one structure mostly holds, that path is short enough to take directly:
//   C       the bytes up to the first NUL, blank-padded (the value is the text cut at a NUL and
//           right-trimmed; storing pads it again);
//   N, F    the number read from the text, rounded to the decimals, written right-aligned; a
//           text already in that form (as every writer of these files writes numbers) stays
//           as it is;
//   L       "T" for T, t, Y, y, else "F".
// Dates go through the value path once per distinct stored date (it may show the invalid-date
// message, which is shown again for every record that stores that date); memo fields and fields
// whose definitions differ between the two tables always go through it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/dataset/tzdbf.h"
#include "engine/index/index_engine.h"
#include "engine/index/mdx.h"
#include "engine/table/engine.h"
#include "engine/table/memo.h"
#include "engine/table/workarea.h"
#include "platform/file.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace rotu::dataset {
namespace {

using engine::WorkArea;

// Records written in one go.
constexpr size_t kBlockBytes = 256 * 1024;
// Distinct stored values remembered per converted field.
constexpr size_t kCacheLimit = 4096;
// Digits a double carries exactly through text and back.
constexpr int kExactDigits = 15;

enum class Kind { kText, kNumber, kInteger, kLogical, kCached, kValue };

bool IsNumeric(char type) {
  return type == 'N' || type == 'F';
}

// Whether a field's text is what storing its own value writes back: blanks, an optional minus,
// the whole part without leading zeros ("0" when it is zero), and for decimals a period and
// exactly that many digits, filling the field to its end; not a negative zero, and few enough
// digits to survive the double.
bool IsStoredNumberText(const char* text, size_t length, int decimals) {
  size_t i = 0;
  while (i < length && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < length && text[i] == '-') {
    negative = true;
    ++i;
  }
  const size_t whole_start = i;
  while (i < length && text[i] >= '0' && text[i] <= '9')
    ++i;
  const size_t whole = i - whole_start;
  if (whole == 0 || (whole > 1 && text[whole_start] == '0')) return false;
  bool nonzero = text[whole_start] != '0';
  if (decimals > 0) {
    if (i >= length || text[i] != '.') return false;
    ++i;
    for (int d = 0; d < decimals; ++d, ++i) {
      if (i >= length || text[i] < '0' || text[i] > '9') return false;
      nonzero = nonzero || text[i] != '0';
    }
  } else if (whole > 9) {
    return false;  // may lie beyond the 32 bits the value keeps
  }
  if (i != length || (negative && !nonzero)) return false;
  const size_t significant = (text[whole_start] == '0' ? 0 : whole) + static_cast<size_t>(decimals);
  return significant <= kExactDigits;
}

}  // namespace

// --- State -----------------------------------------------------------------------------------

struct TTzBulkAppend::State {
  struct Converted {
    std::string bytes;
    bool invalid_date = false;  // storing it showed the invalid-date message
  };
  // How field `index` of the source reaches the same field of the table.
  struct FieldCopy {
    Kind kind;
    size_t index;
    size_t source_offset;
    size_t target_offset;
    size_t source_length;
    size_t length;  // in the table
    int decimals;
    // kCached: stored bytes -> table bytes; up to 8 stored bytes (a date) make a number.
    std::unordered_map<std::string, Converted> cache;
    std::unordered_map<uint64_t, Converted> short_cache;
  };

  int32_t first_count = 0;  // records before Begin
  // The index set aside: its tags, file and controlling order.
  std::vector<engine::TagDef> tags;
  std::string index_file;
  std::string order;
  bool natural_order = false;
  std::vector<uint8_t> template_record;  // what Insert and Post store with no value set
  std::vector<uint8_t> block;
  int32_t block_records = 0;
  int32_t pending = 0;
  const TTzDbf* planned_for = nullptr;
  const void* planned_area = nullptr;
  size_t source_length = 0;  // the raw record bytes the planned source fields cover
  std::vector<FieldCopy> copies;
};

TTzBulkAppend::TTzBulkAppend(TTzDbf& table) : table_(table) {}

TTzBulkAppend::~TTzBulkAppend() {
  if (state_) Abandon();
}

// --- Begin -----------------------------------------------------------------------------------

bool TTzBulkAppend::Begin() {
  if (state_) return true;
  TTzDbf& t = table_;
  if (!t.Active() || t.read_only_) return false;
  t.CheckBrowseMode();
  t.TziSelect("BulkAppend");
  Engine& e = t.engine_;
  WorkArea* area = engine::CurrentWorkArea(e);
  if (area == nullptr || !engine::HoldTableExclusive(e)) return false;
  auto state = std::make_unique<State>();
  state->first_count = engine::RecCount(e);

  if (engine::AreaIndex* index = engine::CurrentIndex(e)) {
    state->tags = engine::IndexTagDefs(e);
    state->index_file = index->file->file_name;
    state->natural_order = index->natural_order;
    if (const engine::IndexTag* controlling = index->controlling()) {
      state->order = controlling->name();
    }
    bool set_aside = engine::CloseIndex(e);
    if (set_aside) set_aside = platform::DeleteFile(state->index_file) == platform::kOk;
    if (!set_aside) {
      // Another program holds the index file: the table goes back as it was.
      if (platform::FileExists(state->index_file) && engine::SetIndexTo(e, state->index_file)) {
        if (!state->order.empty()) engine::SetOrderToTag(e, state->order);
        if (state->natural_order) engine::Set_Order_To(e, 0);
      }
      engine::ReleaseTableExclusive(e, "BulkAppend");
      return false;
    }
    // Until the index is built again the header does not name it: a table left half-filled
    // reads as a table without index, never as one whose index lacks records.
    if (engine::HasProductionIndex(area->dbf) &&
        platform::EqualsIgnoreCase(state->index_file, engine::IndexFileName(e, ""))) {
      engine::SetProductionIndexFlag(area->dbf, false);
      engine::CommitDbfHeader(e, area->dbf);
    }
  }

  // The record Insert and Post store when no value is set: the empty buffer's values stored
  // into a blank record and encoded against its blank bytes.
  engine::ClearRecord(e);
  TTzDbf::RecordBuffer empty;
  t.ZeroBuffer(empty);
  for (size_t i = 0; i < empty.values.size(); ++i)
    t.StoreFieldInTyped(static_cast<int>(i + 1), empty.values[i]);
  engine::TypedToRaw(e, *area);
  state->template_record = area->dbf.record;
  state->template_record[0] = engine::kRecordLive;
  // Every value is encoded against the blank record, as after Insert.
  engine::ClearRecord(e);

  const size_t length = area->dbf.record_length;
  state->block_records = static_cast<int32_t>(std::max<size_t>(1, kBlockBytes / length));
  state->block.resize(static_cast<size_t>(state->block_records) * length);
  state_ = std::move(state);
  appended_ = 0;
  return true;
}

// --- Records ---------------------------------------------------------------------------------

void TTzBulkAppend::Plan(TTzDbf& source) {
  State& st = *state_;
  TTzDbf& t = table_;
  st.copies.clear();
  st.source_length = 0;
  t.TziSelect("BulkAppend");
  // As the field-by-field copy pairs them: every field both tables have.
  const size_t count = std::min({static_cast<size_t>(std::max(engine::FieldCount(t.engine_), 0)),
                                 t.field_props_.size(), t.fields_.size(),
                                 source.field_props_.size(), source.fields_.size()});
  for (size_t i = 0; i < count; ++i) {
    const TTzDbf::TDbfFieldProps& from = source.field_props_[i];
    const TTzDbf::TDbfFieldProps& to = t.field_props_[i];
    const bool same = (from.type == to.type || (IsNumeric(from.type) && IsNumeric(to.type))) &&
                      from.length == to.length && from.decimals == to.decimals;
    Kind kind = Kind::kCached;
    if (from.type == 'M' || to.type == 'M') {
      kind = Kind::kValue;
    } else if (same) {
      switch (to.type) {
        case 'C':
          kind = Kind::kText;
          break;
        case 'N':
        case 'F':
          kind = to.decimals > 0 ? Kind::kNumber : Kind::kInteger;
          break;
        case 'L':
          kind = Kind::kLogical;
          break;
        default:
          break;
      }
    }
    st.copies.push_back({kind,
                         i,
                         static_cast<size_t>(from.raw_offset),
                         static_cast<size_t>(to.raw_offset),
                         static_cast<size_t>(from.length),
                         static_cast<size_t>(to.length),
                         to.decimals,
                         {},
                         {}});
    st.source_length = std::max(
        st.source_length, static_cast<size_t>(from.raw_offset) + static_cast<size_t>(from.length));
  }
  st.planned_for = &source;
  st.planned_area = source.area_identity_;
}

bool TTzBulkAppend::ConvertByValue(TTzDbf& source, size_t index, std::string* bytes) {
  TTzDbf& t = table_;
  Engine& e = t.engine_;
  FieldValue value = source.fields_[index]->Value();
  TField& field = *t.fields_[index];
  const int number = static_cast<int>(index + 1);
  t.TziSelect("BulkAppend");
  WorkArea* area = engine::CurrentWorkArea(e);
  bool invalid_date = false;
  if (field.DataType() == TFieldType::ftMemo) {
    TTzDbf::CheckMemoValue(value);
    int32_t block = 0;
    if (!value.is_null() &&
        !engine::WriteMemo(e, 0, value.text(), engine::WantedTextState(e), &block)) {
      if (area->memo && area->memo->blob.open) engine::DestroyBlobDescriptor(e);
      t.RaiseTziError(t.EngineErrorCode());
    }
    area->typed.SetInteger(number, block);
  } else {
    FieldValue converted = t.ConvertForField(field, value);
    const bool had_value = !converted.is_null();
    t.StoreFieldInTyped(number, converted);
    invalid_date = field.TypeLetter() == 'D' && had_value && converted.is_null();
  }
  engine::TypedFieldToRaw(e, *area, number);
  const engine::FieldDesc& f = area->dbf.fields[index];
  const auto stored = area->dbf.record.begin() + f.offset;
  bytes->assign(stored, stored + f.length);
  std::fill_n(stored, f.length, ' ');  // blank again for the next value, as after Insert
  return invalid_date;
}

void TTzBulkAppend::AppendCopyOf(TTzDbf& source) {
  if (!state_) {
    throw EDatabaseError((table_.name_.empty() ? std::string() : table_.name_ + ": ") +
                         "Bulk append not begun");
  }
  source.CheckActive();
  State& st = *state_;
  if (st.planned_for != &source || st.planned_area != source.area_identity_) Plan(source);
  TTzDbf& t = table_;
  const size_t length = st.template_record.size();
  uint8_t* record = st.block.data() + static_cast<size_t>(st.pending) * length;
  std::memcpy(record, st.template_record.data(), length);
  // A record the source shows as read holds its values in its raw bytes; one being edited
  // holds them in its buffer.
  const bool from_raw = source.state_ == DataSetState::kBrowse && source.has_record_ &&
                        source.active_.raw.size() >= st.source_length;
  const char* raw = reinterpret_cast<const char*>(source.active_.raw.data());
  std::string bytes;
  for (State::FieldCopy& copy : st.copies) {
    char* out = reinterpret_cast<char*>(record) + copy.target_offset;
    const char* in = raw + copy.source_offset;
    const size_t n = copy.length;
    Kind kind = from_raw ? copy.kind : Kind::kValue;
    if (kind == Kind::kNumber || kind == Kind::kInteger) {
      if (IsStoredNumberText(in, n, copy.decimals)) {
        std::memcpy(out, in, n);
        continue;
      }
      const std::string_view text = platform::TrimView(std::string_view(in, n));
      if (kind == Kind::kInteger) {
        engine::IntegerFieldText(engine::LeadingInt32(text), static_cast<int>(n), out);
        continue;
      }
      const double number = platform::RoundToDecimals(platform::LeadingNumber(text), copy.decimals);
      if (std::isfinite(number)) {
        engine::NumberFieldText(number, static_cast<int>(n), copy.decimals, out);
        continue;
      }
      kind = Kind::kValue;  // refused the way SetValue refuses it
    }
    switch (kind) {
      case Kind::kText: {
        const void* nul = std::memchr(in, '\0', n);
        const size_t kept =
            nul == nullptr ? n : static_cast<size_t>(static_cast<const char*>(nul) - in);
        std::memcpy(out, in, kept);
        std::memset(out + kept, ' ', n - kept);
        break;
      }
      case Kind::kLogical: {
        const char c = *in;
        *out = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 'T' : 'F';
        break;
      }
      case Kind::kCached: {
        const State::Converted* known = nullptr;
        uint64_t number = 0;
        std::string key;
        if (copy.source_length <= sizeof number) {
          std::memcpy(&number, in, copy.source_length);
          const auto found = copy.short_cache.find(number);
          if (found != copy.short_cache.end()) known = &found->second;
        } else {
          key.assign(in, copy.source_length);
          const auto found = copy.cache.find(key);
          if (found != copy.cache.end()) known = &found->second;
        }
        if (known == nullptr) {
          State::Converted converted;
          converted.invalid_date = ConvertByValue(source, copy.index, &converted.bytes);
          std::memcpy(out, converted.bytes.data(), n);
          if (copy.cache.size() + copy.short_cache.size() < kCacheLimit) {
            if (key.empty()) {
              copy.short_cache.emplace(number, std::move(converted));
            } else {
              copy.cache.emplace(std::move(key), std::move(converted));
            }
          }
          break;
        }
        if (known->invalid_date) t.engine_.ShowEngineMessage("        Invalid date       ");
        std::memcpy(out, known->bytes.data(), n);
        break;
      }
      default:  // kValue
        ConvertByValue(source, copy.index, &bytes);
        std::memcpy(out, bytes.data(), n);
        break;
    }
  }
  ++appended_;
  if (++st.pending == st.block_records && !Flush()) t.RaiseTziError(t.EngineErrorCode());
}

bool TTzBulkAppend::Flush() {
  State& st = *state_;
  if (st.pending == 0) return true;
  table_.TziSelect("BulkAppend");
  const int32_t count = st.pending;
  st.pending = 0;
  return engine::AppendRecords(table_.engine_, st.block.data(), count);
}

// --- Finish and undo -------------------------------------------------------------------------

bool TTzBulkAppend::Finish() {
  if (!state_) return false;
  State& st = *state_;
  TTzDbf& t = table_;
  Engine& e = t.engine_;
  bool ok = Flush();
  t.TziSelect("BulkAppend");
  WorkArea* area = engine::CurrentWorkArea(e);
  // The records with their count and end mark on disk before the index is built over them.
  if (ok) ok = engine::CommitDbfHeader(e, area->dbf);
  if (ok && !st.tags.empty()) {
    ok = engine::MakeIndex(e, st.tags, st.index_file);
    if (ok && !st.order.empty()) ok = engine::SetOrderToTag(e, st.order);
    if (ok && st.natural_order) ok = engine::Set_Order_To(e, 0);
    if (ok) ok = engine::CommitDbfHeader(e, area->dbf);
  }
  if (!ok) {
    Abandon();
    return false;
  }
  state_.reset();
  const bool released = engine::ReleaseTableExclusive(e, "BulkAppend");
  ShowLastRecord();
  return released;
}

void TTzBulkAppend::Abandon() {
  std::unique_ptr<State> state = std::move(state_);
  TTzDbf& t = table_;
  if (!t.Active()) return;
  Engine& e = t.engine_;
  // Undoing runs while an error or an exception is on its way: what fails here is only
  // recorded.
  const bool reporting = e.SetErrorReporting(false);
  try {
    t.TziSelect("BulkAppend");
    WorkArea* area = engine::CurrentWorkArea(e);
    engine::DbfFile& dbf = area->dbf;
    engine::CloseIndex(e);
    dbf.read_ahead.Invalidate();
    dbf.handle.Truncate(dbf.RecordOffset(state->first_count + 1));
    dbf.record_count = state->first_count;
    dbf.update_state = engine::UpdateState::kAppended;  // the end mark goes back too
    engine::CommitDbfHeader(e, dbf);
    if (!state->tags.empty() && engine::MakeIndex(e, state->tags, state->index_file)) {
      if (!state->order.empty()) engine::SetOrderToTag(e, state->order);
      if (state->natural_order) engine::Set_Order_To(e, 0);
      engine::CommitDbfHeader(e, dbf);
    }
    engine::ReleaseTableExclusive(e, "BulkAppend");
    ShowLastRecord();
  } catch (...) {
    // The failure that started the undo is the one the caller hears about.
  }
  e.SetErrorReporting(reporting);
}

void TTzBulkAppend::ShowLastRecord() {
  TTzDbf& t = table_;
  t.TziSelect("BulkAppend");
  const int32_t count = engine::RecCount(t.engine_);
  if (count > 0) engine::GO(t.engine_, count);
  t.begin_mark_ = t.end_mark_ = count == 0;
  t.Resync(false);
  t.DoAfterScroll();
}

}  // namespace rotu::dataset
