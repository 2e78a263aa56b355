#pragma once

namespace rotu::engine {

class Engine;

// The index semaphore protocol shared with the POS programs: a semaphore file beside each shared
// table counting the programs logged in to its index, its readers or its one writer, and a
// change counter. Every call acts on the current work area and does nothing for exclusive
// tables.
enum class SemaphoreAction { kLogin = 0, kLogout, kIncRead, kDecRead, kLockSemaphore, kUnlockSemaphore };

bool HandleSemafore(Engine& engine, SemaphoreAction action);
// Nestable read and write semaphores (enter = true / leave = false).
bool SetReadSemaphoreProc(Engine& engine, bool enter);
bool SetLockSemaphoreProc(Engine& engine, bool enter);
// True when another program changed the index since this area last looked (the change
// counter moved); the caller re-reads the tag headers.
bool IndexChangedElsewhere(Engine& engine);

}  // namespace rotu::engine
