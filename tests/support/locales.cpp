#include "support/locales.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>

// The C library keeps the search path it builds from LOCPATH each time it loads a locale (the
// test locales, for setlocale and for reading the regional settings), which the leak checker
// would report.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:__argz_add_sep\n";
}
#endif

namespace rotu::testing {

const std::string& TestLocalePath() {
#ifdef _WIN32
  // Windows has its locales built in; nothing to compile.
  static const std::string path;
  return path;
#else
  static const std::string path = [] {
    const std::filesystem::path dir = std::filesystem::path(ROTU_BINARY_DIR) / "test-locales";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const char* name : {"de_DE", "fr_CA", "es_ES"}) {
      const std::filesystem::path target = dir / (std::string(name) + ".UTF-8");
      if (std::filesystem::exists(target)) continue;
      // Compiled beside the target and renamed, so an interrupted run leaves no half locale.
      const std::filesystem::path partial =
          dir / (std::string(name) + ".partial" + std::to_string(::getpid()));
      std::filesystem::remove_all(partial, ec);
      const std::string command = std::string("localedef -i ") + name + " -f UTF-8 " +
                                  partial.string() + " >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) return std::string();
      std::filesystem::rename(partial, target, ec);
      if (ec) std::filesystem::remove_all(partial, ec);  // another run was first
    }
    return dir.string();
  }();
  return path;
#endif
}

namespace {

void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  ::_putenv_s(name, value == nullptr ? "" : value);  // "" removes the variable
#else
  if (value == nullptr) {
    ::unsetenv(name);
  } else {
    ::setenv(name, value, 1);
  }
#endif
}

}  // namespace

void ScopedEnv::Set(const char* name, const char* value) {
  if (saved_.end() ==
      std::find_if(saved_.begin(), saved_.end(), [&](const auto& s) { return s.first == name; })) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  SetVariable(name, value);
}

ScopedEnv::~ScopedEnv() {
  for (const auto& [name, value] : saved_)
    SetVariable(name.c_str(), value ? value->c_str() : nullptr);
}

SpanishLocale::SpanishLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
#ifdef _WIN32
  // The C runtime's Spanish, as a Spanish Windows gives it to the program.
  active_ = std::setlocale(LC_ALL, "Spanish_Spain.1252") != nullptr &&
            std::string(std::localeconv()->decimal_point) == ",";
#else
  const std::string& path = TestLocalePath();
  if (path.empty()) return;
  env_.Set("LOCPATH", path.c_str());
  env_.Set("LC_ALL", "es_ES.UTF-8");
  env_.Set("LANG", "es_ES.UTF-8");
  active_ = std::setlocale(LC_ALL, "es_ES.UTF-8") != nullptr &&
            std::string(std::localeconv()->decimal_point) == ",";
#endif
}

SpanishLocale::~SpanishLocale() {
  std::setlocale(LC_ALL, previous_.c_str());
}

}  // namespace rotu::testing
