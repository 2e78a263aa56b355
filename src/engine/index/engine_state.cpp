/*
 * Creates an engine's shared index state on first request and returns it afterwards.
 */
#include "engine/index/engine_state.h"

#include "engine/table/engine.h"

namespace rotu::engine {

IndexEngineState& IndexState(Engine& engine) {
  if (!engine.index_state) engine.index_state = std::make_shared<IndexEngineState>();
  return *engine.index_state;
}

}  // namespace rotu::engine
