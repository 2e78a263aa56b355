#pragma once

#include <string>
#include <string_view>

namespace rotu::engine {

class Engine;
struct CompiledExpr;

// A compiled key expression or FOR condition as the index engine uses it.
struct KeyExpression {
  CompiledExpr* expr = nullptr;
  char type = 'C';  // result type: C, N, D, L
  int length = 0;
  int decimals = 0;
};

// Compiles against the current work area; reports errors and returns false.
bool CompileKeyExpression(Engine& engine, const std::string& text, KeyExpression* out);
void FreeKeyExpression(Engine& engine, KeyExpression& expression);
// Evaluates for the current record: C gives `*text` (valid until the next evaluation), N and D
// give `*number` (a day number for D), L gives *number 1 or 0.
bool EvaluateKeyExpression(Engine& engine, const KeyExpression& expression, std::string_view* text,
                           double* number);

}  // namespace rotu::engine
