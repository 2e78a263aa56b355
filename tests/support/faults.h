#pragma once

#include <cstdint>

namespace rotu::testing {

// Failures of the system's file calls, made on purpose for the lifetime of an object (through
// the platform layer's call table), so a test can prove that a failed call is reported and
// damages nothing. One of each kind at a time; they run on the test's own thread.

// The engine's code for a full disk: Windows's own ERROR_DISK_FULL, passed on unchanged; POSIX
// systems map ENOSPC to the disk-write error.
#ifdef _WIN32
inline constexpr uint32_t kDiskFullCode = 112;
#else
inline constexpr uint32_t kDiskFullCode = 101;
#endif

// The `nth` positioned write from now (1: the next one) fails as on a full disk, the others go
// through; with 0 every write fails.
class FailingWrites {
 public:
  explicit FailingWrites(int nth = 0);
  ~FailingWrites();
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;
};

// The `nth` positioned read from now fails with an input/output error.
class FailingReads {
 public:
  explicit FailingReads(int nth);
  ~FailingReads();
  FailingReads(const FailingReads&) = delete;
  FailingReads& operator=(const FailingReads&) = delete;
};

// Locking byte ranges works; unlocking them fails.
class FailingUnlocks {
 public:
  FailingUnlocks();
  ~FailingUnlocks();
  FailingUnlocks(const FailingUnlocks&) = delete;
  FailingUnlocks& operator=(const FailingUnlocks&) = delete;
};

// Closing a file fails with an input/output error (the handle is released all the same).
class FailingCloses {
 public:
  FailingCloses();
  ~FailingCloses();
  FailingCloses(const FailingCloses&) = delete;
  FailingCloses& operator=(const FailingCloses&) = delete;
};

// Counts the attempts to lock a byte range of a table, memo or index file (the POSIX emulation's
// share-mode locks are not counted).
class LockAttempts {
 public:
  LockAttempts();
  ~LockAttempts();
  LockAttempts(const LockAttempts&) = delete;
  LockAttempts& operator=(const LockAttempts&) = delete;
  int count() const;
};

}  // namespace rotu::testing
