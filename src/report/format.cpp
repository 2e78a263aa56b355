#include "report/format.h"

#include <cmath>
#include <vector>

#include "platform/number_text.h"
#include "platform/regional.h"

namespace rotu::report {
namespace {

// The sections of a picture, split at ';' outside quotes.
std::vector<std::string_view> Sections(std::string_view picture) {
  std::vector<std::string_view> out;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < picture.size(); ++i) {
    const char c = picture[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      out.push_back(picture.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(picture.substr(start));
  return out;
}

std::string ShortestNumber(double value, char decimal_separator) {
  if (!std::isfinite(value)) return value != value ? "NAN" : (value > 0 ? "INF" : "-INF");
  std::string out = platform::SignificantText(value, 15);
  if (out == "-0") out = "0";
  for (char& c : out) {
    if (c == '.') c = decimal_separator;
  }
  return out;
}

// One section of a number picture applied to a non-negative value.
std::string FormatSection(std::string_view section, double value, bool minus,
                          const FormatSettings& settings) {
  // Measure the picture.
  int int_places = 0;   // digit places before the decimal point
  int int_forced = 0;   // from the first '0' before the point to the point
  int frac_places = 0;  // digit places after it
  int frac_forced = 0;  // up to the last '0' after it
  bool point = false;
  bool grouping = false;
  char quote = 0;
  for (const char c : section) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '.' && !point) {
      point = true;
    } else if (c == ',' && !point) {
      grouping = true;
    } else if (c == '0' || c == '#') {
      if (point) {
        ++frac_places;
        if (c == '0') frac_forced = frac_places;
      } else {
        ++int_places;
        if (c == '0' && int_forced == 0)
          int_forced = 1;
        else if (int_forced > 0)
          ++int_forced;
      }
    }
  }
  if (int_places == 0 && frac_places == 0) {
    // A picture without digit places prints its text only.
    std::string out;
    quote = 0;
    for (const char c : section) {
      if (quote != 0) {
        if (c == quote)
          quote = 0;
        else
          out += c;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else {
        out += c;
      }
    }
    return out;
  }

  // The digits, rounded to the places after the point. Beyond 1e18 the fixed form has no
  // meaning left: such values print in their shortest form.
  if (!std::isfinite(value) || value >= 1e18) {
    return (minus ? "-" : "") + ShortestNumber(value, settings.decimal_separator);
  }
  // Rounded as the engine stores and STR() writes numbers: exact halves away from zero.
  const std::string digits = platform::FixedText(value, frac_places);
  std::string int_digits = digits.substr(0, digits.find('.'));
  std::string frac_digits = frac_places > 0 ? digits.substr(digits.find('.') + 1) : std::string();
  if (int_digits == "0") int_digits.clear();
  while (static_cast<int>(int_digits.size()) < int_forced)
    int_digits.insert(0, 1, '0');
  while (static_cast<int>(frac_digits.size()) > frac_forced && !frac_digits.empty() &&
         frac_digits.back() == '0') {
    frac_digits.pop_back();
  }
  const bool is_zero = int_digits.find_first_not_of('0') == std::string::npos &&
                       frac_digits.find_first_not_of('0') == std::string::npos;
  if (grouping && settings.thousands_separator != 0) {
    std::string grouped;
    const size_t n = int_digits.size();
    for (size_t i = 0; i < n; ++i) {
      if (i > 0 && (n - i) % 3 == 0) grouped += settings.thousands_separator;
      grouped += int_digits[i];
    }
    int_digits = grouped;
  }

  // Lay the digits into the picture: the first integer place takes every digit that has no
  // place of its own, the following places one digit each.
  std::string out = minus && !is_zero ? "-" : "";
  const int int_len = static_cast<int>(int_digits.size());
  int int_seen = 0;
  size_t int_next = 0;
  int frac_seen = 0;
  bool after_point = false;
  quote = 0;
  for (const char c : section) {
    if (quote != 0) {
      if (c == quote)
        quote = 0;
      else
        out += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '.' && !after_point) {
      after_point = true;
      if (!frac_digits.empty()) out += settings.decimal_separator;
    } else if (c == ',' && !after_point) {
      // grouping flag: printed through the digits
    } else if (c == '0' || c == '#') {
      if (after_point) {
        if (frac_seen < static_cast<int>(frac_digits.size())) {
          out += frac_digits[static_cast<size_t>(frac_seen)];
        }
        ++frac_seen;
      } else {
        ++int_seen;
        if (grouping) {
          if (int_seen == 1) out += int_digits;
        } else {
          // Digits still to print once this place is used.
          const int remaining_places = int_places - int_seen;
          while (int_next < int_digits.size() &&
                 int_len - static_cast<int>(int_next) > remaining_places) {
            out += int_digits[int_next++];
          }
        }
      }
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string FormatFloat(std::string_view picture, double value, const FormatSettings& settings) {
  if (picture.empty()) return ShortestNumber(value, settings.decimal_separator);
  const std::vector<std::string_view> sections = Sections(picture);
  if (value < 0 && sections.size() >= 2 && !sections[1].empty()) {
    return FormatSection(sections[1], -value, false, settings);
  }
  if (value == 0 && sections.size() >= 3 && !sections[2].empty()) {
    return FormatSection(sections[2], 0, false, settings);
  }
  return FormatSection(sections[0], std::fabs(value), value < 0, settings);
}

std::string FormatDateTime(std::string_view picture, const DateTime& when,
                           const FormatSettings& settings) {
  return platform::FormatDateTime(picture, when, settings.date_separator, settings.time_separator);
}

std::string DisplayText(const FieldValue& value, std::string_view picture,
                        const FormatSettings& settings) {
  switch (value.type) {
    case FieldValue::Type::kNull:
      return "";
    case FieldValue::Type::kText:
      return value.text;
    case FieldValue::Type::kNumber:
      return FormatFloat(picture, value.number, settings);
    case FieldValue::Type::kDate: {
      DateTime when;
      when.year = value.year;
      when.month = value.month;
      when.day = value.day;
      return FormatDateTime(
          picture.empty() ? std::string_view(settings.short_date_format) : picture, when, settings);
    }
    case FieldValue::Type::kLogical:
      return value.logical ? "True" : "False";
  }
  return "";
}

}  // namespace rotu::report
