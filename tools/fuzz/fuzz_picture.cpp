// Formats numbers and dates through arbitrary display pictures (users type them in the designer):
// never a crash, a hang or runaway output. Input: an 8-byte number, then the picture.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "report/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rotu::report;
  if (size < 8) return 0;
  double value = 0;
  std::memcpy(&value, data, sizeof value);
  const std::string_view picture(reinterpret_cast<const char*>(data) + 8, size - 8);
  FormatSettings settings;
  settings.decimal_separator = (data[0] & 1) != 0 ? ',' : '.';
  settings.thousands_separator = settings.decimal_separator == ',' ? '.' : ',';
  // A number prints at most its digits (a double has up to 309 before the point), its
  // separators and the picture's own text.
  const std::string number = FormatFloat(picture, value, settings);
  if (number.size() > 4 * picture.size() + 1024) std::abort();
  DateTime when;
  when.year = 1 + data[1] * 40;
  when.month = 1 + data[2] % 12;
  when.day = 1 + data[3] % 28;
  when.hour = data[4] % 24;
  when.minute = data[5] % 60;
  when.second = data[6] % 60;
  const std::string date = FormatDateTime(picture, when, settings);
  if (date.size() > 4 * picture.size() + 64) std::abort();
  DisplayText(FieldValue::Number(value), picture, settings);
  return 0;
}
