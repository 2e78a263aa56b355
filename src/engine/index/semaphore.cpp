#include "engine/index/semaphore.h"

namespace rotu::engine {

// The protocol is not wired yet: every entry succeeds without touching any file.
bool HandleSemafore(Engine&, SemaphoreAction) { return true; }
bool SetReadSemaphoreProc(Engine&, bool) { return true; }
bool SetLockSemaphoreProc(Engine&, bool) { return true; }
bool IndexChangedElsewhere(Engine&) { return false; }

}  // namespace rotu::engine
