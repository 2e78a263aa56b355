#include "engine/table/text_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace rotu::engine {
namespace {

std::string Printf(double x, int decimals) {
  const int n = std::snprintf(nullptr, 0, "%.*f", decimals, x);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), "%.*f", decimals, x);
  out.resize(static_cast<size_t>(n));
  return out;
}

// Whether the exact value of `x` ends at decimal `decimals + 1` with a 5, i.e. lies exactly
// half-way between two texts of `decimals` decimals. A double's exact decimal expansion has as
// many fractional digits as it has fractional binary digits, and its last digit is then 5, so
// the test is "exactly decimals + 1 fractional bits". Scaling by powers of two is exact.
bool IsExactHalf(double x, int decimals) {
  if (!std::isfinite(x)) return false;
  const double fine = std::ldexp(x, decimals + 1);
  const double coarse = std::ldexp(x, decimals);
  return std::isfinite(fine) && std::trunc(fine) == fine && std::trunc(coarse) != coarse;
}

// Adds one unit in the last place to the magnitude of a fixed-point text.
void IncrementMagnitude(std::string& text) {
  size_t i = text.size();
  while (i > 0) {
    --i;
    if (text[i] == '.') continue;
    if (text[i] == '-') break;
    if (text[i] != '9') {
      ++text[i];
      return;
    }
    text[i] = '0';
  }
  text.insert(text[0] == '-' ? 1 : 0, 1, '1');
}

}  // namespace

int16_t StrToSmallInt(const DateSettings& settings, std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  if (i < text.size() && text[i] == '+') ++i;
  const char thousands_mark = settings.decimal_separator == '.' ? ',' : '.';
  bool negative = false;
  bool first = true;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') break;
    if (c == thousands_mark || c == '$') continue;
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
  decimals = std::clamp(decimals, 0, 255);
  width = std::clamp(width, 0, 255);
  std::string text;
  if (IsExactHalf(x, decimals)) {
    // The expansion has exactly decimals + 1 digits after the point, so this is exact.
    text = Printf(x, decimals + 1);
    text.pop_back();
    if (text.back() == '.') text.pop_back();
    IncrementMagnitude(text);
  } else {
    text = Printf(x, decimals);
  }
  // A negative value that rounds to zero prints without its sign.
  if (!text.empty() && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) {
    text.erase(0, 1);
  }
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
