#include "support/host.h"

#ifdef _WIN32
#include "platform/win32.h"
#endif

namespace rotu::testing {

bool RunningUnderWine() {
#ifdef _WIN32
  // Wine's ntdll exports its version; Windows's does not.
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace rotu::testing
