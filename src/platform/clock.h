#pragma once

#include <cstdint>

namespace rotu::platform {

struct LocalDate {
  int year = 1900;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

// Today's date in the local time zone.
LocalDate Today();
// Milliseconds from an arbitrary start, never going backwards (the Win32 tick count).
uint64_t TickCountMs();
// Sleeps for `ms` milliseconds.
void SleepMs(uint32_t ms);

}  // namespace rotu::platform
