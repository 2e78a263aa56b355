/*
 * Checks the code-page tables and the conversions built on them. On Windows, each table entry is
 * compared with the system's own conversion of that byte; elsewhere, the committed table source is
 * compared with a fresh render. The OEM/ANSI pair tables are then checked against each other and
 * against the Unicode tables. Finally a sample text goes from UTF-8 through the pair tables and
 * back.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#ifdef _WIN32
#include "platform/win32.h"
#else
#include "codepage_gen.h"
#endif

namespace rotu::platform {
namespace {

#ifdef _WIN32
TEST(CodepageTest, TablesMatchTheWindowsCodePages) {
  // The conversion the POS stations make (OemToCharBuff and CharToOemBuff go through these code
  // pages) agrees with the tables byte for byte, wherever Windows defines the byte.
  for (int codepage : {850, 866, 1251, 1252}) {
    const auto& table = *UnicodeTable(codepage);
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      wchar_t wide = 0;
      if (::MultiByteToWideChar(static_cast<UINT>(codepage), MB_ERR_INVALID_CHARS, &byte, 1, &wide,
                                1) != 1) {
        // Bytes the system rejects under MB_ERR_INVALID_CHARS are skipped, so only bytes Windows
        // defines are held to the table.
        continue;
      }
      EXPECT_EQ(static_cast<char32_t>(wide), table[static_cast<size_t>(b)])
          << "code page " << codepage << " byte " << b;
    }
  }
}
#else
TEST(CodepageTest, CommittedTablesStillMatchIconv) {
  // ROTU_SOURCE_DIR comes from the build; the whole file is compared as text, so even a whitespace
  // change counts as a difference.
  std::ifstream in(std::string(ROTU_SOURCE_DIR) + "/src/platform/codepage_tables.inc");
  std::stringstream committed;
  committed << in.rdbuf();
  EXPECT_EQ(committed.str(), tools::RenderCodepageTables())
      << "regenerate with tools/gen-codepages.sh";
}
#endif

TEST(CodepageTest, OemAnsiTablesArePermutationsAndInverse) {
  for (auto [oem, ansi] : {std::pair{850, 1252}, std::pair{866, 1251}}) {
    const OemAnsiTables* t = OemAnsiTables::Find(oem, ansi);
    ASSERT_NE(t, nullptr);
    for (int b = 0; b < 256; ++b) {
      // Undoing OemToAnsi with AnsiToOem for all 256 bytes means no two OEM bytes share an ANSI
      // byte, so OemToAnsi is a permutation of the byte range.
      EXPECT_EQ(t->AnsiToOem(t->OemToAnsi(static_cast<uint8_t>(b))), b) << oem << " byte " << b;
    }
    // Characters both pages have map to each other.
    const auto& uo = *UnicodeTable(oem);
    const auto& ua = *UnicodeTable(ansi);
    for (int b = 0; b < 256; ++b) {
      for (int a = 0; a < 256; ++a) {
        // When a character exists in both pages, its two bytes must be paired; only the bytes left
        // over are free to pair among themselves.
        if (uo[b] == ua[a]) {
          EXPECT_EQ(t->OemToAnsi(static_cast<uint8_t>(b)), a);
        }
      }
    }
  }
  // A pair with no registered tables gives null rather than some other pair.
  EXPECT_EQ(OemAnsiTables::Find(850, 1251), nullptr);
}

TEST(CodepageTest, SpanishTextRoundTrips) {
  const std::string text = "Caña AZÚCAR ñandú €";
  // The euro is left out here because code page 850 has no byte for it (see the "?" below). The
  // split literals stop a hex escape from absorbing the letter after it.
  const std::string cp850 = FromUtf8(850, "Caña AZÚCAR ñandú");
  EXPECT_EQ(cp850,
            "Ca\xA4"
            "a AZ\xE9"
            "CAR \xA4"
            "and\xA3");
  size_t missing = 0;
  // Counts characters with no byte in the target page; every character of the text exists in 1252.
  const std::string cp1252 = FromUtf8(1252, text, &missing);
  EXPECT_EQ(missing, 0u);
  std::string converted = cp1252;
  // The bytes are handled as unsigned, so values above 127 index the tables without going
  // negative.
  auto* bytes = reinterpret_cast<uint8_t*>(converted.data());
  OemAnsiTables::Default().AnsiToOem(bytes, converted.size());
  // Only the prefix is compared: the trailing euro becomes some OEM byte that the test does not
  // pin down.
  EXPECT_EQ(converted.substr(0, cp850.size()), cp850);
  // Converting back must restore the 1252 bytes exactly, euro included, since the pair tables are
  // inverse.
  OemAnsiTables::Default().OemToAnsi(bytes, converted.size());
  EXPECT_EQ(converted, cp1252);
  EXPECT_EQ(ToUtf8(1252, cp1252), text);
  // An unmappable character becomes "?" and is counted; missing was 0 before this call.
  EXPECT_EQ(FromUtf8(850, "€", &missing), "?");
  EXPECT_EQ(missing, 1u);
  EXPECT_EQ(ToUtf8(866, "\x8F\xE0\xA8"), "При");
}

}  // namespace
}  // namespace rotu::platform
