/*
 * The Windows side of the path helpers, built on the wide-character API, with win32::Widen and
 * Narrow converting between UTF-8 and UTF-16 at each call. Errors come back as the system's
 * GetLastError numbers, and case in names is left to the file system.
 */
#include "platform/paths.h"

#include <string>
#include <vector>

#include "platform/win32.h"

namespace rotu::platform {

std::string ResolveExistingPath(const std::string& path) {
  // Windows finds "DATOS_A.DBF" under "datos_a.dbf" by itself.
  return path;
}

std::string FullPath(std::string_view path) {
  // An empty path is taken as ".", so it yields the current folder.
  const std::wstring wide = win32::Widen(path.empty() ? std::string_view(".") : path);
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return std::string(path);
    // GetFullPathNameW returns the length without the terminator when the result fits, else the
    // size it needs including it, so one resize to n + 1 and a second call are enough.
    if (n < buffer.size()) return win32::Narrow(std::wstring_view(buffer.data(), n));
    buffer.resize(n + 1);
  }
}

bool CanWriteIn(const std::string& folder) {
  const std::string dir = folder.empty() ? "." : folder;
  // Each probe name carries the process id and an attempt number. A name already taken tries the
  // next one, any other failure means no write access, and 100 taken names also give false.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring probe =
        win32::Widen(JoinPath(dir, ".rotu-write-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                       std::to_string(attempt)));
    // CREATE_NEW never reuses an existing file, and FILE_FLAG_DELETE_ON_CLOSE removes the probe
    // when its handle is closed.
    HANDLE handle = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle);
      return true;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

OsError MakeDirectory(const std::string& path) {
  // An existing folder gives ERROR_ALREADY_EXISTS (183) from GetLastError.
  return ::CreateDirectoryW(win32::Widen(path).c_str(), nullptr)
             ? kOk
             : static_cast<OsError>(::GetLastError());
}

OsError ListFiles(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  const std::string pattern = JoinPath(dir.empty() ? "." : dir, "*");
  WIN32_FIND_DATAW entry;
  HANDLE find = ::FindFirstFileW(win32::Widen(pattern).c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    // An empty folder has no entry at all, not even "." on some file systems.
    return err == ERROR_FILE_NOT_FOUND ? kOk : static_cast<OsError>(err);
  }
  do {
    // Entries with the directory attribute, "." and ".." among them, are skipped.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      names->push_back(win32::Narrow(entry.cFileName));
    }
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
  return kOk;
}

}  // namespace rotu::platform
