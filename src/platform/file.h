#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/oserror.h"

namespace rotu::platform {

// Open modes, in the DOS/Win32 encoding the engine and the POS programs use: the low nibble is
// the access (0 read, 1 write, 2 read/write), the high nibble the sharing (1 deny all, 2 deny
// write, 3 deny read, 4 deny none).
inline constexpr uint8_t kModeReadWriteDenyNone = 0x42;
inline constexpr uint8_t kModeReadWriteDenyAll = 0x12;
inline constexpr uint8_t kModeReadOnlyDenyNone = 0x40;
inline constexpr uint8_t kModeReadOnlyDenyAll = 0x10;

inline constexpr bool ModeAllowsWrite(uint8_t mode) {
  return (mode & 0x0F) != 0;
}
// Deny-write and deny-read are kept as strictly as deny-all: nothing here opens with them, and
// when in doubt a station is kept out rather than let in.
inline constexpr bool ModeDeniesOthers(uint8_t mode) {
  return (mode & 0xF0) != 0x40;
}

// ---------------------------------------------------------------------------------------------
// Locks between stations
//
// On Windows the handle is a Win32 file handle: CreateFileW with the share mode, LockFileEx and
// UnlockFileEx on the ranges, and the system's error codes as they come. What follows is how
// POSIX systems get the same behaviour.
//
// The POS programs lock byte ranges of the shared table files with Win32 LockFile. Those locks
// belong to the open file handle: two handles in one process exclude each other, and closing one
// handle leaves the other's locks alone. Classic POSIX record locks (F_SETLK) belong to the
// process instead: a second handle in the same process silently takes a lock the first one
// holds, and closing *any* descriptor of the file drops *all* of the process's locks on it, so
// a station would lose its record locks when it merely opened and closed a table twice. Linux
// open-file-description locks (F_OFD_SETLK) have the Win32 semantics and are used for every
// range here.
//
// Share modes do not exist on POSIX. They are emulated between cooperating processes with an
// OFD lock on one reserved byte far above every lock range the engine uses (ranges live between
// 0x40000000 and 4 GiB): every open takes a shared lock on that byte, a deny-all open an
// exclusive one. So a deny-all open fails while anyone has the file open, and any open fails while
// someone holds it deny-all; the failure is the Win32 sharing violation (32).
//
// An exclusive lock needs a descriptor open for writing, so read-only opens use a read/write
// descriptor when the file permits it (the File refuses writes itself); on a file that cannot be
// opened for writing they fall back to a read-only descriptor and shared locks.
// ---------------------------------------------------------------------------------------------
inline constexpr uint64_t kShareByteOffset = uint64_t{1} << 48;

// One open file: positioned, unbuffered reads and writes (other stations must see every write
// at once), size, truncation, flushing and byte-range locks. Move-only; closes on destruction.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file with an open mode. A name that does not exist as given is resolved
  // to a unique case-insensitive match in its folder (Windows names are case-insensitive
  // anyway). A directory fails with access denied.
  static OsError Open(const std::string& path, uint8_t mode, File& out);
  // Creates a file, or empties an existing one, for read/write deny-all use. An existing file
  // that another handle has open is left untouched and the call fails with 32.
  static OsError Create(const std::string& path, File& out);
  // Creates a new file that must not exist yet (80 when it does), read/write deny-all.
  static OsError CreateNew(const std::string& path, File& out);

#ifdef _WIN32
  bool IsOpen() const {
    return handle_ != nullptr;
  }
#else
  bool IsOpen() const {
    return fd_ >= 0;
  }
#endif
  const std::string& path() const {
    return path_;
  }
  uint8_t mode() const {
    return mode_;
  }

  // Reads up to `count` bytes at `offset`; `*got` receives how many were read (fewer only at
  // the end of the file).
  OsError Read(uint64_t offset, void* buffer, size_t count, size_t* got) const;
  // Writes all `count` bytes at `offset`, or fails (a short write is a disk-write error).
  OsError Write(uint64_t offset, const void* buffer, size_t count);
  OsError Size(uint64_t* size) const;
  OsError Truncate(uint64_t size);
  OsError Flush();
  // Changes the sharing of an open file (deny-none <-> deny-all): 32 when another handle has the
  // file open and deny-all was asked for, and the file stays open as it was. POSIX keeps the
  // handle and its locks. Windows fixes a handle's sharing when it is opened, so the file is
  // closed and opened anew, as the POS programs do: the old handle's locks go with it (should
  // even reopening in the old mode fail, the file is left closed and that code returned).
  OsError ChangeShareMode(uint8_t mode);
  // Non-blocking exclusive lock of a byte range; 33 when another handle holds any of it.
  OsError LockRange(uint64_t offset, uint64_t length);
  OsError UnlockRange(uint64_t offset, uint64_t length);
  // Closes the handle (and so drops its locks). Closing a closed File does nothing.
  OsError Close();

 private:
#ifdef _WIN32
  static OsError OpenImpl(const std::string& path, uint8_t mode, uint32_t disposition, File& out);

  void* handle_ = nullptr;  // a Win32 HANDLE; never INVALID_HANDLE_VALUE
#else
  static OsError OpenImpl(const std::string& path, uint8_t mode, int extra_flags, File& out);

  int fd_ = -1;
  bool fd_writable_ = false;
#endif
  uint8_t mode_ = 0;
  std::string path_;
};

// Whether a file (not a directory) exists, after case-insensitive resolution.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Deletes a file. A file another handle has open is not deleted (32), as on the POS stations.
OsError DeleteFile(const std::string& path);

}  // namespace rotu::platform
