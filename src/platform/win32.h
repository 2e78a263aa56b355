#pragma once

// Windows only: the Win32 headers as the platform layer includes them, and the conversions
// between the program's UTF-8 text and the UTF-16 of the wide Win32 calls.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef NOGDI
#define NOGDI
#endif
#include <windows.h>
// Names the program uses for its own functions.
#undef DeleteFile
#undef OemToAnsi
#undef AnsiToOem

#include <string>
#include <string_view>

namespace rotu::platform::win32 {

// UTF-8 to UTF-16. Text that is not valid UTF-8 (a folder name typed on a station and kept in
// ROTU.INI in the ANSI code page) is read in the system's ANSI code page instead.
std::wstring Widen(std::string_view text);
// UTF-16 to UTF-8.
std::string Narrow(std::wstring_view text);

}  // namespace rotu::platform::win32
