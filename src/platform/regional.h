#pragma once

#include <string>
#include <string_view>

namespace rotu::platform {

// The user's language and regional settings, as the engine's date and number settings are
// chosen from them at start-up. On the POS stations these are the Win32 user language and
// regional settings; here they come from the process locale. A value can also be built by hand
// (tests, or a setting that overrides the locale).
struct RegionalSettings {
  std::string language;   // ISO 639 code in lower case ("es", "en"); "" for the C locale
  std::string territory;  // ISO 3166 code in upper case ("ES", "US", "CA"); may be ""
  // The short date format as a Win32 picture: "d"/"dd" day, "M"/"MM" month, "yy"/"yyyy" year,
  // other characters literal ("dd/MM/yyyy").
  std::string short_date_format = "MM/dd/yy";
  char date_separator = '/';
  char decimal_separator = '.';
  char thousands_separator = ',';
};

// The user's settings. On Windows, the user's regional settings (the user default locale). On
// POSIX systems, the process's environment: language and date format from the locale named by
// LC_ALL, else LC_TIME, else LANG; separators from LC_ALL, else LC_NUMERIC, else LANG. The
// locale data is read without changing the process locale. A locale that is not installed
// reads as the C locale (its language is still taken from the name).
RegionalSettings ReadRegionalSettings();

// The settings of one named locale ("de_DE.UTF-8"; on Windows also "de-DE"); the C locale's
// formats when the locale is not installed (or not known to Windows).
RegionalSettings RegionalSettingsForLocale(const std::string& locale_name);

// The name of a weekday (0 Sunday to 6) and of a month (1 to 12) in a locale's language, as the
// locale writes it in a date ("lunes", "marzo"); "" when the locale is not installed (or not known
// to Windows).
std::string WeekdayName(const std::string& locale_name, int weekday);
std::string MonthName(const std::string& locale_name, int month);

// Language and territory of a locale name "ll_TT.codeset@modifier" or "ll-TT" ("C" and "POSIX"
// have neither).
void ParseLocaleName(std::string_view name, std::string* language, std::string* territory);

// A date and time of day.
struct DateTime {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// A date and time as display text, through a picture: d dd (day), m mm (month; minutes right
// after h or hh), yy yyyy (year), h hh (hour), n nn (minutes), s ss (seconds), '/' the date
// separator, ':' the time separator, text in double or single quotes as it stands; letters are
// not case-sensitive, so the short date format ("dd/MM/yyyy") is such a picture too.
std::string FormatDateTime(std::string_view picture, const DateTime& when, char date_separator,
                           char time_separator);

// A C-library date format (nl_langinfo D_FMT: "%d/%m/%Y") as a Win32 short date picture
// ("dd/MM/yyyy"); `*separator` receives the first literal character between two fields ('/'
// when there is none).
std::string ShortDateFormatFromStrftime(std::string_view d_fmt, char* separator);

// The date separator of a Win32 short date picture: the first literal character between its
// first two fields ('/' when there is none).
char DateSeparatorOf(std::string_view picture);

}  // namespace rotu::platform
