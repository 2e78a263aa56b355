// The expression lexer: splits an expression text into numbers, text literals, fields (with
// their alias), logical constants, function names and operators, and tracks the length and
// decimals the result of the whole expression takes from its last field.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/index/expression_internal.h"
#include "engine/table/workarea.h"
#include "platform/text.h"

namespace rotu::engine::expression_internal {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

using platform::UpperAscii;

}  // namespace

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

}  // namespace rotu::engine::expression_internal
