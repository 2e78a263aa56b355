#pragma once

#include <string>

namespace rotu::platform {

// A library loaded at run time (a DLL on Windows, a shared object elsewhere), for the optional
// parts the program can do without: it stays loaded until the object goes. Move-only.
class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads a library by path, or by file name alone from the system's library search path. False,
  // with the system's reason in `*error`, when it cannot be loaded.
  bool Load(const std::string& name, std::string* error);
  bool IsLoaded() const { return handle_ != nullptr; }
  // The address of an exported function or variable; nullptr when the library has none.
  void* Symbol(const char* name) const;

 private:
  void Unload();
  void* handle_ = nullptr;
};

}  // namespace rotu::platform
