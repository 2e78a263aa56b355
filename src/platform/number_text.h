#pragma once

// Numbers as the text of files, index keys and expression values: "." for the decimal point, no
// thousands marks, whatever the process locale says. The C library's number formatting and
// reading follow LC_NUMERIC, and a Qt application object sets the process locale from the
// environment, so on a Spanish machine they would write and expect "20,01" where the POS files
// hold "20.01". Text shown to the user takes its separators from the regional settings
// explicitly instead.
//
// One rounding for every number cut to a count of decimals: the double's exact binary value is
// rounded to the nearest text of that many decimals, and a value lying exactly half-way (0.125
// to two decimals) goes away from zero, as the xBase programs round. A value whose binary form
// lies just below a half (1.005 is 1.00499999999999989... as a double) goes down.

#include <cstddef>
#include <string>
#include <string_view>

namespace rotu::platform {

// Decimals beyond this are taken as this many.
inline constexpr int kMaxFixedDecimals = 255;
// Room FormatFixed needs: a sign, 309 integer digits, a carry digit, the period, the decimals.
inline constexpr size_t kFixedTextCapacity = 320 + kMaxFixedDecimals;

// `x` as fixed-point text with `decimals` digits after the period (none and no period for 0),
// rounded as above. A value that rounds to zero has no minus sign. Infinities and NaN read
// "inf", "-inf", "nan". Writes into `out` (kFixedTextCapacity characters, no terminator) and
// returns the length; allocates nothing.
size_t FormatFixed(double x, int decimals, char* out);

// The same as a string.
std::string FixedText(double x, int decimals);

// `x` rounded to `decimals` as FixedText rounds it: the double nearest to that text.
// Infinities and NaN are returned unchanged.
double RoundToDecimals(double x, int decimals);

// The shortest text that reads back as the same double: plain decimals ("0.1", "100",
// "-2.5") from 1e-6 to below 1e21, an exponent beyond ("1e+21", "1.5e-07"). "inf", "-inf",
// "nan" for the others; "0" for both zeros.
std::string ShortestText(double x);

// `x` with at most `significant` significant digits (1 ... 17) and no trailing zeros, an
// exponent when it is below 1e-4 or reaches 10 to the power `significant` ("1e+15"), as the
// C library's general format ("g") writes it in the C locale.
std::string SignificantText(double x, int significant);

// The whole text as a number: an optional sign, digits with an optional period and fraction,
// an optional exponent ("E" or "e", an optional sign, digits). False for anything else (blanks,
// "20,01", "0x10", "inf", a value beyond the doubles); `*value` is then left as it was.
bool ParseNumber(std::string_view text, double* value);

// The number at the start of a text, as the xBase programs read field text and VAL: leading
// blanks, an optional sign, digits with an optional period and fraction, an optional exponent;
// reading stops at the first character that does not belong, and no digits give 0. A value
// beyond the doubles is an infinity (0 when it is too small). Allocates nothing.
double LeadingNumber(std::string_view text);

}  // namespace rotu::platform
