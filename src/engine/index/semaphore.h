#pragma once

#include <cstdint>
#include <string>

namespace rotu::engine {

class Engine;

// Settings of the protocol (one per engine).
struct SemaphoreSettings {
  // Folder of the semaphore files; empty: beside each table.
  std::string folder;
  // How long a writer waits for readers to leave, in seconds; 0 waits without limit.
  uint32_t write_timeout_seconds = 100;
};

// The index semaphore protocol shared with the POS programs: a semaphore file beside each shared
// table counting the programs logged in to its index, its readers or its one writer, and a
// change counter. Every call acts on the current work area and does nothing for exclusive
// tables. Failures are reported and raised as the engine exception.
enum class SemaphoreAction {
  kLogin = 0,
  kLogout,
  kIncRead,
  kDecRead,
  kLockSemaphore,
  kUnlockSemaphore
};

bool HandleSemafore(Engine& engine, SemaphoreAction action);
// Nestable read and write semaphores (enter = true / leave = false).
bool SetReadSemaphoreProc(Engine& engine, bool enter);
bool SetLockSemaphoreProc(Engine& engine, bool enter);
// True when another program changed the index since this area last looked (the change
// counter moved); the caller re-reads the tag headers.
bool IndexChangedElsewhere(Engine& engine);
// Whether the current area's table has its index in use elsewhere: its semaphore file exists,
// which it does from the first login of another program (or of another area of this one) to
// the last logout. The dataset layer never rebuilds such an index.
bool IndexInUse(Engine& engine);

}  // namespace rotu::engine
