// Key expressions made of field names only ("CODIGO", "NOMBRE+APELLIDOS"), read from the raw
// record. Stands in until the expression engine compiles keys.
#include <cctype>
#include <cstring>
#include <vector>

#include "engine/index/key_expression.h"
#include "engine/table/dates.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"

namespace rotu::engine {
namespace {

// Holds the 1-based numbers of the key's fields in key order, and a buffer that each evaluation
// refills; the text view handed out points into this buffer, so it lasts only until the next
// evaluation of the same expression.
struct FieldsExpr {
  std::vector<int> fields;  // 1-based
  std::string buffer;
};

}  // namespace

// Splits the text at each '+' and looks each piece up as a field of the current work area; the key
// length is the sum of the field widths, e.g. "NOMBRE+APELLIDOS" with widths 20 and 30 gives 50.
bool CompileKeyExpression(Engine& engine, const std::string& text, KeyExpression* out) {
  WorkArea* area = CurrentWorkArea(engine);
  auto* expr = new FieldsExpr;
  size_t start = 0;
  int length = 0;
  char type = 'C';
  for (;;) {
    const size_t plus = text.find('+', start);
    std::string name = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    // Without a work area every name counts as unknown, so `area` is dereferenced below only when
    // it is set.
    const int n = area != nullptr ? FieldNo(engine, name) : 0;
    if (n == 0) {
      delete expr;
      engine.ReportError(351, "Unknown field [" + text + "]");
      return false;
    }
    const FieldDesc& f = area->dbf.fields[static_cast<size_t>(n - 1)];
    expr->fields.push_back(n);
    length += f.length;
    // Type and decimals follow the last field named, with F counted as N.
    type = f.type == 'F' ? 'N' : f.type;
    out->decimals = f.decimals;
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  // Several fields joined together always give a character key.
  if (expr->fields.size() > 1) type = 'C';
  out->expr = reinterpret_cast<CompiledExpr*>(expr);
  out->type = type;
  out->length = length;
  return true;
}

void FreeKeyExpression(Engine&, KeyExpression& expression) {
  delete reinterpret_cast<FieldsExpr*>(expression.expr);
  expression.expr = nullptr;
}

// Copies each field's raw bytes from the current record, in order, into the buffer.
bool EvaluateKeyExpression(Engine& engine, const KeyExpression& expression, std::string_view* text,
                           double* number) {
  auto* expr = reinterpret_cast<FieldsExpr*>(expression.expr);
  WorkArea* area = CurrentWorkArea(engine);
  if (expr == nullptr || area == nullptr) return false;
  expr->buffer.clear();
  for (int n : expr->fields) {
    const FieldDesc& f = area->dbf.fields[static_cast<size_t>(n - 1)];
    expr->buffer.append(reinterpret_cast<const char*>(area->dbf.record.data()) + f.offset, f.length);
  }
  *text = expr->buffer;
  // N keys parse the text with atof, D keys convert it with DtosToJulian, and L keys give 1 when
  // the first byte is T, t, Y or y.
  if (expression.type == 'N') *number = std::atof(expr->buffer.c_str());
  if (expression.type == 'D') *number = DtosToJulian(expr->buffer);
  if (expression.type == 'L') *number = (!expr->buffer.empty() && std::strchr("TtYy", expr->buffer[0])) ? 1 : 0;
  return true;
}

}  // namespace rotu::engine
