#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace rotu::engine {

// ---------------------------------------------------------------------------------------------
// Numeric index keys: 12 bytes of packed decimal, as the POS programs store them in MDX tags.
//
//   OFFSET SIZE DESCRIPTION
//      0     1  exponent: 0x34 + number of integer digits, or 0x34 - number of zeros between the
//               period and the first significant digit for values below 1
//      1     1  bit 7: sign (1 = negative); bits 2..6: digit count; bit 0: always 1
//      2    10  up to 20 decimal digits, packed two per byte, the first in the high half of
//               byte 2; the unused halves zero
// ---------------------------------------------------------------------------------------------
using NumericKey = std::array<uint8_t, 12>;

// The key of a number given as fixed-point text (no exponent) with `decimals` digits after the
// period in the expression's result.
NumericKey MakeNumericKey(std::string_view text, int decimals);

// Negative, zero or positive as a orders before, with or after b.
int CompareNumericKeys(const uint8_t* a, const uint8_t* b);

}  // namespace rotu::engine
