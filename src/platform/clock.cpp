/*
 * Reads the local calendar date and time, a monotonic millisecond counter, and sleeps. Each has a
 * Win32 branch (GetLocalTime, GetTickCount64) and a POSIX branch (time with localtime_r,
 * steady_clock). The POSIX branches convert the C struct tm conventions to the 1-based month and
 * full year of LocalDate.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

#ifdef _WIN32
#include "platform/win32.h"
#endif

namespace rotu::platform {

LocalDate Today() {
#ifdef _WIN32
  SYSTEMTIME local = {};
  ::GetLocalTime(&local);
  return LocalDate{local.wYear, local.wMonth, local.wDay};
#else
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  // tm_year counts years from 1900 and tm_mon counts months from 0, hence the two offsets.
  return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
#endif
}

LocalTime Now() {
#ifdef _WIN32
  SYSTEMTIME local = {};
  ::GetLocalTime(&local);
  return LocalTime{LocalDate{local.wYear, local.wMonth, local.wDay}, local.wHour, local.wMinute,
                   local.wDayOfWeek};
#else
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  // tm_wday and SYSTEMTIME's wDayOfWeek both use 0 for Sunday, so neither branch converts the
  // weekday.
  return LocalTime{LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, local.tm_hour,
                   local.tm_min, local.tm_wday};
#endif
}

uint64_t TickCountMs() {
#ifdef _WIN32
  return ::GetTickCount64();
#else
  // steady_clock never goes backwards, and its epoch is unspecified, like the tick count's start.
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
#endif
}

void SleepMs(uint32_t ms) {
  // Sleeps for at least ms milliseconds; 0 only yields.
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace rotu::platform
