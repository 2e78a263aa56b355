/*
 * Records the encoder's drawing as rectangles and glyphs in a picture, replays them onto a
 * renderer, and converts points to 96-dpi pixels.
 */
#include "barcode/picture.h"

namespace rotu::barcode {

int64_t PointsToPixels(int64_t points) {
  const int64_t magnitude = points < 0 ? -points : points;
  // For 8 points, (8*96+36)/72 = 804/72 gives 11 pixels. Rounding the magnitude keeps negative
  // sizes symmetric.
  const int64_t pixels = (magnitude * 96 + 36) / 72;
  return points < 0 ? -pixels : pixels;
}

void Play(const Picture& picture, Renderer& renderer) {
  for (const PictureItem& item : picture.items) {
    if (const auto* rect = std::get_if<PictureRect>(&item)) {
      renderer.FillRect(*rect);
    } else {
      renderer.DrawChar(std::get<PictureGlyph>(item));
    }
  }
}

void Canvas::FillRect(int left, int top, int right, int bottom, TColor color) {
  // A rectangle with no width or no height adds no item.
  if (right <= left || bottom <= top) return;
  picture_.items.emplace_back(PictureRect{left, top, right, bottom, color});
}

void Canvas::TextOut(int x, int baseline, char ch) {
  picture_.items.emplace_back(
      PictureGlyph{ch, x, baseline, font.name, font.height, font.bold, font.italic, font.color});
}

}  // namespace rotu::barcode
