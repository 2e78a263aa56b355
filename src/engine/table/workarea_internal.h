// The work areas' shared helpers, private to src/engine/table: the pieces that opening,
// navigation, editing and search (workarea_open.cpp, workarea_navigate.cpp, workarea_edit.cpp,
// workarea_search.cpp) all use.
#pragma once

#include <functional>
#include <string>

#include "engine/table/dbf.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"

namespace rotu::engine::workarea_internal {

inline std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

inline bool IndexActive(Engine& engine) {
  return engine.index_hooks.index_active && engine.index_hooks.index_active(engine);
}

inline void Hook(Engine& engine, const std::function<void(Engine&)>& hook) {
  if (hook) hook(engine);
}

// A number right-aligned in a field of `length` with `decimals`; asterisks when it does not fit.
inline std::string FormatNumber(double value, int length, int decimals) {
  std::string text(static_cast<size_t>(length), ' ');
  NumberFieldText(value, length, decimals, text.data());
  return text;
}

inline void ReadAndDecode(Engine& engine, WorkArea& area, int32_t n, bool* ok) {
  *ok = GetDbfRecord(engine, area.dbf, n);
  if (*ok) RawToTyped(engine, area);
}

// The end position: blank buffers, record count + 1, both end flags.
inline void PositionAtEnd(Engine& engine, WorkArea& area) {
  ClearRecord(engine);
  area.dbf.current_record = area.dbf.record_count + 1;
  area.dbf.eof = true;
  area.dbf.bof = true;
}

inline void FreeFilter(Engine& engine, WorkArea& area) {
  if (area.filter != nullptr && engine.expr_hooks.free) engine.expr_hooks.free(engine, area.filter);
  area.filter = nullptr;
}

inline bool AreaVisible(Engine& engine, WorkArea& area) {
  if (area.hide_deleted && !area.dbf.record.empty() && area.dbf.record[0] == kRecordDeleted) {
    return false;
  }
  if (area.filter != nullptr && engine.expr_hooks.evaluate) {
    return engine.expr_hooks.evaluate(engine, area.filter);
  }
  return true;
}

}  // namespace rotu::engine::workarea_internal
