#include "barcode/symbologies.h"

#include <algorithm>
#include <bit>

#include "platform/text.h"

namespace rotu::barcode {
namespace {

constexpr bool TablesAreWellFormed() {
  for (uint16_t pattern : kCode39Patterns) {
    if (pattern >= (1u << 9) || std::popcount(pattern) != 3) return false;
  }
  for (const auto* set : {&kEanSetA, &kEanSetB, &kEanSetC}) {
    for (std::string_view digit : *set) {
      if (digit.size() != 7 || std::count(digit.begin(), digit.end(), '1') == 0) return false;
    }
  }
  for (uint8_t flags : kItfPatterns) {
    if (flags >= (1u << 5) || std::popcount(flags) != 2) return false;
  }
  for (uint8_t flags : kPostnetPatterns) {
    if (flags >= (1u << 5) || std::popcount(flags) != 2) return false;
  }
  for (const auto& widths : kCode128Patterns) {
    int total = 0;
    for (uint8_t w : widths)
      total += w;
    // The sixth element takes the rest of the 11 modules (the stop: of 13, after 1 + 2 more).
    if (total < 7 || total > 10) return false;
  }
  return true;
}
static_assert(TablesAreWellFormed());

// Copies `text` into `out`, turning every non-digit into "0".
void AppendDigitsOrZero(std::string_view text, std::string& out) {
  for (char ch : text)
    out.push_back(IsDigit(ch) ? ch : '0');
}

}  // namespace

int Code39Value(char ch) {
  const size_t at = kCode39Alphabet.find(ch);
  if (at == std::string_view::npos || at == kCode39StartStop) return -1;
  return static_cast<int>(at);
}

std::string AssembleCode39(std::string_view prefix, std::string_view text, bool check) {
  // Room for the data: the working storage less the start, the check character and the stop.
  const size_t room = kMaxAssembled - (check ? 3 : 2);
  std::string data = "*";
  data.append(prefix.substr(0, room));
  data.append(text.substr(0, room - (data.size() - 1)));
  for (char& ch : data)
    ch = platform::UpperAscii(ch);
  if (check) {
    int sum = 0;
    for (size_t i = 1; i < data.size(); ++i) {
      const int value = Code39Value(data[i]);
      if (value >= 0) sum += value;
    }
    data.push_back(kCode39Alphabet[sum % 43]);
  }
  data.push_back('*');
  return data;
}

char Mod10CheckDigit(std::string_view digits) {
  int sum = 0;
  int weight = 3;
  for (size_t i = digits.size(); i-- > 0;) {
    sum += (digits[i] - '0') * weight;
    weight = 4 - weight;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string AssembleEan13(std::string_view prefix, std::string_view text, std::string_view addon) {
  std::string digits(13, '0');
  const size_t p = std::min<size_t>(prefix.size(), 7);
  std::copy_n(prefix.begin(), p, digits.begin());
  const size_t n = std::min(text.size(), 12 - p);
  std::copy_n(text.begin(), n, digits.begin() + static_cast<std::ptrdiff_t>(12 - n));
  for (char& ch : digits) {
    if (!IsDigit(ch)) ch = '0';
  }
  digits[12] = Mod10CheckDigit(std::string_view(digits).substr(0, 12));
  switch (addon.size()) {
    case 1:
      digits += '0';
      break;
    case 3:
      digits += "00";
      break;
    case 4:
      digits += '0';
      break;
    case 2:
    case 5:
      break;
    default:
      return digits;
  }
  AppendDigitsOrZero(addon, digits);
  return digits;
}

std::string AssembleEan8(std::string_view prefix, std::string_view text) {
  std::string digits(8, '0');
  const size_t p = std::min<size_t>(prefix.size(), 4);
  std::copy_n(prefix.begin(), p, digits.begin());
  const size_t n = std::min(text.size(), 7 - p);
  std::copy_n(text.begin(), n, digits.begin() + static_cast<std::ptrdiff_t>(7 - n));
  for (char& ch : digits) {
    if (!IsDigit(ch)) ch = '0';
  }
  digits[7] = Mod10CheckDigit(std::string_view(digits).substr(0, 7));
  return digits;
}

std::string AssembleItf(std::string_view prefix, std::string_view text, bool check) {
  // At most 126 digits in all, an even count that fits the working storage.
  const size_t room = 126 - (check ? 1 : 0);
  const size_t p = std::min(prefix.size(), room);
  const size_t t = std::min(text.size(), room - p);
  std::string digits;
  if ((p + t + (check ? 1 : 0)) % 2 == 1) digits = "0";
  AppendDigitsOrZero(prefix.substr(0, p), digits);
  AppendDigitsOrZero(text.substr(0, t), digits);
  if (check) digits.push_back(Mod10CheckDigit(digits));
  return digits;
}

std::string AssemblePostnet(std::string_view text) {
  std::string digits;
  int sum = 0;
  for (char ch : text) {
    if (digits.size() == kMaxAssembled - 1) break;
    if (!IsDigit(ch)) continue;
    digits.push_back(ch);
    sum += ch - '0';
  }
  digits.push_back(static_cast<char>('0' + (10 - sum % 10) % 10));
  return digits;
}

// Code 128 set choice. The set wanted at a position is C when that character and the next three
// are digits, otherwise B for a character of code 32 or more, otherwise A. The encoder stays in
// its current set while the set wanted is not C, with two exceptions for single characters of
// the other set: in set A a character of code 96 or more (B only) followed by a character of code
// 32 or less or by the end is sent as SHIFT + its set B value; in set B a control character
// followed by a character of code 97 or more is sent as SHIFT + its set A value. Entering C
// from a run of odd length sends the run's first digit in the current set first.
Code128Symbol EncodeCode128(std::string_view prefix, std::string_view text) {
  enum Set { kSetA, kSetB, kSetC };

  std::string data;
  for (std::string_view part : {prefix, text}) {
    for (char ch : part) {
      if (data.size() == kMaxAssembled) break;
      if (static_cast<unsigned char>(ch) < 128) data.push_back(ch);
    }
  }
  const size_t n = data.size();
  const auto code = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
  const auto digit = [&](size_t i) { return i < n && IsDigit(data[i]); };
  const auto wanted = [&](size_t i) {
    if (digit(i) && digit(i + 1) && digit(i + 2) && digit(i + 3)) return kSetC;
    return (i < n && code(i) >= 32) ? kSetB : kSetA;
  };
  const auto value_a = [](unsigned char ch) { return ch < 32 ? ch + 64 : ch - 32; };

  std::vector<uint8_t> symbols;
  // After each data character, how many symbols and characters the list holds: the list is cut
  // back to the last such point that leaves room for the check and the stop.
  struct Mark {
    size_t symbols;
    size_t chars;
  };
  std::vector<Mark> marks;
  size_t i = 0;
  const auto emit = [&](int value) { symbols.push_back(static_cast<uint8_t>(value)); };
  const auto consumed = [&](size_t count) {
    i += count;
    marks.push_back({symbols.size(), i});
  };

  Set current = wanted(0);
  emit(current == kSetA ? kCode128StartA : current == kSetB ? kCode128StartB : kCode128StartC);
  marks.push_back({1, 0});
  while (i < n) {
    if (current == kSetA) {
      while (i < n && wanted(i) != kSetC) {
        if (code(i) >= 96) {
          if (i + 1 < n && code(i + 1) > 32) break;
          emit(kCode128Shift);
          emit(code(i) - 32);
        } else {
          emit(value_a(code(i)));
        }
        consumed(1);
      }
    } else if (current == kSetB) {
      while (i < n && wanted(i) != kSetC) {
        if (code(i) < 32) {
          if (i + 1 >= n || code(i + 1) < 97) break;
          emit(kCode128Shift);
          emit(value_a(code(i)));
        } else {
          emit(code(i) - 32);
        }
        consumed(1);
      }
    } else {
      while (digit(i) && digit(i + 1)) {
        emit((data[i] - '0') * 10 + (data[i + 1] - '0'));
        consumed(2);
      }
    }
    if (i >= n) break;
    // Each loop above ends only where another set is wanted, so the set changes here.
    const Set next = wanted(i);
    if (next == current) continue;
    if (next == kSetC) {
      size_t run = 0;
      while (digit(i + run))
        ++run;
      if (run % 2 == 1) {
        emit(code(i) - 32);
        consumed(1);
      }
      emit(kCode128CodeC);
    } else {
      emit(next == kSetB ? kCode128CodeB : kCode128CodeA);
    }
    current = next;
  }

  // The start, the data symbols, the check and the stop must fit kMaxCode128Symbols.
  const Mark* keep = &marks.front();
  for (const Mark& mark : marks) {
    if (mark.symbols + 2 <= kMaxCode128Symbols) keep = &mark;
  }
  symbols.resize(keep->symbols);
  data.resize(keep->chars);

  int sum = symbols[0];
  for (size_t k = 1; k < symbols.size(); ++k)
    sum += static_cast<int>(k) * symbols[k];
  symbols.push_back(static_cast<uint8_t>(sum % 103));
  symbols.push_back(kCode128Stop);
  return {std::move(data), std::move(symbols)};
}

}  // namespace rotu::barcode
