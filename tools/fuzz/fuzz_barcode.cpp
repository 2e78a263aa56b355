// libFuzzer target: random prefix, text and add-on bytes for every barcode type (and a few out of
// range), at random geometry. Beyond the sanitizers it checks the encoder's own contracts: the
// assembled data and the Code 128 symbol list stay within the working storage, measuring and
// drawing agree on the width, and every bar and character lies inside the picture.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "barcode/modules.h"
#include "barcode/svg.h"
#include "barcode/symbologies.h"
#include "barcode/zbarcode.h"

namespace {

using namespace rotu::barcode;

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const auto type = static_cast<TBarType>(input.ConsumeIntegralInRange<int>(-1, 9));
  const int ratio = input.ConsumeIntegralInRange<int>(-1, 3);
  const int atom = input.ConsumeIntegralInRange<int>(-1, 6);
  const int height = input.ConsumeIntegralInRange<int>(-1, 300);
  const int text_height = input.ConsumeIntegralInRange<int>(0, 400);
  const std::string prefix = input.ConsumeRandomLengthString(400);
  const std::string addon = input.ConsumeRandomLengthString(16);
  const std::string text = input.ConsumeRemainingBytesAsString();

  const Assembled assembled = Assemble(type, prefix, text, addon);
  Require(assembled.data.size() <= kMaxAssembled);
  Require(assembled.symbols.size() <= kMaxCode128Symbols);
  for (uint8_t value : assembled.symbols)
    Require(value <= kCode128Stop);

  const int measured =
      DrawCode(nullptr, prefix, text, addon, type, false, height, atom, text_height, ratio, 0);
  Picture picture;
  Canvas canvas(picture);
  canvas.font.height = 10;
  const int width =
      DrawCode(&canvas, prefix, text, addon, type, true, height, atom, text_height, ratio, 0);
  Require(measured == width);
  Require(width >= 0);
  for (const PictureItem& item : picture.items) {
    if (const auto* rect = std::get_if<PictureRect>(&item)) {
      Require(rect->left >= 0 && rect->right <= width && rect->left < rect->right);
      Require(rect->top >= 0 && rect->bottom <= height && rect->top < rect->bottom);
    } else {
      const auto& glyph = std::get<PictureGlyph>(item);
      Require(glyph.x >= 0 && glyph.x <= width);
    }
  }

  if (ratio >= r10to20 && ratio <= r10to30) {
    const SymbolModules modules =
        DescribeSymbol(type, prefix, text, addon, static_cast<TRatio>(ratio), atom);
    Require(modules.data == assembled.data);
  }

  TZBarCode code;
  code.SetAtom(atom);
  code.SetHeight(height);
  code.SetBarType(type);
  code.SetPrefix(prefix);
  code.SetText(text);
  code.SetAddOn(addon);
  Require(code.picture().width == code.Width());
  Require(!PictureToSvg(code.picture()).empty());
  return 0;
}
