// rotu expr: compiles an expression against a table and prints its type and its value for one
// record or for every record.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/rotu/cli.h"
#include "engine/index/expression.h"
#include "engine/table/dates.h"
#include "engine/table/workarea.h"
#include "platform/codepage.h"
#include "platform/json.h"

namespace rotu::cli {

std::string ExpressionToAnsi(Context& context, const std::string& utf8) {
  size_t missing = 0;
  // Expressions are compiled against text held in the ANSI page, so the UTF-8 argument is
  // converted to that page first.
  std::string text = platform::FromUtf8(context.engine.codepages().ansi(), utf8, &missing);
  // One character the page cannot hold rejects the whole expression, so it is never compiled with
  // a substitute character.
  if (missing > 0) {
    throw UsageError("the expression has characters the table's code page cannot hold: " + utf8);
  }
  return text;
}

namespace {

// The shortest text that reads back as the same double; JSON has no infinities or NaN.
std::string NumberText(double value, bool json) {
  // value != value is true only for NaN; in JSON every non-finite value is printed as null.
  if (!std::isfinite(value))
    return json ? "null" : (value != value ? "nan" : (value > 0 ? "inf" : "-inf"));
  char buf[64];
  // to_chars with no format gives the shortest text that reads back to the same double, so 0.1 is
  // printed as "0.1".
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}

std::string ValueText(Context& context, const engine::ExprValue& v, bool json) {
  switch (v.type) {
    case 'N':
      return NumberText(v.number, json);
    case 'D': {
      // Dates are kept as Julian numbers and are printed in DTOS form (YYYYMMDD).
      const std::string dtos = engine::JulianToDtos(v.number);
      return json ? platform::json::Quote(dtos) : dtos;
    }
    case 'L':
      return json ? (v.logical ? "true" : "false") : (v.logical ? ".T." : ".F.");
    default: {
      // Character results are ANSI bytes, decoded to UTF-8 for output.
      const std::string text = platform::ToUtf8(context.engine.codepages().ansi(), v.text);
      return json ? platform::json::Quote(text) : text;
    }
  }
}

}  // namespace

int RunExpr(const std::vector<std::string>& words, Context& context) {
  const Args args(words, {"json", "all", "ansi"});
  args.Allow({"json", "all", "ansi", "recno"});
  // FILE is the first word here, because expr has no action word before it.
  const std::string file = args.Positional(0, "FILE");
  const std::string text = args.Positional(1, "EXPRESSION");
  // More than two positional words usually means an expression with spaces was not quoted.
  if (args.positional().size() > 2) throw UsageError("one expression only (quote it)");
  const bool all = args.Flag("all");
  const auto recno = args.Option("recno");
  if (all && recno) throw UsageError("give --recno N or --all, not both");
  const bool json = args.Flag("json");

  engine::Engine& e = context.engine;
  // Read-only and shared; an OEM table's text is held as ANSI text, like the expression's.
  e.settings.ansi = args.Flag("ansi");
  e.settings.open_mode_override = platform::kModeReadOnlyDenyNone;
  engine::USE(e, file);
  // The record number is checked before compiling; without --recno or --all, the expression is
  // evaluated at the record USE leaves current.
  if (recno) {
    const long long n = ParseInt(*recno, "--recno");
    if (n < 1 || n > engine::RecCount(e)) {
      throw UsageError("no record " + *recno + " (the table has " +
                       std::to_string(engine::RecCount(e)) + ")");
    }
    engine::GO(e, static_cast<int32_t>(n));
  }
  // Released also when an evaluation error ends the command.
  const std::unique_ptr<engine::CompiledExpr, std::function<void(engine::CompiledExpr*)>> expr(
      engine::AssignExpr(e, ExpressionToAnsi(context, text)),
      [&e](engine::CompiledExpr* x) { engine::FreeExpr(e, x); });
  // A null result means the engine has already reported the compile error.
  if (expr == nullptr) return 1;  // reported (and, with reporting on, halted) by the engine

  FILE* out = context.out;
  const char type = engine::ExprType(expr.get());
  if (json) {
    std::fprintf(out, "{\"type\": \"%c\", \"length\": %d, \"decimals\": %d}\n", type,
                 engine::ExprLength(expr.get()), engine::ExprDecimals(expr.get()));
  } else {
    std::fprintf(out, "Type: %c  Length: %d  Decimals: %d\nRECNO\tVALUE\n", type,
                 engine::ExprLength(expr.get()), engine::ExprDecimals(expr.get()));
  }
  // Evaluates at the current record and prints the value with that record's number.
  const auto print = [&] {
    const engine::ExprValue v = engine::EvaluateValue(e, expr.get());
    const int32_t n = engine::RecNo(e);
    if (json) {
      std::fprintf(out, "{\"recno\": %d, \"value\": %s}\n", n, ValueText(context, v, true).c_str());
    } else {
      std::fprintf(out, "%d\t%s\n", n, ValueText(context, v, false).c_str());
    }
  };
  if (all) {
    const int32_t count = engine::RecCount(e);
    // --all visits record numbers 1 to RecCount with GO, in physical order and not through any
    // index order.
    for (int32_t n = 1; n <= count; ++n) {
      engine::GO(e, n);
      print();
    }
  } else {
    print();
  }
  engine::USE(e, "");
  return 0;
}

}  // namespace rotu::cli
