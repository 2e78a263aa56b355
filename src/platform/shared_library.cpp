/*
 * Holds one run-time library handle. Load opens it with LoadLibraryW on Windows or dlopen
 * elsewhere, Symbol looks names up in it, and Unload closes it. Load, move assignment and the
 * destructor each call Unload first, so an open handle is never overwritten. A move leaves the
 * source holding nullptr, so only one object ever closes a handle.
 */
#include "platform/shared_library.h"

#include <utility>

#ifdef _WIN32
#include "platform/win32.h"
#else
#include <dlfcn.h>
#endif

namespace rotu::platform {

SharedLibrary::~SharedLibrary() {
  Unload();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    Unload();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

bool SharedLibrary::Load(const std::string& name, std::string* error) {
  Unload();
#ifdef _WIN32
  handle_ = ::LoadLibraryW(win32::Widen(name).c_str());
  if (handle_ == nullptr) {
    *error = name + ": Windows error " + std::to_string(::GetLastError());
    return false;
  }
#else
  // RTLD_NOW resolves every symbol at once, so a library with an unresolved reference fails here
  // rather than at a later call.
  handle_ = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = ::dlerror();
    *error = reason != nullptr ? reason : name + ": cannot be loaded";
    return false;
  }
#endif
  return true;
}

void* SharedLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
#ifdef _WIN32
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
  return ::dlsym(handle_, name);
#endif
}

void SharedLibrary::Unload() {
  if (handle_ == nullptr) return;
#ifdef _WIN32
  ::FreeLibrary(static_cast<HMODULE>(handle_));
#else
  ::dlclose(handle_);
#endif
  handle_ = nullptr;
}

}  // namespace rotu::platform
