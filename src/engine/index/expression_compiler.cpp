// The expression compiler: the type rules of the operators, the shift-reduce parser that
// turns the lexer's tokens into postfix code, and the fusing of "field, constant, comparison"
// into one code item.
#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/index/expression_internal.h"

namespace rotu::engine::expression_internal {
namespace {

// ---------------------------------------------------------------------------------------------
// Operators
// ---------------------------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------------------------
// Parser and code generation
// ---------------------------------------------------------------------------------------------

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
  const FunctionInfo& f = FunctionAt(stack_[function_at].op);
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

}  // namespace

bool Compile(Engine& engine, CompiledExpr& expr, std::string_view text, uint16_t memo_buffer_size,
             std::string* reason, size_t* error_position) {
  Compiler compiler(engine, expr, text, memo_buffer_size);
  if (compiler.Run()) return true;
  *reason = compiler.reason();
  *error_position = compiler.error_position();
  return false;
}

}  // namespace rotu::engine::expression_internal
