#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace rotu::tools {

// Builds the byte -> Unicode table of a single-byte code page from glibc iconv. Bytes iconv
// does not define (0x81 in CP1252, ...) map to U+0080..U+009F like Windows does.
std::array<char32_t, 256> BuildUnicodeTable(int codepage);

// Builds the OEM -> ANSI byte table: characters both code pages share map to each other; the
// bytes left over on each side are paired in ascending order, so the table is a permutation and
// a record read and written back is unchanged byte for byte.
std::array<uint8_t, 256> BuildOemToAnsi(const std::array<char32_t, 256>& oem,
                                        const std::array<char32_t, 256>& ansi);

// The whole generated source file src/platform/codepage_tables.inc.
std::string RenderCodepageTables();

}  // namespace rotu::tools
