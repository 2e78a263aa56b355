#pragma once

#include <cstdint>

namespace rotu::platform {

struct LocalDate {
  int year = 1900;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

struct LocalTime {
  LocalDate date;
  int hour = 0;  // 0..23
  int minute = 0;
  int weekday = 0;  // 0 = Sunday
};

// Today's date in the local time zone.
LocalDate Today();
// The date and time now in the local time zone.
LocalTime Now();
// Milliseconds from an arbitrary start, never going backwards (the Win32 tick count).
uint64_t TickCountMs();
// Sleeps for `ms` milliseconds.
void SleepMs(uint32_t ms);

}  // namespace rotu::platform
