#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace rotu::platform {

// The single-byte code pages the engine knows: OEM 850 (Western Europe, the POS tables) and 866
// (Cyrillic), ANSI 1252 and 1251.
bool IsKnownCodepage(int codepage);

// Byte -> Unicode table of a known code page (nullptr for an unknown one).
const std::array<char32_t, 256>* UnicodeTable(int codepage);

// The upper-case form of a character, for the letters of the single-byte code pages the engine
// knows (Latin-1, Latin Extended-A, Cyrillic), as the Windows ANSI case mapping has it; any
// other character as it is.
char32_t UnicodeUpper(char32_t c);

// Conversion between an OEM and an ANSI code page, as the engine applies it in place to whole
// records and memo texts. Both tables are permutations: characters the two pages share map to
// each other; the others are paired so that nothing is lost on a read/write round trip.
class OemAnsiTables {
 public:
  // The pair (oem, ansi), or nullptr when it is not one of the generated pairs.
  static const OemAnsiTables* Find(int oem, int ansi);
  // The default pair: OEM 850, ANSI 1252.
  static const OemAnsiTables& Default();

  int oem() const { return oem_; }
  int ansi() const { return ansi_; }
  void OemToAnsi(uint8_t* bytes, size_t count) const { Apply(to_ansi_, bytes, count); }
  void AnsiToOem(uint8_t* bytes, size_t count) const { Apply(to_oem_, bytes, count); }
  uint8_t OemToAnsi(uint8_t byte) const { return to_ansi_[byte]; }
  uint8_t AnsiToOem(uint8_t byte) const { return to_oem_[byte]; }

  constexpr OemAnsiTables(int oem, int ansi, const uint8_t* to_ansi, const uint8_t* to_oem)
      : oem_(oem), ansi_(ansi), to_ansi_(to_ansi), to_oem_(to_oem) {
    for (int b = 0; b < 128; ++b) {
      if (to_ansi[b] != b || to_oem[b] != b) ascii_identity_ = false;
    }
  }

 private:
  // Records are mostly ASCII, which both pages share: runs of eight ASCII bytes are skipped.
  void Apply(const uint8_t* table, uint8_t* bytes, size_t count) const {
    size_t i = 0;
    if (ascii_identity_) {
      for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        if ((word & 0x8080808080808080ull) == 0) continue;
        for (size_t k = i; k < i + 8; ++k)
          bytes[k] = table[bytes[k]];
      }
    }
    for (; i < count; ++i)
      bytes[i] = table[bytes[i]];
  }

  bool ascii_identity_ = true;
  int oem_;
  int ansi_;
  const uint8_t* to_ansi_;
  const uint8_t* to_oem_;
};

// Decodes one UTF-8 sequence at `s[*i]` and advances `*i` past it; U+FFFD for invalid input.
// REQUIRES: *i < s.size().
char32_t NextUtf8(std::string_view s, size_t* i);

// Decodes bytes of a known code page to UTF-8.
std::string ToUtf8(int codepage, std::string_view bytes);
// Encodes UTF-8 text into a known code page. Characters the page lacks (and invalid UTF-8)
// become '?'; `*unmappable` (when given) receives how many there were.
std::string FromUtf8(int codepage, std::string_view utf8, size_t* unmappable = nullptr);

}  // namespace rotu::platform
