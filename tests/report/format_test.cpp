// Display formats of numbers and dates.
#include "report/format.h"

#include <gtest/gtest.h>

namespace rotu::report {
namespace {

// Each picture runs under both separator settings; quoted text is copied as it stands, ';'
// separates the positive, negative and zero sections, an empty negative section falls back to the
// first with a minus sign, an empty picture gives the shortest form, and a picture without digits
// prints as it is.
TEST(Format, Numbers) {
  const FormatSettings es;  // ',' decimal, '.' thousands
  FormatSettings us;
  us.decimal_separator = '.';
  us.thousands_separator = ',';
  struct Case {
    const char* picture;
    double value;
    const char* es;
    const char* us;
  };
  const Case cases[] = {
      {"#,##0.00 €", 1234.5, "1.234,50 €", "1,234.50 €"},
      {"#,##0.00 €", 0.5, "0,50 €", "0.50 €"},
      {"#,##0.00 €", 1234567.891, "1.234.567,89 €", "1,234,567.89 €"},
      {"#,##0.00", -1234.5, "-1.234,50", "-1,234.50"},
      {"0.00", -0.001, "0,00", "0.00"},  // no minus sign for what rounds to zero
      {"0.##", 12, "12", "12"},
      {"0.##", 12.5, "12,5", "12.5"},
      {"#.##", 0.25, ",25", ".25"},
      {"000000", 42, "000042", "000042"},
      {"'Cód. '000000", 42, "Cód. 000042", "Cód. 000042"},
      {"\"PVP \"0.00", 3.1, "PVP 3,10", "PVP 3.10"},
      {"000-000", 123456, "123-456", "123-456"},
      {"00", 12345, "12345", "12345"},
      {"0.00;(0.00);'cero'", -2.5, "(2,50)", "(2.50)"},
      {"0.00;(0.00);'cero'", 0, "cero", "cero"},
      {"0.00;;'cero'", -2.5, "-2,50", "-2.50"},
      {"0", 2.5, "3", "3"},  // halves away from zero
      {"0.0", 0.25, "0,3", "0.3"},
      {"0.00", 1.005, "1,00", "1.00"},  // 1.005 is 1.00499999999999989... in binary
      {"", 12.5, "12,5", "12.5"},
      {"", 8410000000146, "8410000000146", "8410000000146"},
      {"", 0.1, "0,1", "0.1"},
      {"0.00", 1e300, "1e+300", "1e+300"},
      {"sin cifras", 5, "sin cifras", "sin cifras"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFloat(c.picture, c.value, es), c.es) << c.picture << " " << c.value;
    EXPECT_EQ(FormatFloat(c.picture, c.value, us), c.us) << c.picture << " " << c.value;
  }
}

// The '/' and ':' of a picture become the date and time separators of the settings; "mm" directly
// after an hour field is minutes, elsewhere the month.
TEST(Format, DatesAndTimes) {
  FormatSettings s;
  s.date_separator = '-';
  s.time_separator = '.';
  const DateTime when{2014, 3, 9, 7, 5, 4};
  struct Case {
    const char* picture;
    const char* expected;
  };
  const Case cases[] = {
      {"dd/mm/yyyy", "09-03-2014"}, {"d/m/yy", "9-3-14"},
      {"dd/MM/yyyy", "09-03-2014"},                    // the regional short date picture
      {"hh:nn:ss", "07.05.04"},     {"h:mm", "7.05"},  // minutes after the hour
      {"yyyymmdd", "20140309"},     {"'Día' d", "Día 9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatDateTime(c.picture, when, s), c.expected) << c.picture;
}

// Null shows as empty whatever the picture, text is never formatted, and without a picture a
// number uses the decimal separator of the settings, a date the day/month/year form, and a logical
// True or False.
TEST(Format, ValuesAsControlsShowThem) {
  const FormatSettings s;
  EXPECT_EQ(DisplayText(FieldValue::Null(), "0.00", s), "");
  EXPECT_EQ(DisplayText(FieldValue::Text("Caña"), "0.00", s), "Caña");
  EXPECT_EQ(DisplayText(FieldValue::Number(7.25), "", s), "7,25");
  EXPECT_EQ(DisplayText(FieldValue::Date(2014, 12, 31), "", s), "31/12/2014");
  EXPECT_EQ(DisplayText(FieldValue::Date(2014, 12, 31), "yyyy", s), "2014");
  EXPECT_EQ(DisplayText(FieldValue::Logical(true), "", s), "True");
  EXPECT_EQ(DisplayText(FieldValue::Logical(false), "", s), "False");
}

}  // namespace
}  // namespace rotu::report
