#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace rotu::dataset {

// A field value as the dataset layer hands it out and takes it in: null, text, a whole
// number, a floating-point number, a logical or a date. Text is in the engine's ANSI code page
// (CP1252 bytes); dates are Julian day numbers, as the engine keeps them (engine/table/dates.h).
//
// What each field type gives (TField::Value):
//   C      text, right-trimmed; a blank field is "" (never null)
//   D      a date, or null when the field is blank or holds no valid date
//   N, F   with decimals a double rounded to the stored decimals, without an integer;
//          a blank field reads 0
//   L      a logical; blank reads false
//   M      the memo's text ("" when the record has none)
class FieldValue {
 public:
  enum class Kind { kNull, kText, kInteger, kDouble, kBool, kDate };

  FieldValue() = default;
  static FieldValue Text(std::string text) { return FieldValue(std::move(text)); }
  static FieldValue Integer(int64_t value) { return FieldValue(value); }
  static FieldValue Double(double value) { return FieldValue(value); }
  static FieldValue Bool(bool value) { return FieldValue(value); }
  // A date from its Julian day number.
  static FieldValue Date(double julian) { return FieldValue(DateValue{julian}); }
  // A date from year, month and day; null when they do not form a valid date.
  static FieldValue FromDate(int year, int month, int day);

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  bool is_null() const { return kind() == Kind::kNull; }

  // The held value; each REQUIRES the matching kind.
  const std::string& text() const { return std::get<std::string>(value_); }
  int64_t integer() const { return std::get<int64_t>(value_); }
  double number() const { return std::get<double>(value_); }
  bool boolean() const { return std::get<bool>(value_); }
  double julian() const { return std::get<DateValue>(value_).julian; }
  // Year, month and day of a date value; false (and zeros) for anything else.
  bool DateParts(int* year, int* month, int* day) const;

  // Conversions that never fail: null is "", 0 and false; a date's text is "YYYYMMDD" and
  // its number the day number; a double's text is the shortest that reads back the same.
  std::string ToString() const;
  double ToDouble() const;

  bool operator==(const FieldValue& other) const { return value_ == other.value_; }
  bool operator!=(const FieldValue& other) const { return !(*this == other); }

 private:
  struct DateValue {
    double julian;
    bool operator==(const DateValue&) const = default;
  };
  explicit FieldValue(std::string text) : value_(std::move(text)) {}
  explicit FieldValue(int64_t value) : value_(value) {}
  explicit FieldValue(double value) : value_(value) {}
  explicit FieldValue(bool value) : value_(value) {}
  explicit FieldValue(DateValue value) : value_(value) {}

  // Alternatives in the order of Kind.
  std::variant<std::monostate, std::string, int64_t, double, bool, DateValue> value_;
};

}  // namespace rotu::dataset
