#pragma once

// What the expression and index engines keep per engine: their settings and scratch space. The
// engine holds it (Engine::index_state) without looking inside, and releases it after every work
// area is closed.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/index/expression.h"
#include "engine/index/index_engine.h"
#include "engine/index/mdx.h"
#include "engine/index/semaphore.h"
#include "engine/table/workarea.h"
#include "platform/file.h"

namespace rotu::engine {

// The expression engine's: the memo buffer of memo-typed values and the case tables of the
// engine's ANSI code page.
struct ExpressionState {
  uint16_t memo_buffer_size = kDefaultMemoBufferSize;
  // ANSI case mapping of `case_page` (built when first needed).
  int case_page = -1;
  std::array<uint8_t, 256> upper{};
  std::array<uint8_t, 256> lower{};
};

// The keys of the current record as stored, saved before an update replaces them.
struct OldKeys {
  std::array<std::array<uint8_t, kMaxKeyLength + 1>, kMaxTags + 1> keys{};
  std::array<bool, kMaxTags + 1> passed{};
};

// The index semaphore state of one work area, from login to logout (semaphore.cpp).
struct AreaSemaphore {
  platform::File file;
  std::string name;
  std::array<uint8_t, 4> record{};
  bool holds_region = false;  // as the writer
  bool counted_reader = false;
  int read_depth = 0;
  int write_depth = 0;
  uint16_t seen_counter = 0;
  // False once the line's locks failed in a way other than "held": this area then asks as the
  // protocol alone does.
  bool line_usable = true;
  // Where this area expects the end of the line the next time it joins.
  uint32_t next_place = 0;
  // This area's presence byte (-1: none).
  int presence = -1;
  // Whether programs other than ours were logged in at the last count, and when that was.
  bool others_logged_in = false;
  uint64_t counted_at = 0;
};

struct IndexEngineState {
  ExpressionState expression;
  IndexSettings index;
  OldKeys old_keys;
  SemaphoreSettings semaphore;
  // The semaphore state of each work area, from login to logout.
  std::array<std::unique_ptr<AreaSemaphore>, kWorkAreaSlots + 1> area_semaphores;
};

// The state of `engine`, made on first use.
IndexEngineState& IndexState(Engine& engine);

}  // namespace rotu::engine
