// Reads arbitrary text as a date in each date type (CTOD: what users type into date boxes and
// filters): never a crash; a date it reads must print back (DTOC, century on) as text that reads
// to the same day. Input: a byte choosing the type, then the text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/table/dates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rotu::engine;
  if (size < 1) return 0;
  DateSettings settings;
  settings.type = data[0] % 9;
  settings.century = (data[0] & 0x80) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const double day = CtodToJulian(settings, text);
  DtocToAmerican(settings, text);
  WeekdayName(settings, text);
  MonthName(settings, text);
  DayOfWeek(settings, text);
  int year = 0;
  int month = 0;
  int dd = 0;
  if (!JulianToDate(day, &year, &month, &dd)) return 0;
  DateSettings four_digits = settings;
  four_digits.century = true;
  if (CtodToJulian(four_digits, JulianToDtoc(four_digits, day)) != day) std::abort();
  return 0;
}
