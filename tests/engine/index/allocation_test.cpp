// Evaluation allocates nothing: this binary counts every allocation made through operator new
// while expressions covering every operator and function are evaluated again and again, and
// through the filter hook. (Reporting an error, such as a division by zero, records its detail
// text: that is not evaluation.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/index/expression.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "support/temp_dir.h"
#include "table/dbf_fixture.h"

namespace {

// Counts every call to the replaced operator new and new[] in this binary; a test reads it before
// and after a call to see whether that call allocated.
long g_allocations = 0;

// Bumps the counter, then takes the memory from malloc. A zero-byte request asks malloc for one
// byte, so malloc is never asked for zero bytes, and a null result is turned into std::bad_alloc
// as operator new requires.
void* Allocate(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

// Both array and single forms of new go through Allocate, so each one is counted.
void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
// Every delete form calls free because Allocate used malloc. The sized forms are replaced too, so
// no library default ever receives these pointers.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace rotu::engine {
namespace {

using testing::BuildTable;
using testing::RawField;

TEST(ExpressionAllocationTest, EvaluationAllocatesNothing) {
  rotu::testing::TempDir dir;
  const std::string path = dir.File("t.dbf");
  const std::vector<RawField> fields = {{"NOMBRE", 'C', 10},   {"CODIGO", 'N', 6},
                                        {"PRECIO", 'N', 9, 2}, {"FECHA", 'D', 8},
                                        {"ACTIVO", 'L', 1},    {"NOTAS", 'M', 10}};
  std::vector<std::string> rows;
  for (int i = 0; i < 50; ++i) {
    char row[64];
    // The deletion flag is '*' on every seventh row (i = 0, 7, 14, ...). NOMBRE is NAME plus i in
    // 6 characters, CODIGO is i*10 and PRECIO is i*1.25. FECHA is a 2014 date whose month (1 to
    // 12) and day (1 to 28) are always valid, ACTIVO alternates, and NOTAS is a right-aligned
    // number.
    std::snprintf(row, sizeof row, "%cNAME%-6d%6d%9.2f2014%02d%02d%c%10d", i % 7 ? ' ' : '*', i,
                  i * 10, i * 1.25, i % 12 + 1, i % 28 + 1, i % 2 ? 'T' : 'F', i);
    rows.push_back(row);
  }
  rotu::testing::WriteAll(path, BuildTable(0x03, fields, rows));

  Engine engine;
  engine.ErrorReportingOff();
  InstallExpressionEngine(engine);
  // Every memo read receives the same 11-character line, so NOTAS can be evaluated without a memo
  // file.
  engine.memo_text_reader = [](Engine&, int, MemoLineSink sink, void* context) {
    sink(context, "a memo line", 11);
  };
  ASSERT_TRUE(USE(engine, path));
  const char* texts[] = {
      "CODIGO >= 100 .AND. CODIGO <= 400 .AND. PRECIO > 0",
      "NOMBRE >= 'A' .AND. NOMBRE <= 'ZZZZ' .OR. .NOT. ACTIVO",
      "-2^2 + 3*4 - 10/4 + 2**3 + ABS(-1) + INT(2.5) + MOD(-7, 3) + ROUND(2.567, 2)",
      "NOMBRE = 'NA' .AND. NOMBRE == 'X' .AND. NOMBRE <> 'Y' .AND. 'AM' $ NOMBRE",
      "NOMBRE < 'B' .OR. NOMBRE > 'C' .OR. ACTIVO = .T. .OR. ACTIVO <> .F.",
      "UPPER(NOMBRE) + LOWER(NOMBRE) + LTRIM(NOMBRE) + RTRIM(NOMBRE) + TRIM(NOMBRE)",
      "LEFT(NOMBRE, 3) + RIGHT(NOMBRE, 3) + SUBSTR(NOMBRE, 2, 3) + STUFF(NOMBRE, 2, 1, 'xy')",
      "REPLICATE('ab', 5) + SPACE(3) + CHR(65) + STR(PRECIO, 10, 2) + STR(CODIGO) + "
      "SOUNDEX(NOMBRE)",
      "IIF(ACTIVO, NOMBRE, 'NO') + ('AB  ' - 'CD') + DTOS(FECHA) + DTOC(FECHA)",
      "CDOW(FECHA) + CMONTH(FECHA) + DTOS(CTOD('31/03/2014'))",
      "DAY(FECHA) + MONTH(FECHA) + YEAR(FECHA) + DOW(FECHA) + ASC(NOMBRE) + LEN(NOMBRE)",
      "AT('A', NOMBRE) + VAL('12.5') + VAL(NOMBRE) + RECNO() + MAX(1, 2) + MIN(1, 2)",
      "FECHA - 1 > DATE() .OR. FECHA - DATE() > 0 .OR. MAX(FECHA, DATE()) = MIN(FECHA, FECHA)",
      "DELETED() .OR. 1/2 > 0",
      "NOTAS",
  };
  std::vector<CompiledExpr*> compiled;
  for (const char* text : texts) {
    compiled.push_back(AssignExpr(engine, text));
    ASSERT_NE(compiled.back(), nullptr) << text << "\n" << engine.LastErrorText();
  }
  CompiledExpr* key = AssignExpr(engine, "UPPER(NOMBRE) + DTOS(FECHA)");
  // The filter reuses the first expression and is evaluated later through the hook.
  ASSERT_TRUE(Set_Filter_To(engine, texts[0]));
  compiled.push_back(key);
  // Warm up once (the case tables are built on first use), then count around each evaluation.
  for (CompiledExpr* expr : compiled)
    EvaluateExpr(engine, expr);
  // One slot per compiled expression, plus a final slot for the filter hook.
  std::vector<long> allocations(compiled.size() + 1, 0);
  long evaluations = 0;
  for (int round = 0; round < 20; ++round) {
    for (int32_t n = 1; n <= 50; ++n) {
      Dbf4RawGo(engine, n);
      for (size_t i = 0; i < compiled.size(); ++i) {
        // Counting around each single evaluation charges any allocation to the expression that
        // made it.
        const long before = g_allocations;
        EvaluateExpr(engine, compiled[i]);
        // The key is also evaluated as an index key, inside the same counted span.
        if (compiled[i] == key) EvaluateKey(engine, key);
        allocations[i] += g_allocations - before;
      }
      const long before = g_allocations;
      engine.expr_hooks.evaluate(engine, CurrentWorkArea(engine)->filter);
      allocations.back() += g_allocations - before;
      evaluations += static_cast<long>(compiled.size()) + 2;
    }
  }
  // 20 rounds times 50 records times 18 evaluations (16 compiled expressions, the key's extra
  // evaluation and the filter hook) gives 18000.
  EXPECT_EQ(evaluations, 18000);
  for (size_t i = 0; i < compiled.size(); ++i) {
    EXPECT_EQ(allocations[i], 0) << ExprText(compiled[i]);
  }
  EXPECT_EQ(allocations.back(), 0) << "the filter hook";
  // The key sits in compiled as well, so it is freed here with the others.
  for (CompiledExpr*& expr : compiled)
    FreeExpr(engine, expr);
}

}  // namespace
}  // namespace rotu::engine
