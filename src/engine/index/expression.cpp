// The expression engine: compiles xBase expression texts into postfix code bound to the fields
// of the current work area, and evaluates that code against the current record.
//
// Outline:
//   1. Compiled form: code items, value slots, CompiledExpr, the module state
//   2. Character and number helpers: ANSI case tables, byte comparison, SOUNDEX, number text
//   3. Lexical analysis: tokens, names, fields, keywords, result length and decimals tracking
//   4. Operators and functions: precedence, type rules, working-pool reservations
//   5. Parser and code generation: the shift-reduce parser with its 150-entry stack
//   6. Evaluation: the loop over the code items, field fetches, operators, functions
//   7. Entry points: AssignExpr, EvaluateExpr, FreeExpr, ValidateExpr, the hooks
//
// Evaluation is the hot path of every filtered scan and index build: it reads fields straight
// from the work area's raw record buffer (never from the decoded TypedRecord, so records that
// turn out invisible need no decoding), keeps every value in fixed slots and every character
// value in the working pool sized at compilation, and dispatches each code item through one
// switch. Nothing is parsed or allocated per evaluation.
#include "engine/index/expression.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/index/engine_state.h"
#include "engine/table/dates.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/codepage.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace rotu::engine {
namespace {

// ===========================================================================================
// 1. Compiled form
// ===========================================================================================

// Operation codes of the code items. Numbers and dates are both doubles, so they share the
// arithmetic and the comparisons; the types were checked at compilation.
enum class Op : uint8_t {
  kEnd,
  // Constants and field fetches: push one value.
  kPushNumber,
  kPushLogical,
  kPushText,
  kFieldC,
  kFieldN,
  kFieldD,
  kFieldL,
  kFieldM,
  // A field compared with a constant ("CODIGO >= 100", "NOMBRE = 'AN'"): the three items a
  // field fetch, a constant and a comparison fused into one, the commonest shape of a filter.
  kFieldCompareNumber,
  kFieldCompareText,
  // Operators.
  kNegate,
  kNot,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kPower,
  kConcat,
  kConcatMoveBlanks,
  kEqualNumber,
  kNotEqualNumber,
  kLessNumber,
  kGreaterNumber,
  kLessEqualNumber,
  kGreaterEqualNumber,
  kEqualText,  // prefix test
  kExactText,
  kNotEqualText,
  kLessText,
  kGreaterText,
  kLessEqualText,
  kGreaterEqualText,
  kContains,
  kEqualLogical,
  kNotEqualLogical,
  kAnd,
  kOr,
  // Functions.
  kAbs,
  kAsc,
  kAt,
  kCdow,
  kChr,
  kCmonth,
  kCtod,
  kDate,
  kDay,
  kDeleted,
  kDow,
  kDtoc,
  kDtos,
  kIif,
  kInt,
  kLeft,
  kLen,
  kLower,
  kLtrim,
  kMax,
  kMin,
  kMod,
  kMonth,
  kRecno,
  kReplicate,
  kRight,
  kRound,
  kRtrim,
  kSoundex,
  kSpace,
  kStr,
  kStuff,
  kSubstr,
  kUpper,
  kVal,
  kYear,
};

// One postfix instruction.
struct CodeItem {
  Op op = Op::kEnd;
  uint8_t argc = 0;   // values taken from the W stack (STR: 1 to 3)
  uint16_t area = 0;  // field fetch: the work area of an alias, 0 for the current area
  uint32_t a = 0;     // field fetch: the field's ordinal; text constant: offset in the literals
  uint32_t b = 0;     // field fetch: the field's length at compilation; text constant: length
  // Fused comparisons: the comparison's code, and the text constant's offset and length.
  Op compare = Op::kEnd;
  uint16_t literal = 0;
  uint16_t literal_length = 0;
  double number = 0;  // N and D constants; L constants as 0 or 1
};

// One value on the W stack. C and M values live in the working pool: `offset` and `length`
// locate them there. Character values on the stack always lie in the pool in stack order, one
// after the other, so an operation that pops its arguments gives their bytes back at once.
struct Slot {
  double number;
  int32_t logical;
  uint32_t offset;
  uint32_t length;
};

// The module's state for one engine.
ExpressionState& State(Engine& engine) {
  return IndexState(engine).expression;
}

}  // namespace

struct CompiledExpr {
  std::string source;  // as passed, up to its first zero byte
  char type = 'L';
  uint16_t length = 0;
  uint8_t decimals = 0;
  std::string literals;        // the string literals, each followed by a zero byte
  std::vector<CodeItem> code;  // the S stack: the code items, ending with an end item
  std::vector<Slot> stack;     // the W stack, as deep as the code needs
  uint32_t pool_size = 0;
  std::vector<char> pool;  // the working pool, plus one byte for the result's terminator
};

namespace {

// ===========================================================================================
// 2. Character and number helpers
// ===========================================================================================

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
using platform::UnicodeUpper;
using platform::UpperAscii;

// The case tables of the engine's ANSI code page: a byte maps to the byte of its upper-case
// (lower-case) letter when the page has it, else to itself.
const ExpressionState& CaseTables(Engine& engine) {
  ExpressionState& state = State(engine);
  const int page = engine.codepages().ansi();
  if (state.case_page == page) return state;
  const std::array<char32_t, 256>* unicode = platform::UnicodeTable(page);
  for (int b = 0; b < 256; ++b) {
    state.upper[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
    state.lower[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
  }
  for (int b = 0; b < 256; ++b) {
    const char32_t u = unicode != nullptr ? (*unicode)[static_cast<size_t>(b)]
                                          : static_cast<char32_t>(b < 128 ? b : 0);
    const char32_t up = UnicodeUpper(u);
    if (up == u) continue;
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
  state.case_page = page;
  return state;
}

// Unsigned byte order; a string that is a prefix of the other is the smaller.
int CompareBytes(const char* a, size_t a_length, const char* b, size_t b_length) {
  const int c = std::memcmp(a, b, std::min(a_length, b_length));
  if (c != 0) return c;
  return a_length < b_length ? -1 : (a_length > b_length ? 1 : 0);
}

// Counts and positions: truncated toward zero, clamped to 32 bits (NaN counts as 0).
int32_t ToCount(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int64_t ToInt64(double value) {
  if (!(value == value)) return 0;
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// The value of the number at the start of a text (platform/number_text.h). Numeric fields are
// read this way on every evaluation.
double LeadingNumber(const char* p, size_t n) {
  return platform::LeadingNumber(std::string_view(p, n));
}

// SOUNDEX of a text into `out` (four characters).
void Soundex(const char* text, size_t length, char* out) {
  // Digits of A..Z: B F P V 1; C G J K Q S X Z 2; D T 3; L 4; M N 5; R 6; vowels, H, W, Y 0.
  static constexpr char kDigits[] = "01230120022455012623010202";
  length = std::min<size_t>(length, 100);
  std::memcpy(out, "0000", 4);
  if (length == 0) return;
  const auto digit_of = [](char c) { return kDigits[c - 'A']; };
  const char first = UpperAscii(text[0]);
  out[0] = first;
  char previous = (first >= 'A' && first <= 'Z') ? digit_of(first) : '0';
  int filled = 1;
  for (size_t i = 1; i < length && filled < 4; ++i) {
    const char c = UpperAscii(text[i]);
    if (c < 'A' || c > 'Z') continue;
    const char d = digit_of(c);
    if (d != previous && d != '0') out[filled++] = d;
    previous = d;
  }
}

// STR: `value` as fixed-point text with `decimals` (rounded), right-aligned in `width`
// characters; `width` asterisks when it does not fit. Returns the length written to `out`
// (room for 255 characters and a terminator).
size_t StrText(double value, int32_t width, int32_t decimals, char* out) {
  if (width <= 0) return 0;
  const size_t w = static_cast<size_t>(std::min<int32_t>(width, 255));
  char buf[platform::kFixedTextCapacity];
  const size_t len = platform::FormatFixed(value, decimals, buf);
  if (len > w) {
    std::memset(out, '*', w);
    return w;
  }
  std::memset(out, ' ', w - len);
  std::memcpy(out + (w - len), buf, len);
  return w;
}

// ===========================================================================================
// 3. Lexical analysis
// ===========================================================================================

enum class BinOp : uint8_t {
  kOr,
  kAnd,
  kEqual,
  kNotEqual,
  kContains,
  kExact,
  kLess,
  kGreater,
  kLessEqual,
  kGreaterEqual,
  kPlus,
  kMinus,
  kMultiply,
  kDivide,
  kPower,
};

enum class Tok : uint8_t {
  kEnd,
  kNumber,
  kText,
  kField,
  kLogical,
  kFunction,
  kOperator,  // a binary operator; "+" and "-" may also be unary
  kNot,
  kLParen,
  kRParen,
  kComma,
  kInvalid,  // an unrecognised name or character
};

struct Token {
  Tok kind = Tok::kEnd;
  BinOp op = BinOp::kOr;
  double number = 0;  // N constants; L constants as 0 or 1
  uint32_t text_offset = 0;
  uint32_t text_length = 0;
  uint16_t area = 0;  // fields: the alias's work area, 0 for the current area
  int ordinal = 0;
  char field_type = 'C';
  int field_length = 0;
  int function = -1;
};

// Decimals are "unset" while above 18.
constexpr int kDecimalsUnset = 255;
constexpr int kDefaultDecimals = 2;

class Lexer {
 public:
  Lexer(Engine& engine, std::string_view text, std::string& literals)
      : engine_(engine), text_(text), literals_(literals) {}

  Token Next();
  // The position of the last character read, 0-based (0 before any).
  size_t last_read() const { return pos_ == 0 ? 0 : pos_ - 1; }
  int last_length() const { return last_length_; }
  int decimals() const { return decimals_; }

 private:
  char Peek(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
      ++pos_;
  }
  // A literal, function name or dotted keyword was read.
  void OtherRead() {
    last_length_ = 0;
    decimals_ = kDefaultDecimals;
  }
  Token Number();
  Token Text(char quote);
  Token Name();
  bool FindField(const WorkArea* area, const std::string& name, Token* token) const;

  Engine& engine_;
  std::string_view text_;
  std::string& literals_;
  size_t pos_ = 0;
  int last_length_ = 0;
  int decimals_ = kDecimalsUnset;
};

int FindFunction(const std::string& name);

Token Lexer::Next() {
  SkipBlanks();
  Token t;
  if (pos_ >= text_.size()) return t;
  const char c = text_[pos_];
  if (IsDigit(c)) return Number();
  if (c == '\'' || c == '"') return Text(c);
  if (IsLetter(c) || c == '.' || c == '_') return Name();
  ++pos_;
  t.kind = Tok::kOperator;
  switch (c) {
    case '+':
      t.op = BinOp::kPlus;
      break;
    case '-':
      t.op = BinOp::kMinus;
      break;
    case '/':
      t.op = BinOp::kDivide;
      break;
    case '^':
      t.op = BinOp::kPower;
      break;
    case '$':
      t.op = BinOp::kContains;
      break;
    case '#':
      t.op = BinOp::kNotEqual;
      break;
    case '*':
      t.op = BinOp::kMultiply;
      if (Peek() == '*') {
        ++pos_;
        t.op = BinOp::kPower;
      }
      break;
    case '=':
      t.op = BinOp::kEqual;
      if (Peek() == '=') {
        ++pos_;
        t.op = BinOp::kExact;
      }
      break;
    case '<':
      t.op = BinOp::kLess;
      if (Peek() == '=') {
        ++pos_;
        t.op = BinOp::kLessEqual;
      } else if (Peek() == '>') {
        ++pos_;
        t.op = BinOp::kNotEqual;
      }
      break;
    case '>':
      t.op = BinOp::kGreater;
      if (Peek() == '=') {
        ++pos_;
        t.op = BinOp::kGreaterEqual;
      }
      break;
    case '(':
      t.kind = Tok::kLParen;
      break;
    case ')':
      t.kind = Tok::kRParen;
      break;
    case ',':
      t.kind = Tok::kComma;
      break;
    default:
      t.kind = Tok::kInvalid;
      break;
  }
  return t;
}

// Digits, at most one period, and an E with further digits; no sign (a minus before a number
// is the unary operator).
Token Lexer::Number() {
  const size_t start = pos_;
  bool period = false;
  bool exponent = false;
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (IsDigit(c)) {
      ++pos_;
    } else if (c == '.' && !period && !exponent) {
      period = true;
      ++pos_;
    } else if ((c == 'E' || c == 'e') && !exponent) {
      exponent = true;
      ++pos_;
    } else {
      break;
    }
  }
  Token t;
  t.kind = Tok::kNumber;
  t.number = LeadingNumber(text_.data() + start, pos_ - start);
  OtherRead();
  return t;
}

// A literal runs to the next occurrence of its quote; the literal store keeps at most 511
// bytes for all literals with their terminators, and drops what does not fit.
Token Lexer::Text(char quote) {
  const size_t start = ++pos_;
  const size_t end = text_.find(quote, start);
  Token t;
  if (end == std::string_view::npos) {
    pos_ = text_.size();  // an unclosed literal ends the input
    t.kind = Tok::kInvalid;
    return t;
  }
  pos_ = end + 1;
  const size_t room = kLiteralStoreSize - std::min(literals_.size(), kLiteralStoreSize);
  const size_t kept = room == 0 ? 0 : std::min(end - start, room - 1);
  t.kind = Tok::kText;
  t.text_offset = static_cast<uint32_t>(literals_.size());
  t.text_length = static_cast<uint32_t>(kept);
  if (room > 0) {
    literals_.append(text_.substr(start, kept));
    literals_.push_back('\0');
  }
  OtherRead();
  return t;
}

bool Lexer::FindField(const WorkArea* area, const std::string& name, Token* token) const {
  if (area == nullptr) return false;
  const std::vector<FieldDesc>& fields = area->dbf.fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name != name) continue;
    token->ordinal = static_cast<int>(i + 1);
    token->field_type = fields[i].type;
    token->field_length = fields[i].length;
    token->number = fields[i].decimals;
    return true;
  }
  return false;
}

// Names: letters, digits, periods and underscores, upper-cased; "->" joins an alias to a field
// name made of letters, digits and underscores. A field is taken as a function name when the
// next character that is not a blank is "(", so a field shadows a function only without it.
Token Lexer::Name() {
  std::string name;
  std::string alias;
  bool aliased = false;
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (IsLetter(c) || IsDigit(c) || c == '_' || (c == '.' && !aliased)) {
      name.push_back(UpperAscii(c));
      ++pos_;
    } else if (c == '-' && Peek(1) == '>' && !aliased) {
      aliased = true;
      alias = std::move(name);
      name.clear();
      pos_ += 2;
    } else {
      break;
    }
  }
  Token t;
  bool field = false;
  if (aliased) {
    for (int n = 1; n <= 32 && !field; ++n) {
      const WorkArea* area = engine_.area_slot(n).get();
      if (area == nullptr || area->alias.substr(0, 10) != alias.substr(0, 10)) continue;
      field = FindField(area, name, &t);
      t.area = static_cast<uint16_t>(n);
      break;  // the first area with the alias decides
    }
  } else {
    field = FindField(CurrentWorkArea(engine_), name, &t);
  }
  if (field) {
    size_t ahead = pos_;
    while (ahead < text_.size() && (text_[ahead] == ' ' || text_[ahead] == '\t'))
      ++ahead;
    if (ahead >= text_.size() || text_[ahead] != '(') {
      t.kind = Tok::kField;
      last_length_ = t.field_length;
      if (t.field_type == 'N' || t.field_type == 'F') {
        decimals_ = decimals_ > 18 ? static_cast<int>(t.number) : kDefaultDecimals;
      }
      return t;
    }
    if (aliased) name = alias + "->" + name;  // never a function name
  }
  t = Token();
  if (name == ".T." || name == ".F.") {
    t.kind = Tok::kLogical;
    t.number = name == ".T." ? 1 : 0;
  } else if (name == ".NOT.") {
    t.kind = Tok::kNot;
  } else if (name == ".AND." || name == ".OR.") {
    t.kind = Tok::kOperator;
    t.op = name == ".AND." ? BinOp::kAnd : BinOp::kOr;
  } else if (!aliased && (t.function = FindFunction(name)) >= 0) {
    t.kind = Tok::kFunction;
  } else {
    t.kind = Tok::kInvalid;
    return t;
  }
  OtherRead();
  return t;
}

// ===========================================================================================
// 4. Operators and functions
// ===========================================================================================

struct BinaryInfo {
  const char* name;  // as the type mismatch message names it
  int precedence;
};

// Indexed by BinOp. All binary operators associate to the left; the unary operators bind
// tighter than all of them.
constexpr BinaryInfo kBinaryOps[] = {
    {".OR.", 1}, {".AND.", 2}, {"=", 3}, {"<>", 3}, {"$", 4}, {"==", 4}, {"<", 5},      {">", 5},
    {"<=", 5},   {">=", 5},    {"+", 6}, {"-", 6},  {"*", 7}, {"/", 7},  {"** or ^", 8}};
static_assert(std::size(kBinaryOps) == static_cast<size_t>(BinOp::kPower) + 1);

// The code and result type of a binary operator for its operand types; false for a mismatch.
bool BinaryRule(BinOp op, char l, char r, Op* code, char* result) {
  const bool nn = l == 'N' && r == 'N';
  const bool cc = l == 'C' && r == 'C';
  const bool dd = l == 'D' && r == 'D';
  const bool ll = l == 'L' && r == 'L';
  const auto comparison = [&](Op number, Op text, Op logical, bool logical_allowed) {
    *result = 'L';
    if (nn || dd) {
      *code = number;
    } else if (cc) {
      *code = text;
    } else if (ll && logical_allowed) {
      *code = logical;
    } else {
      return false;
    }
    return true;
  };
  switch (op) {
    case BinOp::kPlus:
      *code = cc ? Op::kConcat : Op::kAdd;
      *result = nn ? 'N' : (cc ? 'C' : 'D');
      return nn || cc || (l == 'N' && r == 'D') || (l == 'D' && r == 'N');
    case BinOp::kMinus:
      *code = cc ? Op::kConcatMoveBlanks : Op::kSubtract;
      *result = (nn || dd) ? 'N' : (cc ? 'C' : 'D');
      return nn || cc || dd || (l == 'D' && r == 'N');
    case BinOp::kMultiply:
    case BinOp::kDivide:
    case BinOp::kPower:
      *code = op == BinOp::kMultiply ? Op::kMultiply
                                     : (op == BinOp::kDivide ? Op::kDivide : Op::kPower);
      *result = 'N';
      return nn;
    case BinOp::kEqual:
      return comparison(Op::kEqualNumber, Op::kEqualText, Op::kEqualLogical, true);
    case BinOp::kNotEqual:
      return comparison(Op::kNotEqualNumber, Op::kNotEqualText, Op::kNotEqualLogical, true);
    case BinOp::kLess:
      return comparison(Op::kLessNumber, Op::kLessText, Op::kEnd, false);
    case BinOp::kGreater:
      return comparison(Op::kGreaterNumber, Op::kGreaterText, Op::kEnd, false);
    case BinOp::kLessEqual:
      return comparison(Op::kLessEqualNumber, Op::kLessEqualText, Op::kEnd, false);
    case BinOp::kGreaterEqual:
      return comparison(Op::kGreaterEqualNumber, Op::kGreaterEqualText, Op::kEnd, false);
    case BinOp::kContains:
    case BinOp::kExact:
      *code = op == BinOp::kContains ? Op::kContains : Op::kExactText;
      *result = 'L';
      return cc;
    case BinOp::kAnd:
    case BinOp::kOr:
      *code = op == BinOp::kAnd ? Op::kAnd : Op::kOr;
      *result = 'L';
      return ll;
  }
  return false;
}

struct FunctionInfo {
  const char* name;  // the full name, as the type mismatch message names it
  Op op;
  uint8_t min_args;
  uint8_t max_args;
  // The accepted argument types, alternatives separated by "|"; "N|NN|NNN" for optional ones.
  const char* signatures;
  char result;       // the result type; '1' for the type of the first argument
  uint16_t reserve;  // working-pool bytes reserved by each use
};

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

// A function name, or a prefix of at least four letters of a name longer than four letters.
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

bool SignatureMatches(const char* signatures, const char* types, size_t count) {
  std::string_view rest = signatures;
  for (;;) {
    const size_t bar = rest.find('|');
    const std::string_view one = rest.substr(0, bar);
    if (one == std::string_view(types, count)) return true;
    if (bar == std::string_view::npos) return false;
    rest.remove_prefix(bar + 1);
  }
}

// ===========================================================================================
// 5. Parser and code generation
// ===========================================================================================

// A shift-reduce parser over an explicit stack of at most 150 entries. Operands are shifted as
// values (their code is generated at once); an operator waits on the stack until an operator
// of lower or equal precedence, a closing parenthesis, a comma or the end reduces it, which
// generates its code, so the code comes out in postfix order. A value that completes the
// operand of unary operators reduces them at once: they bind tighter than every binary
// operator.
class Compiler {
 public:
  Compiler(Engine& engine, CompiledExpr& expr, std::string_view text, uint16_t memo_buffer_size)
      : expr_(expr), lexer_(engine, text, expr.literals), memo_buffer_size_(memo_buffer_size) {
    stack_.reserve(kParserStackDepth);
  }

  // Compiles into the expression; false with `reason()` set on an error.
  bool Run();
  const std::string& reason() const { return reason_; }
  size_t error_position() const { return lexer_.last_read(); }

 private:
  enum class Sym : uint8_t { kValue, kBinary, kUnary, kParen, kFunction, kComma };
  enum class Unary : uint8_t { kMinus, kPlus, kNot };
  struct Entry {
    Sym sym;
    char type;   // values: the type letter
    uint8_t op;  // BinOp, Unary, or the function's index
  };

  bool Push(Sym sym, char type, uint8_t op);
  bool PushValue(char type);
  bool ReduceBinaries(int min_precedence);
  bool ReduceFunction(size_t function_at, size_t args_from);
  bool CloseParen();
  bool Operand(const Token& t);
  bool Finish();
  void Emit(const CodeItem& item, int stack_effect);
  bool SyntaxError() { return Fail("Syntax error"); }
  bool Fail(std::string reason) {
    reason_ = std::move(reason);
    return false;
  }
  bool Mismatch(const char* kind, const char* name) {
    return Fail(std::string("PARSER:Type mismatch in ") + kind + " \"" + name + "\"");
  }
  bool TopIs(size_t from_top, Sym sym) const {
    return stack_.size() > from_top && stack_[stack_.size() - 1 - from_top].sym == sym;
  }

  CompiledExpr& expr_;
  Lexer lexer_;
  uint16_t memo_buffer_size_;
  std::vector<Entry> stack_;
  std::string reason_;
  uint32_t pool_ = 0;
  int depth_ = 0;
  int max_depth_ = 0;
};

bool Compiler::Push(Sym sym, char type, uint8_t op) {
  if (stack_.size() >= static_cast<size_t>(kParserStackDepth)) {
    return Fail("Parser_stack_overflow");
  }
  stack_.push_back({sym, type, op});
  return true;
}

void Compiler::Emit(const CodeItem& item, int stack_effect) {
  expr_.code.push_back(item);
  depth_ += stack_effect;
  max_depth_ = std::max(max_depth_, depth_);
}

// Shifts a completed value, then applies the unary operators waiting below it.
bool Compiler::PushValue(char type) {
  if (stack_.size() >= static_cast<size_t>(kParserStackDepth)) {
    return Fail("Parser_stack_overflow");
  }
  while (TopIs(0, Sym::kUnary)) {
    const auto unary = static_cast<Unary>(stack_.back().op);
    stack_.pop_back();
    switch (unary) {
      case Unary::kMinus:
        if (type != 'N') return Mismatch("expression", "Unary -");
        Emit({Op::kNegate, 1}, 0);
        break;
      case Unary::kPlus:
        if (type != 'N') return Mismatch("expression", "Unary +");
        break;
      case Unary::kNot:
        if (type != 'L') return Mismatch("expression", ".NOT.");
        Emit({Op::kNot, 1}, 0);
        break;
    }
  }
  return Push(Sym::kValue, type, 0);
}

// Reduces "value operator value" at the top while the operator's precedence is at least
// `min_precedence` (left associativity: an equal precedence reduces first).
bool Compiler::ReduceBinaries(int min_precedence) {
  while (stack_.size() >= 3 && TopIs(0, Sym::kValue) && TopIs(1, Sym::kBinary) &&
         TopIs(2, Sym::kValue)) {
    const auto op = static_cast<BinOp>(stack_[stack_.size() - 2].op);
    if (kBinaryOps[static_cast<size_t>(op)].precedence < min_precedence) break;
    const char right = stack_.back().type;
    const char left = stack_[stack_.size() - 3].type;
    Op code = Op::kEnd;
    char result = 'L';
    if (!BinaryRule(op, left, right, &code, &result)) {
      return Mismatch("expression", kBinaryOps[static_cast<size_t>(op)].name);
    }
    Emit({code, 2}, -1);
    stack_.resize(stack_.size() - 3);
    stack_.push_back({Sym::kValue, result, 0});
  }
  return true;
}

// The function at `function_at`, its parenthesis after it, and its arguments: the values from
// `args_from` on, separated by commas.
bool Compiler::ReduceFunction(size_t function_at, size_t args_from) {
  const FunctionInfo& f = kFunctions[stack_[function_at].op];
  char types[8];
  size_t count = 0;
  for (size_t i = args_from; i < stack_.size(); ++i) {
    if (stack_[i].sym != Sym::kValue) continue;
    if (count == sizeof types) return SyntaxError();
    types[count++] = stack_[i].type;
  }
  if (count < f.min_args || count > f.max_args) return SyntaxError();
  if (!SignatureMatches(f.signatures, types, count)) return Mismatch("function", f.name);
  CodeItem item{f.op, static_cast<uint8_t>(count)};
  Emit(item, 1 - static_cast<int>(count));
  pool_ += f.reserve;
  stack_.resize(function_at);
  return PushValue(f.result == '1' ? types[0] : f.result);
}

bool Compiler::CloseParen() {
  if (!ReduceBinaries(0)) return false;
  // value (, value)* ( [function]
  size_t i = stack_.size();
  for (;;) {
    if (i == 0 || stack_[i - 1].sym != Sym::kValue) return SyntaxError();
    --i;
    if (i == 0) return SyntaxError();
    if (stack_[i - 1].sym == Sym::kComma) {
      --i;
      continue;
    }
    if (stack_[i - 1].sym != Sym::kParen) return SyntaxError();
    break;
  }
  const size_t paren = i - 1;
  if (paren > 0 && stack_[paren - 1].sym == Sym::kFunction) {
    return ReduceFunction(paren - 1, paren + 1);
  }
  if (stack_.size() != paren + 2) return SyntaxError();  // commas outside a function call
  const char type = stack_.back().type;
  stack_.resize(paren);
  return PushValue(type);
}

bool Compiler::Operand(const Token& t) {
  CodeItem item;
  char type = 'N';
  switch (t.kind) {
    case Tok::kNumber:
      item.op = Op::kPushNumber;
      item.number = t.number;
      break;
    case Tok::kLogical:
      item.op = Op::kPushLogical;
      item.number = t.number;
      type = 'L';
      break;
    case Tok::kText:
      item.op = Op::kPushText;
      item.a = t.text_offset;
      item.b = t.text_length;
      type = 'C';
      pool_ += t.text_length + 1;
      break;
    default: {  // a field
      item.area = t.area;
      item.a = static_cast<uint32_t>(t.ordinal);
      item.b = static_cast<uint32_t>(t.field_length);
      switch (t.field_type) {
        case 'C':
          item.op = Op::kFieldC;
          type = 'C';
          pool_ += item.b + 1;
          break;
        case 'N':
        case 'F':
          item.op = Op::kFieldN;
          break;
        case 'D':
          item.op = Op::kFieldD;
          type = 'D';
          break;
        case 'L':
          item.op = Op::kFieldL;
          type = 'L';
          break;
        default:
          item.op = Op::kFieldM;
          type = 'M';
          break;
      }
      break;
    }
  }
  Emit(item, 1);
  return PushValue(type);
}

bool Compiler::Run() {
  bool expect_operand = true;
  for (;;) {
    const Token t = lexer_.Next();
    if (t.kind == Tok::kInvalid) return SyntaxError();
    if (expect_operand) {
      switch (t.kind) {
        case Tok::kNumber:
        case Tok::kText:
        case Tok::kField:
        case Tok::kLogical:
          if (!Operand(t)) return false;
          expect_operand = false;
          break;
        case Tok::kNot:
          if (!Push(Sym::kUnary, 0, static_cast<uint8_t>(Unary::kNot))) return false;
          break;
        case Tok::kOperator:
          if (t.op != BinOp::kMinus && t.op != BinOp::kPlus) return SyntaxError();
          if (!Push(Sym::kUnary, 0,
                    static_cast<uint8_t>(t.op == BinOp::kMinus ? Unary::kMinus : Unary::kPlus))) {
            return false;
          }
          break;
        case Tok::kLParen:
          if (!Push(Sym::kParen, 0, 0)) return false;
          break;
        case Tok::kFunction: {
          if (!Push(Sym::kFunction, 0, static_cast<uint8_t>(t.function))) return false;
          if (lexer_.Next().kind != Tok::kLParen) return SyntaxError();
          if (!Push(Sym::kParen, 0, 0)) return false;
          break;
        }
        case Tok::kRParen:
          // Only a function may have no arguments.
          if (!TopIs(0, Sym::kParen) || !TopIs(1, Sym::kFunction)) return SyntaxError();
          if (!ReduceFunction(stack_.size() - 2, stack_.size())) return false;
          expect_operand = false;
          break;
        default:
          return SyntaxError();
      }
      continue;
    }
    switch (t.kind) {
      case Tok::kOperator: {
        if (!ReduceBinaries(kBinaryOps[static_cast<size_t>(t.op)].precedence)) return false;
        if (!Push(Sym::kBinary, 0, static_cast<uint8_t>(t.op))) return false;
        expect_operand = true;
        break;
      }
      case Tok::kRParen:
        if (!CloseParen()) return false;
        break;
      case Tok::kComma: {
        if (!ReduceBinaries(0)) return false;
        // Commas separate the arguments of a function call only.
        size_t i = stack_.size() - 1;  // the value
        while (i >= 2 && stack_[i - 1].sym == Sym::kComma)
          i -= 2;
        if (i < 2 || stack_[i - 1].sym != Sym::kParen || stack_[i - 2].sym != Sym::kFunction) {
          return SyntaxError();
        }
        if (!Push(Sym::kComma, 0, 0)) return false;
        expect_operand = true;
        break;
      }
      case Tok::kEnd: {
        if (!ReduceBinaries(0)) return false;
        if (stack_.size() != 1) return SyntaxError();
        return Finish();
      }
      default:
        return SyntaxError();
    }
  }
}

bool IsNumberComparison(Op op) {
  return op >= Op::kEqualNumber && op <= Op::kGreaterEqualNumber;
}
bool IsTextComparison(Op op) {
  return op >= Op::kEqualText && op <= Op::kGreaterEqualText;
}

// Replaces each "field, constant, comparison" by one fused item. The code has no jumps, and a
// comparison right after two pushes takes exactly those two values, so the fused item computes
// the same value.
void FuseComparisons(std::vector<CodeItem>& code) {
  size_t out = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    CodeItem item = code[i];
    if (i + 2 < code.size()) {
      const CodeItem& constant = code[i + 1];
      const Op compare = code[i + 2].op;
      if (item.op == Op::kFieldN && constant.op == Op::kPushNumber && IsNumberComparison(compare)) {
        item.op = Op::kFieldCompareNumber;
        item.compare = compare;
        item.number = constant.number;
        i += 2;
      } else if (item.op == Op::kFieldC && constant.op == Op::kPushText &&
                 IsTextComparison(compare)) {
        item.op = Op::kFieldCompareText;
        item.compare = compare;
        item.literal = static_cast<uint16_t>(constant.a);
        item.literal_length = static_cast<uint16_t>(constant.b);
        i += 2;
      }
    }
    code[out++] = item;
  }
  code.resize(out);
}

// Fixes the result type, length and decimals, the working pool and the W stack.
bool Compiler::Finish() {
  const char type = stack_.back().type;
  Emit({Op::kEnd}, 0);
  FuseComparisons(expr_.code);
  if (type == 'M') pool_ += memo_buffer_size_;
  const int last = lexer_.last_length();
  expr_.type = type;
  expr_.decimals = 0;
  switch (type) {
    case 'C':
      expr_.length = static_cast<uint16_t>(pool_ == static_cast<uint32_t>(last) + 1 ? last : 0);
      break;
    case 'N': {
      const int decimals = lexer_.decimals() > 18 ? kDefaultDecimals : lexer_.decimals();
      expr_.decimals = static_cast<uint8_t>(decimals);
      expr_.length = static_cast<uint16_t>(last >= decimals + 2 ? last : decimals + 11);
      break;
    }
    case 'D':
      expr_.length = 8;
      break;
    case 'L':
      expr_.length = 1;
      break;
    default:
      expr_.length = static_cast<uint16_t>(std::min<uint32_t>(pool_, 0xFFFF));
      break;
  }
  expr_.pool_size = pool_;
  expr_.pool.assign(pool_ + 1, '\0');
  expr_.stack.assign(static_cast<size_t>(std::max(max_depth_, 1)), Slot{});
  return true;
}

// ===========================================================================================
// 6. Evaluation
// ===========================================================================================

// 255 blanks and a terminator: a C field that reads blank.
constexpr char kBlanks[] =
    "                                                                                          "
    "                                                                                          "
    "                                                                           ";
static_assert(sizeof kBlanks == kMaxCharValue + 1);

int32_t CompareNumbers(Op op, double l, double r) {
  switch (op) {
    case Op::kEqualNumber:
      return l == r;
    case Op::kNotEqualNumber:
      return l != r;
    case Op::kLessNumber:
      return l < r;
    case Op::kGreaterNumber:
      return l > r;
    case Op::kLessEqualNumber:
      return l <= r;
    default:
      return l >= r;
  }
}

// The character comparisons: "=" is a prefix test (the right side, not empty, begins the left
// side), "==" and "<>" exact (in)equality, the order unsigned bytes; "$" a search.
bool CompareTexts(Op op, const char* a, size_t a_length, const char* b, size_t b_length) {
  switch (op) {
    case Op::kEqualText:
      return b_length > 0 && a_length >= b_length && std::memcmp(a, b, b_length) == 0;
    case Op::kExactText:
      return a_length == b_length && std::memcmp(a, b, a_length) == 0;
    case Op::kNotEqualText:
      return a_length != b_length || std::memcmp(a, b, a_length) != 0;
    case Op::kContains:
      return a_length > 0 && std::string_view(b, b_length).find(std::string_view(a, a_length)) !=
                                 std::string_view::npos;
    case Op::kLessText:
      return CompareBytes(a, a_length, b, b_length) < 0;
    case Op::kGreaterText:
      return CompareBytes(a, a_length, b, b_length) > 0;
    case Op::kLessEqualText:
      return CompareBytes(a, a_length, b, b_length) <= 0;
    default:
      return CompareBytes(a, a_length, b, b_length) >= 0;
  }
}

// Where field fetches read: the raw record buffer of one work area, as the table layer holds
// it (text already translated to ANSI for OEM tables).
struct FieldSource {
  const WorkArea* area = nullptr;
  const char* record = nullptr;
  const FieldDesc* fields = nullptr;
  size_t field_count = 0;
  size_t record_size = 0;
  bool blank = true;  // no table, or a table without records: every field reads blank
};

FieldSource SourceOf(const WorkArea* area) {
  FieldSource s;
  if (area == nullptr) return s;
  s.area = area;
  s.record = reinterpret_cast<const char*>(area->dbf.record.data());
  s.fields = area->dbf.fields.data();
  s.field_count = area->dbf.fields.size();
  s.record_size = area->dbf.record.size();
  s.blank = area->dbf.record_count == 0;
  return s;
}

// The stored bytes of field `ordinal`, or nullptr when it reads blank (also when the table no
// longer has the field the code was compiled for).
const char* FieldBytes(const FieldSource& s, uint32_t ordinal, size_t* length) {
  if (s.blank || ordinal == 0 || ordinal > s.field_count) return nullptr;
  const FieldDesc& f = s.fields[ordinal - 1];
  if (static_cast<size_t>(f.offset) + f.length > s.record_size) return nullptr;
  *length = f.length;
  return s.record + f.offset;
}

// Collects memo lines into the working pool.
struct MemoSink {
  char* out;
  size_t length;
  size_t limit;
};

bool AppendMemoLine(void* context, const char* line, size_t length) {
  auto* sink = static_cast<MemoSink*>(context);
  const size_t n = std::min(length, sink->limit - sink->length);
  std::memcpy(sink->out + sink->length, line, n);
  sink->length += n;
  return n == length && sink->length < sink->limit;
}

// Restores the current work area when a memo read for an aliased field is done.
class AreaSwitch {
 public:
  AreaSwitch(Engine& engine, int area) : engine_(engine), saved_(engine.current_area()) {
    if (area != 0) engine.set_current_area(area);
  }
  ~AreaSwitch() { engine_.set_current_area(saved_); }
  AreaSwitch(const AreaSwitch&) = delete;
  AreaSwitch& operator=(const AreaSwitch&) = delete;

 private:
  Engine& engine_;
  int saved_;
};

// The month-first date text helpers take date text in the current format.
int DatePart(const DateSettings& dates, Op op, double julian) {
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

void Run(Engine& engine, CompiledExpr& x) {
  const FieldSource current = SourceOf(CurrentWorkArea(engine));
  const DateSettings& dates = engine.settings.dates;
  char* const pool = x.pool.data();
  const uint32_t pool_size = x.pool_size;
  const char* const literals = x.literals.data();
  uint32_t top = 0;           // the next free byte of the pool
  Slot* sp = x.stack.data();  // the next free slot of the W stack

  // Makes `s` a C value of `length` bytes at `offset`, cut to the longest value and to the
  // pool; the pool's top follows it.
  const auto set_text = [&](Slot& s, uint32_t offset, size_t length) {
    if (length > kMaxCharValue) length = kMaxCharValue;
    if (offset + length > pool_size) {
      engine.ReportError(kErrWorkingPoolOverflow, "Working pool overflow [PARSER/Allocate]");
      length = offset < pool_size ? pool_size - offset : 0;
    }
    s.offset = offset;
    s.length = static_cast<uint32_t>(length);
    top = offset + s.length;
  };
  // Makes `s` a C value holding a copy of `bytes` (which may lie in the pool) at the top.
  const auto put_text = [&](Slot& s, const char* bytes, size_t length) {
    const uint32_t at = top;
    set_text(s, at, length);
    std::memmove(pool + at, bytes, s.length);
  };
  const auto put_blanks = [&](Slot& s, size_t length) {
    const uint32_t at = top;
    set_text(s, at, length);
    std::memset(pool + at, ' ', s.length);
  };
  const auto source_of = [&](uint16_t area) {
    return area == 0 ? current : SourceOf(engine.area_slot(area).get());
  };
  const auto view = [&](const Slot& s) { return std::string_view(pool + s.offset, s.length); };

  for (const CodeItem* ip = x.code.data();; ++ip) {
    switch (ip->op) {
      case Op::kEnd:
        if (x.type == 'C' || x.type == 'M') pool[x.stack[0].offset + x.stack[0].length] = '\0';
        return;

      // --- Constants and fields -------------------------------------------------------------
      case Op::kPushNumber:
        sp->number = ip->number;
        ++sp;
        break;
      case Op::kPushLogical:
        sp->logical = ip->number != 0 ? 1 : 0;
        ++sp;
        break;
      case Op::kPushText:
        put_text(*sp, literals + ip->a, ip->b);
        ++sp;
        break;
      case Op::kFieldC: {
        size_t n = 0;
        const char* p = FieldBytes(source_of(ip->area), ip->a, &n);
        if (p == nullptr) {
          put_blanks(*sp, ip->b);
        } else {
          put_text(*sp, p, std::min<size_t>(n, ip->b));
        }
        ++sp;
        break;
      }
      case Op::kFieldN: {
        size_t n = 0;
        const char* p = FieldBytes(source_of(ip->area), ip->a, &n);
        sp->number = p == nullptr ? 0.0 : LeadingNumber(p, n);
        ++sp;
        break;
      }
      case Op::kFieldD: {
        size_t n = 0;
        const char* p = FieldBytes(source_of(ip->area), ip->a, &n);
        sp->number =
            p == nullptr ? kBlankDate : DtosToJulian(std::string_view(p, std::min<size_t>(n, 8)));
        ++sp;
        break;
      }
      case Op::kFieldL: {
        size_t n = 0;
        const char* p = FieldBytes(source_of(ip->area), ip->a, &n);
        const char c = (p == nullptr || n == 0) ? ' ' : UpperAscii(p[0]);
        sp->logical = (c == 'Y' || c == 'T') ? 1 : 0;
        ++sp;
        break;
      }
      case Op::kFieldM: {
        const uint32_t at = top;
        MemoSink sink{pool + at, 0, pool_size > at + 2 ? pool_size - at - 2 : 0};
        size_t n = 0;
        if (engine.memo_text_reader && sink.limit > 0 &&
            FieldBytes(source_of(ip->area), ip->a, &n) != nullptr) {
          AreaSwitch area(engine, ip->area);
          engine.memo_text_reader(engine, static_cast<int>(ip->a), &AppendMemoLine, &sink);
        }
        sp->offset = at;
        sp->length = static_cast<uint32_t>(sink.length);
        top = at + sp->length;
        ++sp;
        break;
      }

      case Op::kFieldCompareNumber: {
        size_t n = 0;
        const char* p = FieldBytes(source_of(ip->area), ip->a, &n);
        sp->logical =
            CompareNumbers(ip->compare, p == nullptr ? 0.0 : LeadingNumber(p, n), ip->number);
        ++sp;
        break;
      }
      case Op::kFieldCompareText: {
        size_t n = 0;
        const char* p = FieldBytes(source_of(ip->area), ip->a, &n);
        if (p == nullptr) {
          p = kBlanks;
          n = ip->b;
        }
        sp->logical = CompareTexts(ip->compare, p, std::min<size_t>(n, ip->b),
                                   literals + ip->literal, ip->literal_length);
        ++sp;
        break;
      }

      // --- Operators ------------------------------------------------------------------------
      case Op::kNegate:
        sp[-1].number = -sp[-1].number;
        break;
      case Op::kNot:
        sp[-1].logical = sp[-1].logical == 0 ? 1 : 0;
        break;
      case Op::kAdd:
        sp[-2].number += sp[-1].number;
        --sp;
        break;
      case Op::kSubtract:
        sp[-2].number -= sp[-1].number;
        --sp;
        break;
      case Op::kMultiply:
        sp[-2].number *= sp[-1].number;
        --sp;
        break;
      case Op::kDivide:
        if (sp[-1].number == 0) {
          --sp;
          sp[-1].number = 1e250;
          engine.ReportError(kErrDivideByZero,
                             "Error during evaluation: Divide by 0 [Evaluate/Engine]");
        } else {
          sp[-2].number /= sp[-1].number;
          --sp;
        }
        break;
      case Op::kPower:
        sp[-2].number = std::pow(sp[-2].number, sp[-1].number);
        --sp;
        break;
      case Op::kConcat: {
        Slot& l = sp[-2];
        set_text(l, l.offset, static_cast<size_t>(l.length) + sp[-1].length);
        --sp;
        break;
      }
      case Op::kConcatMoveBlanks: {
        // The left operand's trailing blanks move to the end of the result.
        Slot& l = sp[-2];
        const Slot& r = sp[-1];
        uint32_t kept = l.length;
        while (kept > 0 && pool[l.offset + kept - 1] == ' ')
          --kept;
        const uint32_t blanks = l.length - kept;
        std::memmove(pool + l.offset + kept, pool + r.offset, r.length);
        std::memset(pool + l.offset + kept + r.length, ' ', blanks);
        set_text(l, l.offset, static_cast<size_t>(l.length) + r.length);
        --sp;
        break;
      }
      case Op::kEqualNumber:
        sp[-2].logical = sp[-2].number == sp[-1].number;
        --sp;
        break;
      case Op::kNotEqualNumber:
        sp[-2].logical = sp[-2].number != sp[-1].number;
        --sp;
        break;
      case Op::kLessNumber:
        sp[-2].logical = sp[-2].number < sp[-1].number;
        --sp;
        break;
      case Op::kGreaterNumber:
        sp[-2].logical = sp[-2].number > sp[-1].number;
        --sp;
        break;
      case Op::kLessEqualNumber:
        sp[-2].logical = sp[-2].number <= sp[-1].number;
        --sp;
        break;
      case Op::kGreaterEqualNumber:
        sp[-2].logical = sp[-2].number >= sp[-1].number;
        --sp;
        break;
      case Op::kEqualText:
      case Op::kExactText:
      case Op::kNotEqualText:
      case Op::kLessText:
      case Op::kGreaterText:
      case Op::kLessEqualText:
      case Op::kGreaterEqualText:
      case Op::kContains: {
        Slot& l = sp[-2];
        const Slot& r = sp[-1];
        const bool result =
            CompareTexts(ip->op, pool + l.offset, l.length, pool + r.offset, r.length);
        top = l.offset;
        l.logical = result ? 1 : 0;
        --sp;
        break;
      }
      case Op::kEqualLogical:
        sp[-2].logical = sp[-2].logical == sp[-1].logical;
        --sp;
        break;
      case Op::kNotEqualLogical:
        sp[-2].logical = sp[-2].logical != sp[-1].logical;
        --sp;
        break;
      case Op::kAnd:
        sp[-2].logical = (sp[-2].logical != 0 && sp[-1].logical != 0) ? 1 : 0;
        --sp;
        break;
      case Op::kOr:
        sp[-2].logical = (sp[-2].logical != 0 || sp[-1].logical != 0) ? 1 : 0;
        --sp;
        break;

      // --- Numeric functions ----------------------------------------------------------------
      case Op::kAbs:
        sp[-1].number = std::fabs(sp[-1].number);
        break;
      case Op::kInt:
        sp[-1].number = std::trunc(sp[-1].number);
        break;
      case Op::kMax:
        sp[-2].number = std::max(sp[-2].number, sp[-1].number);
        --sp;
        break;
      case Op::kMin:
        sp[-2].number = std::min(sp[-2].number, sp[-1].number);
        --sp;
        break;
      case Op::kMod: {
        const int64_t a = ToInt64(sp[-2].number);
        const int64_t b = ToInt64(sp[-1].number);
        // A divisor of 0 leaves the dividend; -1 always leaves no remainder (and must not
        // divide the smallest integer).
        sp[-2].number = static_cast<double>(b == 0 ? a : (b == -1 ? 0 : a % b));
        --sp;
        break;
      }
      case Op::kRound: {
        // Cuts (does not round) to d decimals through doubles, as the POS programs do. Counts
        // beyond 300 decimals cut no further (the intermediates would overflow).
        const double value = sp[-2].number;
        const int32_t d = std::min<int32_t>(ToCount(sp[-1].number), 300);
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
        --sp;
        break;
      }
      case Op::kRecno:
        sp->number = current.area != nullptr ? current.area->dbf.current_record : 0;
        ++sp;
        break;
      case Op::kDeleted:
        sp->logical = (current.record_size > 0 && current.record[0] == kRecordDeleted) ? 1 : 0;
        ++sp;
        break;

      // --- Character functions --------------------------------------------------------------
      case Op::kAsc: {
        Slot& s = sp[-1];
        top = s.offset;
        s.number = s.length > 0 ? static_cast<unsigned char>(pool[s.offset]) : 0;
        break;
      }
      case Op::kLen: {
        Slot& s = sp[-1];
        top = s.offset;
        s.number = s.length;
        break;
      }
      case Op::kAt: {
        Slot& l = sp[-2];
        size_t at = 0;
        if (l.length > 0) {
          const size_t found = view(sp[-1]).find(view(l));
          if (found != std::string_view::npos) at = found + 1;
        }
        top = l.offset;
        l.number = static_cast<double>(at);
        --sp;
        break;
      }
      case Op::kVal: {
        Slot& s = sp[-1];
        uint32_t n = s.length;
        while (n > 0 && static_cast<unsigned char>(pool[s.offset + n - 1]) <= ' ')
          --n;
        top = s.offset;
        s.number = LeadingNumber(pool + s.offset, n);
        break;
      }
      case Op::kLeft: {
        Slot& s = sp[-2];
        const int32_t n = ToCount(sp[-1].number);
        if (n < static_cast<int64_t>(s.length))
          set_text(s, s.offset, static_cast<size_t>(std::max(n, 0)));
        --sp;
        break;
      }
      case Op::kRight: {
        Slot& s = sp[-2];
        const int32_t n = ToCount(sp[-1].number);
        if (n >= 0 && n < static_cast<int64_t>(s.length)) {
          std::memmove(pool + s.offset, pool + s.offset + s.length - n, static_cast<size_t>(n));
          set_text(s, s.offset, static_cast<size_t>(n));
        }
        --sp;
        break;
      }
      case Op::kSubstr: {
        Slot& s = sp[-3];
        const int64_t start = std::max<int64_t>(ToCount(sp[-2].number), 1);
        const int64_t count = ToCount(sp[-1].number);
        size_t n = 0;
        if (start <= static_cast<int64_t>(s.length) && count > 0) {
          n = static_cast<size_t>(std::min<int64_t>(count, s.length - start + 1));
          std::memmove(pool + s.offset, pool + s.offset + start - 1, n);
        }
        set_text(s, s.offset, n);
        sp -= 2;
        break;
      }
      case Op::kStuff: {
        Slot& s = sp[-4];
        const Slot& insert = sp[-1];
        const int64_t length = s.length;
        const int64_t start = ToCount(sp[-3].number);
        const int64_t count = ToCount(sp[-2].number);
        char buf[2 * kMaxCharValue + 2];
        std::memcpy(buf, pool + s.offset, s.length);
        int64_t kept = length;
        if (start >= 1 && start <= length && count > 0) {
          const int64_t removed = std::min(count, length - start + 1);
          std::memmove(buf + start - 1, buf + start - 1 + removed,
                       static_cast<size_t>(length - (start - 1) - removed));
          kept -= removed;
        }
        const int64_t at = std::clamp<int64_t>(start, 1, kept + 1) - 1;
        std::memmove(buf + at + insert.length, buf + at, static_cast<size_t>(kept - at));
        std::memcpy(buf + at, pool + insert.offset, insert.length);
        const size_t total = static_cast<size_t>(kept) + insert.length;
        const uint32_t offset = s.offset;
        set_text(s, offset, total);
        std::memcpy(pool + offset, buf, s.length);
        sp -= 3;
        break;
      }
      case Op::kUpper:
      case Op::kLower: {
        const ExpressionState& cases = CaseTables(engine);
        const auto& table = ip->op == Op::kUpper ? cases.upper : cases.lower;
        const Slot& s = sp[-1];
        for (uint32_t i = 0; i < s.length; ++i) {
          char& c = pool[s.offset + i];
          c = static_cast<char>(table[static_cast<unsigned char>(c)]);
        }
        break;
      }
      case Op::kLtrim: {
        Slot& s = sp[-1];
        uint32_t skip = 0;
        while (skip < s.length && pool[s.offset + skip] == ' ')
          ++skip;
        std::memmove(pool + s.offset, pool + s.offset + skip, s.length - skip);
        set_text(s, s.offset, s.length - skip);
        break;
      }
      case Op::kRtrim: {
        Slot& s = sp[-1];
        uint32_t n = s.length;
        while (n > 0 && pool[s.offset + n - 1] == ' ')
          --n;
        set_text(s, s.offset, n);
        break;
      }
      case Op::kReplicate: {
        Slot& s = sp[-2];
        const int64_t times = ToCount(sp[-1].number);
        const size_t total = (times <= 0 || s.length == 0)
                                 ? 0
                                 : static_cast<size_t>(std::min<int64_t>(
                                       static_cast<int64_t>(s.length) * times, kMaxCharValue));
        const uint32_t unit = s.length;
        const uint32_t offset = s.offset;
        set_text(s, offset, total);
        for (size_t at = unit; at < s.length; at += unit) {
          std::memcpy(pool + offset + at, pool + offset, std::min<size_t>(unit, s.length - at));
        }
        --sp;
        break;
      }
      case Op::kSoundex: {
        Slot& s = sp[-1];
        char code[4];
        Soundex(pool + s.offset, s.length, code);
        top = s.offset;
        put_text(s, code, 4);
        break;
      }
      case Op::kIif: {
        Slot& condition = sp[-3];
        const Slot& yes = sp[-2];
        const Slot& no = sp[-1];
        const uint32_t offset = yes.offset;
        const Slot& chosen = condition.logical != 0 ? yes : no;
        const uint32_t length = chosen.length;
        std::memmove(pool + offset, pool + chosen.offset, length);
        set_text(condition, offset, length);
        sp -= 2;
        break;
      }
      case Op::kSpace: {
        Slot& s = sp[-1];
        put_blanks(s,
                   static_cast<size_t>(std::clamp<int32_t>(ToCount(s.number), 0, kMaxCharValue)));
        break;
      }
      case Op::kChr: {
        Slot& s = sp[-1];
        const char c = static_cast<char>(ToInt64(s.number) & 0xFF);
        put_text(s, &c, c == '\0' ? 0 : 1);
        break;
      }
      case Op::kStr: {
        const int argc = ip->argc;
        Slot& s = sp[-argc];
        const int32_t width = argc >= 2 ? ToCount(sp[1 - argc].number) : 10;
        const int32_t decimals = argc >= 3 ? ToCount(sp[-1].number) : 0;
        char text[kMaxCharValue + 1];
        const size_t n = StrText(s.number, width, decimals, text);
        put_text(s, text, n);
        sp -= argc - 1;
        break;
      }

      // --- Date functions -------------------------------------------------------------------
      case Op::kDate: {
        const platform::LocalDate today = engine.today();
        sp->number = DateToJulian(today.year, today.month, today.day);
        ++sp;
        break;
      }
      case Op::kCtod: {
        Slot& s = sp[-1];
        top = s.offset;
        s.number = CtodToJulian(dates, view(s).substr(0, 10));
        break;
      }
      case Op::kDtos: {
        Slot& s = sp[-1];
        const std::string text = JulianToDtos(s.number);
        put_text(s, text.data(), text.size());
        break;
      }
      case Op::kDtoc: {
        Slot& s = sp[-1];
        const std::string text = JulianToDtoc(dates, s.number);
        put_text(s, text.data(), text.size());
        break;
      }
      case Op::kCdow:
      case Op::kCmonth: {
        // The names are kept in OEM bytes; values are ANSI text, like the fields.
        Slot& s = sp[-1];
        const std::string date = JulianToDtoc(dates, s.number);
        const std::string name =
            ip->op == Op::kCdow ? WeekdayName(dates, date) : MonthName(dates, date);
        put_text(s, name.data(), name.size());
        engine.codepages().OemToAnsi(reinterpret_cast<uint8_t*>(pool + s.offset), s.length);
        break;
      }
      case Op::kDay:
      case Op::kMonth:
      case Op::kYear:
      case Op::kDow:
        sp[-1].number = DatePart(dates, ip->op, sp[-1].number);
        break;
    }
  }
}

}  // namespace

// ===========================================================================================
// 7. Entry points
// ===========================================================================================

namespace {

// Where the reading stopped: 51 characters from the start, or from 50 before the position when
// that is 50 or more ("[..." then), with "..." when more text follows.
std::string ErrorWindow(std::string_view text, size_t position) {
  const size_t start = position >= 50 ? position - 50 : 0;
  std::string window = position >= 50 ? "[..." : "[";
  window.append(text.substr(std::min(start, text.size()), 51));
  window += start + 51 < text.size() ? "...]" : "]";
  return window;
}

}  // namespace

CompiledExpr* AssignExpr(Engine& engine, std::string_view text) {
  const uint16_t pending = engine.ErrorCode();
  if (pending >= 350 && pending <= 363) engine.SetIoResult(0);
  text = text.substr(0, text.find('\0'));
  std::string reason;
  size_t position = 0;
  try {
    auto expr = std::make_unique<CompiledExpr>();
    expr->source.assign(text);
    expr->literals.reserve(kLiteralStoreSize);
    if (text.size() > kMaxExpressionText) {
      reason = "Syntax error";
      position = kMaxExpressionText;
    } else {
      Compiler compiler(engine, *expr, text, State(engine).memo_buffer_size);
      if (compiler.Run()) return expr.release();
      reason = compiler.reason();
      position = compiler.error_position();
    }
  } catch (const std::bad_alloc&) {
    engine.ReportError(kErrInsufficientMemory, " [AssignExpr]");
    return nullptr;
  }
  engine.ReportError(kErrExprSyntax, "Error in expression : " + reason + "\r\n" +
                                         ErrorWindow(text, position) + "\r\n" + " [AssignExpr]");
  return nullptr;
}

const void* EvaluateExpr(Engine& engine, CompiledExpr* expr) {
  if (expr == nullptr) return nullptr;
  Run(engine, *expr);
  switch (expr->type) {
    case 'C':
    case 'M':
      return expr->pool.data() + expr->stack[0].offset;
    case 'L':
      return &expr->stack[0].logical;
    default:
      return &expr->stack[0].number;
  }
}

ExprValue EvaluateValue(Engine& engine, CompiledExpr* expr) {
  ExprValue value;
  if (expr == nullptr) return value;
  Run(engine, *expr);
  const Slot& s = expr->stack[0];
  value.type = expr->type;
  switch (expr->type) {
    case 'C':
    case 'M':
      value.text = std::string_view(expr->pool.data() + s.offset, s.length);
      break;
    case 'L':
      value.logical = s.logical;
      break;
    default:
      value.number = s.number;
      break;
  }
  return value;
}

ExprValue EvaluateKey(Engine& engine, CompiledExpr* key, bool table_code_page) {
  ExprValue value = EvaluateValue(engine, key);
  const WorkArea* area = CurrentWorkArea(engine);
  if (table_code_page && value.type == 'C' && area != nullptr && area->dbf.oem) {
    char* bytes = key->pool.data() + key->stack[0].offset;
    engine.codepages().AnsiToOem(reinterpret_cast<uint8_t*>(bytes), value.text.size());
  }
  return value;
}

void FreeExpr(Engine&, CompiledExpr*& expr) {
  delete expr;
  expr = nullptr;
}

const std::string& ExprText(const CompiledExpr* expr) {
  static const std::string kNone;
  return expr == nullptr ? kNone : expr->source;
}

char ExprType(const CompiledExpr* expr) {
  return expr == nullptr ? ' ' : expr->type;
}
int ExprLength(const CompiledExpr* expr) {
  return expr == nullptr ? 0 : expr->length;
}
int ExprDecimals(const CompiledExpr* expr) {
  return expr == nullptr ? 0 : expr->decimals;
}

uint16_t ValidateExpr(Engine& engine, std::string_view text, bool for_key) {
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
    text.remove_suffix(1);
  uint16_t code = 0;
  if (text.empty()) {
    code = kErrEmptyExpression;
  } else if (for_key && text.size() > kMaxKeyExpression) {
    code = kErrKeyTooLong;
  } else {
    ExpressionState& state = State(engine);
    const bool reporting = engine.ErrorReportingOff();
    const uint16_t memo_buffer_size = std::exchange(state.memo_buffer_size, uint16_t{0});
    CompiledExpr* expr = AssignExpr(engine, text);
    state.memo_buffer_size = memo_buffer_size;
    engine.SetErrorReporting(reporting);
    if (expr == nullptr) {
      code = engine.ErrorCode();
    } else {
      const char type = expr->type;
      if (for_key) {
        code = (type == 'M' || type == 'L') ? kErrKeyType : 0;
      } else {
        code = type == 'L' ? 0 : kErrFilterType;
      }
      FreeExpr(engine, expr);
    }
  }
  engine.SetIoResult(0);
  return code;
}

uint16_t MemoBufferSize(Engine& engine) {
  return State(engine).memo_buffer_size;
}

void SetMemoBufferSize(Engine& engine, uint16_t size) {
  State(engine).memo_buffer_size = size;
}

void InstallExpressionEngine(Engine& engine) {
  State(engine);
  engine.expr_hooks.compile = [](Engine& e, const std::string& text) {
    return AssignExpr(e, text);
  };
  engine.expr_hooks.free = [](Engine& e, CompiledExpr* expr) { FreeExpr(e, expr); };
  // A filter is read as a boolean: an L value as it is; other types as "non-empty".
  engine.expr_hooks.evaluate = [](Engine& e, CompiledExpr* expr) {
    Run(e, *expr);
    const Slot& s = expr->stack[0];
    switch (expr->type) {
      case 'L':
        return s.logical != 0;
      case 'N':
        return s.number != 0;
      case 'D':
        return s.number != kBlankDate;
      default:
        return s.length > 0;
    }
  };
}

}  // namespace rotu::engine
