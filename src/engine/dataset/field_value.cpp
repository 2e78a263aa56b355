#include "engine/dataset/field_value.h"

#include "engine/table/dates.h"
#include "platform/number_text.h"

namespace rotu::dataset {

FieldValue FieldValue::FromDate(int year, int month, int day) {
  const double julian = engine::DateToJulian(year, month, day);
  // A blank Julian number means the parts form no valid date, so the result is null rather than a
  // blank date.
  if (julian == engine::kBlankDate) return FieldValue();
  return Date(julian);
}

bool FieldValue::DateParts(int* year, int* month, int* day) const {
  *year = *month = *day = 0;
  if (kind() != Kind::kDate) return false;
  return engine::JulianToDate(julian(), year, month, day);
}

std::string FieldValue::ToString() const {
  switch (kind()) {
    case Kind::kNull:
      return "";
    case Kind::kText:
      return text();
    case Kind::kInteger:
      return std::to_string(integer());
    case Kind::kDouble:
      return platform::ShortestText(number());
    case Kind::kBool:
      return boolean() ? "T" : "F";
    case Kind::kDate:
      return engine::JulianToDtos(julian());
  }
  return "";
}

double FieldValue::ToDouble() const {
  switch (kind()) {
    case Kind::kInteger:
      return static_cast<double>(integer());
    case Kind::kDouble:
      return number();
    case Kind::kBool:
      return boolean() ? 1 : 0;
    case Kind::kDate:
      return julian();
    case Kind::kText:
      // Text counts only for the number it begins with.
      return platform::LeadingNumber(text());
    case Kind::kNull:
      break;
  }
  return 0;
}

}  // namespace rotu::dataset
