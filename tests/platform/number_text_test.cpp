// Number text for files, keys and expression values; every case runs under a Spanish process
// locale, whose decimal point is ",".
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "support/locales.h"

namespace rotu::platform {
namespace {

// Each test owns a SpanishLocale for its whole run, so every function below is called with "," as
// the process decimal point; where that locale cannot be made, the test is skipped rather than run
// under a locale that proves nothing.
class NumberTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!spanish_.active()) GTEST_SKIP() << "the es_ES.UTF-8 locale could not be made";
  }
  testing::SpanishLocale spanish_;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST_F(NumberTextTest, FixedTextRoundsExactHalvesAwayFromZero) {
  const struct {
    double x;
    int decimals;
    const char* text;
  } cases[] = {
      {20.01, 2, "20.01"},      {0.125, 2, "0.13"},
      {-0.125, 2, "-0.13"},     {2.5, 0, "3"},
      {-0.5, 0, "-1"},          {99.5, 0, "100"},
      {-9.96875, 4, "-9.9688"}, {99.995, 2, "100.00"},  // 99.99500000000000454...: above the half
      {2.675, 2, "2.67"},                               // 2.67499999999999982...: below it
      {1.005, 2, "1.00"},       {1234.5, 0, "1235"},
      {0.001, 2, "0.00"},       {-0.001, 2, "0.00"},  // no sign on a zero
      {-0.0, 1, "0.0"},         {1e-300, 2, "0.00"},
      {12.5, -3, "13"},  // no decimals below 0
      {kInf, 2, "inf"},         {-kInf, 2, "-inf"},
      {std::nan(""), 2, "nan"},
  };
  // Each row is checked twice: FixedText must give the text, and for finite values RoundToDecimals
  // must give the double that text reads as. For example, 0.125 to 2 decimals gives "0.13" and so
  // the number 0.13.
  for (const auto& c : cases) {
    EXPECT_EQ(FixedText(c.x, c.decimals), c.text) << c.x << " " << c.decimals;
    if (std::isfinite(c.x)) {
      double expected = 0;
      // std::from_chars ignores the locale, so the "." texts parse as written even under the
      // Spanish locale.
      std::from_chars(c.text, c.text + std::strlen(c.text), expected);
      EXPECT_EQ(RoundToDecimals(c.x, c.decimals), expected) << c.x << " " << c.decimals;
    }
  }
  // The widest texts fit: 1.8e308 with every decimal, and the decimals are capped.
  EXPECT_EQ(FixedText(-1.7976931348623157e308, 1000).size(), 1 + 309 + 1 + 255u);
  // Here 300 decimals are capped to 255: "-9" is 2 characters and the point is 1, so 258 in all.
  EXPECT_EQ(FixedText(-9.5, 300).size(), 2 + 1 + 255u);
}

// Rounding a number to its decimals is done with arithmetic in the usual range; it gives the
// number the rounded text reads as, for prices, exact halves, values a hair off a half and
// values of every size.
TEST_F(NumberTextTest, RoundToDecimalsIsTheNumberOfTheText) {
  // A fixed seed gives the same values on every run, so a failure repeats.
  std::mt19937_64 random(14);
  std::vector<double> values;
  for (int i = 0; i < 20000; ++i) {
    // Whole cents from -1000000 to 999999, that is, prices from -10000.00 to 9999.99.
    const double cents = static_cast<double>(random() % 2000000) - 1000000;
    const double price = cents / 100;
    values.push_back(price);
    values.push_back(price + 0.005);
    values.push_back(price / 8);  // exact halves of the last decimal
    // These are the doubles one step toward zero and one step up from that exact half, a hair off
    // it on each side.
    values.push_back(std::nextafter(price / 8, 0.0));
    values.push_back(std::nextafter(price / 8, 1e300));
    // A random 53-bit integer is scaled by 2 to the power 0 down to -79, giving values from about
    // 9e15 down to tiny fractions.
    values.push_back(std::ldexp(static_cast<double>(random() >> 11), -(i % 80)));
  }
  for (const double x : values) {
    for (const int decimals : {0, 1, 2, 3, 4, 6, 15, 16}) {
      const std::string text = FixedText(x, decimals);
      double expected = 0;
      std::from_chars(text.data(), text.data() + text.size(), expected);
      const double got = RoundToDecimals(x, decimals);
      // The sign is compared as well, so a value whose text has no sign must give +0, as -0.001
      // does with "0.00".
      ASSERT_TRUE(got == expected && std::signbit(got) == std::signbit(expected))
          << SignificantText(x, 17) << " to " << decimals << ": " << SignificantText(got, 17)
          << ", the text says " << text;
    }
  }
}

TEST_F(NumberTextTest, ParseNumberTakesOnlyAWholeNumber) {
  const std::pair<const char*, double> good[] = {
      {"20.01", 20.01}, {"-3", -3},    {"+3", 3},        {".5", 0.5},
      {"5.", 5},        {"1e3", 1000}, {"-1E-2", -0.01}, {"007", 7},
  };
  for (const auto& [text, value] : good) {
    // Starting at -1 lets the failing cases below show that a rejected text leaves the output
    // untouched.
    double parsed = -1;
    EXPECT_TRUE(ParseNumber(text, &parsed)) << text;
    EXPECT_EQ(parsed, value) << text;
  }
  // Rejected texts include surrounding blanks, the locale's comma decimal point, hex, infinities
  // and NaN, bare signs or points, incomplete exponents, and exponents that overflow or underflow
  // a double.
  for (const char* text : {"", " 1", "1 ", "20,01", "0x10", "inf", "-nan", "-", "+", "+-1", "--1",
                           ".", "1e", "1e999", "1e-400", "1.2.3"}) {
    double parsed = -1;
    EXPECT_FALSE(ParseNumber(text, &parsed)) << text;
    EXPECT_EQ(parsed, -1) << text;
  }
}

// Unlike ParseNumber, leading blanks are skipped and reading stops at the first character that
// can't continue the number ("20,01" gives 20). Overflow gives an infinity, underflow gives 0, and
// text with no number gives 0.
TEST_F(NumberTextTest, LeadingNumberReadsWhatStartsTheText) {
  const std::pair<const char*, double> cases[] = {
      {"  12.50xyz", 12.5},
      {"-1234.50", -1234.5},
      {"+7", 7},
      {"20,01", 20},
      {"0.1", 0.1},
      {"1.5e2xx", 150},
      {"1e", 1},
      {"2E-3", 0.002},
      {"12345678901234567890", 12345678901234567890.0},
      {"0.30000000000000004", 0.30000000000000004},
      {"1e999", kInf},
      {"-1e999", -kInf},
      {"1e-999", 0},
      {"abc", 0},
      {"-", 0},
      {"", 0},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(LeadingNumber(text), value) << text;
  }
}

TEST_F(NumberTextTest, ShortestAndSignificantTexts) {
  // Shortest texts switch to exponent form at 1e21 and for 1.5e-7, while 1e20 and 0.000001 keep
  // every digit; -0.0 prints as "0".
  const std::pair<double, const char*> shortest[] = {
      {0.1, "0.1"},
      {100, "100"},
      {-2.5, "-2.5"},
      {20.01, "20.01"},
      {-0.0, "0"},
      {1e21, "1e+21"},
      {1.5e-7, "1.5e-07"},
      {0.000001, "0.000001"},
      {1e20, "100000000000000000000"},
      {0.30000000000000004, "0.30000000000000004"},
      {kInf, "inf"},
      {std::nan(""), "nan"},
  };
  for (const auto& [x, text] : shortest) {
    EXPECT_EQ(ShortestText(x), text) << x;
  }
  // With 15 significant digits a third is cut to 15 threes. 1e15 would need 16 digits and so goes
  // to exponent form, and 0.00001 does too, while 0.0001 stays plain.
  const std::pair<double, const char*> significant[] = {
      {1.0 / 3, "0.333333333333333"},
      {12.5, "12.5"},
      {1e15, "1e+15"},
      {123456789012345.0, "123456789012345"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {-kInf, "-inf"},
  };
  for (const auto& [x, text] : significant) {
    EXPECT_EQ(SignificantText(x, 15), text) << x;
  }
}

}  // namespace
}  // namespace rotu::platform
