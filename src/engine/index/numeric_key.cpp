/*
 * Turns fixed-point text into the 12-byte packed-decimal keys described in numeric_key.h and
 * orders such keys. MakeNumericKey skips blanks, a sign and leading zeros, packs up to 20 digits
 * while tracking the exponent, then sets the digit count; CompareNumericKeys orders by sign, then
 * exponent, then digit bytes.
 */
#include "engine/index/numeric_key.h"

#include <algorithm>

namespace rotu::engine {

NumericKey MakeNumericKey(std::string_view text, int decimals) {
  NumericKey key{};
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  if (i < text.size() && text[i] == '+') {
    ++i;
  } else if (i < text.size() && text[i] == '-') {
    key[1] |= 0x80;
    ++i;
  }
  while (i < text.size() && (text[i] == ' ' || text[i] == '0'))
    ++i;

  int exponent = 0x34;
  bool period = false;
  if (i < text.size() && text[i] == '.') {
    period = true;
    ++i;
    int zeros = 0;
    while (i < text.size() && text[i] == '0') {
      ++zeros;
      ++i;
    }
    // The exponent drops only when a digit follows the zeros, so "0.00" keeps 0x34.
    if (i < text.size()) exponent -= zeros;
  }
  int stored = 0;
  int trailing_zeros = 0;
  for (; i < text.size() && stored < 20; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      const auto digit = static_cast<uint8_t>(c - '0');
      key[2 + stored / 2] |= static_cast<uint8_t>(stored % 2 == 0 ? digit << 4 : digit);
      ++stored;
      if (!period) ++exponent;
      trailing_zeros = c == '0' ? trailing_zeros + 1 : 0;
    } else if (c == '.' && !period) {
      period = true;
    } else {
      break;
    }
  }
  key[0] = static_cast<uint8_t>(exponent);
  key[1] |= 0x01;
  // Digit counts shorter than 10 are raised to 10, unless the text has a period and the expression
  // has more decimals than its trailing zeros. For example, "100" with 0 decimals stores 3 digits
  // with 2 trailing zeros, so the count is 1, raised to 10.
  int minimum = 10;
  if (period && decimals > trailing_zeros) {
    minimum = 0;
    trailing_zeros = 0;
  }
  int count = stored - trailing_zeros;
  if (count != 0 && count < minimum) count = minimum;
  count = std::min(count, 20);
  if (count == 0) {
    // A value with no digits is zero, so its sign bit is cleared.
    key[1] &= 0x7F;
  } else {
    key[1] |= static_cast<uint8_t>(count << 2);
  }
  return key;
}

int CompareNumericKeys(const uint8_t* a, const uint8_t* b) {
  const int a_count = (a[1] >> 2) & 0x1F;
  const int b_count = (b[1] >> 2) & 0x1F;
  // A key without digits is zero, even with its sign bit set (as other software may write it).
  const bool a_negative = a_count != 0 && (a[1] & 0x80) != 0;
  const bool b_negative = b_count != 0 && (b[1] & 0x80) != 0;
  if (a_negative != b_negative) return a_negative ? -1 : 1;
  const int a_exponent = a_count == 0 ? 0 : a[0];
  const int b_exponent = b_count == 0 ? 0 : b[0];
  if (a_exponent != b_exponent) {
    const int order = a_exponent < b_exponent ? -1 : 1;
    return a_negative ? -order : order;
  }
  const int bytes = (std::max(a_count, b_count) + 1) / 2;
  // For two negative keys the operands are swapped, so the larger magnitude orders first.
  const uint8_t* x = a_negative ? b : a;
  const uint8_t* y = a_negative ? a : b;
  for (int k = 0; k < bytes && k < 10; ++k) {
    if (x[2 + k] != y[2 + k]) return x[2 + k] < y[2 + k] ? -1 : 1;
  }
  return 0;
}

}  // namespace rotu::engine
