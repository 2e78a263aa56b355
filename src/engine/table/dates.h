#pragma once

#include <string>
#include <string_view>

namespace rotu::platform {
struct RegionalSettings;
}

namespace rotu::engine {

// ---------------------------------------------------------------------------------------------
// Dates
//
// A date value is a double holding a Julian day number: for year y and day-of-year n it is
// n + D(y) + 1721425, with D(y) = 365(y-1) + (y-1) div 4 + (y-1) div 400 - (y-1) div 100 for
// y >= 2 and 0 for y <= 1 (so years 0 and 1 share their day numbers, as the POS programs'
// index keys do). The blank date is 1e100. Tables store dates as eight characters "YYYYMMDD",
// eight blanks when blank.
//
// Date text follows one of nine format types:
//
//   TYPE  DTOC LAYOUT  TEXT CONVERSION LAYOUT  NAMES
//     0   MM/DD/YY     MM/DD/YY                English
//     1   YY.MM.DD     YY.MM.DD                English
//     2   DD/MM/YY     DD/MM/YY                English
//     3   DD-MM-YY     DD-MM-YY                Italian
//     4   DD.MM.YY     DD.MM.YY                French
//     5   DD.MM.YY     DD.MM.YY                German
//     6   DD.MM.YY     DD.MM.YY                Spanish
//     7   DD.MM.YY     DD.MM.YY                French
//     8   DD/MM/YY     DD.MM.YY                Russian
//
// with YY four digits when the century setting is on. The text conversion layout is the one
// stored date fields are shown in and the one date text is converted back from. Text read in
// a type's order takes its separator from the text itself ("/", else "-", else "."), so text
// written in either layout of type 8 reads back.
// ---------------------------------------------------------------------------------------------

inline constexpr double kBlankDate = 1e100;
// 1 January of year 0 and 31 December 9999: the day numbers that have a text form.
inline constexpr double kFirstDay = 1721426;
inline constexpr double kLastDay = 5373484;

// The engine's date settings (one per engine).
struct DateSettings {
  int type = 0;         // date format type 0..8
  bool century = true;  // years shown with four digits
  int pivot = 1956;     // two-digit years below pivot % 100 belong to the next century
  char decimal_separator = ',';
  char thousands_separator = '.';
  // The short date format and date separator the rest of the system formats dates with (the
  // platform's regional short date format on the POS stations). Taken from the regional
  // settings at start-up and set by SetDateType.
  std::string short_date_format = "MM/dd/yyyy";
  char date_separator = '/';
};

// --- Day numbers and stored dates ------------------------------------------------------------

// The day number of (y, m, d), or the blank date when the date is not valid (y < 0, m outside
// 1..12 or d outside the month).
double DateToJulian(int year, int month, int day);
// Takes a day number apart; false (and zeros) outside kFirstDay..kLastDay, NaN included.
// A fractional day number counts as its whole day.
bool JulianToDate(double julian, int* year, int* month, int* day);
// "YYYYMMDD" to a day number; anything but eight digits forming a valid date is blank.
double DtosToJulian(std::string_view yyyymmdd);
// A day number as "YYYYMMDD"; eight blanks outside kFirstDay..kLastDay.
std::string JulianToDtos(double julian);

// --- Date text --------------------------------------------------------------------------------

// A day number as text in the current type (DTOC); the type's blank text outside the range.
std::string JulianToDtoc(const DateSettings& settings, double julian);
// Date text in the current type to a day number (CTOD), read with the century forced on;
// unreadable text or an invalid date gives the blank date.
double CtodToJulian(const DateSettings& settings, std::string_view text);
// Date text in the current type's order to the month-first form MM/DD/YY (MM/DD/YYYY with the
// century on). Text without any of the separators "/", "-", "." is returned unchanged; all
// three parts empty give "  /  /" followed by the year blanks.
std::string DtocToAmerican(const DateSettings& settings, std::string_view text);
// The reverse: month-first text to the current type's text conversion layout.
std::string AmericanToDtoc(const DateSettings& settings, std::string_view text);

// The blank text of the current type ("  /  /  ", "  .  .    ", ...).
std::string BlankDateText(const DateSettings& settings);

// Weekday (CDOW) and month (CMONTH) names of date text in the current type, in the type's
// language at its width; ten (CDOW) or nine (CMONTH) blanks when the text is not a date.
std::string WeekdayName(const DateSettings& settings, std::string_view text);
std::string MonthName(const DateSettings& settings, std::string_view text);
// DOW: 1 = Sunday ... 7 = Saturday; 0 when the text is not a date.
int DayOfWeek(const DateSettings& settings, std::string_view text);
// DAY, MONTH, YEAR of date text in the current type; an unreadable part gives 0. With the
// century off a two-digit year is returned as its two digits.
int DayOf(const DateSettings& settings, std::string_view text);
int MonthOf(const DateSettings& settings, std::string_view text);
int YearOf(const DateSettings& settings, std::string_view text);

// --- Date fields of the work areas -----------------------------------------------------------

// The eight stored characters rearranged into the current type's text conversion layout:
// MM/DD/YY for type 0, YY.MM.DD for type 1, DD/MM/YY for type 2, DD-MM-YY for type 3 and
// DD.MM.YY for types 4 to 8, the year as four characters with the century on, else its last
// two. The characters are moved, not checked, so whatever a field holds reads back the same;
// a blank stored date gives the pattern with blanks ("  /  /  ").
std::string DtosToDtoc(const DateSettings& settings, std::string_view yyyymmdd);
// Takes date text apart in the current type's order. The separator is taken from the text
// ("/", else "-", else "."), leading blanks are skipped and the text ends at the next blank.
// Each part must be digits: day and month one or two, the year one to four; a year of one or
// two digits is completed by the two-digit-year window. The parts are not checked as a
// calendar date (IsValidDateText does that), so a stored value such as 31 February survives
// being read and written back. False, with zeros, when the text cannot be taken apart.
bool SplitDateText(const DateSettings& settings, std::string_view text, int* year, int* month,
                   int* day);
// Whether the text is a valid date in the current type's order.
bool IsValidDateText(const DateSettings& settings, std::string_view text);

// --- Names ------------------------------------------------------------------------------------

enum class DateLanguage { kEnglish, kItalian, kFrench, kGerman, kSpanish, kRussian };

// The language of a type's day and month names.
DateLanguage DateLanguageOf(int type);
// Names in OEM bytes (French and German in code page 850, Russian in 866), blank-padded to the
// language's width. `dow` is 1 = Sunday ... 7 = Saturday, `month` 1 ... 12; out of range gives
// an empty view.
std::string_view WeekdayNameOf(DateLanguage language, int dow);
std::string_view MonthNameOf(DateLanguage language, int month);

// --- Settings ----------------------------------------------------------------------------------

// Sets the format type (above 8, or negative, becomes 0) and the short date format the rest of
// the system uses: "dd.MM.yyyy" with the century on, "dd.MM.yy" off, with separator "/".
void SetDateType(DateSettings& settings, int type);

// The start-up choice, in its two steps. First, when the engine starts, from the user's
// language: German 5; English 0 for the United States, else 2; Spanish 6; French 7 for Canada,
// else 4; Italian 3; Russian 8; any other 0; separators "," and "."; pivot current year - 70.
void ChooseDateSettingsByLanguage(DateSettings& settings,
                                  const platform::RegionalSettings& regional, int current_year);
// Then, when the dataset layer starts, from the regional settings: the separators, the century
// (the short date format contains "yyyy", any case) and the type from the short date format:
// starting with a day 3 when the date separator is "-", 5 when it is ".", else 2; starting with
// a year 1; otherwise 0. The short date format and separator are kept; pivot current year - 70.
void ApplyRegionalDateSettings(DateSettings& settings, const platform::RegionalSettings& regional,
                               int current_year);
// Both steps, one after the other.
DateSettings StartupDateSettings(const platform::RegionalSettings& regional, int current_year);

}  // namespace rotu::engine
