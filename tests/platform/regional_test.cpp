/*
 * Tests the regional settings readers: splitting locale names into language and territory, finding
 * the date separator of a date picture, turning a C library date format into a picture, and
 * building RegionalSettings for a named locale or from the environment. A locale that is unknown
 * or not installed reads as the C locale's formats, yet keeps the language and territory of its
 * name. Windows-only cases use Windows locale names such as "en-US". Elsewhere InstalledLocaleTest
 * points LOCPATH at locales compiled for the tests, so results do not depend on what the machine
 * has installed.
 */
#include "platform/regional.h"

#include <gtest/gtest.h>

#include <clocale>

#include "support/locales.h"

namespace rotu::platform {
namespace {

using testing::ScopedEnv;
using testing::TestLocalePath;

// Language comes out in small letters and territory in capitals whatever the input ("DE_de.utf8"),
// and the codeset and the @ part are dropped. A dash also separates the two. "C", "POSIX", a path
// or a name like "english_uk" give both empty.
TEST(RegionalTest, LocaleNames) {
  struct Case {
    const char* name;
    const char* language;
    const char* territory;
  };
  const Case cases[] = {
      {"es_ES.UTF-8", "es", "ES"},
      {"es-ES", "es", "ES"},  // as Windows names it
      {"en_US", "en", "US"},
      {"fr_CA.ISO-8859-1", "fr", "CA"},
      {"de_DE@euro", "de", "DE"},
      {"DE_de.utf8", "de", "DE"},
      {"it", "it", ""},
      {"ru.UTF-8", "ru", ""},
      {"C", "", ""},
      {"C.UTF-8", "", ""},
      {"POSIX", "", ""},
      {"", "", ""},
      {"/usr/lib/locale/x", "", ""},
      {"english_uk", "", ""},
  };
  for (const Case& c : cases) {
    // Presetting "?" shows that both outputs are written even when they come out empty.
    std::string language = "?", territory = "?";
    ParseLocaleName(c.name, &language, &territory);
    EXPECT_EQ(language, c.language) << c.name;
    EXPECT_EQ(territory, c.territory) << c.name;
  }
}

// The separator is taken even when quoted, as in yyyy'/'MM'/'dd, and a picture without one, or an
// empty one, gives '/'.
TEST(RegionalTest, DateSeparatorOfAPicture) {
  const std::pair<const char*, char> cases[] = {
      {"dd.MM.yyyy", '.'},   {"yyyy-MM-dd", '-'},     {"d/M/yyyy", '/'}, {"dd MM yyyy", ' '},
      {"dd. MM. yyyy", '.'}, {"yyyy'/'MM'/'dd", '/'}, {"yyyyMMdd", '/'}, {"", '/'},
  };
  for (const auto& [picture, separator] : cases) {
    EXPECT_EQ(DateSeparatorOf(picture), separator) << picture;
  }
}

// %F and %D expand to their full dates, %e and %-m give unpadded d and M, and the O and E
// modifiers are dropped. An empty format or a lone '%' gives an empty picture with '/'.
TEST(RegionalTest, ShortDateFormatFromTheCLibraryFormat) {
  struct Case {
    const char* d_fmt;
    const char* picture;
    char separator;
  };
  const Case cases[] = {
      {"%d/%m/%Y", "dd/MM/yyyy", '/'},
      {"%d.%m.%Y", "dd.MM.yyyy", '.'},
      {"%Y-%m-%d", "yyyy-MM-dd", '-'},
      {"%m/%d/%y", "MM/dd/yy", '/'},
      {"%F", "yyyy-MM-dd", '-'},
      {"%D", "MM/dd/yy", '/'},
      {"%e.%-m.%Y", "d.M.yyyy", '.'},
      {"%Y. %m. %d.", "yyyy. MM. dd.", '.'},
      {"%d %m %Y", "dd MM yyyy", ' '},
      {"%Od/%Om/%EY", "dd/MM/yyyy", '/'},
      {"", "", '/'},
      {"%", "", '/'},
  };
  for (const Case& c : cases) {
    char separator = 0;
    EXPECT_EQ(ShortDateFormatFromStrftime(c.d_fmt, &separator), c.picture) << c.d_fmt;
    EXPECT_EQ(separator, c.separator) << c.d_fmt;
  }
}

TEST(RegionalTest, LocaleNotInstalledReadsAsTheCLocale) {
  for (const char* name : {"C", "POSIX", "xx_YY.UTF-8"}) {
    const RegionalSettings r = RegionalSettingsForLocale(name);
    EXPECT_EQ(r.short_date_format, "MM/dd/yy") << name;
    EXPECT_EQ(r.date_separator, '/');
    EXPECT_EQ(r.decimal_separator, '.');
    EXPECT_EQ(r.thousands_separator, ',');
  }
  // The unknown name still yields its language and territory, even though its formats are those of
  // the C locale.
  const RegionalSettings r = RegionalSettingsForLocale("xx_YY.UTF-8");
  EXPECT_EQ(r.language, "xx");
  EXPECT_EQ(r.territory, "YY");
}

#ifdef _WIN32
// The user's regional settings on Windows. Locales whose formats are the same in every Windows
// version (and in Wine) give the pictures; Spanish is checked by its separators.
TEST(WindowsRegionalTest, FormatsAndSeparators) {
  struct Case {
    const char* name;
    const char* picture;  // "" when not checked
    char date_separator, decimal, thousands;
    const char *language, *territory;
  };
  const Case cases[] = {
      {"en-US", "M/d/yyyy", '/', '.', ',', "en", "US"},
      {"en-GB", "dd/MM/yyyy", '/', '.', ',', "en", "GB"},
      {"fr-CA", "yyyy-MM-dd", '-', ',', ' ', "fr", "CA"},  // a no-break space reads as a blank
      {"es-ES", "", '/', ',', '.', "es", "ES"},
      {"es_ES.UTF-8", "", '/', ',', '.', "es", "ES"},  // a POSIX name means the same place
  };
  for (const Case& c : cases) {
    const RegionalSettings r = RegionalSettingsForLocale(c.name);
    if (*c.picture != '\0') {
      EXPECT_EQ(r.short_date_format, c.picture) << c.name;
    }
    EXPECT_EQ(r.date_separator, c.date_separator) << c.name;
    EXPECT_EQ(r.decimal_separator, c.decimal) << c.name;
    EXPECT_EQ(r.thousands_separator, c.thousands) << c.name;
    EXPECT_EQ(r.language, c.language) << c.name;
    EXPECT_EQ(r.territory, c.territory) << c.name;
  }
  // A place Windows does not know reads as the C locale's formats.
  const RegionalSettings unknown = RegionalSettingsForLocale("xx-YY");
  EXPECT_EQ(unknown.short_date_format, RegionalSettings{}.short_date_format);
  EXPECT_EQ(unknown.language, "xx");
}

TEST(WindowsRegionalTest, DayAndMonthNames) {
  // Weekdays count from 0 for Sunday, so 1 is Monday and 6 is Saturday, while months count from 1.
  // A locale Windows does not know gives an empty name.
  EXPECT_EQ(WeekdayName("es-ES", 1), "lunes");
  EXPECT_EQ(WeekdayName("es-ES", 0), "domingo");
  EXPECT_EQ(WeekdayName("en-US", 6), "Saturday");
  EXPECT_EQ(MonthName("es-ES", 3), "marzo");
  EXPECT_EQ(MonthName("fr-FR", 12),
            "d\xC3\xA9"
            "cembre");
  EXPECT_EQ(WeekdayName("xx-YY", 1), "");
}
#else
// LC_ALL wins over LC_TIME, and LC_TIME wins over LANG. Empty variables are passed over, and with
// none set both parts are empty.
TEST(RegionalTest, LanguageFromTheEnvironment) {
  struct Case {
    const char *lc_all, *lc_time, *lang;
    const char *language, *territory;
  };
  const Case cases[] = {
      {nullptr, nullptr, "es_ES.UTF-8", "es", "ES"},
      {nullptr, "fr_CA.UTF-8", "es_ES.UTF-8", "fr", "CA"},
      {"en_US", "fr_CA.UTF-8", "es_ES.UTF-8", "en", "US"},
      {"", "", "de_AT", "de", "AT"},  // empty variables do not count
      {nullptr, nullptr, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    ScopedEnv env;
    env.Set("LC_ALL", c.lc_all);
    env.Set("LC_TIME", c.lc_time);
    env.Set("LANG", c.lang);
    const RegionalSettings r = ReadRegionalSettings();
    EXPECT_EQ(r.language, c.language);
    EXPECT_EQ(r.territory, c.territory);
  }
}

// Real locale data, compiled for the tests into the build folder; skipped where localedef is
// missing.
class InstalledLocaleTest : public ::testing::Test {
 protected:
  // LOCPATH makes the C library look for locales in the folder built for the tests instead of the
  // system's.
  void SetUp() override {
    if (TestLocalePath().empty()) GTEST_SKIP() << "localedef could not compile the test locales";
    env_.Set("LOCPATH", TestLocalePath().c_str());
  }

  ScopedEnv env_;
};

TEST_F(InstalledLocaleTest, FormatsAndSeparators) {
  struct Case {
    const char* name;
    const char* picture;
    char date_separator, decimal, thousands;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "dd.MM.yyyy", '.', ',', '.'},
      {"fr_CA.UTF-8", "yyyy-MM-dd", '-', ',', ' '},  // a narrow no-break space reads as a blank
      {"es_ES.UTF-8", "dd/MM/yy", '/', ',', '.'},
  };
  for (const Case& c : cases) {
    const RegionalSettings r = RegionalSettingsForLocale(c.name);
    EXPECT_EQ(r.short_date_format, c.picture) << c.name;
    EXPECT_EQ(r.date_separator, c.date_separator) << c.name;
    EXPECT_EQ(r.decimal_separator, c.decimal) << c.name;
    EXPECT_EQ(r.thousands_separator, c.thousands) << c.name;
  }
}

TEST_F(InstalledLocaleTest, DayAndMonthNames) {
  // Weekday and month numbering is the same as on Windows, and a locale that was not compiled
  // gives an empty name.
  EXPECT_EQ(WeekdayName("es_ES.UTF-8", 1), "lunes");
  EXPECT_EQ(WeekdayName("de_DE.UTF-8", 0), "Sonntag");
  EXPECT_EQ(MonthName("es_ES.UTF-8", 3), "marzo");
  EXPECT_EQ(MonthName("fr_CA.UTF-8", 12),
            "d\xC3\xA9"
            "cembre");
  EXPECT_EQ(WeekdayName("xx_YY.UTF-8", 1), "");
}

TEST_F(InstalledLocaleTest, DateAndNumberCategoriesAreReadApart) {
  // LC_ALL is unset because it would override every category set below. LC_TIME then gives the
  // language and date picture, and LC_NUMERIC gives the separators; the Spanish LANG shows through
  // in none of them.
  env_.Set("LC_ALL", nullptr);
  env_.Set("LANG", "es_ES.UTF-8");
  env_.Set("LC_TIME", "de_DE.UTF-8");
  env_.Set("LC_NUMERIC", "C");
  const RegionalSettings r = ReadRegionalSettings();
  EXPECT_EQ(r.language, "de");
  EXPECT_EQ(r.short_date_format, "dd.MM.yyyy");
  EXPECT_EQ(r.decimal_separator, '.');
  EXPECT_EQ(r.thousands_separator, ',');
  // The process locale is left alone.
  EXPECT_STREQ(::setlocale(LC_ALL, nullptr), "C");
}
#endif

}  // namespace
}  // namespace rotu::platform
