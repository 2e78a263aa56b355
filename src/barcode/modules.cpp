/*
 * Turns a barcode into text: it assembles the data, draws the symbol through DrawCode onto a
 * recording canvas, and marks each column under every recorded rectangle. Glyphs are skipped, so
 * only bars set marks.
 */
#include "barcode/modules.h"

#include <algorithm>
#include <numeric>
#include <variant>

namespace rotu::barcode {

SymbolModules DescribeSymbol(TBarType type, const std::string& prefix, const std::string& text,
                             const std::string& addon, TRatio ratio, int atom) {
  SymbolModules out;
  Assembled assembled = Assemble(type, prefix, text, addon);
  out.data = std::move(assembled.data);
  out.symbols = std::move(assembled.symbols);

  // Any height and text height serve: bars exist at the same columns whatever their length.
  constexpr int kHeight = 100;
  constexpr int kTextHeight = 20;
  Picture picture;
  Canvas canvas(picture);
  const int width =
      DrawCode(&canvas, prefix, text, addon, type, true, kHeight, atom, kTextHeight, ratio, kBlack);
  // If nothing was drawn or atom is not positive, data and symbols come back with no unit or
  // modules, which avoids dividing by a zero unit.
  if (width <= 0 || atom <= 0) return out;
  const bool uses_ratio =
      type == btCode39 || type == btCode39wCheck || type == btITF || type == btITFwCheck;
  // With atom 2 and ratio 1, the wide width is (1+4)*2/2 = 5 and the unit is gcd(2,5) = 1.
  out.unit = uses_ratio ? std::gcd(atom, (ratio + 4) * atom / 2) : atom;
  out.modules.assign(static_cast<size_t>(width / out.unit), '0');
  for (const PictureItem& item : picture.items) {
    const auto* rect = std::get_if<PictureRect>(&item);
    if (rect == nullptr) continue;
    // A POSTNET bar whose top is at 0 is full height; any other is half height.
    const char mark = type != btPostnet ? '1' : rect->top == 0 ? 'F' : 'H';
    const int from = std::max(rect->left, 0) / out.unit;
    // Each rectangle is clipped to column 0 and the modules' length.
    const int to = std::min(rect->right / out.unit, static_cast<int>(out.modules.size()));
    for (int column = from; column < to; ++column)
      out.modules[static_cast<size_t>(column)] = mark;
  }
  return out;
}

}  // namespace rotu::barcode
