/*
 * Tests the date layer of the table engine. It covers day numbers (a continuous count where 31
 * March 2014 is 2456748), the eight-digit stored form, the display text of nine date types with or
 * without the century, and the two-digit-year window. It also covers weekday and month names and
 * the startup choice of settings. Most tests check one conversion against another, such as text
 * written by JulianToDtoc and read back by CtodToJulian, or weekdays read from text against
 * weekdays derived from day numbers. Settings are built by the Settings helper, so each case names
 * only type, century and pivot.
 */
#include "engine/table/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/codepage.h"
#include "platform/regional.h"

namespace rotu::engine {
namespace {

// The day number used throughout the text tests; its weekday is Monday, since (2456748 + 1) mod 7
// + 1 = 2.
constexpr double kMarch31st2014 = 2456748;

// Builds settings with only the three fields these tests vary; every other field keeps
// DateSettings' defaults. The default pivot 1956 puts two-digit years 56..99 in the 1900s and
// 00..55 in the 2000s.
DateSettings Settings(int type, bool century, int pivot = 1956) {
  DateSettings s;
  s.type = type;
  s.century = century;
  s.pivot = pivot;
  return s;
}

// --- Day numbers ------------------------------------------------------------------------------

TEST(DayNumberTest, KnownDates) {
  // One date with its expected day number; the 1900 and 2000 rows pin down the century leap rule
  // from both sides.
  struct Case {
    int y, m, d;
    double julian;
  };
  const Case cases[] = {
      {2014, 3, 31, 2456748},
      {2000, 1, 1, 2451545},  // the astronomers' day number of that date
      {1970, 1, 1, 2440588},
      {2000, 2, 29, 2451604},  // divisible by 400: a leap year
      {2000, 3, 1, 2451605},
      {1900, 3, 1, 2415080},  // 1900 has no 29 February
      {9999, 12, 31, 5373484},
      {2, 1, 1, 1721426 + 365},
      // Years 0 and 1 share their day numbers by the definition of D(y).
      {0, 1, 1, 1721426},
      {1, 1, 1, 1721426},
  };
  for (const Case& c : cases) {
    // The message names the failing date, since a bare number would not say which row broke.
    EXPECT_EQ(DateToJulian(c.y, c.m, c.d), c.julian) << c.y << "-" << c.m << "-" << c.d;
  }
  // Those day numbers read back as year 0, a leap year.
  EXPECT_EQ(JulianToDtos(DateToJulian(1, 1, 1)), "00000101");
  // 31 December of year 1 reads back as 30 December of year 0. Year 1 has 365 days, so that date
  // is 364 days after 1721426. In leap year 0 the same offset of 364 days lands one day earlier.
  EXPECT_EQ(JulianToDtos(DateToJulian(1, 12, 31)), "00001230");
}

TEST(DayNumberTest, InvalidDatesAreBlank) {
  // Each triple is off the calendar: a 29 February in a non-leap year (2013 and 1900), day 31 of a
  // 30-day month, a month or day of 0 or past its maximum, and a negative year.
  const int cases[][3] = {{2013, 2, 29}, {1900, 2, 29}, {2014, 4, 31}, {2014, 0, 1},
                          {2014, 13, 1}, {2014, 1, 0},  {2014, 1, 32}, {-1, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(DateToJulian(c[0], c[1], c[2]), kBlankDate) << c[0] << "-" << c[1] << "-" << c[2];
  }
  // Leap days of a year divisible by 400 and of an ordinary fourth year must still convert, so the
  // blank checks above cannot pass by rejecting everything.
  EXPECT_NE(DateToJulian(2000, 2, 29), kBlankDate);
  EXPECT_NE(DateToJulian(2012, 2, 29), kBlankDate);
  // Far years neither overflow nor get a text form.
  EXPECT_EQ(JulianToDtos(DateToJulian(2000000000, 1, 1)), "        ");
}

// Every day number from year 2 to 9999 takes apart into a valid date that gives the number
// back, and the next number is the next calendar day.
TEST(DayNumberTest, EveryDayRoundTripsAndFollowsTheCalendar) {
  // Starts with 2-1-1 as the previous date, so the first number checked, 2 January of year 2, must
  // follow it by one day. Years 0 and 1 share numbers and would not round-trip, so the loop begins
  // after them.
  int py = 2, pm = 1, pd = 1;
  for (double j = DateToJulian(2, 1, 2); j <= kLastDay; ++j) {
    int y, m, d;
    ASSERT_TRUE(JulianToDate(j, &y, &m, &d)) << j;
    ASSERT_EQ(DateToJulian(y, m, d), j) << y << "-" << m << "-" << d;
    // One of these three shapes must hold; a skipped or repeated day, a 31 April or a 29 February
    // in a non-leap year fails all three.
    const bool next_day = y == py && m == pm && d == pd + 1;
    const bool next_month = y == py && m == pm + 1 && d == 1;
    const bool next_year = y == py + 1 && m == 1 && d == 1 && pm == 12 && pd == 31;
    ASSERT_TRUE(next_day || next_month || next_year) << y << "-" << m << "-" << d;
    py = y, pm = m, pd = d;
  }
  // The last number decodes into year 9999, so kLastDay lies in that year.
  EXPECT_EQ(py, 9999);
}

TEST(StoredDateTest, DtosConversions) {
  EXPECT_EQ(JulianToDtos(kMarch31st2014), "20140331");
  EXPECT_EQ(JulianToDtos(kMarch31st2014 + 0.75), "20140331");  // the day of a fraction
  EXPECT_EQ(JulianToDtos(kLastDay), "99991231");
  EXPECT_EQ(JulianToDtos(kFirstDay), "00000101");
  // Numbers outside kFirstDay..kLastDay, zero, negatives, kBlankDate, NaN and both infinities all
  // give eight spaces, the blank stored date.
  const double no_text[] = {kLastDay + 1,
                            kFirstDay - 1,
                            0,
                            -5,
                            kBlankDate,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
  for (double j : no_text)
    EXPECT_EQ(JulianToDtos(j), "        ") << j;

  EXPECT_EQ(DtosToJulian("20140331"), kMarch31st2014);
  EXPECT_EQ(DtosToJulian("20000229"), DateToJulian(2000, 2, 29));
  // The text must be exactly eight digits forming a real date. Wrong length, a letter O for a
  // zero, a space, a sign, 31 February and month 13 all give kBlankDate.
  for (const char* text : {"        ", "", "2014033", "201403310", "20140231", "2014O331",
                           "2014 331", "+2014033", "-0140331", "20141301"}) {
    EXPECT_EQ(DtosToJulian(text), kBlankDate) << "'" << text << "'";
  }
}

// --- Date text ----------------------------------------------------------------------------------

struct DtocCase {
  // The date type; its row gives the expected texts of 31 March 2014 and of a blank date, with the
  // century off and on.
  int type;
  const char* two_digit;   // 31 March 2014, century off
  const char* four_digit;  // century on
  const char* blank_two;
  const char* blank_four;
};

// Types 4 to 7 share the dotted day-first text and differ only in their names, tested below. Type
// 8 writes slashes for a date but dots for a blank.
const DtocCase kDtocCases[] = {
    {0, "03/31/14", "03/31/2014", "  /  /  ", "  /  /    "},
    {1, "14.03.31", "2014.03.31", "  .  .  ", "    .  .  "},
    {2, "31/03/14", "31/03/2014", "  /  /  ", "  /  /    "},
    {3, "31-03-14", "31-03-2014", "  -  -  ", "  -  -    "},
    {4, "31.03.14", "31.03.2014", "  .  .  ", "  .  .    "},
    {5, "31.03.14", "31.03.2014", "  .  .  ", "  .  .    "},
    {6, "31.03.14", "31.03.2014", "  .  .  ", "  .  .    "},
    {7, "31.03.14", "31.03.2014", "  .  .  ", "  .  .    "},
    {8, "31/03/14", "31/03/2014", "  .  .  ", "  .  .    "},
};

TEST(DateTextTest, DtocOfEveryType) {
  for (const DtocCase& c : kDtocCases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(JulianToDtoc(Settings(c.type, false), kMarch31st2014), c.two_digit);
    EXPECT_EQ(JulianToDtoc(Settings(c.type, true), kMarch31st2014), c.four_digit);
    EXPECT_EQ(JulianToDtoc(Settings(c.type, false), kBlankDate), c.blank_two);
    EXPECT_EQ(JulianToDtoc(Settings(c.type, true), kBlankDate), c.blank_four);
    // NaN, not only kBlankDate, must give the blank text.
    EXPECT_EQ(JulianToDtoc(Settings(c.type, true), std::nan("")), c.blank_four);
  }
  // A type outside 0..8 in the settings reads as type 0.
  EXPECT_EQ(JulianToDtoc(Settings(12, false), kMarch31st2014), "03/31/14");
}

// CTOD reads back what DTOC writes, in every type, with the century on and off.
TEST(DateTextTest, CtodReadsDtocBack) {
  // The dates fall on both sides of the 1956 pivot (1999, 2000, 2055 and 1956 itself). A two-digit
  // year must therefore come back through the window to the right century.
  const double days[] = {kMarch31st2014, DateToJulian(2000, 2, 29), DateToJulian(1999, 12, 31),
                         DateToJulian(2055, 1, 1), DateToJulian(1956, 7, 4)};
  for (int type = 0; type <= 8; ++type) {
    for (bool century : {false, true}) {
      const DateSettings s = Settings(type, century);
      for (double j : days) {
        const std::string text = JulianToDtoc(s, j);
        // Comparing day numbers rather than texts shows that CtodToJulian recovers the exact day,
        // including the century it has to infer when only two digits were written.
        EXPECT_EQ(CtodToJulian(s, text), j) << type << " " << century << " " << text;
      }
      EXPECT_EQ(CtodToJulian(s, JulianToDtoc(s, kBlankDate)), kBlankDate) << type;
    }
  }
}

TEST(DateTextTest, CtodOfOddText) {
  // Day-first type 2 with the century off. The cases show that CtodToJulian takes the separator
  // from the text, allows one-digit parts and leading blanks, and ignores anything past the tenth
  // character.
  const DateSettings dmy = Settings(2, false);
  struct Case {
    const char* text;
    double julian;
  };
  const Case cases[] = {
      {"31/03/2014", kMarch31st2014},
      {"31/3/14", kMarch31st2014},
      {" 31/03/14", kMarch31st2014},
      {"31/03/2014 10:30", kMarch31st2014},  // only the first ten characters count
      {"31-03-14", kMarch31st2014},          // the separator comes from the text
      {"31.03.14", kMarch31st2014},
      {"29/02/2013", kBlankDate},
      {"31/02/2014", kBlankDate},
      {"", kBlankDate},
      {"20140331", kBlankDate},
      {"garbage", kBlankDate},
      {"aa/bb/cccc", kBlankDate},
      {"31/03/20145", kMarch31st2014},  // "31/03/2014" + "5"
      {"31/03/201x", kBlankDate},
      {"-1/03/2014", kBlankDate},
      {"1/2/3/4", kBlankDate},
      {"  /  /  ", kBlankDate},
      {"//", kBlankDate},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CtodToJulian(dmy, c.text), c.julian) << "'" << c.text << "'";
  }
  // An empty year reads as "00", completed to the century of the window.
  EXPECT_EQ(CtodToJulian(dmy, "31/03/"), DateToJulian(2000, 3, 31));
  // Month-first for type 0, year-first for type 1.
  EXPECT_EQ(CtodToJulian(Settings(0, false), "12/31/14"), DateToJulian(2014, 12, 31));
  EXPECT_EQ(CtodToJulian(Settings(1, false), "14.12.31"), DateToJulian(2014, 12, 31));
}

TEST(DateTextTest, PivotWindow) {
  // Pivot 1944 keeps two-digit years 44..99 in the 1900s and puts 00..43 in the 2000s: 44 becomes
  // 1944 and 43 becomes 2043.
  const DateSettings s = Settings(2, true, 1944);
  EXPECT_EQ(DtocToAmerican(s, "01/01/30"), "01/01/2030");
  EXPECT_EQ(DtocToAmerican(s, "01/01/60"), "01/01/1960");
  EXPECT_EQ(DtocToAmerican(s, "01/01/44"), "01/01/1944");
  EXPECT_EQ(DtocToAmerican(s, "01/01/43"), "01/01/2043");
  // With the century off, CtodToJulian still applies the window when it builds the day number,
  // although the text keeps two digits.
  EXPECT_EQ(CtodToJulian(Settings(2, false, 1944), "01/01/30"), DateToJulian(2030, 1, 1));
  EXPECT_EQ(CtodToJulian(Settings(2, false, 1944), "01/01/60"), DateToJulian(1960, 1, 1));
}

TEST(DateTextTest, MonthFirstConversions) {
  struct Case {
    int type;
    bool century;
    const char* text;
    const char* american;
  };
  // Each row rewrites the type's text as month-first text. With the century on, a two-digit year
  // is widened through the window; with it off, the year stays as written, so "31/03/2014" keeps
  // four digits. A blank text of any layout becomes the blank month-first text at the width of the
  // century setting.
  const Case to_american[] = {
      {2, true, "31/03/14", "03/31/2014"},
      {2, false, "31/03/14", "03/31/14"},
      {2, false, "31/03/2014", "03/31/2014"},
      {0, true, "3/5/60", "03/05/1960"},
      {1, true, "2014.03.31", "03/31/2014"},
      {1, false, "14.3.5", "03/05/14"},
      {3, true, "5-3-1", "03/05/2001"},
      {5, true, "31.03.14 12:00", "03/31/2014"},
      {2, true, "  /  /  ", "  /  /    "},
      {2, false, "  .  .    ", "  /  /  "},
      {2, true, "20140331", "20140331"},  // no separator: unchanged
      {2, true, "", ""},
  };
  for (const Case& c : to_american) {
    EXPECT_EQ(DtocToAmerican(Settings(c.type, c.century), c.text), c.american)
        << c.type << " " << c.century << " '" << c.text << "'";
  }
  // The reverse direction: month-first text is rewritten in the type's order and separator. Type 8
  // writes dots, and an empty input gives the type's blank text.
  const Case from_american[] = {
      {0, true, "03/31/14", "03/31/2014"}, {1, true, "03/31/2014", "2014.03.31"},
      {1, false, "03/31/14", "14.03.31"},  {2, false, "3/5/14", "05/03/14"},
      {3, true, "03/31/60", "31-03-1960"}, {5, true, "03/31/14", "31.03.2014"},
      {8, true, "03/31/14", "31.03.2014"},  // the text conversion layout of type 8
      {3, false, "", "  -  -  "},          {1, true, "  /  /    ", "    .  .  "},
  };
  for (const Case& c : from_american) {
    EXPECT_EQ(AmericanToDtoc(Settings(c.type, c.century), c.text), c.american)
        << c.type << " " << c.century << " '" << c.text << "'";
  }
}

TEST(DateTextTest, DayMonthYear) {
  const DateSettings off = Settings(2, false);
  const DateSettings on = Settings(2, true);
  EXPECT_EQ(DayOf(off, "31/03/14"), 31);
  EXPECT_EQ(MonthOf(off, "31/03/14"), 3);
  EXPECT_EQ(YearOf(off, "31/03/14"), 14);  // two digits stay two digits
  // With the century on, a two-digit year goes through the 1956 window: 14 gives 2014.
  EXPECT_EQ(YearOf(on, "31/03/14"), 2014);
  EXPECT_EQ(YearOf(on, "31/03/2014"), 2014);
  EXPECT_EQ(DayOf(Settings(1, true), "2014.03.31"), 31);
  EXPECT_EQ(MonthOf(Settings(0, true), "03/31/2014"), 3);
  // Blank, empty, malformed and separator-less texts give 0 for all three parts rather than a
  // partial value.
  for (const char* text : {"  /  /  ", "", "garbage", "20140331", "xx/yy/zzzz"}) {
    EXPECT_EQ(DayOf(on, text), 0) << text;
    EXPECT_EQ(MonthOf(on, text), 0) << text;
    EXPECT_EQ(YearOf(on, text), 0) << text;
  }
  // Each part is read by itself.
  EXPECT_EQ(DayOf(on, "xx/03/2014"), 0);
  EXPECT_EQ(MonthOf(on, "xx/03/2014"), 3);
}

// --- Weekdays and names
// ---------------------------------------------------------------------------

TEST(WeekdayTest, DowAndNames) {
  EXPECT_EQ(DayOfWeek(Settings(2, false), "31/03/14"), 2);  // a Monday
  // Each name is in the language tied to the type and padded to that language's width; German
  // weekdays are 10 wide.
  EXPECT_EQ(WeekdayName(Settings(5, false), "31.03.14"), "Montag    ");
  EXPECT_EQ(MonthName(Settings(6, false), "31.03.14"), "Marzo     ");
  EXPECT_EQ(WeekdayName(Settings(0, true), "03/31/2014"), "Monday   ");
  EXPECT_EQ(MonthName(Settings(0, true), "03/31/2014"), "March    ");
  EXPECT_EQ(WeekdayName(Settings(3, true), "31-03-2014"), "Lunedi   ");
  EXPECT_EQ(WeekdayName(Settings(4, true), "31.03.2014"), "Lundi   ");
  EXPECT_EQ(MonthName(Settings(7, true), "15.08.2014"), "Ao\x96t     ");
  EXPECT_EQ(MonthName(Settings(5, true), "15.03.2014"), "M\x84rz     ");
  EXPECT_EQ(WeekdayName(Settings(8, true), "31/03/2014"),
            "\x8F\xAE\xAD\xA5\xA4\xA5\xAB\xEC\xAD\xA8\xAA");  // Понедельник in CP866
  // A text that gives no valid date returns 0 and a run of spaces instead of a name.
  for (const char* text : {"  /  /  ", "", "31/02/2014", "garbage"}) {
    EXPECT_EQ(DayOfWeek(Settings(2, true), text), 0) << text;
    EXPECT_EQ(WeekdayName(Settings(5, true), text), std::string(10, ' ')) << text;
    EXPECT_EQ(MonthName(Settings(6, true), text), std::string(9, ' ')) << text;
  }
}

// DOW agrees with the day numbers (day number + 1 mod 7 counts from Sunday) over four centuries
// and across the turns of centuries, in every type and with the century off.
TEST(WeekdayTest, DowAgreesWithDayNumbers) {
  // Each 13-day step moves j % 9 on by 4, so the loop cycles through all nine types and also
  // through every weekday.
  for (double j = DateToJulian(1800, 1, 1); j <= DateToJulian(2400, 12, 31); j += 13) {
    // Sunday is 1: for 31 March 2014, fmod(2456749, 7) = 1, which gives 2, Monday.
    const int expected = static_cast<int>(std::fmod(j + 1, 7)) + 1;
    const DateSettings s = Settings(static_cast<int>(j) % 9, true);
    ASSERT_EQ(DayOfWeek(s, JulianToDtoc(s, j)), expected) << JulianToDtos(j);
  }
  // The first days of January to March in 1900 (not leap), 2000 (leap) and 2100 (not leap) check
  // that the weekday after February follows the century leap rule.
  for (int y : {1900, 2000, 2100}) {
    for (int m : {1, 2, 3}) {
      const double j = DateToJulian(y, m, 1);
      EXPECT_EQ(DayOfWeek(Settings(2, true), JulianToDtoc(Settings(2, true), j)),
                static_cast<int>(std::fmod(j + 1, 7)) + 1)
          << y << "-" << m;
    }
  }
  // Two-digit years go through the window: 01/01/00 is 2000 (a Saturday) with pivot 1956.
  EXPECT_EQ(DayOfWeek(Settings(2, false), "01/01/00"), 7);
  // Pivot 1900 puts year 00 in 1900; its day number 2415021 gives (2415022 mod 7) + 1 = 2.
  EXPECT_EQ(DayOfWeek(Settings(2, false, 1900), "01/01/00"), 2);  // 1900 was a Monday
}

// One language's expected tables: the code page of its bytes, the padded widths of weekday and
// month names, and the names themselves in UTF-8.
struct NameList {
  DateLanguage language;
  int codepage;
  size_t day_width, month_width;
  std::vector<std::string> days, months;  // UTF-8
};

// The name tables are OEM bytes of the right code page, each padded to its language's width.
TEST(NameTableTest, EveryNameInItsCodePageAndWidth) {
  const NameList lists[] = {
      {DateLanguage::kEnglish,
       850,
       9,
       9,
       {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
       {"January", "February", "March", "April", "May", "June", "July", "August", "September",
        "October", "November", "December"}},
      {DateLanguage::kItalian,
       850,
       9,
       9,
       {"Domenica", "Lunedi", "Martedi", "Mercoledi", "Giovedi", "Venerdi", "Sabato"},
       {"Gennaio", "Febbraio", "Marzo", "Aprile", "Maggio", "Giugno", "Luglio", "Agosto",
        "Settembre", "Ottobre", "Novembre", "Dicembre"}},
      {DateLanguage::kFrench,
       850,
       8,
       9,
       {"Dimanche", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi"},
       {"Janvier", "Février", "Mars", "Avril", "Mai", "Juin", "Juillet", "Août", "Septembre",
        "Octobre", "Novembre", "Décembre"}},
      {DateLanguage::kGerman,
       850,
       10,
       9,
       {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
       {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September",
        "Oktober", "November", "Dezember"}},
      {DateLanguage::kSpanish,
       850,
       9,
       10,
       {"Domingo", "Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado"},
       {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre",
        "Octubre", "Noviembre", "Diciembre"}},
      {DateLanguage::kRussian,
       866,
       11,
       8,
       {"Воскресенье", "Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота"},
       {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль", "Август", "Сентябрь",
        "Октябрь", "Ноябрь", "Декабрь"}},
  };
  for (const NameList& list : lists) {
    for (int i = 0; i < 7; ++i) {
      // Weekday indexes run 1 to 7 from Sunday and months 1 to 12. The expected text is the UTF-8
      // name converted with platform::FromUtf8 and padded with spaces.
      const std::string_view name = WeekdayNameOf(list.language, i + 1);
      EXPECT_EQ(name.size(), list.day_width) << list.days[i];
      const std::string oem = platform::FromUtf8(list.codepage, list.days[i]);
      // An encoded name longer than the width would make the size_t padding count wrap around, so
      // this stops the case first.
      ASSERT_LE(oem.size(), list.day_width);
      EXPECT_EQ(oem + std::string(list.day_width - oem.size(), ' '), name);
    }
    for (int i = 0; i < 12; ++i) {
      const std::string_view name = MonthNameOf(list.language, i + 1);
      EXPECT_EQ(name.size(), list.month_width) << list.months[i];
      const std::string oem = platform::FromUtf8(list.codepage, list.months[i]);
      ASSERT_LE(oem.size(), list.month_width);
      EXPECT_EQ(oem + std::string(list.month_width - oem.size(), ' '), name);
    }
    // Weekday indexes outside 1..7 and month indexes past 12 give an empty view.
    EXPECT_TRUE(WeekdayNameOf(list.language, 0).empty());
    EXPECT_TRUE(WeekdayNameOf(list.language, 8).empty());
    EXPECT_TRUE(MonthNameOf(list.language, 13).empty());
  }
}

// --- Date fields of the work areas ---------------------------------------------------------------

TEST(DateFieldTest, StoredDateAsText) {
  struct Case {
    int type;
    const char* off;
    const char* on;
  };
  // Decoding uses the text conversion layout: type 8 shows dots like types 4 to 7.
  const Case cases[] = {{0, "12/31/14", "12/31/2014"}, {1, "14.12.31", "2014.12.31"},
                        {2, "31/12/14", "31/12/2014"}, {3, "31-12-14", "31-12-2014"},
                        {4, "31.12.14", "31.12.2014"}, {7, "31.12.14", "31.12.2014"},
                        {8, "31.12.14", "31.12.2014"}};
  for (const Case& c : cases) {
    EXPECT_EQ(DtosToDtoc(Settings(c.type, false), "20141231"), c.off) << c.type;
    EXPECT_EQ(DtosToDtoc(Settings(c.type, true), "20141231"), c.on) << c.type;
  }
  // A blank or empty stored date becomes the type's blank text at the century width.
  EXPECT_EQ(DtosToDtoc(Settings(0, false), "        "), "  /  /  ");
  EXPECT_EQ(DtosToDtoc(Settings(0, true), "        "), "  /  /    ");
  EXPECT_EQ(DtosToDtoc(Settings(1, true), "        "), "    .  .  ");
  EXPECT_EQ(DtosToDtoc(Settings(3, false), ""), "  -  -  ");
  // Whatever the field holds is moved, not judged.
  EXPECT_EQ(DtosToDtoc(Settings(2, true), "20140231"), "31/02/2014");
  EXPECT_EQ(DtosToDtoc(Settings(2, true), "2014  31"), "31/  /2014");
}

TEST(DateFieldTest, SplitAndValidate) {
  struct Case {
    int type;
    bool century;
    const char* text;
    bool splits;
    int y, m, d;
    bool valid;
  };
  // Each row gives what SplitDateText must return and write, and whether IsValidDateText accepts
  // the text. Under the default pivot, 55 goes to 2055 and 56 to 1956. Unlike CtodToJulian, a
  // fifth year digit, a three-digit day or a fourth part makes the split fail.
  const Case cases[] = {
      {0, false, "12/31/14", true, 2014, 12, 31, true},
      {0, true, "12/31/2014", true, 2014, 12, 31, true},
      {1, true, "2014.12.31", true, 2014, 12, 31, true},
      {2, true, "31/12/2014", true, 2014, 12, 31, true},
      {2, true, "31/12/14", true, 2014, 12, 31, true},  // two digits: the window, century on too
      {2, false, "1/2/60", true, 1960, 2, 1, true},
      {3, false, "31-12-55", true, 2055, 12, 31, true},
      {5, false, "31.12.56", true, 1956, 12, 31, true},
      {8, true, "31/12/2014", true, 2014, 12, 31, true},
      {8, true, "31.12.2014", true, 2014, 12, 31, true},
      {2, true, " 31/12/2014 ", true, 2014, 12, 31, true},
      {2, true, "31/02/2014", true, 2014, 2, 31, false},  // splits, not a calendar date
      {2, true, "00/00/0000", true, 0, 0, 0, false},
      {2, true, "  /  /    ", false, 0, 0, 0, false},
      {2, true, "", false, 0, 0, 0, false},
      {2, true, "31122014", false, 0, 0, 0, false},
      {2, true, "ab/cd/efgh", false, 0, 0, 0, false},
      {2, true, "1/2/3/4", false, 0, 0, 0, false},
      {2, true, "123/1/2014", false, 0, 0, 0, false},
      {2, true, "1/1/20145", false, 0, 0, 0, false},
      {2, true, "-1/1/2014", false, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' type " + std::to_string(c.type));
    // Starting at -1 shows that SplitDateText writes 0 to all three outputs when it fails.
    int y = -1, m = -1, d = -1;
    EXPECT_EQ(SplitDateText(Settings(c.type, c.century), c.text, &y, &m, &d), c.splits);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(IsValidDateText(Settings(c.type, c.century), c.text), c.valid);
  }
}

// A stored date shown as text and taken apart again gives the stored digits back, in every type
// (with the century off for dates inside the window).
TEST(DateFieldTest, StoredDatesSurviveTheRoundTrip) {
  for (int type = 0; type <= 8; ++type) {
    for (bool century : {false, true}) {
      // Stored dates on both sides of the pivot, a leap day and the impossible 31 February.
      // DtosToDtoc moves them as written and SplitDateText takes them apart without judging.
      for (const char* stored : {"20141231", "19560101", "20550630", "20000229", "20140231"}) {
        const DateSettings s = Settings(type, century);
        int y, m, d;
        ASSERT_TRUE(SplitDateText(s, DtosToDtoc(s, stored), &y, &m, &d)) << type << stored;
        char back[16];
        // Rebuilding with %04d%02d%02d means a year widened through the window, such as 56 to 1956
        // or 55 to 2055, must equal the stored four digits.
        std::snprintf(back, sizeof back, "%04d%02d%02d", y, m, d);
        EXPECT_EQ(std::string(back), stored) << type << " " << century;
      }
    }
  }
}

// --- Settings ------------------------------------------------------------------------------------

TEST(DateSettingsTest, SetDateType) {
  DateSettings s;
  s.century = true;
  // With the century on, type 5 yields the four-digit dotted format; the date separator still
  // reads '/', so SetDateType does not take it from the type.
  SetDateType(s, 5);
  EXPECT_EQ(s.type, 5);
  EXPECT_EQ(s.short_date_format, "dd.MM.yyyy");
  EXPECT_EQ(s.date_separator, '/');
  s.century = false;
  // Types outside 0..8, above or below, are stored as 0.
  SetDateType(s, 9);
  EXPECT_EQ(s.type, 0);
  EXPECT_EQ(s.short_date_format, "dd.MM.yy");
  SetDateType(s, -3);
  EXPECT_EQ(s.type, 0);
}

TEST(DateSettingsTest, StartupChoiceByLanguageThenRegionalSettings) {
  struct Case {
    const char* language;
    const char* territory;
    const char* short_format;
    char date_separator, decimal, thousands;
    int by_language;  // type after the first step
    int type;         // type after the second
    bool century;
  };
  // Where the two steps disagree, the regional short format wins. Spanish with "dd/MM/yy" moves
  // from 6 to 2 and turns the century off; the year-first formats of French Canada and Japan give
  // 1; the Russian dotted format gives 5. The century follows a four-letter year in either letter
  // case, as the Italian row shows.
  const Case cases[] = {
      {"de", "DE", "dd.MM.yyyy", '.', ',', '.', 5, 5, true},
      {"en", "US", "M/d/yyyy", '/', '.', ',', 0, 0, true},
      {"en", "GB", "dd/MM/yyyy", '/', '.', ',', 2, 2, true},
      {"es", "ES", "dd/MM/yy", '/', ',', '.', 6, 2, false},
      {"fr", "FR", "dd/MM/yyyy", '/', ',', ' ', 4, 2, true},
      {"fr", "CA", "yyyy-MM-dd", '-', ',', ' ', 7, 1, true},
      {"it", "IT", "dd-MM-YYYY", '-', ',', '.', 3, 3, true},
      {"ru", "RU", "dd.MM.yyyy", '.', ',', ' ', 8, 5, true},
      {"ja", "JP", "yyyy/MM/dd", '/', '.', ',', 0, 1, true},
      {"", "", "MM/dd/yy", '/', '.', ',', 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + "_" + c.territory);
    platform::RegionalSettings regional;
    regional.language = c.language;
    regional.territory = c.territory;
    regional.short_date_format = c.short_format;
    regional.date_separator = c.date_separator;
    regional.decimal_separator = c.decimal;
    regional.thousands_separator = c.thousands;

    DateSettings s;
    // The '?' set beforehand shows that the language step overwrites the separators, with ',' and
    // '.' on every row.
    s.decimal_separator = '?';
    ChooseDateSettingsByLanguage(s, regional, 2026);
    EXPECT_EQ(s.type, c.by_language);
    EXPECT_EQ(s.decimal_separator, ',');
    EXPECT_EQ(s.thousands_separator, '.');
    // In both steps the pivot is the given year minus 70: 2026 gives 1956 here and 2030 gives 1960
    // below.
    EXPECT_EQ(s.pivot, 1956);

    // The second step copies the separators and the short format from the regional settings as
    // they are.
    s = StartupDateSettings(regional, 2030);
    EXPECT_EQ(s.type, c.type);
    EXPECT_EQ(s.century, c.century);
    EXPECT_EQ(s.decimal_separator, c.decimal);
    EXPECT_EQ(s.thousands_separator, c.thousands);
    EXPECT_EQ(s.pivot, 1960);
    EXPECT_EQ(s.short_date_format, c.short_format);
    EXPECT_EQ(s.date_separator, c.date_separator);
  }
}

}  // namespace
}  // namespace rotu::engine
