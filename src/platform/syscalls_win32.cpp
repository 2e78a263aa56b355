/*
 * Fills the Win32 table with functions that each adapt one Win32 call to the table's fixed
 * signature. They turn 64-bit offsets and lengths into the OVERLAPPED positions and DWORD pairs
 * the calls take. g_current starts as a copy of kReal that tests may overwrite through syscalls(),
 * while RealSyscalls() keeps returning the unchanged originals.
 */
#include "platform/syscalls.h"

#include "platform/win32.h"

namespace rotu::platform {
namespace {

// Splits a 64-bit offset into its low and high 32 bits: 0x100000010 gives Offset 0x10 and
// OffsetHigh 1. Every other field stays zeroed.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

void* RealCreateFile(const wchar_t* path, uint32_t access, uint32_t share, uint32_t disposition) {
  return ::CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int RealCloseHandle(void* handle) {
  return ::CloseHandle(handle);
}

int RealReadAt(void* handle, void* buffer, uint32_t count, uint64_t offset, uint32_t* done) {
  OVERLAPPED at = At(offset);
  DWORD n = 0;
  const BOOL ok = ::ReadFile(handle, buffer, count, &n, &at);
  *done = n;
  return ok;
}

int RealWriteAt(void* handle, const void* buffer, uint32_t count, uint64_t offset, uint32_t* done) {
  OVERLAPPED at = At(offset);
  DWORD n = 0;
  const BOOL ok = ::WriteFile(handle, buffer, count, &n, &at);
  *done = n;
  return ok;
}

int RealLockRange(void* handle, uint64_t offset, uint64_t length) {
  OVERLAPPED at = At(offset);
  return ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                      static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &at);
}

int RealUnlockRange(void* handle, uint64_t offset, uint64_t length) {
  OVERLAPPED at = At(offset);
  return ::UnlockFileEx(handle, 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32),
                        &at);
}

int RealFlush(void* handle) {
  return ::FlushFileBuffers(handle);
}

int RealSetSize(void* handle, uint64_t size) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(size);
  // Moving the file pointer to `size` and ending the file there sets its length. The && skips
  // SetEndOfFile when the move fails, so the result is 1 only when both calls succeed.
  return ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle);
}

int RealGetSize(void* handle, uint64_t* size) {
  LARGE_INTEGER value;
  if (!::GetFileSizeEx(handle, &value)) return 0;
  *size = static_cast<uint64_t>(value.QuadPart);
  return 1;
}

int RealDeleteFile(const wchar_t* path) {
  return ::DeleteFileW(path);
}

const Syscalls kReal = {
    &RealCreateFile,  &RealCloseHandle, &RealReadAt,  &RealWriteAt, &RealLockRange,
    &RealUnlockRange, &RealFlush,       &RealSetSize, &RealGetSize, &RealDeleteFile,
};

Syscalls g_current = kReal;

}  // namespace

Syscalls& syscalls() {
  return g_current;
}
const Syscalls& RealSyscalls() {
  return kReal;
}

void SetLastOsError(uint32_t code) {
  ::SetLastError(code);
}

}  // namespace rotu::platform
