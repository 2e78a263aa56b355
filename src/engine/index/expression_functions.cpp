// The expression engine's function library: the function table the compiler checks calls
// against (names, argument types, result type, working-pool reservations), and the evaluation
// of each function on the W stack.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

#include "engine/index/expression_internal.h"
#include "engine/table/dbf.h"
#include "engine/table/workarea.h"
#include "platform/codepage.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace rotu::engine::expression_internal {
namespace {

// ---------------------------------------------------------------------------------------------
// The function table
// ---------------------------------------------------------------------------------------------

constexpr FunctionInfo kFunctions[] = {
    {"ABS", Op::kAbs, 1, 1, "N", 'N', 0},
    {"ASC", Op::kAsc, 1, 1, "C", 'N', 0},
    {"AT", Op::kAt, 2, 2, "CC", 'N', 0},
    {"CDOW", Op::kCdow, 1, 1, "D", 'C', 15},
    {"CHR", Op::kChr, 1, 1, "N", 'C', 2},
    {"CMONTH", Op::kCmonth, 1, 1, "D", 'C', 15},
    {"CTOD", Op::kCtod, 1, 1, "C", 'D', 0},
    {"DATE", Op::kDate, 0, 0, "", 'D', 0},
    {"DAY", Op::kDay, 1, 1, "D", 'N', 0},
    {"DELETED", Op::kDeleted, 0, 0, "", 'L', 0},
    {"DOW", Op::kDow, 1, 1, "D", 'N', 0},
    {"DTOC", Op::kDtoc, 1, 1, "D", 'C', 11},
    {"DTOS", Op::kDtos, 1, 1, "D", 'C', 9},
    {"IIF", Op::kIif, 3, 3, "LCC", 'C', 256},
    {"INT", Op::kInt, 1, 1, "N", 'N', 0},
    {"LEFT", Op::kLeft, 2, 2, "CN", 'C', 0},
    {"LEN", Op::kLen, 1, 1, "C", 'N', 0},
    {"LOWER", Op::kLower, 1, 1, "C", 'C', 0},
    {"LTRIM", Op::kLtrim, 1, 1, "C", 'C', 0},
    {"MAX", Op::kMax, 2, 2, "NN|DD", '1', 0},
    {"MIN", Op::kMin, 2, 2, "NN|DD", '1', 0},
    {"MOD", Op::kMod, 2, 2, "NN", 'N', 0},
    {"MONTH", Op::kMonth, 1, 1, "D", 'N', 0},
    {"RECNO", Op::kRecno, 0, 0, "", 'N', 0},
    {"REPLICATE", Op::kReplicate, 2, 2, "CN", 'C', 256},
    {"RIGHT", Op::kRight, 2, 2, "CN", 'C', 0},
    {"ROUND", Op::kRound, 2, 2, "NN", 'N', 0},
    {"RTRIM", Op::kRtrim, 1, 1, "C", 'C', 0},
    {"SOUNDEX", Op::kSoundex, 1, 1, "C", 'C', 15},
    {"SPACE", Op::kSpace, 1, 1, "N", 'C', 256},
    {"STR", Op::kStr, 1, 3, "N|NN|NNN", 'C', 256},
    {"STUFF", Op::kStuff, 4, 4, "CNNC", 'C', 0},
    {"SUBSTR", Op::kSubstr, 3, 3, "CNN", 'C', 0},
    {"TRIM", Op::kRtrim, 1, 1, "C", 'C', 0},
    {"UPPER", Op::kUpper, 1, 1, "C", 'C', 0},
    {"VAL", Op::kVal, 1, 1, "C", 'N', 0},
    {"YEAR", Op::kYear, 1, 1, "D", 'N', 0},
};

// ---------------------------------------------------------------------------------------------
// Character and number helpers
// ---------------------------------------------------------------------------------------------

using platform::UnicodeUpper;
using platform::UpperAscii;

// The case tables of the engine's ANSI code page: a byte maps to the byte of its upper-case
// (lower-case) letter when the page has it, else to itself.
const ExpressionState& CaseTables(Engine& engine) {
  // The tables are kept in the engine's expression state and rebuilt only when the ANSI code page
  // differs from the one they were built for, so later UPPER and LOWER calls cost one comparison.
  ExpressionState& state = State(engine);
  const int page = engine.codepages().ansi();
  if (state.case_page == page) return state;
  const std::array<char32_t, 256>* unicode = platform::UnicodeTable(page);
  // Every byte first maps to itself, so bytes with no case partner on the page (digits, symbols,
  // letters without a counterpart) come out unchanged.
  for (int b = 0; b < 256; ++b) {
    state.upper[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
    state.lower[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
  }
  for (int b = 0; b < 256; ++b) {
    // Without a Unicode table for the page, only bytes below 128 count as characters; every higher
    // byte becomes code point 0, whose upper case is itself, so the loop skips it.
    const char32_t u = unicode != nullptr ? (*unicode)[static_cast<size_t>(b)]
                                          : static_cast<char32_t>(b < 128 ? b : 0);
    const char32_t up = UnicodeUpper(u);
    if (up == u) continue;
    // Searches the page for the byte holding the upper-case letter and fills both tables from that
    // one pair. For example, 'a' (0x61) finds 'A' (0x41): upper[0x61] becomes 0x41 and lower[0x41]
    // becomes 0x61.
    for (int c = 0; c < 256; ++c) {
      const char32_t v = unicode != nullptr ? (*unicode)[static_cast<size_t>(c)]
                                            : static_cast<char32_t>(c < 128 ? c : 0);
      if (v == up) {
        state.upper[static_cast<size_t>(b)] = static_cast<uint8_t>(c);
        state.lower[static_cast<size_t>(c)] = static_cast<uint8_t>(b);
        break;
      }
    }
  }
  // Recorded only after both tables are complete.
  state.case_page = page;
  return state;
}

// Counts and positions: truncated toward zero, clamped to 32 bits (NaN counts as 0).
int32_t ToCount(double value) {
  // NaN is the only value unequal to itself.
  if (!(value == value)) return 0;
  // The bounds are tested on the double before the cast, because casting an out-of-range double to
  // an integer is undefined behaviour. For example, 3e9 gives 2147483647 and -2.7 gives -2.
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int64_t ToInt64(double value) {
  if (!(value == value)) return 0;
  // 9.2e18 lies just below 2^63, so every value that reaches the cast fits in int64_t.
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// SOUNDEX of a text into `out` (four characters).
void Soundex(const char* text, size_t length, char* out) {
  // Digits of A..Z: B F P V 1; C G J K Q S X Z 2; D T 3; L 4; M N 5; R 6; vowels, H, W, Y 0.
  static constexpr char kDigits[] = "01230120022455012623010202";
  // At most 100 bytes are read; an empty text leaves "0000".
  length = std::min<size_t>(length, 100);
  std::memcpy(out, "0000", 4);
  if (length == 0) return;
  // Indexes kDigits by letter; it is only called after a character has been checked to lie in
  // A..Z.
  const auto digit_of = [](char c) { return kDigits[c - 'A']; };
  const char first = UpperAscii(text[0]);
  out[0] = first;
  // A first character that is not a letter is still copied as it is and counts as digit '0'.
  char previous = (first >= 'A' && first <= 'Z') ? digit_of(first) : '0';
  int filled = 1;
  for (size_t i = 1; i < length && filled < 4; ++i) {
    const char c = UpperAscii(text[i]);
    if (c < 'A' || c > 'Z') continue;
    const char d = digit_of(c);
    // Letters with digit 0 write nothing but reset `previous`, so a digit repeated across a vowel,
    // H, W or Y is written again. For example, "ROBERT" gives R163, and "LEE" leaves L000.
    if (d != previous && d != '0') out[filled++] = d;
    previous = d;
  }
}

// STR: `value` as fixed-point text with `decimals` (rounded), right-aligned in `width`
// characters; `width` asterisks when it does not fit. Returns the length written to `out`
// (room for 255 characters and a terminator).
size_t StrText(double value, int32_t width, int32_t decimals, char* out) {
  // A width of zero or less gives an empty text; widths above 255 are cut to 255.
  if (width <= 0) return 0;
  const size_t w = static_cast<size_t>(std::min<int32_t>(width, 255));
  char buf[platform::kFixedTextCapacity];
  const size_t len = platform::FormatFixed(value, decimals, buf);
  // For example, STR(12345.6,5,1) formats "12345.6", which is 7 characters for a width of 5, so
  // the result is "*****"; STR(3.5,6,1) gives "   3.5".
  if (len > w) {
    std::memset(out, '*', w);
    return w;
  }
  // Leading blanks right-align the digits, so the result is always exactly w characters.
  std::memset(out, ' ', w - len);
  std::memcpy(out + (w - len), buf, len);
  return w;
}

// The month-first date text helpers take date text in the current format.
int DatePart(const DateSettings& dates, Op op, double julian) {
  // The parts are read back from the date's text, so they follow the current date settings. Any op
  // other than DAY, MONTH and YEAR reaches DayOfWeek.
  const std::string text = JulianToDtoc(dates, julian);
  switch (op) {
    case Op::kDay:
      return DayOf(dates, text);
    case Op::kMonth:
      return MonthOf(dates, text);
    case Op::kYear:
      return YearOf(dates, text);
    default:
      return DayOfWeek(dates, text);
  }
}

}  // namespace

// The table is scanned from the top, so an abbreviation resolves to the first entry it prefixes.
// Names of four letters or fewer match only in full. For example, "REPL" finds REPLICATE, "CMON"
// finds CMONTH, and "CDOW" must be written out. The comparison is case-sensitive against the
// upper-case table names.
int FindFunction(const std::string& name) {
  for (size_t i = 0; i < std::size(kFunctions); ++i) {
    const std::string_view full = kFunctions[i].name;
    if (name == full) return static_cast<int>(i);
    if (full.size() > 4 && name.size() >= 4 && name.size() < full.size() &&
        full.compare(0, name.size(), name) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The index must be one FindFunction returned, and not -1.
const FunctionInfo& FunctionAt(int index) {
  return kFunctions[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------------------------
// Numeric functions
// ---------------------------------------------------------------------------------------------

Slot* FnAbs(Evaluation&, const CodeItem&, Slot* sp) {
  // One argument in, one value out: the slot is overwritten in place and the top stays where it
  // is.
  sp[-1].number = std::fabs(sp[-1].number);
  return sp;
}

Slot* FnInt(Evaluation&, const CodeItem&, Slot* sp) {
  sp[-1].number = std::trunc(sp[-1].number);
  return sp;
}

Slot* FnMax(Evaluation&, const CodeItem&, Slot* sp) {
  // Comparing the doubles serves both N and D arguments, since dates are held as Julian day
  // numbers.
  sp[-2].number = std::max(sp[-2].number, sp[-1].number);
  return sp - 1;
}

Slot* FnMin(Evaluation&, const CodeItem&, Slot* sp) {
  sp[-2].number = std::min(sp[-2].number, sp[-1].number);
  return sp - 1;
}

Slot* FnMod(Evaluation&, const CodeItem&, Slot* sp) {
  // Both operands are truncated to integers first, so MOD(7.9,3) is 7 % 3 = 1. The sign follows
  // C++ %, so MOD(-7,3) gives -1.
  const int64_t a = ToInt64(sp[-2].number);
  const int64_t b = ToInt64(sp[-1].number);
  // A divisor of 0 leaves the dividend; -1 always leaves no remainder (and must not divide the
  // smallest integer).
  sp[-2].number = static_cast<double>(b == 0 ? a : (b == -1 ? 0 : a % b));
  return sp - 1;
}

Slot* FnRound(Evaluation&, const CodeItem&, Slot* sp) {
  // Cuts (does not round) to d decimals through doubles, as the POS programs do. Counts beyond
  // 300 decimals cut no further (the intermediates would overflow).
  const double value = sp[-2].number;
  const int32_t d = std::min<int32_t>(ToCount(sp[-1].number), 300);
  // For example, ROUND(3.14159,2) gives t=3 and f=0.14159, which becomes 14.159, then 14, then
  // 0.14, so the result is 3.14. A count of 0 or below keeps only the integer part.
  double t = std::trunc(value);
  if (d > 0 && std::isfinite(value)) {
    double f = value - t;
    for (int32_t i = 0; i < d; ++i)
      f *= 10;
    f = std::trunc(f);
    for (int32_t i = 0; i < d; ++i)
      f /= 10;
    t += f;
  }
  sp[-2].number = t;
  return sp - 1;
}

Slot* FnRecno(Evaluation& ev, const CodeItem&, Slot* sp) {
  // Functions without arguments push a new slot. With no current area, the result is 0.
  sp->number = ev.current_area != nullptr ? ev.current_area->dbf.current_record : 0;
  return sp + 1;
}

Slot* FnDeleted(Evaluation& ev, const CodeItem&, Slot* sp) {
  const WorkArea* area = ev.current_area;
  // The record buffer's first byte is the deletion flag. An empty buffer or no area reads as not
  // deleted.
  sp->logical =
      (area != nullptr && !area->dbf.record.empty() && area->dbf.record[0] == kRecordDeleted) ? 1
                                                                                              : 0;
  return sp + 1;
}

// ---------------------------------------------------------------------------------------------
// Character functions
// ---------------------------------------------------------------------------------------------

Slot* FnAsc(Evaluation& ev, const CodeItem&, Slot* sp) {
  Slot& s = sp[-1];
  // Moving the top back to the argument's offset gives its pool bytes back, since a number result
  // holds no pool space; LEN, AT, VAL and CTOD do the same.
  ev.top = s.offset;
  // The byte is read as unsigned, so values 128 to 255 stay positive; an empty text gives 0.
  s.number = s.length > 0 ? static_cast<unsigned char>(ev.pool[s.offset]) : 0;
  return sp;
}

Slot* FnLen(Evaluation& ev, const CodeItem&, Slot* sp) {
  Slot& s = sp[-1];
  ev.top = s.offset;
  s.number = s.length;
  return sp;
}

Slot* FnAt(Evaluation& ev, const CodeItem&, Slot* sp) {
  Slot& l = sp[-2];
  size_t at = 0;
  // An empty search text gives 0, not the 1 that find would give for an empty needle.
  if (l.length > 0) {
    // Searches the second argument for the first and turns the 0-based position into a 1-based
    // one, so AT("B","ABC") is 2.
    const size_t found = ev.View(sp[-1]).find(ev.View(l));
    if (found != std::string_view::npos) at = found + 1;
  }
  // The two texts lie one after the other from the first one's offset, so this releases both.
  ev.top = l.offset;
  l.number = static_cast<double>(at);
  return sp - 1;
}

Slot* FnVal(Evaluation& ev, const CodeItem&, Slot* sp) {
  Slot& s = sp[-1];
  const char* const pool = ev.pool;
  uint32_t n = s.length;
  // Trailing blanks and control bytes (anything at or below a space) are dropped before parsing.
  while (n > 0 && static_cast<unsigned char>(pool[s.offset + n - 1]) <= ' ')
    --n;
  ev.top = s.offset;
  s.number = LeadingNumber(pool + s.offset, n);
  return sp;
}

Slot* FnLeft(Evaluation& ev, const CodeItem&, Slot* sp) {
  Slot& s = sp[-2];
  const int32_t n = ToCount(sp[-1].number);
  // Only a shorter count changes anything: a count at or beyond the length keeps the text, and a
  // negative count gives an empty text.
  if (n < static_cast<int64_t>(s.length))
    ev.SetText(s, s.offset, static_cast<size_t>(std::max(n, 0)));
  return sp - 1;
}

Slot* FnRight(Evaluation& ev, const CodeItem&, Slot* sp) {
  Slot& s = sp[-2];
  const int32_t n = ToCount(sp[-1].number);
  // A negative count, or one at or beyond the length, keeps the whole text.
  if (n >= 0 && n < static_cast<int64_t>(s.length)) {
    // The last n bytes move to the value's start; memmove is used because the ranges overlap. For
    // example, RIGHT("ABCDE",2) leaves "DE".
    std::memmove(ev.pool + s.offset, ev.pool + s.offset + s.length - n, static_cast<size_t>(n));
    ev.SetText(s, s.offset, static_cast<size_t>(n));
  }
  return sp - 1;
}

Slot* FnSubstr(Evaluation& ev, const CodeItem&, Slot* sp) {
  Slot& s = sp[-3];
  // Starts below 1 count as 1.
  const int64_t start = std::max<int64_t>(ToCount(sp[-2].number), 1);
  const int64_t count = ToCount(sp[-1].number);
  size_t n = 0;
  // A start beyond the end, or a count of 0 or below, gives an empty text. For example,
  // SUBSTR("ABCDE",4,5) takes n = min(5, 5-4+1) = 2 bytes, giving "DE".
  if (start <= static_cast<int64_t>(s.length) && count > 0) {
    n = static_cast<size_t>(std::min<int64_t>(count, s.length - start + 1));
    std::memmove(ev.pool + s.offset, ev.pool + s.offset + start - 1, n);
  }
  ev.SetText(s, s.offset, n);
  return sp - 2;
}

Slot* FnStuff(Evaluation& ev, const CodeItem&, Slot* sp) {
  char* const pool = ev.pool;
  Slot& s = sp[-4];
  const Slot& insert = sp[-1];
  const int64_t length = s.length;
  const int64_t start = ToCount(sp[-3].number);
  const int64_t count = ToCount(sp[-2].number);
  // The work happens in a local copy because the result can be longer than the first argument and
  // would overwrite the insert text, which follows it in the pool.
  char buf[2 * kMaxCharValue + 2];
  std::memcpy(buf, pool + s.offset, s.length);
  int64_t kept = length;
  // For example, STUFF("ABCDE",2,3,"xy") removes 3 bytes, leaving "AE" with kept 2.
  if (start >= 1 && start <= length && count > 0) {
    const int64_t removed = std::min(count, length - start + 1);
    std::memmove(buf + start - 1, buf + start - 1 + removed,
                 static_cast<size_t>(length - (start - 1) - removed));
    kept -= removed;
  }
  // This clamps the insertion point to 1..kept+1, so the example inserts at index 1, giving
  // "AxyE". A start of 0 or below inserts at the front, and one past the end appends.
  const int64_t at = std::clamp<int64_t>(start, 1, kept + 1) - 1;
  std::memmove(buf + at + insert.length, buf + at, static_cast<size_t>(kept - at));
  std::memcpy(buf + at, pool + insert.offset, insert.length);
  const size_t total = static_cast<size_t>(kept) + insert.length;
  const uint32_t offset = s.offset;
  // SetText may cut total to kMaxCharValue or to the pool, so only s.length bytes are copied back.
  ev.SetText(s, offset, total);
  std::memcpy(pool + offset, buf, s.length);
  return sp - 3;
}

// UPPER and LOWER.
Slot* FnUpperLower(Evaluation& ev, const CodeItem& item, Slot* sp) {
  const ExpressionState& cases = CaseTables(ev.engine);
  const auto& table = item.op == Op::kUpper ? cases.upper : cases.lower;
  // Held in a local: a char store may alias `ev.pool`, which would then be reloaded per byte.
  char* const pool = ev.pool;
  const Slot& s = sp[-1];
  // Converted in place; the length does not change, so SetText is not needed.
  for (uint32_t i = 0; i < s.length; ++i) {
    char& c = pool[s.offset + i];
    c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  }
  return sp;
}

Slot* FnLtrim(Evaluation& ev, const CodeItem&, Slot* sp) {
  char* const pool = ev.pool;
  Slot& s = sp[-1];
  uint32_t skip = 0;
  // Only blanks are skipped, not tabs or other control bytes.
  while (skip < s.length && pool[s.offset + skip] == ' ')
    ++skip;
  std::memmove(pool + s.offset, pool + s.offset + skip, s.length - skip);
  ev.SetText(s, s.offset, s.length - skip);
  return sp;
}

// RTRIM and TRIM.
Slot* FnRtrim(Evaluation& ev, const CodeItem&, Slot* sp) {
  Slot& s = sp[-1];
  uint32_t n = s.length;
  // Trailing bytes stay in the pool; SetText lowers the top, so they are freed.
  while (n > 0 && ev.pool[s.offset + n - 1] == ' ')
    --n;
  ev.SetText(s, s.offset, n);
  return sp;
}

Slot* FnReplicate(Evaluation& ev, const CodeItem&, Slot* sp) {
  Slot& s = sp[-2];
  const int64_t times = ToCount(sp[-1].number);
  // For example, REPLICATE("AB",3) gives a total of 6; the total is cut to kMaxCharValue.
  const size_t total = (times <= 0 || s.length == 0)
                           ? 0
                           : static_cast<size_t>(std::min<int64_t>(
                                 static_cast<int64_t>(s.length) * times, kMaxCharValue));
  const uint32_t unit = s.length;
  const uint32_t offset = s.offset;
  ev.SetText(s, offset, total);
  // SetText ran first, so s.length is the final, possibly cut, length. Each copy takes the first
  // unit, and the last copy may be partial.
  for (size_t at = unit; at < s.length; at += unit) {
    std::memcpy(ev.pool + offset + at, ev.pool + offset, std::min<size_t>(unit, s.length - at));
  }
  return sp - 1;
}

Slot* FnSoundex(Evaluation& ev, const CodeItem&, Slot* sp) {
  Slot& s = sp[-1];
  char code[4];
  Soundex(ev.pool + s.offset, s.length, code);
  // The code is built in a local buffer first, because PutText writes it from the argument's old
  // offset.
  ev.top = s.offset;
  ev.PutText(s, code, 4);
  return sp;
}

Slot* FnIif(Evaluation& ev, const CodeItem&, Slot* sp) {
  Slot& condition = sp[-3];
  const Slot& yes = sp[-2];
  const Slot& no = sp[-1];
  // The result goes where the second argument starts, the call's first pool byte, since the
  // logical condition holds no text.
  const uint32_t offset = yes.offset;
  const Slot& chosen = condition.logical != 0 ? yes : no;
  const uint32_t length = chosen.length;
  std::memmove(ev.pool + offset, ev.pool + chosen.offset, length);
  // The result lands in the condition's slot, which is the first argument's slot.
  ev.SetText(condition, offset, length);
  return sp - 2;
}

Slot* FnSpace(Evaluation& ev, const CodeItem&, Slot* sp) {
  Slot& s = sp[-1];
  // The count is clamped to 0..kMaxCharValue. The blanks go at the top, since a number argument
  // holds no pool bytes.
  ev.PutBlanks(s, static_cast<size_t>(std::clamp<int32_t>(ToCount(s.number), 0, kMaxCharValue)));
  return sp;
}

Slot* FnChr(Evaluation& ev, const CodeItem&, Slot* sp) {
  Slot& s = sp[-1];
  // Only the low byte is kept, so CHR(321) gives byte 65. CHR(0), and any multiple of 256, gives
  // an empty text.
  const char c = static_cast<char>(ToInt64(s.number) & 0xFF);
  ev.PutText(s, &c, c == '\0' ? 0 : 1);
  return sp;
}

// STR with one to three arguments: the width defaults to 10, the decimals to 0.
Slot* FnStr(Evaluation& ev, const CodeItem& item, Slot* sp) {
  const int argc = item.argc;
  Slot& s = sp[-argc];
  // The arguments are sp[-argc] to sp[-1]. For example, STR(x,8,2) has argc 3, with the width at
  // sp[-2] and the decimals at sp[-1].
  const int32_t width = argc >= 2 ? ToCount(sp[1 - argc].number) : 10;
  const int32_t decimals = argc >= 3 ? ToCount(sp[-1].number) : 0;
  char text[kMaxCharValue + 1];
  const size_t n = StrText(s.number, width, decimals, text);
  ev.PutText(s, text, n);
  // Pops every argument but the first, whose slot holds the result.
  return sp - (argc - 1);
}

// ---------------------------------------------------------------------------------------------
// Date functions
// ---------------------------------------------------------------------------------------------

Slot* FnDate(Evaluation& ev, const CodeItem&, Slot* sp) {
  const platform::LocalDate today = ev.engine.today();
  sp->number = DateToJulian(today.year, today.month, today.day);
  return sp + 1;
}

Slot* FnCtod(Evaluation& ev, const CodeItem&, Slot* sp) {
  Slot& s = sp[-1];
  ev.top = s.offset;
  // Only the first 10 characters are parsed.
  s.number = CtodToJulian(ev.dates, ev.View(s).substr(0, 10));
  return sp;
}

Slot* FnDtos(Evaluation& ev, const CodeItem&, Slot* sp) {
  Slot& s = sp[-1];
  const std::string text = JulianToDtos(s.number);
  // A date argument holds no pool bytes, so the text starts at the current top.
  ev.PutText(s, text.data(), text.size());
  return sp;
}

Slot* FnDtoc(Evaluation& ev, const CodeItem&, Slot* sp) {
  Slot& s = sp[-1];
  const std::string text = JulianToDtoc(ev.dates, s.number);
  ev.PutText(s, text.data(), text.size());
  return sp;
}

// CDOW and CMONTH. The names are kept in OEM bytes; values are ANSI text, like the fields.
Slot* FnDateName(Evaluation& ev, const CodeItem& item, Slot* sp) {
  Slot& s = sp[-1];
  const std::string date = JulianToDtoc(ev.dates, s.number);
  const std::string name =
      item.op == Op::kCdow ? WeekdayName(ev.dates, date) : MonthName(ev.dates, date);
  ev.PutText(s, name.data(), name.size());
  // Converted in place after PutText placed it; the length stays s.length.
  ev.engine.codepages().OemToAnsi(reinterpret_cast<uint8_t*>(ev.pool + s.offset), s.length);
  return sp;
}

// DAY, MONTH, YEAR and DOW.
Slot* FnDatePart(Evaluation& ev, const CodeItem& item, Slot* sp) {
  sp[-1].number = DatePart(ev.dates, item.op, sp[-1].number);
  return sp;
}

}  // namespace rotu::engine::expression_internal
