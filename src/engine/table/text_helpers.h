#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/table/dates.h"

namespace rotu::engine {

// Number text of the engine. The separators come from the engine's date settings, which carry
// the decimal and thousands separators.

// Text to a small integer: leading blanks and one leading "+" are skipped; every thousands mark
// ("," when the decimal separator is ".", else ".") and every "$" are dropped; the text ends at
// its first blank; the longest leading run of an optional "-" and digits is converted and
// clamped to -32768 ... 32767. Text without digits gives 0.
int16_t StrToSmallInt(const DateSettings& settings, std::string_view text);

// `x` as fixed-point text with `decimals` decimals (0 ... 255), right-aligned in `width`
// characters (0 ... 255; a longer text is not cut), with the decimal separator setting in
// place of ".", rounded as every number of the engine is (platform/number_text.h: exact halves
// away from zero, "2.5" with no decimals is "3"). Infinities and NaN read "inf", "-inf", "nan".
std::string FloatToText(const DateSettings& settings, double x, int width, int decimals);

// The text left-aligned in a field of `width` characters (blank-padded on the right). A text
// longer than the field, and any text for width <= 0, is returned unchanged.
std::string PadRight(std::string_view text, int width);

}  // namespace rotu::engine
