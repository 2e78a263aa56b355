#include "platform/regional.h"

#include "platform/text.h"

#ifdef _WIN32
#include "platform/win32.h"
#else
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#endif

namespace rotu::platform {
namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The separators are single characters in the engine. Locales whose thousands separator is a
// (narrow) no-break space give a blank; one without a thousands separator (the C locale) gets
// the mark that is not the decimal separator.
char DecimalSeparatorFrom(std::string_view radix) {
  return (radix.size() == 1 && static_cast<unsigned char>(radix[0]) < 0x80) ? radix[0] : '.';
}

char ThousandsSeparatorFrom(std::string_view sep, char decimal) {
  if (sep.size() == 1 && static_cast<unsigned char>(sep[0]) < 0x80) return sep[0];
  // U+00A0, U+202F and U+2009 in UTF-8, or 0xA0 in the ISO 8859 code sets.
  if (sep == "\xC2\xA0" || sep == "\xE2\x80\xAF" || sep == "\xE2\x80\x89" || sep == "\xA0") {
    return ' ';
  }
  return decimal == ',' ? '.' : ',';
}

}  // namespace

void ParseLocaleName(std::string_view name, std::string* language, std::string* territory) {
  language->clear();
  territory->clear();
  size_t i = 0;
  while (i < name.size() && IsAsciiLetter(name[i]))
    ++i;
  // "C", "POSIX" and paths to locale files name no language.
  if (i < 2 || i > 3) return;
  if (i < name.size() && name[i] != '_' && name[i] != '-' && name[i] != '.' && name[i] != '@') {
    return;
  }
  for (size_t k = 0; k < i; ++k)
    *language += Lower(name[k]);
  // "es_ES" on POSIX systems, "es-ES" on Windows.
  if (i < name.size() && (name[i] == '_' || name[i] == '-')) {
    for (size_t k = i + 1; k < name.size() && IsAsciiLetter(name[k]); ++k) {
      *territory += UpperAscii(name[k]);
    }
  }
}

std::string ShortDateFormatFromStrftime(std::string_view d_fmt, char* separator) {
  std::string out;
  for (size_t i = 0; i < d_fmt.size(); ++i) {
    if (d_fmt[i] != '%') {
      out += d_fmt[i];
      continue;
    }
    // Flags, width and the E/O modifiers carry nothing the picture keeps but "no padding"
    // ("%-d" is a day without its leading zero).
    bool unpadded = false;
    ++i;
    while (i < d_fmt.size() && (d_fmt[i] == '-' || d_fmt[i] == '_' || d_fmt[i] == '0' ||
                                d_fmt[i] == '^' || d_fmt[i] == '#' || d_fmt[i] == 'E' ||
                                d_fmt[i] == 'O' || (d_fmt[i] >= '1' && d_fmt[i] <= '9'))) {
      if (d_fmt[i] == '-' || d_fmt[i] == '_') unpadded = true;
      ++i;
    }
    if (i >= d_fmt.size()) break;
    switch (d_fmt[i]) {
      case 'd':
        out += unpadded ? "d" : "dd";
        break;
      case 'e':
        out += "d";
        break;
      case 'm':
        out += unpadded ? "M" : "MM";
        break;
      case 'Y':
        out += "yyyy";
        break;
      case 'y':
        out += "yy";
        break;
      case 'b':
      case 'h':
        out += "MMM";
        break;
      case 'B':
        out += "MMMM";
        break;
      case 'a':
        out += "ddd";
        break;
      case 'A':
        out += "dddd";
        break;
      case 'F':
        out += "yyyy-MM-dd";
        break;
      case 'D':
        out += "MM/dd/yy";
        break;
      case '%':
        out += '%';
        break;
      case 'n':
      case 't':
        out += ' ';
        break;
      default:
        break;  // fields a short date has no place for
    }
  }
  *separator = DateSeparatorOf(out);
  return out;
}

char DateSeparatorOf(std::string_view picture) {
  // The first literal between the first two fields, a blank only when nothing else stands there.
  auto is_field = [](char c) { return c == 'd' || c == 'M' || c == 'y'; };
  size_t i = 0;
  while (i < picture.size() && !is_field(picture[i]))
    ++i;
  while (i < picture.size() && is_field(picture[i]))
    ++i;
  char separator = 0;
  for (; i < picture.size() && !is_field(picture[i]); ++i) {
    if (picture[i] == '\'') continue;  // Win32 pictures quote their literal text
    if (picture[i] != ' ') return picture[i];
    separator = ' ';
  }
  return separator == 0 ? '/' : separator;
}

#ifndef _WIN32
namespace {

// The locale a category takes from the environment, by the C library's precedence.
std::string EnvironmentLocale(const char* category_variable) {
  for (const char* variable : {"LC_ALL", category_variable, "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

struct LocaleFormats {
  std::string d_fmt = "%m/%d/%y";
  std::string radix = ".";
  std::string thousands;
};

// Reads a locale's data through a locale object of its own, so the process locale (and any
// other thread's view of it) never changes.
LocaleFormats ReadLocaleFormats(const std::string& name) {
  LocaleFormats out;
  locale_t loc = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) {
    loc = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return out;
  }
  out.d_fmt = ::nl_langinfo_l(D_FMT, loc);
  out.radix = ::nl_langinfo_l(RADIXCHAR, loc);
  out.thousands = ::nl_langinfo_l(THOUSEP, loc);
  ::freelocale(loc);
  return out;
}

}  // namespace

RegionalSettings RegionalSettingsForLocale(const std::string& locale_name) {
  RegionalSettings out;
  ParseLocaleName(locale_name, &out.language, &out.territory);
  const LocaleFormats formats = ReadLocaleFormats(locale_name);
  out.short_date_format = ShortDateFormatFromStrftime(formats.d_fmt, &out.date_separator);
  out.decimal_separator = DecimalSeparatorFrom(formats.radix);
  out.thousands_separator = ThousandsSeparatorFrom(formats.thousands, out.decimal_separator);
  return out;
}

namespace {

std::string LocaleItem(const std::string& locale_name, nl_item item) {
  locale_t loc = ::newlocale(LC_TIME_MASK, locale_name.c_str(), static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return "";
  std::string out = ::nl_langinfo_l(item, loc);
  ::freelocale(loc);
  return out;
}

}  // namespace

std::string WeekdayName(const std::string& locale_name, int weekday) {
  return LocaleItem(locale_name, static_cast<nl_item>(DAY_1 + ((weekday % 7) + 7) % 7));
}

std::string MonthName(const std::string& locale_name, int month) {
  return LocaleItem(locale_name, static_cast<nl_item>(MON_1 + ((month + 11) % 12 + 12) % 12));
}

RegionalSettings ReadRegionalSettings() {
  RegionalSettings out = RegionalSettingsForLocale(EnvironmentLocale("LC_TIME"));
  const std::string numeric = EnvironmentLocale("LC_NUMERIC");
  if (numeric != EnvironmentLocale("LC_TIME")) {
    const RegionalSettings numbers = RegionalSettingsForLocale(numeric);
    out.decimal_separator = numbers.decimal_separator;
    out.thousands_separator = numbers.thousands_separator;
  }
  return out;
}

#else

namespace {

std::string LocaleInfo(const std::wstring& locale, LCTYPE type) {
  wchar_t buffer[128];
  const int n = ::GetLocaleInfoEx(locale.c_str(), type, buffer, 128);
  return n > 1 ? win32::Narrow(std::wstring_view(buffer, static_cast<size_t>(n - 1))) : "";
}

RegionalSettings SettingsOf(const std::wstring& locale) {
  RegionalSettings out;
  out.language = LocaleInfo(locale, LOCALE_SISO639LANGNAME);
  out.territory = LocaleInfo(locale, LOCALE_SISO3166CTRYNAME);
  const std::string picture = LocaleInfo(locale, LOCALE_SSHORTDATE);
  if (!picture.empty()) {
    out.short_date_format = picture;
    out.date_separator = DateSeparatorOf(picture);
  }
  out.decimal_separator = DecimalSeparatorFrom(LocaleInfo(locale, LOCALE_SDECIMAL));
  out.thousands_separator =
      ThousandsSeparatorFrom(LocaleInfo(locale, LOCALE_STHOUSAND), out.decimal_separator);
  return out;
}

// The Windows name of a locale given either way ("es-ES", "es_ES.UTF-8"); "" for C and POSIX.
std::wstring WindowsLocaleName(const std::string& locale_name) {
  std::string language;
  std::string territory;
  ParseLocaleName(locale_name, &language, &territory);
  if (language.empty())
    return win32::Widen(locale_name == "C" || locale_name == "POSIX" ? "" : locale_name);
  return win32::Widen(territory.empty() ? language : language + "-" + territory);
}

}  // namespace

std::string WeekdayName(const std::string& locale_name, int weekday) {
  const std::wstring name = WindowsLocaleName(locale_name);
  if (name.empty() || !::IsValidLocaleName(name.c_str())) return "";
  // LOCALE_SDAYNAME1 is Monday, LOCALE_SDAYNAME7 Sunday.
  const int day = ((weekday % 7) + 7) % 7;
  return LocaleInfo(name, day == 0 ? LOCALE_SDAYNAME7 : LOCALE_SDAYNAME1 + day - 1);
}

std::string MonthName(const std::string& locale_name, int month) {
  const std::wstring name = WindowsLocaleName(locale_name);
  if (name.empty() || !::IsValidLocaleName(name.c_str())) return "";
  return LocaleInfo(name, LOCALE_SMONTHNAME1 + ((month + 11) % 12 + 12) % 12);
}

RegionalSettings RegionalSettingsForLocale(const std::string& locale_name) {
  // Windows names a locale "es-ES"; a POSIX name ("es_ES.UTF-8") is taken as the same place.
  const std::wstring wide = WindowsLocaleName(locale_name);
  if (wide.empty() || !::IsValidLocaleName(wide.c_str())) {
    RegionalSettings out;
    ParseLocaleName(locale_name, &out.language, &out.territory);
    return out;
  }
  return SettingsOf(wide);
}

RegionalSettings ReadRegionalSettings() {
  // The user's own regional settings, as Control Panel keeps them.
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) return RegionalSettings{};
  return SettingsOf(name);
}
#endif

namespace {

// The length of the run of `lower` (in either case) at `at`.
int CountRun(std::string_view text, size_t at, char lower) {
  int n = 0;
  while (at + static_cast<size_t>(n) < text.size() &&
         Lower(text[at + static_cast<size_t>(n)]) == lower) {
    ++n;
  }
  return n;
}

// `value` in decimal with at least `width` digits.
void AppendNumber(std::string& out, int value, int width) {
  const std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

}  // namespace

std::string FormatDateTime(std::string_view picture, const DateTime& when, char date_separator,
                           char time_separator) {
  std::string out;
  bool after_hour = false;
  for (size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    if (c == '"' || c == '\'') {
      const size_t end = picture.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? picture.size() : end;
      out.append(picture.substr(i + 1, stop - i - 1));
      i = stop + 1;
      continue;
    }
    int run = 1;
    switch (Lower(c)) {
      case 'd':
        run = CountRun(picture, i, 'd');
        AppendNumber(out, when.day, run >= 2 ? 2 : 1);
        after_hour = false;
        break;
      case 'm':
        run = CountRun(picture, i, 'm');
        AppendNumber(out, after_hour ? when.minute : when.month, run >= 2 ? 2 : 1);
        after_hour = false;
        break;
      case 'y':
        run = CountRun(picture, i, 'y');
        if (run <= 2)
          AppendNumber(out, when.year % 100, 2);
        else
          AppendNumber(out, when.year, 4);
        after_hour = false;
        break;
      case 'h':
        run = CountRun(picture, i, 'h');
        AppendNumber(out, when.hour, run >= 2 ? 2 : 1);
        after_hour = true;
        break;
      case 'n':
        run = CountRun(picture, i, 'n');
        AppendNumber(out, when.minute, run >= 2 ? 2 : 1);
        after_hour = false;
        break;
      case 's':
        run = CountRun(picture, i, 's');
        AppendNumber(out, when.second, run >= 2 ? 2 : 1);
        after_hour = false;
        break;
      case '/':
        out += date_separator;
        break;
      case ':':
        out += time_separator;
        break;
      default:
        out += c;
        break;
    }
    i += static_cast<size_t>(run);
  }
  return out;
}

}  // namespace rotu::platform
