/*
 * Implements File on Windows through the syscalls() table. DOS open modes become CreateFile access
 * and share flags, and system error codes are passed through as OsError values. Reads and writes
 * are positioned calls split into chunks whose size fits the 32-bit counts of ReadFile and
 * WriteFile. Because sharing is fixed when a handle is opened, ChangeShareMode closes the file and
 * opens it again.
 */
#include "platform/file.h"

#include <algorithm>
#include <utility>

#include "platform/syscalls.h"
#include "platform/win32.h"

namespace rotu::platform {
namespace {

// The largest transfer asked of one ReadFile or WriteFile.
constexpr size_t kMaxTransfer = size_t{1} << 30;

// Access nibble 0 is read and 1 is write; 2 and any other value mean read/write. For example, 0x42
// gives read/write.
DWORD AccessOf(uint8_t mode) {
  switch (mode & 0x0F) {
    case 0:
      return GENERIC_READ;
    case 1:
      return GENERIC_WRITE;
    default:
      return GENERIC_READ | GENERIC_WRITE;
  }
}

// The DOS sharing nibble as Win32 share flags. Compatibility mode (0) shares nothing, like
// deny-all; nothing here shares deletion.
DWORD ShareOf(uint8_t mode) {
  switch (mode & 0xF0) {
    case 0x20:  // deny write
      return FILE_SHARE_READ;
    case 0x30:  // deny read
      return FILE_SHARE_WRITE;
    case 0x40:  // deny none
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default:  // deny all, compatibility
      return 0;
  }
}

// A zero error code becomes invalid handle, so a failed call never reports success.
OsError LastError() {
  const DWORD err = ::GetLastError();
  return err == 0 ? kErrInvalidHandle : static_cast<OsError>(err);
}

}  // namespace

File::~File() {
  Close();
}

// No fd_writable_ here: the handle's own access rights decide whether writes succeed.
File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      mode_(other.mode_),
      path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    mode_ = other.mode_;
    path_ = std::move(other.path_);
  }
  return *this;
}

OsError File::OpenImpl(const std::string& path, uint8_t mode, uint32_t disposition, File& out) {
  out.Close();
  void* handle = syscalls().create_file(win32::Widen(path).c_str(), AccessOf(mode), ShareOf(mode),
                                        disposition);
  // Both INVALID_HANDLE_VALUE and null are refused, so handle_ holds neither and IsOpen stays
  // accurate.
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return LastError();
  out.handle_ = handle;
  out.mode_ = mode;
  out.path_ = path;
  return kOk;
}

OsError File::Open(const std::string& path, uint8_t mode, File& out) {
  // There is no case-insensitive lookup here; Windows names are case-insensitive already.
  return OpenImpl(path, mode, OPEN_EXISTING, out);
}

OsError File::Create(const std::string& path, File& out) {
  // Deny-all from the start: a file that another handle has open fails with 32 before anything
  // of it is cut.
  return OpenImpl(path, kModeReadWriteDenyAll, CREATE_ALWAYS, out);
}

OsError File::CreateNew(const std::string& path, File& out) {
  // CREATE_NEW fails when the file exists.
  return OpenImpl(path, kModeReadWriteDenyAll, CREATE_NEW, out);
}

OsError File::Read(uint64_t offset, void* buffer, size_t count, size_t* got) const {
  *got = 0;
  if (handle_ == nullptr) return kErrInvalidHandle;
  auto* p = static_cast<char*>(buffer);
  while (*got < count) {
    // Each call asks for at most 1 GiB, which fits a uint32_t count; a 3 GiB read takes three
    // calls.
    const auto chunk = static_cast<uint32_t>(std::min(count - *got, kMaxTransfer));
    uint32_t n = 0;
    if (!syscalls().read_at(handle_, p + *got, chunk, offset + *got, &n)) {
      const DWORD err = ::GetLastError();
      // ERROR_HANDLE_EOF is not an error: the read returns kOk with *got short.
      if (err == ERROR_HANDLE_EOF) break;  // reading from the end on: nothing more
      // A failure with no error code is reported as a disk read error.
      return err == 0 ? kErrDiskRead : static_cast<OsError>(err);
    }
    if (n == 0) break;
    *got += n;
  }
  return kOk;
}

OsError File::Write(uint64_t offset, const void* buffer, size_t count) {
  if (handle_ == nullptr) return kErrInvalidHandle;
  const auto* p = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const auto chunk = static_cast<uint32_t>(std::min(count - done, kMaxTransfer));
    uint32_t n = 0;
    // A handle opened without write access fails here in the system call; File adds no mode check.
    if (!syscalls().write_at(handle_, p + done, chunk, offset + done, &n)) {
      const DWORD err = ::GetLastError();
      return err == 0 ? kErrDiskWrite : static_cast<OsError>(err);
    }
    // A write that makes no progress is an error rather than an endless loop.
    if (n == 0) return kErrDiskWrite;
    done += n;
  }
  return kOk;
}

OsError File::Size(uint64_t* size) const {
  *size = 0;
  if (handle_ == nullptr) return kErrInvalidHandle;
  return syscalls().get_size(handle_, size) ? kOk : LastError();
}

OsError File::Truncate(uint64_t size) {
  if (handle_ == nullptr) return kErrInvalidHandle;
  return syscalls().set_size(handle_, size) ? kOk : LastError();
}

OsError File::Flush() {
  if (handle_ == nullptr) return kErrInvalidHandle;
  return syscalls().flush(handle_) ? kOk : LastError();
}

OsError File::ChangeShareMode(uint8_t mode) {
  if (handle_ == nullptr) return kErrInvalidHandle;
  const auto wanted = static_cast<uint8_t>((mode & 0xF0) | (mode_ & 0x0F));
  // Modes that yield the same share flags only update mode_. For example, 0x00 and 0x10 both share
  // nothing, so the file is not reopened.
  if (ShareOf(wanted) == ShareOf(mode_)) {
    mode_ = wanted;
    return kOk;
  }
  const uint8_t old_mode = mode_;
  const std::string path = path_;
  // Closing drops every lock this handle held.
  Close();
  const OsError err = OpenImpl(path, wanted, OPEN_EXISTING, *this);
  if (err == kOk) return kOk;
  // This reopen's own result is ignored, so the file may stay closed. The caller gets the first
  // error.
  OpenImpl(path, old_mode, OPEN_EXISTING, *this);
  return err;
}

OsError File::LockRange(uint64_t offset, uint64_t length) {
  if (handle_ == nullptr) return kErrInvalidHandle;
  return syscalls().lock_range(handle_, offset, length) ? kOk : LastError();
}

OsError File::UnlockRange(uint64_t offset, uint64_t length) {
  if (handle_ == nullptr) return kErrInvalidHandle;
  return syscalls().unlock_range(handle_, offset, length) ? kOk : LastError();
}

OsError File::Close() {
  if (handle_ == nullptr) return kOk;
  // handle_ is cleared before CloseHandle, so the File counts as closed even when the call fails.
  void* handle = std::exchange(handle_, nullptr);
  path_.clear();
  return syscalls().close_handle(handle) ? kOk : LastError();
}

bool FileExists(const std::string& path) {
  // Attributes are read by the name as given; a directory does not count as a file.
  const DWORD attributes = ::GetFileAttributesW(win32::Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(win32::Widen(path.empty() ? "." : path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

OsError DeleteFile(const std::string& path) {
  // A file open elsewhere (32) or write-protected (5) stays, as the system says.
  return syscalls().delete_file(win32::Widen(path).c_str()) ? kOk : LastError();
}

}  // namespace rotu::platform
