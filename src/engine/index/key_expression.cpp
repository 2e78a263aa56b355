// Key expressions and FOR conditions of index tags, compiled and evaluated by the expression
// engine.
#include "engine/index/key_expression.h"

#include "engine/index/expression.h"
#include "engine/table/engine.h"

namespace rotu::engine {

bool CompileKeyExpression(Engine& engine, const std::string& text, KeyExpression* out) {
  CompiledExpr* expr = AssignExpr(engine, text);
  if (expr == nullptr) return false;
  out->expr = expr;
  out->type = ExprType(expr);
  out->length = ExprLength(expr);
  out->decimals = ExprDecimals(expr);
  return true;
}

void FreeKeyExpression(Engine& engine, KeyExpression& expression) {
  if (expression.expr != nullptr) FreeExpr(engine, expression.expr);
  expression.expr = nullptr;
}

bool EvaluateKeyExpression(Engine& engine, const KeyExpression& expression, std::string_view* text,
                           double* number) {
  if (expression.expr == nullptr) return false;
  // ANSI text: the index engine converts character keys to the table's code page itself.
  const ExprValue value = EvaluateValue(engine, expression.expr);
  *text = value.text;
  *number = value.type == 'L' ? value.logical : value.number;
  return true;
}

}  // namespace rotu::engine
