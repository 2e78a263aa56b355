#pragma once

// How printed values look: numbers and dates through a control's display format, in the
// format pictures of the original report designer, with the regional separators.

#include <string>
#include <string_view>

#include "platform/regional.h"
#include "report/data_source.h"

namespace rotu::report {

struct FormatSettings {
  char decimal_separator = ',';
  char thousands_separator = '.';
  char date_separator = '/';
  char time_separator = ':';
  // Pictures in the same letters as display formats ("dd/mm/yyyy", "hh:nn:ss").
  std::string short_date_format = "dd/mm/yyyy";
  std::string long_time_format = "hh:nn:ss";
};

using DateTime = platform::DateTime;

// A number through a format picture. Up to three sections separated by ';': positive, negative
// (printed without a minus sign), zero. In a section: '0' a digit always printed, '#' a digit
// printed when significant, '.' the decimal separator's place (the value is rounded to the
// digits after it), ',' anywhere before it groups thousands, text in double or single quotes is
// printed as is, any other character too. An empty picture prints the number in its shortest
// form (up to 15 significant digits). Examples with ',' '.' separators: "#,##0.00" 1234.5 ->
// "1.234,50"; "0.##" 12 -> "12"; "'Cód. '000000" 42 -> "Cód. 000042".
std::string FormatFloat(std::string_view picture, double value, const FormatSettings& settings);

// A date and time through a picture (platform::FormatDateTime) with the settings' separators.
std::string FormatDateTime(std::string_view picture, const DateTime& when,
                           const FormatSettings& settings);

// A field or expression value as a control prints it: through `picture` for numbers and dates
// when there is one, otherwise numbers in their shortest form, dates in the short date format,
// logicals as "True" or "False", null as nothing. Text is printed as it is.
std::string DisplayText(const FieldValue& value, std::string_view picture,
                        const FormatSettings& settings);

}  // namespace rotu::report
