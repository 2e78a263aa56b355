/*
 * Turns a code's prefix, text and add-on into bars and printed characters. Assemble builds each
 * symbology's data string, or Code 128 symbol list. DrawCode checks the sizes and hands that data
 * to one Draw function per symbology, through a Painter. The Painter draws on a Canvas, or, with
 * no canvas, draws nothing so that the same code only returns the width. TZBarCode keeps the
 * settings, and Rebuild measures, clears the picture to that width, then draws.
 * UncarriedCharacters lists the input characters a symbology cannot hold.
 */
#include "barcode/zbarcode.h"

#include <algorithm>
#include <cstdlib>

#include "barcode/symbologies.h"
#include "platform/text.h"

namespace rotu::barcode {
namespace {

bool UsesRatio(TBarType type) {
  return type == btCode39 || type == btCode39wCheck || type == btITF || type == btITFwCheck;
}

// Draws into the canvas when there is one; measuring runs the same code without it. x values are
// logical units; the module helpers take module numbers (x = module * a).
class Painter {
 public:
  // `a` is the module width in logical units. All module-based helpers multiply by it.
  Painter(Canvas* canvas, TColor brush, int a) : canvas_(canvas), brush_(brush), a_(a) {}

  void Bar(int left, int right, int top, int bottom) {
    if (canvas_ != nullptr) canvas_->FillRect(left, top, right, bottom, brush_);
  }
  void ModuleBar(int module, int modules, int top, int bottom) {
    Bar(module * a_, (module + modules) * a_, top, bottom);
  }
  // The bars of a 7-module EAN/UPC digit pattern starting at `module`.
  void Digit(std::string_view pattern, int module, int top, int bottom) {
    // Each run of consecutive "1" modules is drawn as one bar. For "0111011", this gives a
    // 3-module bar at module+1 and a 2-module bar at module+5.
    for (size_t i = 0; i < pattern.size();) {
      if (pattern[i] != '1') {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < pattern.size() && pattern[end] == '1')
        ++end;
      ModuleBar(module + static_cast<int>(i), static_cast<int>(end - i), top, bottom);
      i = end;
    }
  }
  void Char(int x, int baseline, char ch) {
    if (canvas_ != nullptr) canvas_->TextOut(x, baseline, ch);
  }

 private:
  Canvas* canvas_;
  TColor brush_;
  int a_;
};

// Expects '0' to '9'. The EAN and ITF assemblers replace non-digits with "0", and POSTNET keeps
// only digits.
int Digit(char ch) {
  return ch - '0';
}

std::string_view EanPattern(char set, char digit) {
  const auto& table = set == 'A' ? kEanSetA : set == 'B' ? kEanSetB : kEanSetC;
  return table[static_cast<size_t>(Digit(digit))];
}

int DrawCode39(Painter& painter, const std::string& data, int a, int h, int r) {
  // A wide element is (r + 4) * a / 2. With r = 2 and a = 2, wide is 6 against a narrow of 2.
  const int wide = (r + 4) * a / 2;
  int x = 0;
  int64_t count = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    // The first and last "*" are the start and the stop; any other "*" is data the symbol cannot
    // carry and is skipped like every character outside the set.
    const int value = (i == 0 || i + 1 == data.size()) ? kCode39StartStop : Code39Value(data[i]);
    if (value < 0) continue;
    ++count;
    const uint16_t pattern = kCode39Patterns[static_cast<size_t>(value)];
    for (int element = 0; element < 9; ++element) {
      const int width = (pattern >> (8 - element)) & 1 ? wide : a;
      if (element % 2 == 0) painter.Bar(x, x + width, 0, h);
      x += width;
    }
    // A narrow gap separates the characters.
    x += a;
  }
  // The width is computed from the count of drawn characters, not from x, so measuring without a
  // canvas gives the same result. Each character is 3 wide and 6 narrow elements plus a gap, and
  // the final gap is dropped. With 3 characters, r = 2 and a = 2: 54 + 42 - 2 = 94.
  return static_cast<int>(3 * count * (r + 4) * a / 2 + 7 * count * a - a);
}

int DrawEan13(Painter& painter, const std::string& data, bool upca, int a, int h, int c) {
  // Modules: 0-8 margin; 9-11 start guard; 12-53 digits 1-6; 54-58 centre guard; 59-100 digits
  // 7-12; 101-103 end guard; 104-112 margin; add-on guard from 114, add-on digits from 118.
  const int guard_bottom = h - c / 2;
  const int data_bottom = h - c;
  const int baseline = h - 1;
  painter.ModuleBar(9, 1, 0, guard_bottom);
  painter.ModuleBar(11, 1, 0, guard_bottom);
  // The first digit has no bars of its own. It is carried only by the number sets of digits 1 to
  // 6, so '5' gives "ABBAAB".
  const std::string_view parity = kEan13Parity[static_cast<size_t>(Digit(data[0]))];
  if (!upca) painter.Char(5 * a, baseline, data[0]);
  for (int i = 1; i <= 6; ++i) {
    const int start = 12 + 7 * (i - 1);
    // For UPC-A, the first and last encoded digits get guard-height bars and are printed in the
    // margins, at 5a and 108a.
    const bool outside = upca && i == 1;
    painter.Digit(EanPattern(parity[static_cast<size_t>(i - 1)], data[static_cast<size_t>(i)]),
                  start, 0, outside ? guard_bottom : data_bottom);
    painter.Char(outside ? 5 * a : start * a + 9 * a / 2, baseline, data[static_cast<size_t>(i)]);
  }
  painter.ModuleBar(55, 1, 0, guard_bottom);
  painter.ModuleBar(57, 1, 0, guard_bottom);
  for (int j = 7; j <= 12; ++j) {
    const int start = 59 + 7 * (j - 7);
    const bool outside = upca && j == 12;
    painter.Digit(EanPattern('C', data[static_cast<size_t>(j)]), start, 0,
                  outside ? guard_bottom : data_bottom);
    painter.Char(outside ? 108 * a : start * a + 7 * a / 2, baseline, data[static_cast<size_t>(j)]);
  }
  painter.ModuleBar(101, 1, 0, guard_bottom);
  painter.ModuleBar(103, 1, 0, guard_bottom);

  // AssembleEan13 returns 13, 15 or 18 digits, so the add-on count here is 0, 2 or 5.
  const size_t addon = data.size() - 13;
  if (addon != 2 && addon != 5) return 113 * a;
  const std::string_view digits = std::string_view(data).substr(13);
  std::string_view sets;
  if (addon == 2) {
    // For "34", 34 mod 4 = 2 selects "BA".
    sets = kAddOn2Parity[static_cast<size_t>((10 * Digit(digits[0]) + Digit(digits[1])) % 4)];
  } else {
    // Positions 1, 3 and 5 weigh 3 and positions 2 and 4 weigh 9. For "12345", 27 + 54 = 81, which
    // selects entry 1, "BABAA".
    const int sum = 3 * (Digit(digits[0]) + Digit(digits[2]) + Digit(digits[4])) +
                    9 * (Digit(digits[1]) + Digit(digits[3]));
    sets = kAddOn5Parity[static_cast<size_t>(sum % 10)];
  }
  // Add-on bars start at c, below the add-on digits, whose baseline is 9c/10.
  const int addon_bottom = h - c / 2;
  painter.ModuleBar(114, 1, c, addon_bottom);
  // With the bar at 114, this forms the add-on start guard: bar, space, 2-module bar.
  painter.ModuleBar(116, 2, c, addon_bottom);
  for (size_t k = 0; k < addon; ++k) {
    const int start = 118 + 9 * static_cast<int>(k);
    // Between add-on digits there is a space and a bar: the previous digit ends at start - 3, so
    // modules start - 2 and start - 1 read "01".
    if (k > 0) painter.ModuleBar(start - 1, 1, c, addon_bottom);
    painter.Digit(EanPattern(sets[k], digits[k]), start, c, addon_bottom);
    painter.Char(start * a + 7 * a / 2, 9 * c / 10, digits[k]);
  }
  // The width counts 4 modules after the last add-on digit, which ends at module 134 or 161.
  return (addon == 2 ? 138 : 165) * a;
}

// Modules 0 to 6 are margin, 7 to 9 the start guard, 10 to 37 four set A digits, 38 to 42 the
// centre guard, 43 to 70 four set C digits, and 71 to 73 the end guard. The returned 82 modules
// leave 8 after the end guard.
int DrawEan8(Painter& painter, const std::string& data, int a, int h, int c) {
  const int guard_bottom = h - c / 2;
  const int data_bottom = h - c;
  const int baseline = h - 1;
  painter.ModuleBar(7, 1, 0, guard_bottom);
  painter.ModuleBar(9, 1, 0, guard_bottom);
  for (int i = 0; i < 4; ++i) {
    const int start = 10 + 7 * i;
    painter.Digit(EanPattern('A', data[static_cast<size_t>(i)]), start, 0, data_bottom);
    painter.Char(start * a + 4 * a, baseline, data[static_cast<size_t>(i)]);
  }
  painter.ModuleBar(39, 1, 0, guard_bottom);
  painter.ModuleBar(41, 1, 0, guard_bottom);
  for (int i = 4; i < 8; ++i) {
    const int start = 43 + 7 * (i - 4);
    painter.Digit(EanPattern('C', data[static_cast<size_t>(i)]), start, 0, data_bottom);
    painter.Char(start * a + 3 * a, baseline, data[static_cast<size_t>(i)]);
  }
  painter.ModuleBar(71, 1, 0, guard_bottom);
  painter.ModuleBar(73, 1, 0, guard_bottom);
  return 82 * a;
}

int DrawItf(Painter& painter, const std::string& data, int a, int h, int r) {
  const int wide = (r + 4) * a / 2;
  // The start pattern is narrow bar, narrow space, narrow bar, narrow space, so the data begins at
  // 4a.
  painter.Bar(0, a, 0, h);
  painter.Bar(2 * a, 3 * a, 0, h);
  int x = 4 * a;
  // The first digit of each pair sets the widths of five bars and the second the widths of the
  // five spaces between them. An unpaired last digit would be ignored, but AssembleItf always
  // returns an even count.
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    const uint8_t bars = kItfPatterns[static_cast<size_t>(Digit(data[i]))];
    const uint8_t spaces = kItfPatterns[static_cast<size_t>(Digit(data[i + 1]))];
    for (int element = 4; element >= 0; --element) {
      const int bar = (bars >> element) & 1 ? wide : a;
      painter.Bar(x, x + bar, 0, h);
      x += bar + ((spaces >> element) & 1 ? wide : a);
    }
  }
  // The stop is a wide bar, a narrow space and a narrow bar.
  painter.Bar(x, x + wide, 0, h);
  x += wide + a;
  painter.Bar(x, x + a, 0, h);
  const int64_t pairs = static_cast<int64_t>(data.size() / 2);
  // Each pair has 4 wide and 6 narrow elements, so (2(r + 4) + 6)a. The start adds 4a and the stop
  // wide + 2a, which together give the + 6 and + wide.
  return static_cast<int>(((2 * (r + 4) + 6) * pairs + 6) * a + wide);
}

int DrawPostnet(Painter& painter, const std::string& data, int a, int h) {
  // A full-height frame bar at module 0. Each digit then has five bars, one every two modules, and
  // a short bar is drawn only from h/2 down.
  painter.ModuleBar(0, 1, 0, h);
  int module = 2;
  for (char ch : data) {
    const uint8_t flags = kPostnetPatterns[static_cast<size_t>(Digit(ch))];
    for (int element = 4; element >= 0; --element) {
      painter.ModuleBar(module, 1, (flags >> element) & 1 ? 0 : h / 2, h);
      module += 2;
    }
  }
  painter.ModuleBar(module, 1, 0, h);
  // 2 modules before the data, 10 per digit and 1 for the closing bar: 10n + 3.
  return static_cast<int>(10 * static_cast<int64_t>(data.size()) + 3) * a;
}

int DrawCode128(Painter& painter, const std::vector<uint8_t>& symbols, int a, int h) {
  for (size_t k = 0; k < symbols.size(); ++k) {
    const auto& widths = kCode128Patterns[symbols[k]];
    // Every symbol starts 11 modules after the previous one. The undrawn sixth element is the
    // space that fills that step.
    int module = 11 * static_cast<int>(k);
    for (size_t element = 0; element < widths.size(); ++element) {
      if (element % 2 == 0) painter.ModuleBar(module, widths[element], 0, h);
      module += widths[element];
    }
    // Only the stop carries the extra space and 2-module bar, which makes it 13 modules and adds
    // the + 2 to the width.
    if (symbols[k] == kCode128Stop) painter.ModuleBar(module + 1, 2, 0, h);
  }
  return (11 * static_cast<int>(symbols.size()) + 2) * a;
}

}  // namespace

// UPC-A shares the EAN-13 assembly, and POSTNET uses only the text. Only Code 128 returns a symbol
// list; the other types return data alone.
Assembled Assemble(TBarType type, const std::string& prefix, const std::string& text,
                   const std::string& addon) {
  switch (type) {
    case btCode39:
      return {AssembleCode39(prefix, text, false), {}};
    case btCode39wCheck:
      return {AssembleCode39(prefix, text, true), {}};
    case btEAN13:
    case btUPCA:
      return {AssembleEan13(prefix, text, addon), {}};
    case btEAN8:
      return {AssembleEan8(prefix, text), {}};
    case btCode128: {
      Code128Symbol symbol = EncodeCode128(prefix, text);
      return {std::move(symbol.data), std::move(symbol.symbols)};
    }
    case btITF:
      return {AssembleItf(prefix, text, false), {}};
    case btITFwCheck:
      return {AssembleItf(prefix, text, true), {}};
    case btPostnet:
      return {AssemblePostnet(text), {}};
  }
  return {};
}

int DrawCode(Canvas* canvas, const std::string& prefix, const std::string& text,
             const std::string& addon, TBarType type, bool draw, int height, int atom,
             int text_height, int ratio, TColor brush) {
  // Types outside btCode39 to btUPCA, and sizes outside the limits below, give width 0 and nothing
  // is drawn.
  if (type < btCode39 || type > btUPCA) return 0;
  if (atom < 0 || atom > kMaxAtom || height < 0 || height > kMaxHeight || text_height < 0 ||
      text_height > kMaxHeight) {
    return 0;
  }
  // The ratio is checked only for Code 39 and ITF, the symbologies that use wide elements.
  if (UsesRatio(type) && (ratio < r10to20 || ratio > r10to30)) return 0;
  // Without `draw`, the Painter has no canvas and the call only measures.
  Painter painter(draw ? canvas : nullptr, brush, atom);
  const Assembled assembled = Assemble(type, prefix, text, addon);
  const int a = atom;
  const int h = height;
  const int c = text_height;
  switch (type) {
    case btCode39:
    case btCode39wCheck:
      return DrawCode39(painter, assembled.data, a, h, ratio);
    case btEAN13:
      return DrawEan13(painter, assembled.data, false, a, h, c);
    case btUPCA:
      return DrawEan13(painter, assembled.data, true, a, h, c);
    case btEAN8:
      return DrawEan8(painter, assembled.data, a, h, c);
    case btCode128:
      return DrawCode128(painter, assembled.symbols, a, h);
    case btITF:
    case btITFwCheck:
      return DrawItf(painter, assembled.data, a, h, ratio);
    case btPostnet:
      return DrawPostnet(painter, assembled.data, a, h);
  }
  return 0;
}

TZBarCode::TZBarCode() {
  // Builds the picture from the default settings so that it is valid before any setter runs.
  Rebuild();
}

void TZBarCode::SetBarType(TBarType value) {
  Change(bar_type_, value);
}
void TZBarCode::SetText(const std::string& value) {
  Change(text_, value);
}
void TZBarCode::SetPrefix(const std::string& value) {
  Change(prefix_, value);
}
void TZBarCode::SetAddOn(const std::string& value) {
  Change(addon_, value);
}
void TZBarCode::SetbgColor(TColor value) {
  Change(bg_color_, value);
}
void TZBarCode::SetfgColor(TColor value) {
  Change(fg_color_, value);
}
void TZBarCode::SetTransparent(bool value) {
  Change(transparent_, value);
}
void TZBarCode::SetRatio(TRatio value) {
  Change(ratio_, value);
}
void TZBarCode::SetHeight(int value) {
  Change(height_, value);
}
void TZBarCode::SetAtom(int value) {
  Change(atom_, value);
}
void TZBarCode::SetEnhanced(bool value) {
  Change(enhanced_, value);
}

void TZBarCode::SetFont(const barcode::Font& value) {
  // Rebuilds on every call, even when the font is unchanged.
  font_ = value;
  Rebuild();
}

namespace {

// The font size scaled by the module width, in points, kept within the picture's range.
int64_t ScaledPoints(const barcode::Font& font, int atom) {
  // llabs keeps a negative font size from giving a negative height, and the result is capped at
  // kMaxHeight.
  const int64_t points = std::llabs(static_cast<int64_t>(font.size) * atom);
  return std::min<int64_t>(points, kMaxHeight);
}

}  // namespace

int TZBarCode::TextHeight(const barcode::Font& font, int atom) {
  const int64_t points = ScaledPoints(font, atom);
  // The text height is the mean of the scaled size in points and in pixels. If 12 points were 16
  // pixels, it would be (12 + 16) / 2 = 14.
  return static_cast<int>(std::min<int64_t>((points + PointsToPixels(points)) / 2, kMaxHeight));
}

void TZBarCode::Rebuild() {
  const int c = TextHeight(font_, atom_);
  // Measuring first gives the width that the picture must be cleared to before drawing.
  width_ = DrawCode(nullptr, prefix_, text_, addon_, bar_type_, false, height_, atom_, c, ratio_,
                    fg_color_);
  // A negative height is cleared as 0.
  picture_.Clear(width_, std::max(height_, 0));
  Canvas canvas(picture_);
  // When transparent, no background is painted and only the bars and characters appear.
  if (!transparent_) canvas.FillRect(0, 0, width_, height_, bg_color_);
  const int64_t points = ScaledPoints(font_, atom_);
  canvas.font = {font_.name, static_cast<int>(PointsToPixels(points)), font_.bold, font_.italic,
                 font_.color};
  // Drawing uses exactly the arguments used for measuring, so the bars fit the measured width.
  DrawCode(&canvas, prefix_, text_, addon_, bar_type_, true, height_, atom_, c, ratio_, fg_color_);
  ++renders_;
}

std::string UncarriedCharacters(TBarType type, std::string_view text) {
  std::string uncarried;
  for (const char ch : text) {
    bool carried = false;
    switch (type) {
      case btCode39:
      case btCode39wCheck: {
        const char upper = platform::UpperAscii(ch);
        carried = Code39Value(upper) >= 0;
        break;
      }
      case btCode128:
        carried = static_cast<unsigned char>(ch) < 128;
        break;
      default:
        carried = IsDigit(ch);
        break;
    }
    // Each character is listed once, in the order of its first appearance. For EAN-13, "A1b*A"
    // gives "Ab*". For Code 39, "a" is carried because it is upper-cased first, while "*" is not
    // carried.
    if (!carried && uncarried.find(ch) == std::string::npos) uncarried += ch;
  }
  return uncarried;
}

}  // namespace rotu::barcode
