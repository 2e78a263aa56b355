#pragma once

// TZBarCode: turns a code (prefix, text, add-on) into a barcode picture of Width by Height
// logical units for the chosen symbology. The report controls own one each and stretch its
// picture into their rectangle; the encoder knows nothing of reports, rotation or paper.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "barcode/picture.h"

namespace rotu::barcode {

// Layouts store these by ordinal; any other ordinal draws nothing.
enum TBarType : int {
  btCode39 = 0,
  btCode39wCheck = 1,
  btEAN13 = 2,
  btEAN8 = 3,
  btCode128 = 4,
  btITF = 5,
  btITFwCheck = 6,
  btPostnet = 7,
  btUPCA = 8,
};

// Wide-to-narrow element ratio of Code 39 and Interleaved 2 of 5.
enum TRatio : int { r10to20 = 0, r10to25 = 1, r10to30 = 2 };

// Geometry limits of one rendering. Beyond them the coordinates would leave the picture's
// integer range; DrawCode draws nothing for such input and returns 0.
inline constexpr int kMaxAtom = 1024;
inline constexpr int kMaxHeight = 1 << 20;

// The data string of a symbology as assembled for drawing, check characters included (for
// Code 39 with the start and stop "*"), and for Code 128 the symbol values.
struct Assembled {
  std::string data;
  std::vector<uint8_t> symbols;
};
Assembled Assemble(TBarType type, const std::string& prefix, const std::string& text,
                   const std::string& addon);

// The characters of `text` (prefix, text or add-on) that a symbol of `type` cannot carry and that
// the encoder replaces or drops: anything but digits for EAN, UPC, Interleaved 2 of 5 and
// POSTNET; characters outside the Code 39 set (after upper-casing) or "*" for Code 39; bytes of
// 128 and above for Code 128. Each such character once, in order of appearance.
std::string UncarriedCharacters(TBarType type, std::string_view text);

// The rendering core. Measures, and when `draw` is set and `canvas` is given also draws, the
// symbol of `type` for the code: bars as rectangles filled with `brush`, human-readable digits
// with the canvas's font. `height` is the picture height H, `atom` the module width a,
// `text_height` the text height c and `ratio` the TRatio ordinal r. Returns the symbol width in
// logical units; 0 (nothing drawn) for a type outside btCode39..btUPCA, for a ratio outside
// r10to20..r10to30 where the symbology uses one, and for geometry outside 0..kMaxAtom /
// 0..kMaxHeight.
int DrawCode(Canvas* canvas, const std::string& prefix, const std::string& text,
             const std::string& addon, TBarType type, bool draw, int height, int atom,
             int text_height, int ratio, TColor brush);

// The encoder component. Every setter stores the new value and renders the picture again when
// it differs from the old one; setting the font always renders again.
class TZBarCode {
 public:
  // Sets the defaults and renders once.
  TZBarCode();

  TBarType BarType() const { return bar_type_; }
  void SetBarType(TBarType value);
  const std::string& Text() const { return text_; }
  void SetText(const std::string& value);
  const std::string& Prefix() const { return prefix_; }
  void SetPrefix(const std::string& value);
  const std::string& AddOn() const { return addon_; }
  void SetAddOn(const std::string& value);
  const barcode::Font& Font() const { return font_; }
  void SetFont(const barcode::Font& value);
  TColor bgColor() const { return bg_color_; }
  void SetbgColor(TColor value);
  TColor fgColor() const { return fg_color_; }
  void SetfgColor(TColor value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  TRatio Ratio() const { return ratio_; }
  void SetRatio(TRatio value);
  int Height() const { return height_; }
  void SetHeight(int value);
  // The width measured by the last rendering.
  int Width() const { return width_; }
  int Atom() const { return atom_; }
  void SetAtom(int value);
  // Whether owners should keep the picture in the enhanced (32-bit) vector format; the picture
  // data itself is the same either way.
  bool Enhanced() const { return enhanced_; }
  void SetEnhanced(bool value);

  // The picture of the last rendering: Width by Height units.
  const Picture& picture() const { return picture_; }
  // Counts renderings, so owners can tell whether the picture changed since they last looked.
  uint64_t Renders() const { return renders_; }

  // The text height c of the font scaled by `atom` on the 96-dpi reference surface: the mean of
  // its point size and its pixel height (Arial 8 at Atom 4: 32 points, 43 pixels, c = 37).
  static int TextHeight(const barcode::Font& font, int atom);

 private:
  template <typename T>
  void Change(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Rebuild();
  }
  void Rebuild();

  TBarType bar_type_ = btCode39;
  std::string text_;
  std::string prefix_;
  std::string addon_;
  barcode::Font font_;
  TColor bg_color_ = kWhite;
  TColor fg_color_ = kBlack;
  bool transparent_ = false;
  TRatio ratio_ = r10to25;
  int height_ = 60;
  int width_ = 0;
  int atom_ = 4;
  bool enhanced_ = true;
  Picture picture_;
  uint64_t renders_ = 0;
};

}  // namespace rotu::barcode
