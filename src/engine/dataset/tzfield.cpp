// Fields: the typed values of the active record under the null rules of the dataset layer, and
// the conversions of values set by the caller into the record buffer and the engine's record.
#include "engine/dataset/tzdbf.h"

#include <algorithm>
#include <cmath>

#include "engine/table/dates.h"
#include "engine/table/engine.h"
#include "engine/table/memo.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace rotu::dataset {
namespace {

using platform::Trim;

// Maps a field's type letter to its data type, and only N and F look at `decimals`: N(10,2) gives
// ftFloat while N(10,0) gives ftInteger. Any letter other than C, D, N, F or L, M included,
// becomes ftMemo.
TFieldType DataTypeOf(char type, int decimals) {
  switch (type) {
    case 'C':
      return TFieldType::ftString;
    case 'D':
      return TFieldType::ftDate;
    case 'N':
    case 'F':
      return decimals > 0 ? TFieldType::ftFloat : TFieldType::ftInteger;
    case 'L':
      return TFieldType::ftBoolean;
    default:
      return TFieldType::ftMemo;
  }
}

// Always throws; for example, text "abc" with what "date" gives the message 'abc' is not a valid
// date.
[[noreturn]] void ConversionError(const std::string& text, const char* what) {
  throw EDatabaseError("'" + text + "' is not a valid " + what);
}

// Whole text as a number; false when it is not one ("" is 0).
bool ParseNumber(const std::string& text, double* value) {
  // Surrounding blanks are ignored, so "  12 " parses as 12, and text that is blank after trimming
  // counts as 0 rather than failing.
  const std::string t = Trim(text);
  if (t.empty()) {
    *value = 0;
    return true;
  }
  return platform::ParseNumber(t, value);
}

// Trimmed text compares without regard to case: blank, F, N and False give false, and T, Y and
// True give true. Anything else, such as "1" or "Yes", returns false and leaves `*value` unset.
bool ParseLogical(const std::string& text, bool* value) {
  const std::string t = Trim(text);
  if (t.empty() || platform::EqualsIgnoreCase(t, "F") || platform::EqualsIgnoreCase(t, "N") ||
      platform::EqualsIgnoreCase(t, "False")) {
    *value = false;
    return true;
  }
  if (platform::EqualsIgnoreCase(t, "T") || platform::EqualsIgnoreCase(t, "Y") ||
      platform::EqualsIgnoreCase(t, "True")) {
    *value = true;
    return true;
  }
  return false;
}

// The whole number a value holds for an N field without decimals (32 bits, as the engine keeps
// it).
int64_t WholeNumber(const FieldValue& value, const std::string& field) {
  // Null gives 0 and booleans give 0 or 1. Doubles and parsed text round to the nearest whole
  // number before the range check, while dates always throw.
  double number = 0;
  switch (value.kind()) {
    case FieldValue::Kind::kNull:
      return 0;
    case FieldValue::Kind::kInteger:
      number = static_cast<double>(value.integer());
      break;
    case FieldValue::Kind::kDouble:
      number = std::round(value.number());
      break;
    case FieldValue::Kind::kBool:
      return value.boolean() ? 1 : 0;
    case FieldValue::Kind::kText:
      if (!ParseNumber(value.text(), &number)) ConversionError(value.text(), "integer value");
      number = std::round(number);
      break;
    case FieldValue::Kind::kDate:
      ConversionError(value.ToString(), "integer value");
  }
  // Written as a negated test so that NaN, which fails both comparisons, is rejected along with
  // infinities. Rounding comes first, so 2147483647.4 passes but 2147483647.6 becomes 2147483648
  // and is out of range.
  if (!(number >= -2147483648.0 && number <= 2147483647.0)) {
    throw EDatabaseError("Value out of range for field " + field);
  }
  return static_cast<int64_t>(number);
}

}  // namespace

// The data type is derived once here from the letter and decimals, and it does not change
// afterwards.
TField::TField(TTzDbf& dataset, int number, std::string name, char type, int length, int decimals)
    : dataset_(dataset),
      number_(number),
      name_(std::move(name)),
      type_(type),
      length_(length),
      decimals_(decimals),
      data_type_(DataTypeOf(type, decimals)) {}

// Reads through the dataset, so the result is null whenever there is no current record.
FieldValue TField::Value() const {
  return dataset_.GetFieldValue(*this);
}

// Null dates, floats and booleans give "". Dates are written with the engine's date settings,
// floats with `decimals_` digits after the point, and booleans as "True" or "False".
std::string TField::AsString() const {
  const FieldValue value = Value();
  switch (data_type_) {
    case TFieldType::ftDate:
      return value.is_null()
                 ? std::string()
                 : engine::JulianToDtoc(dataset_.engine().settings.dates, value.julian());
    case TFieldType::ftFloat: {
      if (value.is_null()) return "";
      return platform::FixedText(value.ToDouble(), decimals_);
    }
    case TFieldType::ftBoolean:
      if (value.is_null()) return "";
      return value.boolean() ? "True" : "False";
    default:
      return value.ToString();
  }
}

// Unlike the conversion used when storing, this method has no 32-bit range check. A date yields
// its Julian day number, and doubles round half away from zero through llround, so 2.5 gives 3 and
// -2.5 gives -3.
int64_t TField::AsInteger() const {
  const FieldValue value = Value();
  switch (value.kind()) {
    case FieldValue::Kind::kNull:
      return 0;
    case FieldValue::Kind::kInteger:
      return value.integer();
    case FieldValue::Kind::kBool:
      return value.boolean() ? 1 : 0;
    case FieldValue::Kind::kDate:
      return static_cast<int64_t>(value.julian());
    case FieldValue::Kind::kDouble:
      return static_cast<int64_t>(std::llround(value.number()));
    case FieldValue::Kind::kText: {
      double number = 0;
      // Text that is not a number throws; blank text gives 0.
      if (!ParseNumber(value.text(), &number)) ConversionError(value.text(), "integer value");
      return static_cast<int64_t>(std::llround(number));
    }
  }
  // Reached only if kind() returns a value outside the listed kinds.
  return 0;
}

double TField::AsFloat() const {
  const FieldValue value = Value();
  if (value.kind() == FieldValue::Kind::kText) {
    double number = 0;
    if (!ParseNumber(value.text(), &number)) ConversionError(value.text(), "floating point value");
    return number;
  }
  return value.ToDouble();
}

bool TField::AsBoolean() const {
  const FieldValue value = Value();
  switch (value.kind()) {
    case FieldValue::Kind::kBool:
      return value.boolean();
    case FieldValue::Kind::kNull:
      return false;
    case FieldValue::Kind::kText: {
      bool on = false;
      if (!ParseLogical(value.text(), &on)) ConversionError(value.text(), "boolean value");
      return on;
    }
    default:
      // Integers, doubles and dates are true when their numeric value is nonzero.
      return value.ToDouble() != 0;
  }
}

double TField::AsDate() const {
  const FieldValue value = Value();
  // Every kind other than a date, null included, yields engine::kBlankDate.
  return value.kind() == FieldValue::Kind::kDate ? value.julian() : engine::kBlankDate;
}

// Gives the raw block number kept in the buffer, not the memo text that ValueFromBuffer would read
// from the memo file. The result is 0 for non-memo fields and in the same no-record case as
// GetFieldValue.
int32_t TField::MemoBlock() const {
  if (data_type_ != TFieldType::ftMemo) return 0;
  TTzDbf& ds = dataset_;
  if (!ds.Active() || (!ds.has_record_ && ds.state_ != DataSetState::kInsert)) return 0;
  return static_cast<int32_t>(
      ds.BufferValue(ds.active_, static_cast<size_t>(number_ - 1)).integer());
}

void TField::SetValue(const FieldValue& value) {
  dataset_.SetFieldValue(*this, value);
}

void TField::SetAsString(const std::string& text) {
  if (data_type_ == TFieldType::ftDate) {
    const engine::DateSettings& dates = dataset_.engine().settings.dates;
    const std::string trimmed = Trim(text);
    // Blank text clears the field, and so does the engine's blank-date text, whether it matches
    // exactly or only after both are trimmed.
    if (trimmed.empty() || text == engine::BlankDateText(dates) ||
        trimmed == Trim(engine::BlankDateText(dates))) {
      SetValue(FieldValue());
    } else {
      // Text that is no date reads as the blank date, which the field refuses with the
      // invalid-date message.
      SetValue(FieldValue::Date(engine::CtodToJulian(dates, trimmed)));
    }
    return;
  }
  SetValue(FieldValue::Text(text));
}

// --- The dataset's side --------------------------------------------------------------------------

TField* TTzDbf::FindField(std::string_view name) const {
  // Leading and trailing blanks in `name` are ignored and case does not matter. If two fields
  // share a name, the first in `fields_` wins.
  const std::string wanted = Trim(name);
  for (const auto& field : fields_) {
    if (platform::EqualsIgnoreCase(field->FieldName(), wanted)) return field.get();
  }
  return nullptr;
}

TField& TTzDbf::FieldByName(std::string_view name) const {
  TField* field = FindField(name);
  if (field == nullptr) {
    // The message gains a "name: " prefix only when the dataset has a name.
    throw EDatabaseError((name_.empty() ? std::string() : name_ + ": ") + "Field '" +
                         std::string(name) + "' not found");
  }
  return *field;
}

FieldValue TTzDbf::ValueFromBuffer(RecordBuffer& buffer, const TField& field) {
  // Field numbers start at 1; an index beyond the buffer's values yields null instead of failing.
  const size_t index = static_cast<size_t>(field.FieldNo() - 1);
  if (index >= buffer.values.size()) return FieldValue();
  const FieldValue& stored = BufferValue(buffer, index);
  switch (field.TypeLetter()) {
    case 'C': {
      // Right-trimmed and ended at the first NUL, as the buffer's text is read.
      std::string text = stored.is_null() ? std::string() : stored.text();
      // The text is cut at the first NUL and then right-trimmed, so "AB  \0xx" reads as "AB".
      const size_t nul = text.find('\0');
      if (nul != std::string::npos) text.erase(nul);
      while (!text.empty() && text.back() == ' ')
        text.pop_back();
      return FieldValue::Text(std::move(text));
    }
    case 'D':
      return stored;
    case 'N':
    case 'F':
    case 'L':
      return stored;
    default:  // M
      // The buffer holds the memo's block number, and block 0 reads as "".
      return FieldValue::Text(MemoTextOfBlock(static_cast<int32_t>(stored.integer())));
  }
}

FieldValue TTzDbf::GetFieldValue(const TField& field) {
  // There is a current record when the dataset is active and is either positioned on a record or
  // inserting one.
  if (!Active() || (!has_record_ && state_ != DataSetState::kInsert)) return FieldValue();
  return ValueFromBuffer(active_, field);
}

std::string TTzDbf::MemoTextOfBlock(int32_t block) {
  if (block == 0) return "";
  if (blob_ != nullptr) {
    // Reading would discard the open stream's memo descriptor (one per work area).
    throw EDatabaseError((name_.empty() ? std::string() : name_ + ": ") +
                         "A blob stream of this dataset is open");
  }
  TziSelect("GetMemo");
  std::string text;
  // A failed read raises the engine's current error code.
  if (!engine::ReadMemo(engine_, block, engine::WantedTextState(engine_), &text)) {
    RaiseTziError(EngineErrorCode());
  }
  return text;
}

FieldValue TTzDbf::ConvertForField(const TField& field, const FieldValue& value) const {
  switch (field.TypeLetter()) {
    case 'C': {
      std::string text;
      // Dates are written as text with the engine's date settings. Text longer than the field is
      // cut, so "Hello world" in a C(5) field becomes "Hello".
      if (value.kind() == FieldValue::Kind::kDate) {
        text = engine::JulianToDtoc(engine_.settings.dates, value.julian());
      } else {
        text = value.ToString();
      }
      if (text.size() > static_cast<size_t>(field.Size()))
        text.resize(static_cast<size_t>(field.Size()));
      return FieldValue::Text(std::move(text));
    }
    case 'D':
      switch (value.kind()) {
        case FieldValue::Kind::kNull:
        case FieldValue::Kind::kDate:
          return value;
        case FieldValue::Kind::kText: {
          const std::string text = Trim(value.text());
          const engine::DateSettings& dates = engine_.settings.dates;
          // Blank text, or text equal to the trimmed blank-date text, becomes null; any other text
          // is parsed as a date.
          if (text.empty() || text == Trim(engine::BlankDateText(dates))) return FieldValue();
          return FieldValue::Date(engine::CtodToJulian(dates, text));
        }
        default:
          // Integers, doubles and booleans cannot be dates and throw.
          ConversionError(value.ToString(), "date");
      }
      return FieldValue();
    case 'N':
    case 'F':
      // Without decimals the value must fit in 32 bits; see WholeNumber.
      if (field.Decimals() == 0) return FieldValue::Integer(WholeNumber(value, field.FieldName()));
      switch (value.kind()) {
        case FieldValue::Kind::kNull:
          // With decimals, null is stored as 0.0 rather than null.
          return FieldValue::Double(0);
        case FieldValue::Kind::kInteger:
        case FieldValue::Kind::kDouble:
          // Infinities and NaN are refused.
          if (!std::isfinite(value.ToDouble()))
            ConversionError(value.ToString(), "floating point value");
          return FieldValue::Double(value.ToDouble());
        case FieldValue::Kind::kBool:
          return FieldValue::Double(value.boolean() ? 1 : 0);
        case FieldValue::Kind::kText: {
          double number = 0;
          if (!ParseNumber(value.text(), &number)) {
            ConversionError(value.text(), "floating point value");
          }
          return FieldValue::Double(number);
        }
        case FieldValue::Kind::kDate:
          ConversionError(value.ToString(), "floating point value");
      }
      return FieldValue::Double(0);
    case 'L':
      switch (value.kind()) {
        case FieldValue::Kind::kNull:
          // Null is stored as false.
          return FieldValue::Bool(false);
        case FieldValue::Kind::kBool:
          return value;
        case FieldValue::Kind::kText: {
          bool on = false;
          if (!ParseLogical(value.text(), &on)) ConversionError(value.text(), "boolean value");
          return FieldValue::Bool(on);
        }
        case FieldValue::Kind::kInteger:
        case FieldValue::Kind::kDouble:
          return FieldValue::Bool(value.ToDouble() != 0);
        case FieldValue::Kind::kDate:
          ConversionError(value.ToString(), "boolean value");
      }
      return FieldValue::Bool(false);
    default:
      // Memo values pass through unchanged, since SetFieldValue sends memo fields to SetMemoText
      // instead.
      return value;
  }
}

// Requires an active dataset in edit or insert state. A memo field accepts only null or text, and
// its text is written to the memo file; every other field is converted for its type and then
// stored.
void TTzDbf::SetFieldValue(TField& field, const FieldValue& value) {
  CheckActive();
  if (state_ != DataSetState::kEdit && state_ != DataSetState::kInsert) {
    throw EDatabaseError((name_.empty() ? std::string() : name_ + ": ") +
                         "Dataset not in edit or insert mode");
  }
  if (field.DataType() == TFieldType::ftMemo) {
    CheckMemoValue(value);
    SetMemoText(field, value.is_null() ? std::string() : value.text());
    return;
  }
  StoreValue(field, ConvertForField(field, value));
}

void TTzDbf::CheckMemoValue(const FieldValue& value) {
  if (value.kind() != FieldValue::Kind::kNull && value.kind() != FieldValue::Kind::kText) {
    ConversionError(value.ToString(), "memo value");
  }
}

// The engine's typed record is written first, so if that throws, the buffer, `modified_` and the
// field-change notification are left untouched.
void TTzDbf::StoreValue(TField& field, FieldValue value) {
  TziSelect("SetFieldData");
  const size_t index = static_cast<size_t>(field.FieldNo() - 1);
  StoreFieldInTyped(field.FieldNo(), value);
  SetBufferValue(active_, index, std::move(value));
  modified_ = true;
  Notify(DataEvent::kFieldChange, &field);
}

void TTzDbf::SetMemoText(TField& field, const std::string& text) {
  if (text.empty()) {
    // No memo: the field is cleared without writing anything to the memo file.
    StoreValue(field, FieldValue::Integer(0));
    return;
  }
  std::unique_ptr<TTzBlobStream> stream = CreateBlobStream(field, TBlobStreamMode::bmWrite);
  for (size_t done = 0; done < text.size();) {
    // Writes go in chunks of at most 1 MiB so that each count fits the int32 size; 2.5 MiB of text
    // takes writes of 1048576, 1048576 and 524288 bytes.
    const auto n = static_cast<int32_t>(std::min<size_t>(text.size() - done, 1u << 20));
    if (stream->Write(text.data() + done, n) != n) {
      // The error code is read before the stream is released, so the error that is raised is the
      // one from the failed write.
      const int code = EngineErrorCode();
      stream.reset();
      RaiseTziError(code);
    }
    done += static_cast<size_t>(n);
  }
  // The write counts as done only once Close succeeds; a failed Close raises the engine's error.
  if (!stream->Close()) RaiseTziError(EngineErrorCode());
}

}  // namespace rotu::dataset
