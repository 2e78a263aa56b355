/*
 * Converts between UTF-8 and UTF-16 with the Win32 code-page calls, each in two passes: the first
 * asks for the output length and the second fills a string of that size. Empty input, or a failed
 * length query, gives an empty string.
 */
#include "platform/win32.h"

namespace rotu::platform::win32 {
namespace {

std::wstring Convert(UINT codepage, DWORD flags, std::string_view text) {
  std::wstring out;
  if (text.empty()) return out;
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(codepage, flags, text.data(), size, nullptr, 0);
  if (length <= 0) return out;
  out.resize(static_cast<size_t>(length));
  ::MultiByteToWideChar(codepage, flags, text.data(), size, out.data(), length);
  return out;
}

}  // namespace

std::wstring Widen(std::string_view text) {
  std::wstring out = Convert(CP_UTF8, MB_ERR_INVALID_CHARS, text);
  // An empty result from non-empty text is taken as strict UTF-8 decoding having rejected it, so
  // the ANSI code page is tried instead.
  if (out.empty() && !text.empty()) out = Convert(CP_ACP, 0, text);
  return out;
}

std::string Narrow(std::wstring_view text) {
  std::string out;
  if (text.empty()) return out;
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return out;
  out.resize(static_cast<size_t>(length));
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

}  // namespace rotu::platform::win32
