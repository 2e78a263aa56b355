/*
 * Table-driven checks of the text helpers: parsing a small integer under a chosen decimal
 * separator, formatting a double to a width and number of decimals, and right padding. Each case
 * gives the input and the exact expected result.
 */
#include "engine/table/text_helpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace rotu::engine {
namespace {

// The thousands mark is always the other of "," and ".", so one character picks both separators.
DateSettings WithDecimal(char decimal) {
  DateSettings s;
  s.decimal_separator = decimal;
  s.thousands_separator = decimal == ',' ? '.' : ',';
  return s;
}

TEST(StrToSmallIntTest, Cases) {
  struct Case {
    char decimal;
    const char* text;
    int16_t value;
  };
  // Values outside the int16 range saturate, for example "99999" gives 32767. Text that has no
  // leading number gives 0, and trailing junk after the number is ignored.
  const Case cases[] = {
      {',', "1.234", 1234},  // "." is the thousands mark when the decimal separator is ","
      {'.', "1.234", 1},     // ... and the decimal point otherwise
      {'.', "1,234", 1234},
      {',', "1,9", 1},
      {',', "99999", 32767},
      {',', "-99999", -32768},
      {',', "32767", 32767},
      {',', "-32768", -32768},
      {',', "123456789012345678901234567890", 32767},
      {',', "  +42", 42},
      {',', "$1.000", 1000},
      {',', "-$5", -5},
      {',', "12 34", 12},  // the text ends at its first blank
      {',', "  -7", -7},
      {',', "7x", 7},
      {',', "", 0},
      {',', "   ", 0},
      {',', "-", 0},
      {',', "+", 0},
      {',', "abc", 0},
      {',', "--5", 0},
      {',', "+-5", -5},
      {',', "\xff\xfe", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrToSmallInt(WithDecimal(c.decimal), c.text), c.value)
        << "'" << c.text << "' with " << c.decimal;
  }
}

TEST(FloatToTextTest, Cases) {
  struct Case {
    char decimal;
    double x;
    int width, decimals;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Width pads on the left only. Rounding goes by the binary value, so 2.675 (stored just below
  // the half) gives "2.67".
  const Case cases[] = {
      {',', 3.14159, 8, 2, "    3,14"},
      {'.', 3.14159, 8, 2, "    3.14"},
      {'.', 1234.5, 0, 1, "1234.5"},
      {'.', 123456.0, 3, 1, "123456.0"},  // never cut to the width
      {'.', 42, 5, 0, "   42"},
      {'.', -42.25, 8, 3, " -42.250"},
      // Exact halves go away from zero; values just below a half (1.005 is 1.00499...) do not.
      {'.', 2.5, 0, 0, "3"},
      {'.', -2.5, 4, 0, "  -3"},
      {'.', 0.5, 0, 0, "1"},
      {'.', 99.5, 0, 0, "100"},
      {'.', -99.5, 0, 0, "-100"},
      {'.', 0.125, 0, 2, "0.13"},
      {'.', 9.875, 0, 2, "9.88"},
      {'.', 1.005, 0, 2, "1.00"},
      {'.', 2.675, 0, 2, "2.67"},
      {'.', 0.1, 0, 1, "0.1"},
      {'.', -0.001, 6, 2, "  0.00"},  // no "-0.00"
      {'.', -0.0, 0, 0, "0"},
      {'.', 1e20, 0, 0, "100000000000000000000"},
      {'.', 5, -4, -2, "5"},  // negative width and decimals read as 0
      {'.', nan, 5, 2, "  nan"},
      {'.', std::numeric_limits<double>::infinity(), 0, 2, "inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToText(WithDecimal(c.decimal), c.x, c.width, c.decimals), c.text)
        << c.x << " " << c.width << " " << c.decimals;
  }
  // A decimals count of 100000 yields 255 digits, and the width of 100000 adds no padding, so the
  // text stays 257 characters long.
  EXPECT_EQ(FloatToText(WithDecimal('.'), 1, 100000, 100000).size(), 257u);  // 1. + 255 digits
}

// Padding only adds spaces on the right. Longer text is never cut, and a zero or negative width
// leaves the text as it is.
TEST(PadRightTest, Cases) {
  EXPECT_EQ(PadRight("ab", 5), "ab   ");
  EXPECT_EQ(PadRight("", 3), "   ");
  EXPECT_EQ(PadRight("abcdef", 3), "abcdef");
  EXPECT_EQ(PadRight("ab", 0), "ab");
  EXPECT_EQ(PadRight("ab", -1), "ab");
}

}  // namespace
}  // namespace rotu::engine
