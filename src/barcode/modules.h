#pragma once

// A symbol described as text, for inspection (rotu barcode --modules) and for tests that compare
// it with the published patterns.

#include <cstdint>
#include <string>
#include <vector>

#include "barcode/zbarcode.h"

namespace rotu::barcode {

struct SymbolModules {
  std::string data;              // the assembled data, check characters included
  std::vector<uint8_t> symbols;  // Code 128: the symbol values, START to STOP
  int unit = 0;                  // logical units per character of `modules`
  // One character per `unit` from x = 0 to the symbol width: "1" where a bar covers the column,
  // "0" where none does. POSTNET marks its bars "F" (full height) and "H" (half height).
  std::string modules;
};

// Draws the symbol as DrawCode does at module width `atom` and reads the bars back. The unit is
// the greatest common divisor of the narrow and the wide element width, so a ratio of 2.5 reads
// in half modules ("11" narrow, "11111" wide).
SymbolModules DescribeSymbol(TBarType type, const std::string& prefix, const std::string& text,
                             const std::string& addon, TRatio ratio, int atom);

}  // namespace rotu::barcode
