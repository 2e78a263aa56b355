#pragma once

// The barcode picture: what the encoder draws, kept as data. A picture is a list of filled
// rectangles and single characters in logical units (one unit is one pixel of a 96-dpi reference
// surface), painted in order. Owners replay it onto any surface through a Renderer, scaling the
// picture's width by height onto their target rectangle.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rotu::barcode {

// A colour in the layout files' encoding: 0x00BBGGRR (red in the low byte).
using TColor = uint32_t;
inline constexpr TColor kWhite = 0xFFFFFF;
inline constexpr TColor kBlack = 0x000000;

inline constexpr int Red(TColor color) {
  return static_cast<int>(color & 0xFF);
}
inline constexpr int Green(TColor color) {
  return static_cast<int>((color >> 8) & 0xFF);
}
inline constexpr int Blue(TColor color) {
  return static_cast<int>((color >> 16) & 0xFF);
}

// A font as the barcode properties hold it: `size` in points.
struct Font {
  std::string name = "Arial";
  int size = 8;
  TColor color = kBlack;
  bool bold = false;
  bool italic = false;

  friend bool operator==(const Font&, const Font&) = default;
};

// The pixel height of a font of `points` on the 96-dpi reference surface, rounded half away from
// zero like the platform's MulDiv.
int64_t PointsToPixels(int64_t points);

// Fills left <= x < right, top <= y < bottom.
struct PictureRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  TColor color = kBlack;

  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// One character, horizontally centred on `x`, standing on the baseline `baseline`, with a
// transparent background. `height` is the font's em height in logical units.
struct PictureGlyph {
  char ch = ' ';
  int x = 0;
  int baseline = 0;
  std::string font_name;
  int height = 0;
  bool bold = false;
  bool italic = false;
  TColor color = kBlack;

  friend bool operator==(const PictureGlyph&, const PictureGlyph&) = default;
};

using PictureItem = std::variant<PictureRect, PictureGlyph>;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<PictureItem> items;

  void Clear(int new_width, int new_height) {
    width = new_width;
    height = new_height;
    items.clear();
  }
};

// How a picture is put on an image: `scale` device pixels per logical unit, and a `margin` of
// logical units on every side (a quiet zone for scanners), the whole image first filled with
// `background` when one is given.
struct ImageOptions {
  int scale = 1;
  int margin = 0;
  std::optional<TColor> background;
};

// A surface a picture is played onto (SVG text, a Qt painter, a test recorder).
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void FillRect(const PictureRect& rect) = 0;
  virtual void DrawChar(const PictureGlyph& glyph) = 0;
};

// Paints the items of `picture` onto `renderer` in order.
void Play(const Picture& picture, Renderer& renderer);

// The drawing surface the encoder draws on: a picture plus the current font. Empty rectangles
// (no area) leave no item, as on the platform's surfaces.
class Canvas {
 public:
  explicit Canvas(Picture& picture) : picture_(picture) {}

  // The font characters are drawn with: `height` is its em height in logical units.
  struct CurrentFont {
    std::string name = "Arial";
    int height = 0;
    bool bold = false;
    bool italic = false;
    TColor color = kBlack;
  };
  CurrentFont font;

  void FillRect(int left, int top, int right, int bottom, TColor color);
  void TextOut(int x, int baseline, char ch);

 private:
  Picture& picture_;
};

}  // namespace rotu::barcode
