#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace rotu::engine {

class Engine;
struct CompiledExpr;  // owned by the expression engine

// The work areas reach the index engine only through this table, which the index engine fills
// when it starts; every entry acts on the current work area. Empty entries mean no index engine:
// no index order is ever active then.
struct IndexHooks {
  // Whether the index engine holds an open index for the current area ("an index order is
  // active").
  std::function<bool(Engine&)> index_active;
  // Record numbers in index order; first/last give record count + 1 when the order is empty,
  // next/prior give the same number again when there is none.
  std::function<int32_t(Engine&)> first_key_record;
  std::function<int32_t(Engine&)> last_key_record;
  std::function<int32_t(Engine&)> next_key_record;
  std::function<int32_t(Engine&)> prior_key_record;
  std::function<bool(Engine&)> at_index_end;
  std::function<bool(Engine&)> at_index_start;
  // Places the index cursor on the current record, or on the end.
  std::function<void(Engine&)> sync_to_record;
  std::function<void(Engine&)> set_index_start;
  std::function<void(Engine&)> set_index_end;
  std::function<void(Engine&)> finish_move;
  // The index read semaphore around navigation.
  std::function<void(Engine&)> begin_access;
  std::function<void(Engine&)> end_access;
  // The index write semaphore around appends and replaces with their key maintenance.
  std::function<bool(Engine&)> begin_key_update;
  std::function<void(Engine&)> end_key_update;
  // Saves the keys of the current record as stored, then replaces them by the new ones.
  std::function<bool(Engine&)> before_update;
  std::function<bool(Engine&)> after_update;
  // Adds the keys of an appended record.
  std::function<bool(Engine&)> add_keys;
  // Empties every tag of the current area.
  std::function<bool(Engine&)> zap_tags;
  std::function<void(Engine&)> close_indexes;
};

// The work areas reach the expression engine only through this table.
struct ExprHooks {
  // Compiles a logical expression against the current area; reports errors itself and returns
  // nullptr on failure.
  std::function<CompiledExpr*(Engine&, const std::string&)> compile;
  std::function<void(Engine&, CompiledExpr*)> free;
  // Evaluates for the current record of the current area.
  std::function<bool(Engine&, CompiledExpr*)> evaluate;
};

// The memo text reader that the memo layer installs for memo-typed expressions
// (`Engine::memo_text_reader`): reads the memo of memo field `field` (1-based) of the current
// record of the current area as text, and hands it to `line` one line at a time, without its
// line break, until `line` returns false or the text ends. A record without a memo gives no
// lines. Without a reader memo values read as the empty text.
using MemoLineSink = bool (*)(void* context, const char* line, size_t length);
using MemoTextReader = std::function<void(Engine&, int field, MemoLineSink line, void* context)>;

}  // namespace rotu::engine
