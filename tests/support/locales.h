#pragma once

// Real locale data for the tests: de_DE, fr_CA and es_ES compiled with localedef (the locales
// package) into the build folder once, and found through LOCPATH. A test machine usually has
// only the C locales installed.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rotu::testing {

// The folder holding the compiled test locales, or "" when localedef could not compile them.
const std::string& TestLocalePath();

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv();

  // nullptr unsets the variable.
  void Set(const char* name, const char* value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// While it lives, the process runs in Spanish as a shop's machine does once a Qt application
// object exists: LOCPATH names the test locales, LC_ALL and LANG say es_ES.UTF-8, and the C
// library's locale is switched to it (its decimal point is ","); on Windows the C runtime's
// locale becomes Spanish_Spain.1252. Puts all of it back after.
// `active()` is false when the locale could not be made; the test should then be skipped.
class SpanishLocale {
 public:
  SpanishLocale();
  ~SpanishLocale();
  SpanishLocale(const SpanishLocale&) = delete;
  SpanishLocale& operator=(const SpanishLocale&) = delete;

  bool active() const { return active_; }

 private:
  ScopedEnv env_;
  std::string previous_;
  bool active_ = false;
};

}  // namespace rotu::testing
