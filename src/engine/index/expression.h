#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/table/errors.h"
#include "engine/table/hooks.h"

namespace rotu::engine {

class Engine;

// ---------------------------------------------------------------------------------------------
// The xBase expression language of record filters and index keys.
//
// An expression text is compiled once (`AssignExpr`) against the field table of the current
// work area into postfix code bound to the fields by position, and evaluated
// (`EvaluateExpr`) against the current record as often as needed. Every value has one of five
// types, named by the dBase type letters:
//
//   TYPE  VALUE
//    C    text in the table's code page as the work area holds it (ANSI for OEM tables, which
//         the table layer translates), at most 255 bytes, zero-terminated
//    N    double
//    D    double holding a Julian day number; 1e100 is the blank date
//    L    32-bit integer, 1 true, 0 false
//    M    the memo text of the current record, read through the memo text reader
//
// Errors are reported through the engine error reporter with the codes kErrExprSyntax to
// kErrFilterType of the table of error numbers (their text is "Undefined error"); a compilation
// error makes `AssignExpr` return nullptr. Evaluation parses nothing and allocates nothing.
// Single-threaded, like the whole engine; an evaluation must not start another one.
// ---------------------------------------------------------------------------------------------

// Limits of the language.
inline constexpr size_t kMaxExpressionText = 256;  // characters read from a text
inline constexpr size_t kLiteralStoreSize = 511;   // all string literals, terminators included
inline constexpr int kParserStackDepth = 150;
inline constexpr size_t kMaxCharValue = 255;      // bytes of a C value
inline constexpr size_t kMaxKeyExpression = 220;  // characters of an index key expression
inline constexpr uint16_t kDefaultMemoBufferSize = 256;

// A value after evaluation, read by its type.
struct ExprValue {
  char type = 'L';
  std::string_view text;  // C and M: the bytes (zero-terminated in the working pool)
  double number = 0;      // N and D
  int32_t logical = 0;    // L
};

// Compiles `text` against the current work area (and the areas named by aliases). Clears a
// pending expression error code (350 to 363) first. On an error reports it, releases what was
// built and returns nullptr. The text is read up to its first zero byte; a text of more than
// 256 characters is refused as a syntax error.
CompiledExpr* AssignExpr(Engine& engine, std::string_view text);

// Evaluates for the current record and returns a pointer to the value: C and M as
// zero-terminated text, N and D as a double, L as a 32-bit integer. The value stays valid until
// the next evaluation of the same expression.
const void* EvaluateExpr(Engine& engine, CompiledExpr* expr);

// The same evaluation, with the value typed.
ExprValue EvaluateValue(Engine& engine, CompiledExpr* expr);

// The key evaluation entry of the index engine: the value of `key` for the current record of
// the current area. With `table_code_page`, a character value of an OEM table is converted
// from the ANSI text the work area holds back to the table's OEM bytes (in the working pool),
// so keys compare as the stored bytes do.
ExprValue EvaluateKey(Engine& engine, CompiledExpr* key, bool table_code_page = true);

// Releases everything the expression owns and clears the caller's reference.
void FreeExpr(Engine& engine, CompiledExpr*& expr);

// The text as passed to AssignExpr (up to its first zero byte).
const std::string& ExprText(const CompiledExpr* expr);

// Result type letter, length and decimals fixed at compilation. A C length of 0 means the
// length is only known after evaluation.
char ExprType(const CompiledExpr* expr);
int ExprLength(const CompiledExpr* expr);
int ExprDecimals(const CompiledExpr* expr);

// Checks a filter or key text without reporting: 359 when nothing is left after removing
// trailing blanks and control characters; 360 for a key of more than 220 characters; the
// compilation error code; for a key 361 when its type is M or L; for a filter 362 when its type
// is not L; otherwise 0. Leaves the engine's current error code cleared.
uint16_t ValidateExpr(Engine& engine, std::string_view text, bool for_key);

// The space reserved for a whole expression of type M (256 by default), an engine setting.
uint16_t MemoBufferSize(Engine& engine);
void SetMemoBufferSize(Engine& engine, uint16_t size);

// Starts the expression module for `engine`: creates its state and fills `engine.expr_hooks`
// (compile, free, and evaluate as a filter: true when an L value is true, an N value non-zero,
// a C or M value non-empty, for any date).
void InstallExpressionEngine(Engine& engine);

}  // namespace rotu::engine
