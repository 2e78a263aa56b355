/*
 * Provides conversions among single-byte code pages, Unicode and UTF-8, driven by generated
 * 256-entry tables. UnicodeTable finds a page's byte-to-Unicode table, and ToUtf8 and FromUtf8 use
 * it to decode and encode. FromUtf8 builds a reverse map per page on first use and keeps it in
 * static storage guarded by a mutex. OEM/ANSI pairs are looked up from a fixed list whose first
 * entry is the default.
 */
#include "platform/codepage.h"

#include <map>
#include <mutex>

#include "platform/text.h"

namespace rotu::platform {
namespace {

#include "platform/codepage_tables.inc"

struct KnownPage {
  int codepage;
  const std::array<char32_t, 256>* table;
};
// An unknown page number finds no entry here, which makes UnicodeTable return nullptr.
constexpr KnownPage kPages[] = {{850, &kCp850ToUnicode},
                                {866, &kCp866ToUnicode},
                                {1251, &kCp1251ToUnicode},
                                {1252, &kCp1252ToUnicode}};

// The order matters: Default returns the first entry.
constexpr OemAnsiTables kPairs[] = {
    {850, 1252, kCp850ToCp1252.data(), kCp1252ToCp850.data()},
    {866, 1251, kCp866ToCp1251.data(), kCp1251ToCp866.data()},
};

}  // namespace

char32_t NextUtf8(std::string_view s, size_t* i) {
  const auto b0 = static_cast<unsigned char>(s[*i]);
  // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4. A
  // continuation byte or 0xF8 and above gives 0, which is invalid.
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  // A bad or truncated sequence skips only the lead byte, so decoding resumes at the very next
  // byte.
  if (len == 0 || *i + len > s.size()) {
    ++*i;
    return 0xFFFD;
  }
  // Keeps only the payload bits of the lead byte. For example, 0xC3 gives 0x03, and with 0xA9 it
  // becomes (0x03 << 6) | 0x29 = 0xE9.
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[*i + k]);
    if ((b & 0xC0) != 0x80) {
      ++*i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  *i += len;
  return cp;
}

bool IsKnownCodepage(int codepage) {
  return UnicodeTable(codepage) != nullptr;
}

const std::array<char32_t, 256>* UnicodeTable(int codepage) {
  for (const KnownPage& page : kPages) {
    if (page.codepage == codepage) return page.table;
  }
  return nullptr;
}

char32_t UnicodeUpper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  // Latin-1 lower case; 0xF7 (the division sign) has no case.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  // Latin Extended-A ranges where the upper case is the even code point: U+0101 becomes U+0100.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c - 1 : c;
  // Ranges where the upper case is the odd code point: U+013A becomes U+0139.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  // These Cyrillic letters sit 0x50 above their capitals rather than 0x20.
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if (c == 0x491) return 0x490;
  return c;
}

const OemAnsiTables* OemAnsiTables::Find(int oem, int ansi) {
  for (const OemAnsiTables& pair : kPairs) {
    if (pair.oem() == oem && pair.ansi() == ansi) return &pair;
  }
  return nullptr;
}

const OemAnsiTables& OemAnsiTables::Default() {
  return kPairs[0];
}

std::string ToUtf8(int codepage, std::string_view bytes) {
  const auto* table = UnicodeTable(codepage);
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // An unknown page maps each byte to the code point of the same value.
    AppendUtf8(out, table ? (*table)[b] : b);
  }
  return out;
}

std::string FromUtf8(int codepage, std::string_view utf8, size_t* unmappable) {
  static std::mutex mutex;
  static std::map<int, std::map<char32_t, char>> reverse;
  const auto* table = UnicodeTable(codepage);
  const std::map<char32_t, char>* lookup = nullptr;
  if (table != nullptr) {
    std::lock_guard<std::mutex> guard(mutex);
    auto& rev = reverse[codepage];
    if (rev.empty()) {
      // The table is filled from 255 down, so when two bytes decode to one code point the lowest
      // byte wins.
      for (int b = 255; b >= 0; --b)
        rev[(*table)[b]] = static_cast<char>(b);
    }
    lookup = &rev;
  }
  std::string out;
  size_t missing = 0;
  for (size_t i = 0; i < utf8.size();) {
    const char32_t cp = NextUtf8(utf8, &i);
    if (lookup != nullptr) {
      const auto it = lookup->find(cp);
      // U+FFFD is never encoded even when the page has it, so invalid UTF-8 is always counted as
      // unmappable.
      if (it != lookup->end() && cp != 0xFFFD) {
        out += it->second;
        continue;
      }
    } else if (cp < 0x100) {
      out += static_cast<char>(cp);
      continue;
    }
    out += '?';
    ++missing;
  }
  if (unmappable != nullptr) *unmappable = missing;
  return out;
}

}  // namespace rotu::platform
