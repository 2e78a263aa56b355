#pragma once

namespace rotu::engine {

// The engine's date settings (one per engine).
struct DateSettings {
  int type = 0;          // date format type 0..8
  bool century = true;   // years shown with four digits
  int pivot = 1956;      // two-digit years below pivot % 100 belong to the next century
  char decimal_separator = ',';
  char thousands_separator = '.';
};

}  // namespace rotu::engine
