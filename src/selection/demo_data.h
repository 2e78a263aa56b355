#pragma once

#include <string>

namespace rotu::engine {
class Engine;
}

namespace rotu::selection {

// Writes a realistic POS data folder: the article, reference, customer and supplier tables with
// their exact field lists and production indexes, Spanish texts with accents (OEM code page),
// valid EAN-13 references, families, stock including zero and negative, a few deleted records
// and memo notes; and a sample scanner file "Recogedor.sql" (some known references with 3, 0,
// 0.4 and 2.5 units, and one unknown reference) unless the installation has no SQLite to write
// it with. Existing tables of the same names are replaced.
// False, with `*error` set, when something cannot be written.
bool MakeDemoData(engine::Engine& engine, const std::string& folder, int articles,
                  std::string* error);

// The EAN-13 check digit completed onto 12 digits.
std::string Ean13(const std::string& twelve_digits);

}  // namespace rotu::selection
