/*
 * Checks the barcode encoder against bar patterns written out from the published standards rather
 * than against the encoder's own tables. Data strings and check characters come from Assemble and
 * EncodeCode128, module strings from DescribeSymbol, and bars and digit glyphs from DrawCode
 * drawing onto a Canvas that records them in a Picture. Helpers rebuild the expected module
 * strings from the tables in patterns.h, and Draw splits what DrawCode recorded into bars and
 * glyphs. Width formulas, out-of-range arguments, truncation to the working storage, and the
 * TZBarCode component's properties and re-rendering come last.
 */
#include "barcode/symbologies.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "barcode/modules.h"
#include "barcode/zbarcode.h"
#include "patterns.h"

namespace rotu::barcode {
namespace {

using namespace ::rotu::barcode::testing;

// ---------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------

std::string Repeat(const std::string& text, int times) {
  // A count of zero or less gives an empty string.
  std::string out;
  for (int i = 0; i < times; ++i)
    out += text;
  return out;
}

// A Code 39 symbol from the published patterns, with narrow elements `narrow` modules wide.
std::string Code39Symbol(const std::string& chars, int narrow, int wide) {
  // Each character is its nine published elements; at 1:2 the start/stop '*', six narrow and three
  // wide, takes 6 + 6 = 12 modules.
  std::string out;
  for (size_t i = 0; i < chars.size(); ++i) {
    // One narrow space separates consecutive characters, with none before the first or after the
    // last.
    if (i > 0) out.append(static_cast<size_t>(narrow), '0');
    for (char element : kCode39Published.at(chars[i])) {
      const bool bar = element == 'b' || element == 'B';
      const int width = (element == 'B' || element == 'S') ? wide : narrow;
      out.append(static_cast<size_t>(width), bar ? '1' : '0');
    }
  }
  return out;
}

// An EAN-13 (or UPC-A) main symbol with its 9-module margins, from the published codes.
std::string Ean13Symbol(const std::string& digits) {
  // Nine modules of quiet margin, then the 101 start guard.
  std::string out = "000000000101";
  // The first digit draws no bars of its own; it only chooses which of digits 1 to 6 use the G
  // code.
  const char* parity = kEanLeadingParity[digits[0] - '0'];
  for (int i = 1; i <= 6; ++i)
    out += EanDigit(parity[i - 1], digits[static_cast<size_t>(i)]);
  // Centre guard; the right half always uses the R code.
  out += "01010";
  for (int i = 7; i <= 12; ++i)
    out += EanDigit('R', digits[static_cast<size_t>(i)]);
  // End guard and 9-module margin: 9 + 3 + 42 + 5 + 42 + 3 + 9 = 113 modules, the EAN-13 width the
  // layout and width tests expect.
  return out + "101000000000";
}

// An add-on from the start guard on, digits coded as `codes` says (L or G), with its trailing
// margin of 4 modules.
std::string AddOnSymbol(const std::string& digits, const std::string& codes) {
  // 1011 is the add-on's start guard.
  std::string out = "1011";
  for (size_t i = 0; i < digits.size(); ++i) {
    // A 01 delineator goes between digits: two digits take 4 + 7 + 2 + 7 + 4 = 24 modules, which
    // after the 113 of the main symbol and a 1-module gap gives 138.
    if (i > 0) out += "01";
    out += EanDigit(codes[i], digits[i]);
  }
  return out + "0000";
}

std::string ItfSymbol(const std::string& digits, int wide) {
  // Start pattern: narrow bar, narrow space, narrow bar, narrow space.
  std::string out = "1010";
  // Digits go in pairs, the first giving the five bar widths and the second the five space widths
  // between them; with an odd count the last digit is ignored, so callers pass the zero-led or
  // checked string.
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    const char* bars = kItfPublished[digits[i] - '0'];
    const char* spaces = kItfPublished[digits[i + 1] - '0'];
    for (int e = 0; e < 5; ++e) {
      out.append(bars[e] == 'W' ? static_cast<size_t>(wide) : 1, '1');
      out.append(spaces[e] == 'W' ? static_cast<size_t>(wide) : 1, '0');
    }
  }
  // Stop pattern: a wide bar, a narrow space and a narrow bar.
  return out + std::string(static_cast<size_t>(wide), '1') + "01";
}

std::string PostnetSymbol(const std::string& digits) {
  // A full frame bar opens the symbol, and every later bar is preceded by one space module.
  std::string out = "F";
  for (char digit : digits) {
    for (const char* bar = kPostnetPublished[digit - '0']; *bar != '\0'; ++bar) {
      out += '0';
      out += *bar;
    }
  }
  // Closing frame bar: 6 digits take 1 + 6 * 10 + 2 = 63 modules.
  return out + "0F";
}

// What DrawCode drew, split by kind.
struct Drawing {
  int width = 0;
  std::vector<PictureRect> rects;
  std::vector<PictureGlyph> glyphs;
};

// Draws onto a recording canvas with font height 10, then sorts what was recorded; the ratio
// defaults to r10to25.
Drawing Draw(TBarType type, const std::string& prefix, const std::string& text,
             const std::string& addon, int h, int a, int c, int r = r10to25) {
  Picture picture;
  Canvas canvas(picture);
  canvas.font.height = 10;
  Drawing out;
  out.width = DrawCode(&canvas, prefix, text, addon, type, true, h, a, c, r, kBlack);
  // Any item that is not a PictureRect is taken as a PictureGlyph; std::get throws if the item
  // holds anything else.
  for (const PictureItem& item : picture.items) {
    if (const auto* rect = std::get_if<PictureRect>(&item)) {
      out.rects.push_back(*rect);
    } else {
      out.glyphs.push_back(std::get<PictureGlyph>(item));
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Data assembly
// ---------------------------------------------------------------------------------------------

struct AssemblyCase {
  const char* name;
  TBarType type;
  std::string prefix;
  std::string text;
  std::string addon;
  std::string data;
};

TEST(BarcodeAssembly, BuildsTheDataWithItsCheckCharacters) {
  // Worked EAN-13 check for 840000000123: digits in odd places sum to 8+0+0+0+0+2 = 10 and those
  // in even places to 4+0+0+0+1+3 = 8, and 10 + 3 * 8 = 34 leaves check 6. Add-ons are padded with
  // leading zeros to 2 or 5 digits. Code 39's check is the sum of character values mod 43: A + B +
  // C = 10 + 11 + 12 = 33, which is X.
  const AssemblyCase cases[] = {
      {"EAN-13 prefix and text, zeros between", btEAN13, "84", "123", "", "8400000001236"},
      {"EAN-13 check digit recomputed", btEAN13, "", "4006381333935", "", "4006381333931"},
      {"EAN-13 non-digits as zero", btEAN13, "", "12a4", "", "0000000012041"},
      {"EAN-13 prefix cut at 7", btEAN13, "123456789", "5", "", "1234567000053"},
      {"EAN-13 text cut to what fits", btEAN13, "84", "1234567890123", "", "8412345678905"},
      {"EAN-13 empty", btEAN13, "", "", "", "0000000000000"},
      {"EAN-13 add-on of 1", btEAN13, "84", "123", "7", "840000000123607"},
      {"EAN-13 add-on of 2", btEAN13, "84", "123", "12", "840000000123612"},
      {"EAN-13 add-on of 3", btEAN13, "84", "123", "123", "840000000123600123"},
      {"EAN-13 add-on of 4", btEAN13, "84", "123", "1234", "840000000123601234"},
      {"EAN-13 add-on of 5", btEAN13, "84", "123", "12345", "840000000123612345"},
      {"EAN-13 add-on of 6 dropped", btEAN13, "84", "123", "123456", "8400000001236"},
      {"EAN-13 add-on non-digit as zero", btEAN13, "84", "123", "1x", "840000000123610"},
      {"UPC-A from 11 digits", btUPCA, "", "03600029145", "", "0036000291452"},
      {"EAN-8 text", btEAN8, "", "1234567", "", "12345670"},
      {"EAN-8 prefix and text", btEAN8, "84", "12", "", "84000125"},
      {"EAN-8 prefix cut at 4", btEAN8, "12345", "9", "", "12340095"},
      {"EAN-8 empty", btEAN8, "", "", "", "00000000"},
      {"ITF odd count led by zero", btITF, "", "123", "", "0123"},
      {"ITF with check, no zero needed", btITFwCheck, "", "123", "", "1236"},
      {"ITF with check, zero needed", btITFwCheck, "", "12", "", "0123"},
      {"ITF prefix and non-digit", btITF, "1", "2a", "", "0120"},
      {"ITF empty", btITF, "", "", "", ""},
      {"ITF empty with check", btITFwCheck, "", "", "", "00"},
      {"POSTNET", btPostnet, "", "12345", "", "123455"},
      {"POSTNET drops non-digits", btPostnet, "", "12-34 5", "", "123455"},
      {"POSTNET ignores prefix and add-on", btPostnet, "9", "1", "12", "19"},
      {"POSTNET empty", btPostnet, "", "", "", "0"},
      {"Code 39 upper case", btCode39, "a", "bc", "", "*ABC*"},
      {"Code 39 check", btCode39wCheck, "", "ABC", "", "*ABCX*"},
      {"Code 39 check skips #", btCode39wCheck, "", "A#B", "", "*A#BL*"},
      {"Code 39 empty with check", btCode39wCheck, "", "", "", "*0*"},
  };
  // For ITF with check, 1, 2, 3 weighted 3, 1, 3 from the right sum to 14, giving check 6; for 1,
  // 2 the sum 7 gives 3, and the odd length then takes a leading zero. POSTNET's check brings the
  // digit sum 1+2+3+4+5 = 15 up to 20.
  for (const AssemblyCase& c : cases) {
    EXPECT_EQ(Assemble(c.type, c.prefix, c.text, c.addon).data, c.data) << c.name;
  }
}

struct Code128Case {
  const char* name;
  std::string prefix;
  std::string text;
  std::string data;
  std::vector<uint8_t> symbols;
};

TEST(BarcodeAssembly, Code128ChoosesItsCodeSets) {
  // Each list is a start code (105, 104 or 103 for C, B or A), the data values, a check and stop
  // 106. The check is the start value plus each value times its position, mod 103: for 1234, 105 +
  // 12 + 2 * 34 = 185 leaves 82.
  const Code128Case cases[] = {
      {"four digits start in C", "", "1234", "1234", {105, 12, 34, 82, 106}},
      {"prefix joins the text", "12", "34", "1234", {105, 12, 34, 82, 106}},
      {"letter then digits switch to C", "", "A1234", "A1234", {104, 33, 99, 12, 34, 95, 106}},
      {"odd run: first digit in B",
       "",
       "A12345B",
       "A12345B",
       {104, 33, 17, 99, 23, 45, 100, 34, 78, 106}},
      {"tab between lower case: SHIFT", "", "ab\tc", "ab\tc", {104, 65, 66, 98, 73, 67, 89, 106}},
      {"empty: START A", "", "", "", {103, 0, 106}},
      {"lower case between controls: SHIFT in A",
       "",
       "\x01"
       "a\x01",
       "\x01"
       "a\x01",
       {103, 65, 98, 65, 65, 98, 106}},
      {"lower case at the end: SHIFT in A", "", "\ta", "\ta", {103, 73, 98, 65, 52, 106}},
      {"lower case run: CODE B", "", "\tab", "\tab", {103, 73, 100, 65, 66, 11, 106}},
      {"control before digit: CODE A", "", "a\t1", "a\t1", {104, 65, 101, 73, 17, 40, 106}},
      {"even run in C", "", "12345678", "12345678", {105, 12, 34, 56, 78, 47, 106}},
      {"three digits stay in B", "", "123", "123", {104, 17, 18, 19, 8, 106}},
      {"leftover digit: CODE B", "", "12345", "12345", {105, 12, 34, 100, 21, 54, 106}},
      {"bytes of 128 and above dropped",
       "",
       "A\xC3\xB1"
       "B",
       "AB",
       {104, 33, 34, 102, 106}},
  };
  // Code switches count as values in the check: for A1234, 104 + 33 + 2 * 99 + 3 * 12 + 4 * 34 =
  // 507 leaves 95.
  for (const Code128Case& c : cases) {
    const Code128Symbol symbol = EncodeCode128(c.prefix, c.text);
    EXPECT_EQ(symbol.data, c.data) << c.name;
    EXPECT_EQ(symbol.symbols, c.symbols) << c.name;
  }
}

// ---------------------------------------------------------------------------------------------
// Bars against the published patterns
// ---------------------------------------------------------------------------------------------

struct ModulesCase {
  const char* name;
  TBarType type;
  std::string prefix;
  std::string text;
  std::string addon;
  TRatio ratio;
  int atom;
  std::string modules;
};

TEST(BarcodeModules, MatchThePublishedPatterns) {
  // Atom 2 lets 1:2.5 be written in whole modules, narrow 2 and wide 5, as in the half-module
  // case.
  const ModulesCase cases[] = {
      {"Code 39 lower case", btCode39, "", "abc", "", r10to20, 1, Code39Symbol("*ABC*", 1, 2)},
      {"Code 39 check at 1:3", btCode39wCheck, "", "ABC", "", r10to30, 1,
       Code39Symbol("*ABCX*", 1, 3)},
      {"Code 39 # skipped", btCode39wCheck, "", "A#B", "", r10to20, 1, Code39Symbol("*ABL*", 1, 2)},
      {"Code 39 * in the data skipped", btCode39, "", "A*B", "", r10to20, 1,
       Code39Symbol("*AB*", 1, 2)},
      {"Code 39 1:2.5 in half modules", btCode39, "", "1-", "", r10to25, 2,
       Code39Symbol("*1-*", 2, 5)},
      {"Code 39 empty", btCode39, "", "", "", r10to20, 1, Code39Symbol("**", 1, 2)},
      {"EAN-13", btEAN13, "84", "123", "", r10to25, 1, Ean13Symbol("8400000001236")},
      {"EAN-13 leading 9", btEAN13, "", "978020137962", "", r10to25, 1,
       Ean13Symbol("9780201379624")},
      {"EAN-13 empty", btEAN13, "", "", "", r10to25, 1, Ean13Symbol("0000000000000")},
      {"UPC-A bars", btUPCA, "", "03600029145", "", r10to25, 1, Ean13Symbol("0036000291452")},
      {"EAN-13 + 2", btEAN13, "84", "123", "12", r10to25, 1,
       Ean13Symbol("8400000001236") + "0" + AddOnSymbol("12", "LL")},
      {"EAN-13 + 2, parity 3", btEAN13, "84", "123", "15", r10to25, 1,
       Ean13Symbol("8400000001236") + "0" + AddOnSymbol("15", "GG")},
      {"EAN-13 + 5", btEAN13, "84", "123", "12345", r10to25, 1,
       Ean13Symbol("8400000001236") + "0" + AddOnSymbol("12345", "GLGLL")},
      {"EAN-8", btEAN8, "", "9638507", "", r10to25, 1,
       "0000000101" + EanDigit('L', '9') + EanDigit('L', '6') + EanDigit('L', '3') +
           EanDigit('L', '8') + "01010" + EanDigit('R', '5') + EanDigit('R', '0') +
           EanDigit('R', '7') + EanDigit('R', '4') + "10100000000"},
      {"Code 128", btCode128, "", "1234", "", r10to25, 1,
       kCode128Published.at(105) + kCode128Published.at(12) + kCode128Published.at(34) +
           kCode128Published.at(82) + kCode128Published.at(106)},
      {"ITF 1:3", btITF, "", "123", "", r10to30, 1, ItfSymbol("0123", 3)},
      {"ITF with check 1:2", btITFwCheck, "", "123", "", r10to20, 1, ItfSymbol("1236", 2)},
      {"ITF empty", btITF, "", "", "", r10to30, 1, ItfSymbol("", 3)},
      {"POSTNET", btPostnet, "", "12345", "", r10to25, 1, PostnetSymbol("123455")},
      {"POSTNET empty", btPostnet, "", "", "", r10to25, 1, PostnetSymbol("0")},
  };
  for (const ModulesCase& c : cases) {
    const SymbolModules symbol = DescribeSymbol(c.type, c.prefix, c.text, c.addon, c.ratio, c.atom);
    EXPECT_EQ(symbol.unit, 1) << c.name;
    EXPECT_EQ(symbol.modules, c.modules) << c.name;
  }
}

TEST(BarcodeModules, PostnetBarsOneByOne) {
  const int a = 2;
  const int h = 51;  // odd, so short bars start at floor(H / 2) = 25
  // The prefix 7 and add-on 99 are ignored and the x is dropped, so the bars are those of 12345
  // plus check 5.
  const Drawing drawing = Draw(btPostnet, "7", "12x345", "99", h, a, 10);
  // Opening frame bar, one module (a pixels) wide and full height.
  std::vector<PictureRect> expected = {{0, 0, a, h}};
  // Digit bars start at module 2 and step by 2, one bar and then one space.
  int module = 2;
  for (char digit : std::string("123455")) {
    for (const char* bar = kPostnetPublished[digit - '0']; *bar != '\0'; ++bar, module += 2) {
      expected.push_back({module * a, *bar == 'F' ? 0 : 25, (module + 1) * a, h});
    }
  }
  // After 30 bars module is 62, so the closing bar ends at module 63, matching the width (10 * 6 +
  // 3) * a = 126.
  expected.push_back({module * a, 0, (module + 1) * a, h});
  EXPECT_EQ(drawing.rects, expected);
  EXPECT_TRUE(drawing.glyphs.empty());
  EXPECT_EQ(drawing.width, (10 * 6 + 3) * a);
}

// ---------------------------------------------------------------------------------------------
// EAN/UPC layout: bar heights and the human-readable digits
// ---------------------------------------------------------------------------------------------

struct GlyphAt {
  char ch;
  int x;
  int baseline;
  friend bool operator==(const GlyphAt&, const GlyphAt&) = default;
};

std::vector<GlyphAt> Glyphs(const Drawing& drawing) {
  std::vector<GlyphAt> out;
  for (const PictureGlyph& g : drawing.glyphs)
    out.push_back({g.ch, g.x, g.baseline});
  return out;
}

// The bottom of the bar that starts at module `module` (at module width `a`), or -1.
int BottomAt(const Drawing& drawing, int module, int a) {
  for (const PictureRect& r : drawing.rects) {
    if (r.left == module * a) return r.bottom;
  }
  return -1;
}

// a = 3 and c = 21 are odd, so every floor in the layout shows.
constexpr int kA = 3;
constexpr int kH = 100;
constexpr int kC = 21;
constexpr int kGuardBottom = kH - kC / 2;  // 90
constexpr int kDataBottom = kH - kC;       // 79
// Digits sit on the last pixel row, height - 1.
constexpr int kBaseline = kH - 1;

TEST(BarcodeLayout, Ean13DigitsAndBarHeights) {
  const Drawing drawing = Draw(btEAN13, "84", "123", "", kH, kA, kC);
  // The leading 8 prints in the left margin at module 5; the other twelve sit under their 7-module
  // digit, the left half starting at module 12 (9 margin + 3 guard) and the right at 59 (12 + 42 +
  // 5).
  std::vector<GlyphAt> expected = {{'8', 5 * kA, kBaseline}};
  const std::string digits = "8400000001236";
  for (int i = 1; i <= 6; ++i) {
    expected.push_back({digits[static_cast<size_t>(i)], (12 + 7 * (i - 1)) * kA + 13, kBaseline});
  }
  for (int j = 7; j <= 12; ++j) {
    expected.push_back({digits[static_cast<size_t>(j)], (59 + 7 * (j - 7)) * kA + 10, kBaseline});
  }
  EXPECT_EQ(Glyphs(drawing), expected);
  for (const PictureRect& r : drawing.rects) {
    const int module = r.left / kA;
    // Guard bars are the start guard at modules 9 to 11, the centre guard's bars at 55 and 57, and
    // the end guard at 101 to 103; they reach kGuardBottom, while data bars stop at kDataBottom to
    // leave room for the digits.
    const bool guard = module == 9 || module == 11 || module == 55 || module == 57 ||
                       module == 101 || module == 103;
    EXPECT_EQ(r.top, 0) << "module " << module;
    EXPECT_EQ(r.bottom, guard ? kGuardBottom : kDataBottom) << "module " << module;
  }
  EXPECT_EQ(drawing.width, 113 * kA);
}

TEST(BarcodeLayout, UpcaPrintsOuterDigitsBesideTheGuards) {
  const Drawing drawing = Draw(btUPCA, "", "03600029145", "", kH, kA, kC);
  const std::string digits = "0036000291452";
  std::vector<GlyphAt> expected = {{'0', 5 * kA, kBaseline}};  // digit 1; digit 0 not printed
  for (int i = 2; i <= 6; ++i) {
    expected.push_back({digits[static_cast<size_t>(i)], (12 + 7 * (i - 1)) * kA + 13, kBaseline});
  }
  for (int j = 7; j <= 11; ++j) {
    expected.push_back({digits[static_cast<size_t>(j)], (59 + 7 * (j - 7)) * kA + 10, kBaseline});
  }
  // The check digit prints at module 108, in the right margin after the end guard at 101 to 103.
  expected.push_back({'2', 108 * kA, kBaseline});
  EXPECT_EQ(Glyphs(drawing), expected);
  // Digit 1 ("0" = L 0001101: bars at modules 15 and 18) and digit 12 ("2" = R 1101100: bars at
  // modules 94 and 97) reach down like the guards; digit 2 does not.
  EXPECT_EQ(BottomAt(drawing, 15, kA), kGuardBottom);
  EXPECT_EQ(BottomAt(drawing, 18, kA), kGuardBottom);
  EXPECT_EQ(BottomAt(drawing, 94, kA), kGuardBottom);
  EXPECT_EQ(BottomAt(drawing, 97, kA), kGuardBottom);
  EXPECT_EQ(BottomAt(drawing, 20, kA), kDataBottom);  // digit 2 "3" (L 0111101): bars at 20, 25
}

TEST(BarcodeLayout, AddOnStandsBelowItsDigits) {
  const Drawing drawing = Draw(btEAN13, "84", "123", "12", kH, kA, kC);
  std::vector<GlyphAt> addon_glyphs;
  for (const GlyphAt& g : Glyphs(drawing)) {
    // Add-on digits are the glyphs right of the main symbol's 113 modules.
    if (g.x > 113 * kA) addon_glyphs.push_back(g);
  }
  // The add-on starts at module 114 after a 1-module gap: guard at 114 to 117, first digit from
  // 118, delineator at 125 and 126, second digit from 127; its digits print on baseline 18, above
  // bars that start at kC.
  const std::vector<GlyphAt> expected = {{'1', 118 * kA + 10, 18}, {'2', 127 * kA + 10, 18}};
  EXPECT_EQ(addon_glyphs, expected);
  int addon_bars = 0;
  for (const PictureRect& r : drawing.rects) {
    // Bars of the main symbol end before module 114.
    if (r.left < 114 * kA) continue;
    ++addon_bars;
    EXPECT_EQ(r.top, kC);
    EXPECT_EQ(r.bottom, kGuardBottom);
  }
  EXPECT_EQ(addon_bars, 2 + 2 + 1 + 2);  // guard, two digits, delineator
  EXPECT_EQ(drawing.width, 138 * kA);
}

TEST(BarcodeLayout, Ean8DigitsAndBarHeights) {
  const Drawing drawing = Draw(btEAN8, "", "9638507", "", kH, kA, kC);
  const std::string digits = "96385074";
  std::vector<GlyphAt> expected;
  // No digit prints outside the symbol: all eight, check 4 included, sit under their digits, the
  // left half starting at module 10 (7 margin + 3 guard) and the right at 43 (10 + 28 + 5).
  for (int i = 0; i < 4; ++i) {
    expected.push_back({digits[static_cast<size_t>(i)], (10 + 7 * i) * kA + 4 * kA, kBaseline});
  }
  for (int i = 4; i < 8; ++i) {
    expected.push_back(
        {digits[static_cast<size_t>(i)], (43 + 7 * (i - 4)) * kA + 3 * kA, kBaseline});
  }
  EXPECT_EQ(Glyphs(drawing), expected);
  for (const PictureRect& r : drawing.rects) {
    const int module = r.left / kA;
    // Guards: 7 and 9 at the start, 39 and 41 in the centre, 71 and 73 at the end.
    const bool guard =
        module == 7 || module == 9 || module == 39 || module == 41 || module == 71 || module == 73;
    EXPECT_EQ(r.bottom, guard ? kGuardBottom : kDataBottom) << "module " << module;
  }
  // 7 + 3 + 28 + 5 + 28 + 3 + 8 = 82 modules, from the EAN-8 pattern in MatchThePublishedPatterns.
  EXPECT_EQ(drawing.width, 82 * kA);
}

TEST(BarcodeLayout, SymbolsWithoutTextSpanTheFullHeight) {
  // These symbologies print no digits, so the text height kC must not shorten their bars.
  for (TBarType type : {btCode39, btCode39wCheck, btCode128, btITF, btITFwCheck}) {
    const Drawing drawing = Draw(type, "", "AB12", "", kH, kA, kC);
    EXPECT_TRUE(drawing.glyphs.empty()) << type;
    for (const PictureRect& r : drawing.rects) {
      EXPECT_EQ(r.top, 0) << type;
      EXPECT_EQ(r.bottom, kH) << type;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Widths and out-of-range input
// ---------------------------------------------------------------------------------------------

struct WidthCase {
  const char* name;
  TBarType type;
  std::string text;
  std::string addon;
  int ratio;
  int atom;
  int width;
};

TEST(BarcodeWidth, FollowsTheFormulas) {
  // Worked Code 39 case: ABC with start and stop gives L = 5, and with r10to25 counting as r = 1
  // and a = 3, floor(3 * 5 * 5 * 3 / 2) = floor(112.5) = 112, plus 7 * 5 * 3 = 105, minus 3 gives
  // 214; the floor is where an odd atom loses half a module.
  const WidthCase cases[] = {
      // floor(3 L (r + 4) a / 2) + 7 L a - a, L counting start, stop and check.
      {"Code 39, 1:2.5, odd atom", btCode39, "ABC", "", r10to25, 3, 112 + 105 - 3},
      {"Code 39, 1:2", btCode39, "ABC", "", r10to20, 4, 120 + 140 - 4},
      {"Code 39 with check, 1:3", btCode39wCheck, "ABC", "", r10to30, 1, 54 + 42 - 1},
      {"Code 39 skips # in L", btCode39, "A#B", "", r10to20, 1, 24 + 28 - 1},
      {"EAN-13", btEAN13, "1", "", r10to25, 3, 113 * 3},
      {"EAN-13 + 2", btEAN13, "1", "7", r10to25, 3, 138 * 3},
      {"EAN-13 + 5", btEAN13, "1", "123", r10to25, 3, 165 * 3},
      {"UPC-A + 5", btUPCA, "1", "12345", r10to25, 3, 165 * 3},
      {"EAN-8", btEAN8, "1", "", r10to25, 3, 82 * 3},
      {"Code 128", btCode128, "1234", "", r10to25, 2, (11 * 5 + 2) * 2},
      // ((2 (r + 4) + 6) floor(L / 2) + 6) a + W
      {"ITF, 1:2.5, odd atom", btITF, "1234", "", r10to25, 3, (16 * 2 + 6) * 3 + 7},
      {"ITF with check, 1:3", btITFwCheck, "123", "", r10to30, 2, (18 * 2 + 6) * 2 + 6},
      {"POSTNET", btPostnet, "12345", "", r10to25, 2, (10 * 6 + 3) * 2},
  };
  // Worked ITF case: 1234 at r = 1 and a = 3 gives ((2 * 5 + 6) * 2 + 6) * 3 = 114, and W, the
  // stop's wide bar, adds floor(2.5 * 3) = 7 for 121. The Code 128 case is five 11-module symbols
  // plus 2 for the 13-module stop.
  for (const WidthCase& c : cases) {
    // A null canvas only measures, and that width must equal what a real drawing returns in the
    // next check.
    const int measured =
        DrawCode(nullptr, "", c.text, c.addon, c.type, false, 60, c.atom, 20, c.ratio, kBlack);
    EXPECT_EQ(measured, c.width) << c.name;
    EXPECT_EQ(Draw(c.type, "", c.text, c.addon, 60, c.atom, 20, c.ratio).width, c.width) << c.name;
  }
}

TEST(BarcodeWidth, OutOfRangeInputDrawsNothing) {
  struct Case {
    const char* name;
    TBarType type;
    int height;
    int atom;
    int text_height;
    int ratio;
  };
  // Each case breaks one limit: a type outside the enum, an atom or height below zero or above
  // kMaxAtom or kMaxHeight, a negative text height, or a ratio value the symbology does not
  // accept.
  const Case cases[] = {
      {"type 9", static_cast<TBarType>(9), 60, 4, 20, r10to25},
      {"type -1", static_cast<TBarType>(-1), 60, 4, 20, r10to25},
      {"negative atom", btEAN13, 60, -1, 20, r10to25},
      {"atom too large", btCode128, 60, kMaxAtom + 1, 20, r10to25},
      {"negative height", btCode39, -1, 4, 20, r10to25},
      {"height too large", btCode39, kMaxHeight + 1, 4, 20, r10to25},
      {"negative text height", btEAN8, 60, 4, -1, r10to25},
      {"ratio 3 for Code 39", btCode39, 60, 4, 20, 3},
      {"ratio -1 for ITF", btITF, 60, 4, 20, -1},
  };
  for (const Case& c : cases) {
    Picture picture;
    Canvas canvas(picture);
    // Refused input returns width 0 and records nothing, not even a background.
    EXPECT_EQ(DrawCode(&canvas, "1", "2", "3", c.type, true, c.height, c.atom, c.text_height,
                       c.ratio, kBlack),
              0)
        << c.name;
    EXPECT_TRUE(picture.items.empty()) << c.name;
  }
  // Symbologies without a ratio do not look at it.
  EXPECT_EQ(Draw(btEAN13, "", "1", "", 60, 2, 20, 7).width, 113 * 2);
}

// ---------------------------------------------------------------------------------------------
// Working storage
// ---------------------------------------------------------------------------------------------

TEST(BarcodeStorage, LongInputIsTruncatedToTheWorkingStorage) {
  const std::string letters(300, 'A');
  const std::string digits = Repeat("0123456789", 30);
  // Without a check, 125 letters fit between the stars, 127 characters in all.
  EXPECT_EQ(AssembleCode39("", letters, false), "*" + std::string(125, 'A') + "*");
  // With a check one letter fewer fits; 124 A's sum to 1240, and 1240 mod 43 = 36, the value of -.
  EXPECT_EQ(AssembleCode39(letters, letters, true), "*" + std::string(124, 'A') + "-*");
  // The 300-digit prefix alone fills the 126 digits, so the text 9 never gets in.
  EXPECT_EQ(AssembleItf(digits, "9", false), digits.substr(0, 126));
  EXPECT_EQ(AssembleItf("", digits, true).size(), 126u);
  // 126 digits plus the check digit.
  EXPECT_EQ(AssemblePostnet(digits).size(), 127u);
  EXPECT_EQ(AssemblePostnet(digits).substr(0, 126), digits.substr(0, 126));

  const Code128Symbol numeric = EncodeCode128(digits, digits);
  // The 300-digit prefix alone fills the 127 characters, so none of the text is kept.
  EXPECT_EQ(numeric.data, digits.substr(0, 127));

  // Three symbols per pair: the list fills up before the data does and is cut after the last
  // whole character that leaves room for the check and the stop.
  const std::string shifted = Repeat("a\x01", 100);
  const Code128Symbol symbol = EncodeCode128("", shifted);
  EXPECT_EQ(symbol.data, shifted.substr(0, 83));
  // 127 symbols is the whole list, stop included.
  EXPECT_EQ(symbol.symbols.size(), 127u);
  EXPECT_EQ(symbol.symbols.back(), kCode128Stop);
  // Encoding the kept data again gives the same list, so the cut fell between whole characters.
  EXPECT_EQ(EncodeCode128("", symbol.data).symbols, symbol.symbols);
}

// ---------------------------------------------------------------------------------------------
// The component
// ---------------------------------------------------------------------------------------------

TEST(TZBarCode, DefaultsAndFirstRendering) {
  // A default component renders once on construction, which is why Renders starts at 1.
  const TZBarCode code;
  EXPECT_EQ(code.BarType(), btCode39);
  EXPECT_EQ(code.Text(), "");
  EXPECT_EQ(code.Prefix(), "");
  EXPECT_EQ(code.AddOn(), "");
  EXPECT_EQ(code.Font(), (Font{"Arial", 8, kBlack, false, false}));
  EXPECT_EQ(code.bgColor(), 16777215u);
  EXPECT_EQ(code.fgColor(), 0u);
  EXPECT_FALSE(code.Transparent());
  EXPECT_EQ(code.Ratio(), r10to25);
  EXPECT_EQ(code.Height(), 60);
  EXPECT_EQ(code.Atom(), 4);
  EXPECT_TRUE(code.Enhanced());
  EXPECT_EQ(code.Renders(), 1u);
  // "**": L = 2 at 1:2.5 and Atom 4.
  EXPECT_EQ(code.Width(), 60 + 56 - 4);
  const Picture& picture = code.picture();
  EXPECT_EQ(picture.width, code.Width());
  EXPECT_EQ(picture.height, 60);
  ASSERT_FALSE(picture.items.empty());
  // The first item is the white background over the whole 112 x 60 picture; the bars follow in the
  // foreground colour.
  EXPECT_EQ(std::get<PictureRect>(picture.items.front()), (PictureRect{0, 0, 112, 60, kWhite}));
  EXPECT_EQ(std::get<PictureRect>(picture.items[1]).color, kBlack);
}

TEST(TZBarCode, DigitsUseTheFontScaledByTheAtom) {
  EXPECT_EQ(TZBarCode::TextHeight(Font{}, 4), 37);  // 32 points, 43 pixels
  TZBarCode code;
  // The font's colour and boldness reach the glyphs, and the foreground colour reaches only the
  // bars.
  code.SetFont(Font{"Liberation Sans", 8, 0x0000FF, true, false});
  code.SetfgColor(0x00FF00);
  code.SetHeight(100);
  code.SetBarType(btEAN13);
  int glyphs = 0;
  for (const PictureItem& item : code.picture().items) {
    if (const auto* glyph = std::get_if<PictureGlyph>(&item)) {
      ++glyphs;
      EXPECT_EQ(glyph->font_name, "Liberation Sans");
      EXPECT_EQ(glyph->height, 43);
      EXPECT_TRUE(glyph->bold);
      EXPECT_EQ(glyph->color, 0x0000FFu);
      // The baseline is the last row of the 100-pixel height.
      EXPECT_EQ(glyph->baseline, 99);
    } else {
      const auto& rect = std::get<PictureRect>(item);
      // The background rect starts at 0, and every EAN-13 bar starts further right, at module 9 or
      // beyond.
      if (rect.left > 0) {
        EXPECT_EQ(rect.color, 0x00FF00u);
        // Bars stop at least half the text height above the bottom: 100 - 37 / 2 = 82.
        EXPECT_LE(rect.bottom, 100 - 37 / 2);
      }
    }
  }
  // All 13 EAN-13 digits print, the leading one included.
  EXPECT_EQ(glyphs, 13);
}

TEST(TZBarCode, TransparentLeavesTheBackgroundUnpainted) {
  TZBarCode code;
  code.SetTransparent(true);
  code.SetText("A");
  for (const PictureItem& item : code.picture().items) {
    // With Transparent set there is no background rect, and Code 39 prints no digits, so every
    // item is a black bar.
    EXPECT_EQ(std::get<PictureRect>(item).color, kBlack);
  }
}

TEST(TZBarCode, RendersAgainOnlyWhenAValueChanges) {
  struct Case {
    const char* name;
    std::function<void(TZBarCode&)> same;
    std::function<void(TZBarCode&)> other;
  };
  // Each case first sets a value equal to the default, which must not render again, then a
  // different one, which must render exactly once more.
  const Case cases[] = {
      {"BarType", [](TZBarCode& c) { c.SetBarType(btCode39); },
       [](TZBarCode& c) { c.SetBarType(btEAN13); }},
      {"Text", [](TZBarCode& c) { c.SetText(""); }, [](TZBarCode& c) { c.SetText("1"); }},
      {"Prefix", [](TZBarCode& c) { c.SetPrefix(""); }, [](TZBarCode& c) { c.SetPrefix("1"); }},
      {"AddOn", [](TZBarCode& c) { c.SetAddOn(""); }, [](TZBarCode& c) { c.SetAddOn("1"); }},
      {"bgColor", [](TZBarCode& c) { c.SetbgColor(kWhite); },
       [](TZBarCode& c) { c.SetbgColor(1); }},
      {"fgColor", [](TZBarCode& c) { c.SetfgColor(kBlack); },
       [](TZBarCode& c) { c.SetfgColor(1); }},
      {"Transparent", [](TZBarCode& c) { c.SetTransparent(false); },
       [](TZBarCode& c) { c.SetTransparent(true); }},
      {"Ratio", [](TZBarCode& c) { c.SetRatio(r10to25); },
       [](TZBarCode& c) { c.SetRatio(r10to30); }},
      {"Height", [](TZBarCode& c) { c.SetHeight(60); }, [](TZBarCode& c) { c.SetHeight(61); }},
      {"Atom", [](TZBarCode& c) { c.SetAtom(4); }, [](TZBarCode& c) { c.SetAtom(2); }},
      {"Enhanced", [](TZBarCode& c) { c.SetEnhanced(true); },
       [](TZBarCode& c) { c.SetEnhanced(false); }},
  };
  for (const Case& c : cases) {
    TZBarCode code;
    c.same(code);
    EXPECT_EQ(code.Renders(), 1u) << c.name;
    c.other(code);
    EXPECT_EQ(code.Renders(), 2u) << c.name;
  }
  TZBarCode code;
  code.SetFont(code.Font());
  EXPECT_EQ(code.Renders(), 2u) << "Font always renders again";
}

TEST(TZBarCode, WidthFollowsTheProperties) {
  TZBarCode code;
  code.SetBarType(btEAN13);
  // Each setter recomputes the width at once, not only when the picture is read.
  EXPECT_EQ(code.Width(), 113 * 4);
  code.SetAddOn("12");
  EXPECT_EQ(code.Width(), 138 * 4);
  code.SetAtom(2);
  EXPECT_EQ(code.Width(), 138 * 2);
  EXPECT_EQ(code.picture().width, 138 * 2);
  code.SetBarType(static_cast<TBarType>(42));
  // An unknown type draws nothing and reports width 0.
  EXPECT_EQ(code.Width(), 0);
}

}  // namespace
}  // namespace rotu::barcode
