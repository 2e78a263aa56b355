// Compiles arbitrary text as an expression against a small table and evaluates it on every
// record, as a filter and as an index key: the engine must report a clear error or give a
// value, never crash, hang or touch memory outside its buffers.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "engine/index/expression.h"
#include "engine/table/dbf.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"

namespace {

using namespace rotu::engine;

std::string ScratchDir() {
  const char* shm = "/dev/shm";
  return ::access(shm, W_OK) == 0 ? shm : "/tmp";
}

// A table of every field type, in area 1 (alias ARTI) and a second copy in area 2 (alias
// OTRA), both with a deleted record and a record of blanks.
Engine& Setup() {
  static Engine engine;
  engine.ErrorReportingOff();
  InstallExpressionEngine(engine);
  engine.memo_text_reader = [](Engine&, int field, MemoLineSink sink, void* context) {
    const std::string line(static_cast<size_t>(field) * 40, 'm');
    for (int i = 0; i < 4 && sink(context, line.data(), line.size()); ++i) {
    }
  };
  const std::vector<FieldDef> fields = {
      {"CODIGO", 'N', 6, 0},  {"REFERENCIA", 'C', 13, 0}, {"DESCRIPCIO", 'C', 40, 0},
      {"FAMILIA", 'N', 3, 0}, {"EXISTENCIA", 'N', 8, 2},  {"ALTA", 'D', 8, 0},
      {"ACTIVO", 'L', 1, 0},  {"NOTAS", 'M', 10, 0},      {"DATE", 'C', 8, 0}};
  engine.settings.dates.type = 2;  // DD/MM/YYYY for the dates written below
  const std::string base = ScratchDir() + "/rotu-fuzz-expr-" + std::to_string(::getpid());
  const char* aliases[] = {"ARTI", "OTRA"};
  for (int n = 1; n <= 2; ++n) {
    const std::string path = base + "-" + std::to_string(n) + ".dbf";
    DbfFile created;
    CreateDBF(engine, created, path, fields);
    Select(engine, n);
    USE(engine, path + " EXCLUSIVE ALIAS " + aliases[n - 1]);
    WorkArea& area = *CurrentWorkArea(engine);
    const char* names[] = {"Café con leche", "  leading blanks", "", "ZZZZ"};
    for (int r = 0; r < 4; ++r) {
      ClearRecord(engine);
      if (r != 2) {
        area.typed.SetInteger(1, r * 150 - 1);
        area.typed.SetText(2, "84" + std::to_string(r), 13);
        area.typed.SetText(3, names[r], 40);
        area.typed.SetInteger(4, r * 7);
        area.typed.SetDouble(5, r * 1.25 - 2);
        area.typed.SetText(6, r == 0 ? "29/02/2000" : "31/12/2014", 10);
        area.typed.SetLogical(7, r % 2 == 1);
        area.typed.SetInteger(8, r);
      }
      Append(engine);
      if (r == 1) DeleteRec(engine);
    }
    CloseAllAreas(engine);
    Select(engine, n);
    USE(engine, path + " ALIAS " + aliases[n - 1]);
    // They stay open; nothing is left behind when the fuzzer stops.
    ::unlink(path.c_str());
    ::unlink(MemoFileName(engine, path, engine.settings.memo_type).c_str());
  }
  Select(engine, 1);
  return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine& engine = Setup();
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The input's length picks the date format, so the date functions see every layout.
  engine.settings.dates.type = static_cast<int>(size % 9);
  engine.settings.dates.century = size % 2 == 0;
  engine.SetIoResult(0);
  ValidateExpr(engine, text, false);
  ValidateExpr(engine, text, true);
  CompiledExpr* expr = AssignExpr(engine, text);
  if (expr != nullptr) {
    const int32_t count = RecCount(engine);
    for (int32_t n = 1; n <= count; ++n) {
      GO(engine, n);
      const ExprValue value = EvaluateValue(engine, expr);
      if ((value.type == 'C' || value.type == 'M') &&
          value.text.data()[value.text.size()] != '\0') {
        __builtin_trap();  // results are zero-terminated
      }
      EvaluateKey(engine, expr);
      engine.expr_hooks.evaluate(engine, expr);
    }
    Set_Filter_To(engine, text);
    for (GoTop(engine); !dEOF(engine); SKIP(engine, 1)) {
    }
    Set_Filter_To(engine, "");
    FreeExpr(engine, expr);
  }
  engine.LastErrorText();
  return 0;
}
