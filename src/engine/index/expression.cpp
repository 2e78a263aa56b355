// The expression engine: compiles xBase expression texts into postfix code bound to the fields
// of the current work area, and evaluates that code against the current record. This file holds
// the entry points (AssignExpr, EvaluateExpr, FreeExpr, ValidateExpr, the hooks); the stages
// are in expression_lexer.cpp, expression_compiler.cpp, expression_eval.cpp and
// expression_functions.cpp (see expression_internal.h).
//
// Evaluation is the hot path of every filtered scan and index build: it reads fields straight
// from the work area's raw record buffer (never from the decoded TypedRecord, so records that
// turn out invisible need no decoding), keeps every value in fixed slots and every character
// value in the working pool sized at compilation, and dispatches each code item through one
// switch, which calls out to the function library for functions. Nothing is parsed or allocated per
// evaluation.
#include "engine/index/expression.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "engine/index/expression_internal.h"
#include "engine/table/dates.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"

namespace rotu::engine {

using expression_internal::Run;
using expression_internal::Slot;
using expression_internal::State;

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
      if (expression_internal::Compile(engine, *expr, text, State(engine).memo_buffer_size, &reason,
                                       &position)) {
        return expr.release();
      }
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
