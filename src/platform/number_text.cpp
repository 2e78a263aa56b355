#include "platform/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace rotu::platform {
namespace {

size_t CopyName(const char* name, char* out) {
  const size_t n = std::strlen(name);
  std::memcpy(out, name, n);
  return n;
}

const char* NonFiniteName(double x) {
  return std::isnan(x) ? "nan" : (x < 0 ? "-inf" : "inf");
}

// Whether the exact value of `x` lies half-way between two texts of `decimals` decimals, i.e.
// its decimal expansion ends at decimal `decimals + 1` with a 5. A double's exact decimal
// expansion has as many fractional digits as it has fractional binary digits, and the last one
// is then 5, so the test is "exactly decimals + 1 fractional bits". Scaling by powers of two is
// exact.
bool IsExactHalf(double x, int decimals) {
  const double fine = std::ldexp(x, decimals + 1);
  const double coarse = std::ldexp(x, decimals);
  return std::isfinite(fine) && std::trunc(fine) == fine && std::trunc(coarse) != coarse;
}

// Adds one unit in the last place to the magnitude of the fixed-point text out[0, n); returns
// the new length (one more when the carry runs out of digits: "-9.9" becomes "-10.0").
size_t IncrementMagnitude(char* out, size_t n) {
  size_t i = n;
  while (i > 0) {
    --i;
    if (out[i] == '.') continue;
    if (out[i] == '-') break;
    if (out[i] != '9') {
      ++out[i];
      return n;
    }
    out[i] = '0';
  }
  const size_t at = out[0] == '-' ? 1 : 0;
  std::memmove(out + at + 1, out + at, n - at);
  out[at] = '1';
  return n + 1;
}

// The exact powers of ten a double holds.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace

size_t FormatFixed(double x, int decimals, char* out) {
  if (!std::isfinite(x)) return CopyName(NonFiniteName(x), out);
  decimals = std::clamp(decimals, 0, kMaxFixedDecimals);
  char* const end = out + kFixedTextCapacity;
  size_t n = 0;
  if (IsExactHalf(x, decimals)) {
    // The expansion has exactly decimals + 1 digits after the period and ends in 5, so this
    // text is exact; drop the 5 and round the magnitude up.
    n = static_cast<size_t>(std::to_chars(out, end, x, std::chars_format::fixed, decimals + 1).ptr -
                            out);
    --n;
    if (out[n - 1] == '.') --n;
    n = IncrementMagnitude(out, n);
  } else {
    n = static_cast<size_t>(std::to_chars(out, end, x, std::chars_format::fixed, decimals).ptr -
                            out);
  }
  // A negative value that rounds to zero is written without its sign.
  if (out[0] == '-' && std::all_of(out + 1, out + n, [](char c) { return c == '0' || c == '.'; })) {
    std::memmove(out, out + 1, n - 1);
    --n;
  }
  return n;
}

std::string FixedText(double x, int decimals) {
  char buf[kFixedTextCapacity];
  return std::string(buf, FormatFixed(x, decimals, buf));
}

double RoundToDecimals(double x, int decimals) {
  if (!std::isfinite(x)) return x;
  decimals = std::clamp(decimals, 0, kMaxFixedDecimals);
  // Every number field of every record read is rounded, so the usual range is done with
  // arithmetic. The scaled magnitude is within half a unit in its last place of the exact
  // product; below 2^52 both its fraction and one half are whole multiples of that unit, so
  // unless the fraction is exactly one half the exact product rounds the same way. The quotient
  // of the whole number and the exact power of ten is then the double nearest to the text.
  if (decimals <= 15) {
    const double power = kPowersOfTen[decimals];
    const double scaled = std::fabs(x) * power;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (scaled < 4e15 && fraction != 0.5) {
      const double rounded = fraction > 0.5 ? whole + 1 : whole;
      return rounded == 0 ? 0.0 : std::copysign(rounded / power, x);
    }
  }
  char buf[kFixedTextCapacity];
  const size_t n = FormatFixed(x, decimals, buf);
  double value = x;
  std::from_chars(buf, buf + n, value);
  return value;
}

std::string ShortestText(double x) {
  if (!std::isfinite(x)) return NonFiniteName(x);
  if (x == 0) return "0";
  const double magnitude = std::fabs(x);
  const std::chars_format format = magnitude >= 1e-6 && magnitude < 1e21
                                       ? std::chars_format::fixed
                                       : std::chars_format::scientific;
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, x, format).ptr);
}

std::string SignificantText(double x, int significant) {
  if (!std::isfinite(x)) return NonFiniteName(x);
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general,
                                        std::clamp(significant, 1, 17))
                              .ptr);
}

bool ParseNumber(std::string_view text, double* value) {
  size_t start = 0;
  if (!text.empty() && text[0] == '+') start = 1;
  // from_chars reads "inf" and "nan" and takes no "+": the text must start with a digit or the
  // period after its sign.
  const size_t first = start + (start == 0 && !text.empty() && text[0] == '-' ? 1 : 0);
  if (first >= text.size() || !((text[first] >= '0' && text[first] <= '9') || text[first] == '.')) {
    return false;
  }
  double parsed = 0;
  const char* const end = text.data() + text.size();
  const auto result = std::from_chars(text.data() + start, end, parsed);
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

double LeadingNumber(std::string_view text) {
  const char* const p = text.data();
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && p[i] == ' ')
    ++i;
  bool negative = false;
  if (i < n && (p[i] == '-' || p[i] == '+')) negative = p[i++] == '-';
  const size_t start = i;
  // The usual text, such as "-1234.50", is converted exactly without the library: the digits
  // as a whole number and the power of ten are exact doubles while there are at most 15
  // digits, so one division gives the correctly rounded value.
  uint64_t mantissa = 0;
  int digits = 0;
  int fraction = 0;
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < n && is_digit(p[i])) {
    mantissa = mantissa * 10 + static_cast<uint64_t>(p[i++] - '0');
    ++digits;
  }
  if (i < n && p[i] == '.') {
    ++i;
    while (i < n && is_digit(p[i])) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(p[i++] - '0');
      ++digits;
      ++fraction;
    }
  }
  if (digits == 0) return 0;
  size_t stop = i;
  bool exponent = false;
  bool negative_exponent = false;
  if (i < n && (p[i] == 'E' || p[i] == 'e')) {
    size_t j = i + 1;
    if (j < n && (p[j] == '+' || p[j] == '-')) negative_exponent = p[j++] == '-';
    exponent = j < n && is_digit(p[j]);
    while (j < n && is_digit(p[j]))
      ++j;
    if (exponent) stop = j;
  }
  double value = 0;
  if (!exponent && digits <= 15) {
    value = static_cast<double>(mantissa);
    if (fraction > 0) value /= kPowersOfTen[fraction];
  } else {
    const auto result = std::from_chars(p + start, p + stop, value);
    if (result.ec == std::errc::result_out_of_range) {
      value = negative_exponent ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
      value = 0;
    }
  }
  return negative ? -value : value;
}

}  // namespace rotu::platform
