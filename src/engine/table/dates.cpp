/*
 * Converts between calendar dates, floating day numbers, the eight-character stored form YYYYMMDD
 * and display text in nine layout types (0 to 8), each of which fixes a part order, a separator
 * and a name language. Text is read by turning it into the month-first form MM/DD/YY[YY] with
 * DtocToAmerican and reading that back with ReadAmerican, so every text reader shares one parser.
 * Two-digit years are completed by a pivot window held in DateSettings. The settings come from
 * regional data: StartupDateSettings runs the language-based choice and then the regional one, and
 * the second step's values are the ones kept.
 */
#include "engine/table/dates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/regional.h"
#include "platform/text.h"

namespace rotu::engine {
namespace {

// Added to every day number; for example 1 January of year 1 has n = 1 and D(1) = 0, giving
// 1721426.
constexpr int64_t kJulianBase = 1721425;
// Days before the first of each month (and the days of the year) outside leap years.
constexpr int kCumulativeDays[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

bool IsLeapYear(int64_t y) {
  // Gregorian rule: 2000 is a leap year, 1900 is not.
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysInYear(int64_t y) {
  return IsLeapYear(y) ? 366 : 365;
}
int DaysInMonth(int64_t y, int m) {
  if (m == 2) return IsLeapYear(y) ? 29 : 28;
  // m must be 1 to 12; the difference of neighbouring table entries gives the length, e.g. April
  // is 120 - 90 = 30.
  return kCumulativeDays[m] - kCumulativeDays[m - 1];
}

// D(y): the days of the years before y, 0 for years 0 and 1.
int64_t DaysBeforeYear(int64_t y) {
  if (y <= 1) return 0;
  const int64_t p = y - 1;
  // Example: y = 2024 gives p = 2023 and 738395 + 505 + 5 - 20 = 738885.
  return 365 * p + p / 4 + p / 400 - p / 100;
}

int NormalType(int type) {
  // Any type outside 0 to 8 is treated as type 0 by every helper that goes through here.
  return (type < 0 || type > 8) ? 0 : type;
}

enum class Order { kMonthDayYear, kYearMonthDay, kDayMonthYear };

Order OrderOf(int type) {
  // Type 0 is month-first, type 1 year-first, and every other type day-first.
  switch (NormalType(type)) {
    case 0:
      return Order::kMonthDayYear;
    case 1:
      return Order::kYearMonthDay;
    default:
      return Order::kDayMonthYear;
  }
}

// Separator of the text conversion layout (also the separator of the blank text).
char TextSeparatorOf(int type) {
  switch (NormalType(type)) {
    case 0:
    case 2:
      return '/';
    case 3:
      return '-';
    default:
      return '.';
  }
}

// Separator of DTOC, which differs from the text conversion layout only for type 8.
char DtocSeparatorOf(int type) {
  // Type 8 texts written by JulianToDtoc use "/", while its blank text and the texts built by
  // AmericanToDtoc and DtosToDtoc use ".".
  return NormalType(type) == 8 ? '/' : TextSeparatorOf(type);
}

// Example: type 2 with "/" joins year "2024", month "03" and day "01" into "01/03/2024".
std::string Join(int type, char separator, std::string_view year, std::string_view month,
                 std::string_view day) {
  std::string out;
  auto add = [&](std::string_view a, std::string_view b, std::string_view c) {
    out.append(a).append(1, separator).append(b).append(1, separator).append(c);
  };
  switch (OrderOf(type)) {
    case Order::kMonthDayYear:
      add(month, day, year);
      break;
    case Order::kYearMonthDay:
      add(year, month, day);
      break;
    case Order::kDayMonthYear:
      add(day, month, year);
      break;
  }
  return out;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads a whole text of 1 to `max_digits` digits.
bool ReadNumber(std::string_view text, size_t max_digits, int* value) {
  // On failure *value is left untouched, which ReadAmerican relies on to keep its -1 markers.
  if (text.empty() || text.size() > max_digits) return false;
  int v = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

// Blanks and control characters, as the trimming of the POS programs removes them.
constexpr std::array<char, 33> kBlanksAndControls = [] {
  std::array<char, 33> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i);
  return bytes;
}();

std::string_view TrimBlanksAndControls(std::string_view s) {
  return platform::TrimView(s, {kBlanksAndControls.data(), kBlanksAndControls.size()});
}

std::string PadLeftZero(std::string_view s) {
  std::string out(s);
  // "7" becomes "07" and an empty part becomes "00"; longer texts are returned unchanged.
  if (out.size() < 2) out.insert(0, 2 - out.size(), '0');
  return out;
}

// The century a two-digit year belongs to by the pivot window.
int CompleteYear(int pivot, int yy) {
  // Years run from the pivot to pivot + 99: with pivot 1954, yy = 30 is below 54 and gives 2030,
  // while yy = 60 gives 1960.
  const int century = yy < pivot % 100 ? pivot / 100 + 1 : pivot / 100;
  return century * 100 + yy;
}

std::string FourDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d", value);
  return buffer;
}

std::string TwoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

// A year part of two characters completed to four by the pivot window; anything else is
// returned as it is.
std::string CompleteYearText(const DateSettings& settings, const std::string& year) {
  int yy = 0;
  // Only a year of exactly two digits is completed; "024" or "2024" pass through as given.
  if (year.size() != 2 || !ReadNumber(year, 2, &yy)) return year;
  return FourDigits(CompleteYear(settings.pivot, yy));
}

// Date text taken apart as the month-first conversion reads it: the separator is "/" when the
// text has one, else "-", else "."; the text ends at the first blank after its leading blanks;
// the first two separators divide it, the third part is the rest; each part is trimmed.
// Returns false when the text holds none of the separators.
struct DateTextParts {
  std::string_view year, month, day;
};

bool TakeApart(int type, std::string_view text, DateTextParts* parts) {
  char separator;
  // The separator is chosen from the whole text before it is cut at the first inner blank.
  if (text.find('/') != std::string_view::npos) {
    separator = '/';
  } else if (text.find('-') != std::string_view::npos) {
    separator = '-';
  } else if (text.find('.') != std::string_view::npos) {
    separator = '.';
  } else {
    return false;
  }
  const size_t start = text.find_first_not_of(' ');
  // Example: " 12/25/24 10:00" is cut to " 12/25/24", dropping the time.
  if (start != std::string_view::npos) text = text.substr(0, text.find(' ', start));
  std::string_view part[3];
  // A missing separator leaves the later parts empty rather than failing, so "12/25" yields an
  // empty year.
  for (int i = 0; i < 2; ++i) {
    const size_t at = text.find(separator);
    part[i] = text.substr(0, at);
    text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
  }
  part[2] = text;
  for (auto& p : part)
    p = TrimBlanksAndControls(p);
  // The three raw parts are mapped by the type's order, e.g. for type 2 "01.03.24" gives day "01",
  // month "03", year "24".
  switch (OrderOf(type)) {
    case Order::kMonthDayYear:
      *parts = {part[2], part[0], part[1]};
      break;
    case Order::kYearMonthDay:
      *parts = {part[0], part[1], part[2]};
      break;
    case Order::kDayMonthYear:
      *parts = {part[2], part[1], part[0]};
      break;
  }
  return true;
}

// The month-first form "MM/DD/YY..." read back: month and day two digits each, the year all
// the digits after the second "/" (at most four). A part that cannot be read is -1.
struct AmericanDate {
  int month = -1, day = -1, year = -1;
  size_t year_digits = 0;
};

AmericanDate ReadAmerican(std::string_view form) {
  AmericanDate out;
  // The layout is fixed by position: "02/29/24" gives month 2, day 29, year 24 with year_digits 2;
  // a failed year read leaves year_digits at 0.
  if (form.size() < 7 || form[2] != '/' || form[5] != '/') return out;
  ReadNumber(form.substr(0, 2), 2, &out.month);
  ReadNumber(form.substr(3, 2), 2, &out.day);
  if (ReadNumber(form.substr(6), 4, &out.year)) out.year_digits = form.size() - 6;
  return out;
}

// The date the text denotes, a two-digit year completed by the pivot window; false when the
// text is not a valid date.
bool TextToDate(const DateSettings& settings, std::string_view text, int* year, int* month,
                int* day) {
  const AmericanDate a = ReadAmerican(DtocToAmerican(settings, text));
  // The text goes through the caller's settings, so with century off the year arrives with two
  // digits and is completed here by the pivot.
  if (a.month < 0 || a.day < 0 || a.year < 0) return false;
  *year = a.year_digits <= 2 ? CompleteYear(settings.pivot, a.year) : a.year;
  *month = a.month;
  *day = a.day;
  // DateToJulian rejects impossible days such as 30 February, which the part-wise read above lets
  // through.
  return DateToJulian(*year, *month, *day) != kBlankDate;
}

// --- Name tables ------------------------------------------------------------------------------
// OEM bytes: French and German in code page 850, Russian in 866; each name blank-padded to its
// language's width in bytes (weekdays / months): English 9/9, Italian 9/9, French 8/9, German
// 10/9, Spanish 9/10, Russian 11/8.

struct NameTable {
  const char* weekdays[7];
  const char* months[12];
};

constexpr NameTable kNames[] = {
    // English
    {{"Sunday   ", "Monday   ", "Tuesday  ", "Wednesday", "Thursday ", "Friday   ", "Saturday "},
     {"January  ", "February ", "March    ", "April    ", "May      ", "June     ", "July     ",
      "August   ", "September", "October  ", "November ", "December "}},
    // Italian
    {{"Domenica ", "Lunedi   ", "Martedi  ", "Mercoledi", "Giovedi  ", "Venerdi  ", "Sabato   "},
     {"Gennaio  ", "Febbraio ", "Marzo    ", "Aprile   ", "Maggio   ", "Giugno   ", "Luglio   ",
      "Agosto   ", "Settembre", "Ottobre  ", "Novembre ", "Dicembre "}},
    // French
    {{"Dimanche", "Lundi   ", "Mardi   ", "Mercredi", "Jeudi   ", "Vendredi", "Samedi  "},
     {"Janvier  ", "F\x82vrier  ", "Mars     ", "Avril    ", "Mai      ", "Juin     ", "Juillet  ",
      "Ao\x96t     ", "Septembre", "Octobre  ", "Novembre ",
      "D\x82"
      "cembre "}},
    // German
    {{"Sonntag   ", "Montag    ", "Dienstag  ", "Mittwoch  ", "Donnerstag", "Freitag   ",
      "Samstag   "},
     {"Januar   ", "Februar  ", "M\x84rz     ", "April    ", "Mai      ", "Juni     ", "Juli     ",
      "August   ", "September", "Oktober  ", "November ", "Dezember "}},
    // Spanish
    {{"Domingo  ", "Lunes    ", "Martes   ", "Miercoles", "Jueves   ", "Viernes  ", "Sabado   "},
     {"Enero     ", "Febrero   ", "Marzo     ", "Abril     ", "Mayo      ", "Junio     ",
      "Julio     ", "Agosto    ", "Septiembre", "Octubre   ", "Noviembre ", "Diciembre "}},
    // Russian
    {{"\x82\xAE\xE1\xAA\xE0\xA5\xE1\xA5\xAD\xEC\xA5",
      "\x8F\xAE\xAD\xA5\xA4\xA5\xAB\xEC\xAD\xA8\xAA", "\x82\xE2\xAE\xE0\xAD\xA8\xAA    ",
      "\x91\xE0\xA5\xA4\xA0      ", "\x97\xA5\xE2\xA2\xA5\xE0\xA3    ",
      "\x8F\xEF\xE2\xAD\xA8\xE6\xA0    ", "\x91\xE3\xA1\xA1\xAE\xE2\xA0    "},
     {"\x9F\xAD\xA2\xA0\xE0\xEC  ", "\x94\xA5\xA2\xE0\xA0\xAB\xEC ", "\x8C\xA0\xE0\xE2    ",
      "\x80\xAF\xE0\xA5\xAB\xEC  ", "\x8C\xA0\xA9     ", "\x88\xEE\xAD\xEC    ",
      "\x88\xEE\xAB\xEC    ", "\x80\xA2\xA3\xE3\xE1\xE2  ", "\x91\xA5\xAD\xE2\xEF\xA1\xE0\xEC",
      "\x8E\xAA\xE2\xEF\xA1\xE0\xEC ", "\x8D\xAE\xEF\xA1\xE0\xEC  ",
      "\x84\xA5\xAA\xA0\xA1\xE0\xEC "}},
};

}  // namespace

// --- Day numbers and stored dates ------------------------------------------------------------

double DateToJulian(int year, int month, int day) {
  // Year 0 is accepted; invalid input yields kBlankDate instead of a number.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return kBlankDate;
  }
  // Example: 1 March 2024 gives 59 + 1 = 60, plus one for the leap day, then 61 + 738885 + 1721425
  // = 2460371.
  int64_t n = kCumulativeDays[month - 1] + day;
  if (month > 2 && IsLeapYear(year)) ++n;
  return static_cast<double>(n + DaysBeforeYear(year) + kJulianBase);
}

bool JulianToDate(double julian, int* year, int* month, int* day) {
  *year = *month = *day = 0;
  // Written as a negated range test so that NaN also fails and counts as blank.
  if (!(julian >= kFirstDay && julian <= kLastDay)) return false;
  int64_t k = static_cast<int64_t>(std::floor(julian)) - kJulianBase;
  // k / 366 never exceeds the year index, so the loop only walks forward; e.g. 2460371 gives k =
  // 738946, a start at 2018 and walks to 2024 with k = 61, the 1-based day of the year.
  int64_t y = k / 366;
  k -= DaysBeforeYear(y);
  while (k > DaysInYear(y)) {
    k -= DaysInYear(y);
    ++y;
  }
  int m = 1;
  // Day 60 of a leap year is 29 February; later days are moved back one so the non-leap table
  // fits, e.g. k = 61 becomes 60, giving 1 March.
  if (IsLeapYear(y) && k >= 60) {
    if (k == 60) {
      *year = static_cast<int>(y);
      *month = 2;
      *day = 29;
      return true;
    }
    --k;
  }
  while (kCumulativeDays[m] < k)
    ++m;
  *year = static_cast<int>(y);
  *month = m;
  *day = static_cast<int>(k) - kCumulativeDays[m - 1];
  return true;
}

double DtosToJulian(std::string_view yyyymmdd) {
  int year = 0;
  int month = 0;
  int day = 0;
  // Requires exactly eight digits: "20240301" gives 2460371, while an all-blank stored field gives
  // kBlankDate.
  if (yyyymmdd.size() != 8 || !ReadNumber(yyyymmdd.substr(0, 4), 4, &year) ||
      !ReadNumber(yyyymmdd.substr(4, 2), 2, &month) ||
      !ReadNumber(yyyymmdd.substr(6, 2), 2, &day)) {
    return kBlankDate;
  }
  return DateToJulian(year, month, day);
}

std::string JulianToDtos(double julian) {
  int year, month, day;
  // Blank or out-of-range numbers become eight spaces, the stored blank date.
  if (!JulianToDate(julian, &year, &month, &day)) return std::string(8, ' ');
  return FourDigits(year) + TwoDigits(month) + TwoDigits(day);
}

// --- Date text --------------------------------------------------------------------------------

std::string BlankDateText(const DateSettings& settings) {
  // Example: type 0 with century on gives "  /  /    ".
  return Join(settings.type, TextSeparatorOf(settings.type), settings.century ? "    " : "  ", "  ",
              "  ");
}

std::string JulianToDtoc(const DateSettings& settings, double julian) {
  int year, month, day;
  if (!JulianToDate(julian, &year, &month, &day)) return BlankDateText(settings);
  // Example: 2460371 with type 2 and century off gives "01/03/24".
  return Join(settings.type, DtocSeparatorOf(settings.type),
              settings.century ? FourDigits(year) : TwoDigits(year % 100), TwoDigits(month),
              TwoDigits(day));
}

std::string DtocToAmerican(const DateSettings& settings, std::string_view text) {
  DateTextParts parts;
  // Text with no separator is returned unchanged, and ReadAmerican then normally rejects it.
  if (!TakeApart(settings.type, text, &parts)) return std::string(text);
  // All-empty parts give the blank month-first form, whose reading fails on every part.
  if (parts.year.empty() && parts.month.empty() && parts.day.empty()) {
    return settings.century ? "  /  /    " : "  /  /  ";
  }
  std::string year = PadLeftZero(parts.year);
  // Example: type 2 "1.3.24" with century on and pivot 1954 becomes "03/01/2024".
  if (settings.century) year = CompleteYearText(settings, year);
  return PadLeftZero(parts.month) + "/" + PadLeftZero(parts.day) + "/" + year;
}

std::string AmericanToDtoc(const DateSettings& settings, std::string_view text) {
  std::string_view part[3];
  // Splits on "/" only, in month, day, year order, whatever the type.
  for (int i = 0; i < 2; ++i) {
    const size_t at = text.find('/');
    part[i] = text.substr(0, at);
    text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
  }
  part[2] = text;
  for (auto& p : part)
    p = TrimBlanksAndControls(p);
  if (part[0].empty() && part[1].empty() && part[2].empty()) return BlankDateText(settings);
  std::string year = PadLeftZero(part[2]);
  if (settings.century) year = CompleteYearText(settings, year);
  return Join(settings.type, TextSeparatorOf(settings.type), year, PadLeftZero(part[0]),
              PadLeftZero(part[1]));
}

double CtodToJulian(const DateSettings& settings, std::string_view text) {
  DateSettings with_century = settings;
  with_century.century = true;
  // Century is forced on so that a two-digit year is always completed by the pivot; only the first
  // ten characters are read.
  const AmericanDate a = ReadAmerican(DtocToAmerican(with_century, text.substr(0, 10)));
  if (a.month < 0 || a.day < 0 || a.year < 0) return kBlankDate;
  return DateToJulian(a.year, a.month, a.day);
}

int DayOf(const DateSettings& settings, std::string_view text) {
  // An unreadable part gives -1, reported here as 0; the date as a whole is not checked.
  return std::max(0, ReadAmerican(DtocToAmerican(settings, text)).day);
}

int MonthOf(const DateSettings& settings, std::string_view text) {
  return std::max(0, ReadAmerican(DtocToAmerican(settings, text)).month);
}

int YearOf(const DateSettings& settings, std::string_view text) {
  return std::max(0, ReadAmerican(DtocToAmerican(settings, text)).year);
}

// Returns 1 for Sunday through 7 for Saturday, and 0 for text that is not a valid date; 1 March
// 2024 gives w = 6, a Friday.
int DayOfWeek(const DateSettings& settings, std::string_view text) {
  int year, month, day;
  if (!TextToDate(settings, text, &year, &month, &day)) return 0;
  // Zeller's congruence with March as the first month; floor division keeps it right for the
  // year before year 0 as well.
  int64_t y = year;
  int64_t m = month;
  if (m < 3) {
    m += 12;
    --y;
  }
  const int64_t c = y >= 0 ? y / 100 : -((-y + 99) / 100);
  const int64_t yy = y - 100 * c;
  const int64_t c4 = c >= 0 ? c / 4 : -((-c + 3) / 4);
  int64_t w = (day + (26 * m + 26) / 10 + yy + yy / 4 + c4 - 2 * c) % 7;
  if (w < 0) w += 7;
  // The congruence gives 0 for Saturday, mapped to 7 so that 1 to 7 index the Sunday-first weekday
  // tables.
  return w == 0 ? 7 : static_cast<int>(w);
}

std::string WeekdayName(const DateSettings& settings, std::string_view text) {
  const int dow = DayOfWeek(settings, text);
  // Ten blanks on failure, whatever the width of the language's names.
  if (dow == 0) return std::string(10, ' ');
  return std::string(WeekdayNameOf(DateLanguageOf(settings.type), dow));
}

std::string MonthName(const DateSettings& settings, std::string_view text) {
  int year, month, day;
  // Nine blanks on failure.
  if (!TextToDate(settings, text, &year, &month, &day)) return std::string(9, ' ');
  return std::string(MonthNameOf(DateLanguageOf(settings.type), month));
}

// --- Date fields of the work areas -----------------------------------------------------------

std::string DtosToDtoc(const DateSettings& settings, std::string_view yyyymmdd) {
  // The stored text is not validated: it is cut or blank-padded to eight characters and sliced by
  // position, e.g. "20240301" with type 0 and century off gives "03/01/24".
  std::string stored(yyyymmdd.substr(0, 8));
  stored.resize(8, ' ');
  const std::string_view s = stored;
  return Join(settings.type, TextSeparatorOf(settings.type),
              settings.century ? s.substr(0, 4) : s.substr(2, 2), s.substr(4, 2), s.substr(6, 2));
}

bool SplitDateText(const DateSettings& settings, std::string_view text, int* year, int* month,
                   int* day) {
  *year = *month = *day = 0;
  DateTextParts parts;
  int y, m, d;
  // Unlike TextToDate this reads the parts directly: the year may have up to four digits, month
  // and day up to two, and no calendar check is made.
  if (!TakeApart(settings.type, text, &parts) || !ReadNumber(parts.year, 4, &y) ||
      !ReadNumber(parts.month, 2, &m) || !ReadNumber(parts.day, 2, &d)) {
    return false;
  }
  *year = parts.year.size() <= 2 ? CompleteYear(settings.pivot, y) : y;
  *month = m;
  *day = d;
  return true;
}

// Combines the part-wise split with the calendar check, so "31/02/24" under type 2 fails.
bool IsValidDateText(const DateSettings& settings, std::string_view text) {
  int year, month, day;
  return SplitDateText(settings, text, &year, &month, &day) &&
         DateToJulian(year, month, day) != kBlankDate;
}

// --- Names ------------------------------------------------------------------------------------

DateLanguage DateLanguageOf(int type) {
  // WeekdayNameOf and MonthNameOf index kNames by the language's integer value, so the enum order
  // must match the table: English, Italian, French, German, Spanish, Russian.
  switch (NormalType(type)) {
    case 3:
      return DateLanguage::kItalian;
    case 4:
    case 7:
      return DateLanguage::kFrench;
    case 5:
      return DateLanguage::kGerman;
    case 6:
      return DateLanguage::kSpanish;
    case 8:
      return DateLanguage::kRussian;
    default:
      return DateLanguage::kEnglish;
  }
}

std::string_view WeekdayNameOf(DateLanguage language, int dow) {
  // Out-of-range numbers give an empty view.
  if (dow < 1 || dow > 7) return {};
  return kNames[static_cast<int>(language)].weekdays[dow - 1];
}

std::string_view MonthNameOf(DateLanguage language, int month) {
  if (month < 1 || month > 12) return {};
  return kNames[static_cast<int>(language)].months[month - 1];
}

// --- Settings ----------------------------------------------------------------------------------

void SetDateType(DateSettings& settings, int type) {
  // The short format follows the current century flag, so century must be set before calling; the
  // separator is always reset to "/".
  settings.type = (type < 0 || type > 8) ? 0 : type;
  settings.short_date_format = settings.century ? "dd.MM.yyyy" : "dd.MM.yy";
  settings.date_separator = '/';
}

void ChooseDateSettingsByLanguage(DateSettings& settings,
                                  const platform::RegionalSettings& regional, int current_year) {
  const std::string& lang = regional.language;
  if (lang == "de") {
    settings.type = 5;
  } else if (lang == "en") {
    // English is month-first only for the US territory, otherwise type 2; French in Canada gets
    // type 7.
    settings.type = regional.territory == "US" ? 0 : 2;
  } else if (lang == "es") {
    settings.type = 6;
  } else if (lang == "fr") {
    settings.type = regional.territory == "CA" ? 7 : 4;
  } else if (lang == "it") {
    settings.type = 3;
  } else if (lang == "ru") {
    settings.type = 8;
  } else {
    settings.type = 0;
  }
  settings.decimal_separator = ',';
  settings.thousands_separator = '.';
  // Example: current year 2024 gives pivot 1954, so "00" to "53" fall in the 2000s and "54" to
  // "99" in the 1900s.
  settings.pivot = current_year - 70;
}

void ApplyRegionalDateSettings(DateSettings& settings, const platform::RegionalSettings& regional,
                               int current_year) {
  settings.decimal_separator = regional.decimal_separator;
  settings.thousands_separator = regional.thousands_separator;
  const std::string& format = regional.short_date_format;
  settings.century = false;
  // Century is on when the format holds four consecutive y or Y letters: "dd.MM.yyyy" turns it on,
  // "dd.MM.yy" does not.
  for (size_t i = 0; i + 4 <= format.size(); ++i) {
    if (std::string_view(format).substr(i, 4).find_first_not_of("yY") == std::string_view::npos) {
      settings.century = true;
      break;
    }
  }
  const char first = format.empty() ? '\0' : format[0];
  // A day-first format picks its type by separator: "-" gives 3, "." gives 5 and anything else
  // gives 2; e.g. "dd.MM.yyyy" with "." becomes type 5.
  if (first == 'd' || first == 'D') {
    settings.type = regional.date_separator == '-' ? 3 : regional.date_separator == '.' ? 5 : 2;
  } else if (first == 'y' || first == 'Y') {
    settings.type = 1;
  } else {
    settings.type = 0;
  }
  settings.short_date_format = format;
  settings.date_separator = regional.date_separator;
  settings.pivot = current_year - 70;
}

DateSettings StartupDateSettings(const platform::RegionalSettings& regional, int current_year) {
  DateSettings settings;
  ChooseDateSettingsByLanguage(settings, regional, current_year);
  // The regional step runs second and sets the type, both separators and the pivot again, so its
  // values win.
  ApplyRegionalDateSettings(settings, regional, current_year);
  return settings;
}

}  // namespace rotu::engine
