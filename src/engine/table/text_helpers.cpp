/*
 * Parses and formats number text using the decimal separator from the date settings. StrToSmallInt
 * is a tolerant parser that skips blanks, '+', thousands marks and '$' and clamps the result.
 * FloatToText formats fixed-point text with that separator, right-aligned to a width. PadRight
 * pads on the right.
 */
#include "engine/table/text_helpers.h"

#include <algorithm>

#include "platform/number_text.h"

namespace rotu::engine {

int16_t StrToSmallInt(const DateSettings& settings, std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  if (i < text.size() && text[i] == '+') ++i;
  // The thousands mark is the opposite of the decimal separator: with ',' as the decimal
  // separator, "1.234" reads 1234.
  const char thousands_mark = settings.decimal_separator == '.' ? ',' : '.';
  bool negative = false;
  bool first = true;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') break;
    if (c == thousands_mark || c == '$') continue;
    // A '-' counts only before any digit, because skipped marks leave `first` set. So "$-5" and
    // "+-5" give -5, while "5-" stops at the '-' and gives 5.
    if (first && c == '-') {
      negative = true;
    } else if (c >= '0' && c <= '9') {
      // Saturates well above the clamp, so any number of digits is safe.
      value = std::min<int64_t>(value * 10 + (c - '0'), 1000000);
    } else {
      break;
    }
    first = false;
  }
  if (negative) value = -value;
  return static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767));
}

std::string FloatToText(const DateSettings& settings, double x, int width, int decimals) {
  // A width over 255 is cut to 255, and a negative width means no padding at all.
  width = std::clamp(width, 0, 255);
  std::string text = platform::FixedText(x, decimals);
  const size_t point = text.find('.');
  if (point != std::string::npos) text[point] = settings.decimal_separator;
  if (text.size() < static_cast<size_t>(width)) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string PadRight(std::string_view text, int width) {
  std::string out(text);
  if (width > 0 && out.size() < static_cast<size_t>(width)) out.resize(width, ' ');
  return out;
}

}  // namespace rotu::engine
