// The expression engine's shared parts, private to src/engine/index: the compiled form (code
// items, value slots, CompiledExpr), the lexer's tokens, the function table's entries, and the
// evaluation state the evaluation loop shares with the function library.
//
// The engine is split by stage:
//   expression_lexer.cpp      tokens, names, fields, keywords, result length and decimals
//   expression_compiler.cpp   operator rules, the shift-reduce parser, code generation and the
//                             fusing of "field, constant, comparison" into one item
//   expression_eval.cpp       the evaluation loop: field fetches, constants, operators,
//                             comparisons; it calls the function library for functions
//   expression_functions.cpp  the function table (names, signatures, working-pool reservations)
//                             and one evaluation function per function or family
//   expression.cpp            the entry points: AssignExpr, EvaluateExpr, ValidateExpr, the hooks
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/index/engine_state.h"
#include "engine/index/expression.h"
#include "engine/table/dates.h"
#include "engine/table/engine.h"
#include "platform/number_text.h"

namespace rotu::engine {
namespace expression_internal {

// ---------------------------------------------------------------------------------------------
// Compiled form
// ---------------------------------------------------------------------------------------------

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
inline ExpressionState& State(Engine& engine) {
  return IndexState(engine).expression;
}

// The value of the number at the start of a text (platform/number_text.h). Numeric fields are
// read this way on every evaluation.
inline double LeadingNumber(const char* p, size_t n) {
  return platform::LeadingNumber(std::string_view(p, n));
}

// ---------------------------------------------------------------------------------------------
// Lexical analysis (expression_lexer.cpp)
// ---------------------------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------------------------
// The function table (expression_functions.cpp)
// ---------------------------------------------------------------------------------------------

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

// The index in the function table of a function name, or of a prefix of at least four letters
// of a name longer than four letters; -1 for none.
int FindFunction(const std::string& name);
const FunctionInfo& FunctionAt(int index);

// ---------------------------------------------------------------------------------------------
// Compilation (expression_compiler.cpp)
// ---------------------------------------------------------------------------------------------

// Compiles `text` into `expr` (its source and literal store already set up) against the current
// work area. On an error returns false with the reason and the position where the reading
// stopped.
bool Compile(Engine& engine, CompiledExpr& expr, std::string_view text, uint16_t memo_buffer_size,
             std::string* reason, size_t* error_position);

// ---------------------------------------------------------------------------------------------
// Evaluation (expression_eval.cpp, expression_functions.cpp)
// ---------------------------------------------------------------------------------------------

// One evaluation in progress: the working pool and its top, which the evaluation loop and the
// function library share.
struct Evaluation {
  Engine& engine;
  const DateSettings& dates;
  const WorkArea* current_area;  // the current work area, or nullptr
  char* pool;
  uint32_t pool_size;
  uint32_t top = 0;  // the next free byte of the pool

  // Makes `s` a C value of `length` bytes at `offset`, cut to the longest value and to the
  // pool; the pool's top follows it.
  void SetText(Slot& s, uint32_t offset, size_t length) {
    if (length > kMaxCharValue) length = kMaxCharValue;
    if (offset + length > pool_size) {
      engine.ReportError(kErrWorkingPoolOverflow, "Working pool overflow [PARSER/Allocate]");
      length = offset < pool_size ? pool_size - offset : 0;
    }
    s.offset = offset;
    s.length = static_cast<uint32_t>(length);
    top = offset + s.length;
  }
  // Makes `s` a C value holding a copy of `bytes` (which may lie in the pool) at the top.
  void PutText(Slot& s, const char* bytes, size_t length) {
    const uint32_t at = top;
    SetText(s, at, length);
    std::memmove(pool + at, bytes, s.length);
  }
  void PutBlanks(Slot& s, size_t length) {
    const uint32_t at = top;
    SetText(s, at, length);
    std::memset(pool + at, ' ', s.length);
  }
  std::string_view View(const Slot& s) const { return std::string_view(pool + s.offset, s.length); }
};

// Evaluates the code for the current record; the value is left in the first slot of the W
// stack (C and M values in the working pool, zero-terminated).
void Run(Engine& engine, CompiledExpr& x);

// The function library. Each takes the W stack's top (`sp`, the next free slot) with its
// arguments below it, leaves its value in the slot of the first argument (or pushes it, for the
// functions without arguments) and returns the new top.
Slot* FnAbs(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnInt(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnMax(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnMin(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnMod(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnRound(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnRecno(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnDeleted(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnAsc(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnLen(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnAt(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnVal(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnLeft(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnRight(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnSubstr(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnStuff(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnUpperLower(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnLtrim(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnRtrim(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnReplicate(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnSoundex(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnIif(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnSpace(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnChr(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnStr(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnDate(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnCtod(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnDtos(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnDtoc(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnDateName(Evaluation& ev, const CodeItem& item, Slot* sp);
Slot* FnDatePart(Evaluation& ev, const CodeItem& item, Slot* sp);

}  // namespace expression_internal

struct CompiledExpr {
  std::string source;  // as passed, up to its first zero byte
  char type = 'L';
  uint16_t length = 0;
  uint8_t decimals = 0;
  std::string literals;  // the string literals, each followed by a zero byte
  // The S stack: the code items, ending with an end item.
  std::vector<expression_internal::CodeItem> code;
  std::vector<expression_internal::Slot> stack;  // the W stack, as deep as the code needs
  uint32_t pool_size = 0;
  std::vector<char> pool;  // the working pool, plus one byte for the result's terminator
};

}  // namespace rotu::engine
