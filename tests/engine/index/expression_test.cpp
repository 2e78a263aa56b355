/*
 * Checks the expression engine end to end: each test writes a small dBASE table with BuildTable,
 * opens it with USE, then compiles texts with AssignExpr and reads results through EvaluateValue,
 * EvaluateExpr or EvaluateKey before FreeExpr. The fixture fixes the engine's clock and date
 * format so dates and names are predictable, and Eval turns any result into comparable text.
 * Besides values, the tests cover compilation error messages and their text windows, result type
 * and length, key and filter validation, filters on work areas, aliases across areas, blank reads
 * with no record, the memo text reader and code page conversion of keys.
 */
#include "engine/index/expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/table/dates.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "support/locales.h"
#include "support/temp_dir.h"
#include "table/dbf_fixture.h"

namespace rotu::engine {
namespace {

using ::rotu::testing::TempDir;
using ::rotu::testing::WriteAll;
using testing::BuildTable;
using testing::RawField;

// A field named like a function (DATE) and one of every type.
const std::vector<RawField> kFields = {
    {"NOMBRE", 'C', 6}, {"CODIGO", 'N', 6}, {"PRECIO", 'N', 9, 2}, {"FECHA", 'D', 8},
    {"ACTIVO", 'L', 1}, {"DATE", 'C', 8},   {"NOTAS", 'M', 10},    {"DIGITO", 'N', 1}};

// Builds one raw record in the order and widths of kFields, 50 bytes in all: the deletion flag,
// NOMBRE left-aligned, CODIGO and PRECIO right-aligned, FECHA, ACTIVO, DATE always "XYZ", NOTAS
// right-aligned and DIGITO as the last decimal digit of the code.
std::string Row(bool deleted, const char* name, int code, const char* price, const char* date,
                char active, const char* memo = "") {
  char buf[128];
  // (code % 10 + 10) % 10 keeps DIGITO in 0..9 for negative codes: for -7, -7 % 10 is -7, plus 10
  // is 3, and 3 % 10 stays 3. %-6s pads but does not cut, so a name longer than six characters
  // would shift every later field.
  std::snprintf(buf, sizeof buf, "%c%-6s%6d%9s%-8s%c%-8s%10s%1d", deleted ? '*' : ' ', name, code,
                price, date, active, "XYZ", memo, (code % 10 + 10) % 10);
  return buf;
}

// Each test gets its own Engine and temporary directory, so tables and settings never carry over
// between tests.
class ExpressionTest : public ::testing::Test {
 protected:
  ExpressionTest() {
    // With reporting off, a failed compilation returns null and leaves its code in ErrorCode for
    // the tests to read.
    engine.ErrorReportingOff();
    InstallExpressionEngine(engine);
    // 31/03/2014 is a Monday and equals the FECHA written by most rows, so DATE() compares equal
    // to FECHA and DOW gives 2.
    engine.today = [] { return platform::LocalDate{2014, 3, 31}; };
    engine.settings.dates.type = 2;  // DD/MM/YYYY, English names
    engine.settings.dates.century = true;
  }

  // Opens a table of kFields in the current area.
  void Open(const std::string& name, const std::vector<std::string>& rows,
            const std::string& options = "") {
    const std::string path = dir.File(name);
    WriteAll(path, BuildTable(0x03, kFields, rows));
    // The options text is appended to the path, so callers can pass clauses such as ALIAS to USE.
    ASSERT_TRUE(USE(engine, path + options)) << engine.LastErrorText();
  }

  // The value of `text` for the current record, as text: C and M as they are, N with up to 12
  // significant digits, D as YYYYMMDD, L as T or F; "error <code>" when it does not compile.
  std::string Eval(const std::string& text, char* type = nullptr) {
    // A null result means compilation failed; Eval then returns the error code instead of a value,
    // e.g. "error 351" for a field name with no table open.
    CompiledExpr* expr = AssignExpr(engine, text);
    if (expr == nullptr) return "error " + std::to_string(engine.ErrorCode());
    const ExprValue v = EvaluateValue(engine, expr);
    if (type != nullptr) *type = v.type;
    char buf[64];
    std::string value;
    switch (v.type) {
      case 'N':
        // %.12g drops trailing zeros: 2.5 prints as 2.5, 162.0 as 162 and the divide-by-zero
        // result 1e250 as 1e+250.
        std::snprintf(buf, sizeof buf, "%.12g", v.number);
        value = buf;
        break;
      case 'D':
        // A blank date yields eight spaces, as CTOD of an invalid text shows in the value table.
        value = JulianToDtos(v.number);
        break;
      case 'L':
        value = v.logical ? "T" : "F";
        break;
      default:
        value = std::string(v.text);
        break;
    }
    // The result was already copied into value, so the returned string does not depend on the
    // expression freed here.
    FreeExpr(engine, expr);
    return value;
  }

  Engine engine;
  TempDir dir;
};

// One row of the value table: the text, the type letter Eval must report, and the result as Eval
// formats it.
struct ValueCase {
  const char* text;
  char type;
  std::string expected;
};

TEST_F(ExpressionTest, ValuesOfOperatorsFunctionsAndFields) {
  Open("t.dbf", {Row(false, "ANA", 150, "12.50", "20140331", 'T', "1")});
  // Worked cases: "-2^2" is (-2)^2 = 4 and "2^3^2" is (2^3)^2 = 64; "'AB  ' - 'CD'" moves the left
  // operand's trailing spaces to the end; "NOMBRE = 'AN'" holds because = compares up to the right
  // operand's length, though an empty right operand gives .F., while == needs all six padded
  // characters. ROUND cuts rather than rounds (2.567 to 2 places is 2.56), MOD(7.9, 3) gives the
  // whole number 1, and REPLICATE stops at 255 characters.
  const ValueCase cases[] = {
      // Precedence and associativity: unary binds tightest, "^" associates to the left.
      {"2+3*4", 'N', "14"},
      {"-2^2", 'N', "4"},
      {"2^3^2", 'N', "64"},
      {"2**3", 'N', "8"},
      {"(2+3)*4", 'N', "20"},
      {"7-2-1", 'N', "4"},
      {"10/4", 'N', "2.5"},
      {"- -3", 'N', "3"},
      {"+5", 'N', "5"},
      {"1.5E2 + 12.", 'N', "162"},
      {".NOT. .T. = .F.", 'L', "T"},
      {".NOT. .NOT. .t.", 'L', "T"},
      {".F. .OR. .T. .AND. .F.", 'L', "F"},
      {".T. = 'AB' $ 'CAB'", 'L', "T"},  // = binds looser than $
      {"'B' < 'C' = .T.", 'L', "T"},     // < binds tighter than =
      {"1 <> 2 .AND. .NOT. (1 # 1)", 'L', "T"},
      {".T. <> .F.", 'L', "T"},
      // Character operators.
      {"'AB' + \"CD\"", 'C', "ABCD"},
      {"\"it's\"", 'C', "it's"},
      {"'AB  ' - 'CD'", 'C', "ABCD  "},
      {"'   ' - 'CD'", 'C', "CD   "},
      {"NOMBRE = 'AN'", 'L', "T"},
      {"NOMBRE = ''", 'L', "F"},
      {"NOMBRE == 'ANA'", 'L', "F"},
      {"NOMBRE == 'ANA   '", 'L', "T"},
      {"NOMBRE <> 'ANA'", 'L', "T"},
      {"'AN' $ NOMBRE", 'L', "T"},
      {"'' $ NOMBRE", 'L', "F"},
      {"'ABC   ' = 'ABC'", 'L', "T"},
      {"'ABC' = 'ABC   '", 'L', "F"},
      {"'AB' < 'ABC'", 'L', "T"},
      {"'a' > 'Z'", 'L', "T"},
      {"'\xC9' > 'Z'", 'L', "T"},  // unsigned bytes, no collation
      {"'ABC' >= 'ABC' .AND. 'ABC' <= 'ABC'", 'L', "T"},
      {"'ABC' <= 'AB'", 'L', "F"},
      // Fields: any case names them; a field shadows a function unless "(" follows.
      {"codigo", 'N', "150"},
      {"PRECIO * 2", 'N', "25"},
      {"ACTIVO .AND. ACTIVO = .T.", 'L', "T"},
      {"DATE", 'C', "XYZ     "},
      {"DATE()", 'D', "20140331"},
      {"DATE ( )", 'D', "20140331"},
      {"FECHA", 'D', "20140331"},
      // Dates.
      {"DATE() - DATE()", 'N', "0"},
      {"DATE() + 1", 'D', "20140401"},
      {"1 + FECHA", 'D', "20140401"},
      {"FECHA - 31", 'D', "20140228"},
      {"FECHA - CTOD('01/03/2014')", 'N', "30"},
      {"FECHA > CTOD('30/03/2014') .AND. FECHA = FECHA", 'L', "T"},
      {"MAX(FECHA, FECHA + 1)", 'D', "20140401"},
      {"MIN(FECHA, FECHA + 1)", 'D', "20140331"},
      {"CTOD('31/03/2014')", 'D', "20140331"},
      {"CTOD('99/99/2014')", 'D', "        "},
      {"DTOS(CTOD(' '))", 'C', "        "},
      {"DTOS(FECHA)", 'C', "20140331"},
      {"DTOC(FECHA)", 'C', "31/03/2014"},
      {"CDOW(FECHA)", 'C', "Monday   "},
      {"CMONTH(FECHA)", 'C', "March    "},
      {"CDOW(CTOD(''))", 'C', "          "},
      {"DAY(FECHA)", 'N', "31"},
      {"MONTH(FECHA)", 'N', "3"},
      {"YEAR(FECHA)", 'N', "2014"},
      {"DOW(FECHA)", 'N', "2"},
      {"DAY(CTOD(''))", 'N', "0"},
      // Numeric functions.
      {"ABS(-3)", 'N', "3"},
      {"INT(-3.7)", 'N', "-3"},
      {"INT(3.7)", 'N', "3"},
      {"MOD(-7, 3)", 'N', "-1"},
      {"MOD(7, -3)", 'N', "1"},
      {"MOD(7.9, 3)", 'N', "1"},
      {"ROUND(2.567, 2)", 'N', "2.56"},
      {"ROUND(-2.567, 1)", 'N', "-2.5"},
      {"ROUND(2.567, 0)", 'N', "2"},
      {"ROUND(2.567, -1)", 'N', "2"},
      {"MAX(1, 2) + MIN(1, 2)", 'N', "3"},
      {"RECNO()", 'N', "1"},
      {"DELETED()", 'L', "F"},
      {"VAL('12.5')", 'N', "12.5"},
      {"VAL('  -3  ')", 'N', "-3"},
      {"VAL('1E3')", 'N', "1000"},
      {"VAL('12AB')", 'N', "12"},
      {"VAL('')", 'N', "0"},
      // Character functions.
      {"ASC('A')", 'N', "65"},
      {"ASC('')", 'N', "0"},
      {"AT('B', 'ABC')", 'N', "2"},
      {"AT('', 'ABC')", 'N', "0"},
      {"AT('X', 'ABC')", 'N', "0"},
      {"CHR(65) + CHR(321) + CHR(0)", 'C', "AA"},
      {"IIF(.T., 'A', 'B')", 'C', "A"},
      {"IIF(CODIGO > 200, 'BIG', 'SMALL') + '.'", 'C', "SMALL."},
      {"LEFT('ABC', 2)", 'C', "AB"},
      {"LEFT('ABC', 5)", 'C', "ABC"},
      {"LEN(NOMBRE)", 'N', "6"},
      {"LEN('')", 'N', "0"},
      {"LOWER('AbC\xC9')", 'C', "abc\xE9"},
      {"UPPER('\xE9\xF1\xFF\x9A' + 'x')", 'C', "\xC9\xD1\x9F\x8AX"},  // ANSI 1252 letters
      {"UPPER('\xDF\xB5\xF7')", 'C', "\xDF\xB5\xF7"},                 // no upper case in the page
      {"LTRIM('  A ')", 'C', "A "},
      {"RTRIM(' A  ') + TRIM(' B ')", 'C', " A B"},
      {"REPLICATE('AB', 3)", 'C', "ABABAB"},
      {"REPLICATE('AB', 0)", 'C', ""},
      {"LEN(REPLICATE('X', 300))", 'N', "255"},
      {"RIGHT('ABC', 2)", 'C', "BC"},
      {"RIGHT('ABC', 0)", 'C', ""},
      {"RIGHT('ABC', 5) + RIGHT('ABC', -1)", 'C', "ABCABC"},
      {"SOUNDEX('Robert') + SOUNDEX('Rupert')", 'C', "R163R163"},
      {"SOUNDEX('Tymczak')", 'C', "T522"},
      {"SOUNDEX('Ashcraft')", 'C', "A226"},  // H separates repeated digits
      {"SOUNDEX('1ABC')", 'C', "1120"},
      {"SOUNDEX('')", 'C', "0000"},
      {"SPACE(3) + '.' + SPACE(-1)", 'C', "   ."},
      {"STR(3.14159, 8, 2)", 'C', "    3.14"},
      {"STR(123456789012)", 'C', "**********"},
      {"STR(5)", 'C', "         5"},
      {"STR(-2.5, 6, 1)", 'C', "  -2.5"},
      {"STR(-0.001, 5, 2)", 'C', " 0.00"},
      {"STR(CODIGO, 4) + STR(1, 0)", 'C', " 150"},
      {"STUFF('ABCDEF', 2, 3, 'XY')", 'C', "AXYEF"},
      {"STUFF('ABC', 5, 1, 'Z')", 'C', "ABCZ"},
      {"STUFF('ABC', 0, 2, 'Z')", 'C', "ZABC"},
      {"STUFF('ABC', 2, 10, '')", 'C', "A"},
      {"SUBSTR('ABCDEF', 0, 2)", 'C', "AB"},
      {"SUBSTR('ABC', 5, 2)", 'C', ""},
      {"SUBSTR('ABCDEF', 2, 3)", 'C', "BCD"},
      {"SUBSTR('ABC', 2, 10)", 'C', "BC"},
      // Abbreviations of names longer than four letters.
      {"SUBS(NOMBRE, 1, 2) + SUBST(NOMBRE, 2, 2) + substr(nombre, 3, 1)", 'C', "ANNAA"},
      {"UPPE('a') + REPL('b', 2) + LOWE('C')", 'C', "Abbc"},
  };
  for (const ValueCase& c : cases) {
    // Eval writes the type only when the text compiles, so a failed compilation leaves ' ' and
    // fails the type check as well as the value check.
    char type = ' ';
    const std::string value = Eval(c.text, &type);
    EXPECT_EQ(value, c.expected) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
  }
}

// STR and VAL, number literals and numeric fields read and write "." whatever the process
// locale says; STR rounds exact halves away from zero.
TEST_F(ExpressionTest, NumbersUnderASpanishLocale) {
  // The table is opened before the Spanish locale is made, so the locale only covers the
  // compilations and evaluations below.
  Open("t.dbf", {Row(false, "ANA", 150, "20.01", "20140331", 'T')});
  rotu::testing::SpanishLocale spanish;
  // Without the locale the checks would test nothing locale-specific, so the test is skipped
  // instead.
  if (!spanish.active()) GTEST_SKIP() << "the es_ES.UTF-8 locale could not be made";
  // Worked rounding: 0.125 is exact in binary, so STR(0.125, 5, 2) rounds the half up to 0.13 and
  // -0.125 to -0.13; STR(2.5) pads to the default width of ten and rounds to 3.
  const std::pair<const char*, const char*> texts[] = {
      {"STR(PRECIO, 8, 2)", "   20.01"},
      {"STR(PRECIO * 2, 6, 1)", "  40.0"},
      {"STR(VAL('1.5') + 0.25, 5, 2)", " 1.75"},
      {"STR(0.125, 5, 2)", " 0.13"},
      {"STR(-0.125, 6, 2)", " -0.13"},
      {"STR(2.5)", "         3"},
      {"STR(-2.5, 3)", " -3"},
      {"STR(2.675, 5, 2)", " 2.67"},  // 2.67499999... in binary
      {"STR(1234.5678, 9, 3)", " 1234.568"},
  };
  for (const auto& [text, expected] : texts) {
    EXPECT_EQ(Eval(text), expected) << text;
  }
  // VAL('1,5') gives 1: the comma ends the number even under a locale whose decimal separator is a
  // comma.
  const std::pair<const char*, double> numbers[] = {
      {"PRECIO", 20.01}, {"VAL('20.01')", 20.01}, {"VAL(STR(PRECIO, 8, 2)) * 100", 2001},
      {"VAL('1,5')", 1}, {"12.75 + 0.5", 13.25},
  };
  for (const auto& [text, expected] : numbers) {
    // Compares the raw number rather than its text, within EXPECT_DOUBLE_EQ's tolerance of a few
    // units in the last place.
    CompiledExpr* expr = AssignExpr(engine, text);
    ASSERT_NE(expr, nullptr) << text;
    EXPECT_DOUBLE_EQ(EvaluateValue(engine, expr).number, expected) << text;
    FreeExpr(engine, expr);
  }
}

TEST_F(ExpressionTest, DateNamesFollowTheDateFormatLanguage) {
  Open("t.dbf", {Row(false, "ANA", 150, "12.50", "20140331", 'T')});
  engine.settings.dates.type = 5;  // German: the names are OEM 850 and read as ANSI text
  // The German day name is padded to ten characters, while the English ones in the value table are
  // padded to nine.
  EXPECT_EQ(Eval("CDOW(FECHA)"), "Montag    ");
  EXPECT_EQ(Eval("CMONTH(FECHA)"), "M\xE4rz     ");
  EXPECT_EQ(Eval("DTOC(FECHA)"), "31.03.2014");
  // Without the century, the same date shows a two-digit year.
  engine.settings.dates.century = false;
  EXPECT_EQ(Eval("DTOC(FECHA)"), "31.03.14");
}

// A text that must fail, and the message detail that follows the fixed "Error # 351" header line.
struct ErrorCase {
  std::string text;
  std::string detail;
};

TEST_F(ExpressionTest, InvalidTextsReportTheirReasonAndWindow) {
  Open("t.dbf", {Row(false, "ANA", 150, "12.50", "20140331", 'T')});
  // A syntax error message carries the text window in brackets between CR LF line breaks, then the
  // name of the compiling function.
  const auto syntax = [](const std::string& window) {
    return "Error in expression : Syntax error\r\n" + window + "\r\n [AssignExpr]";
  };
  // Type mismatches name the function or operator; a function reached through an abbreviation is
  // named in full, so RTRI reports RTRIM.
  const auto mismatch = [](const std::string& kind, const std::string& name,
                           const std::string& window) {
    return "Error in expression : PARSER:Type mismatch in " + kind + " \"" + name + "\"\r\n" +
           window + "\r\n [AssignExpr]";
  };
  // A 60-character filter whose last character, '?', is invalid: the parser stops at position 59,
  // so the window starts 50 before it at 9 and opens with "...".
  std::string sixty = "CODIGO >= 100 .AND. CODIGO <= 200 .AND. PRECIO > 0";
  sixty.resize(59, ' ');
  sixty += '?';
  // 14 characters of prefix and 50 X's: the mismatch is found near the start, so the window shows
  // the first 51 characters and ends with "..." for the rest.
  const std::string long_start = "1 + 'A' .AND. " + std::string(50, 'X');
  // 301 characters, more than the 256 that compile (checked below): reading stops at position 256,
  // so the window runs 51 characters from 206 with "..." on both sides.
  const std::string overlong = "1" + std::string(300, ' ');
  // The stack overflow case has 150 unary minus signs, one more than will compile: the last
  // character read is the "1" at position 150, so the window shows the 50 signs from 100 on.
  const ErrorCase cases[] = {
      {"", syntax("[]")},
      {"A.AND.B", syntax("[A.AND.B]")},
      {"CODIGO>=100.AND.CODIGO<=200", syntax("[CODIGO>=100.AND.CODIGO<=200]")},
      {"1 +", syntax("[1 +]")},
      {"(1", syntax("[(1]")},
      {"1)", syntax("[1)]")},
      {"1 2", syntax("[1 2]")},
      {"'abc", syntax("['abc]")},
      {"CODIGO & 1", syntax("[CODIGO & 1]")},
      {"SUB(NOMBRE,1,10)", syntax("[SUB(NOMBRE,1,10)]")},
      {"SUBSTR(NOMBRE, 1)", syntax("[SUBSTR(NOMBRE, 1)]")},
      {"UPPER()", syntax("[UPPER()]")},
      {"UPPER", syntax("[UPPER]")},
      {"NOMBRE(1)", syntax("[NOMBRE(1)]")},
      {"(1, 2)", syntax("[(1, 2)]")},
      {"NOPE->CODIGO", syntax("[NOPE->CODIGO]")},
      {"T->NADA", syntax("[T->NADA]")},
      {"IIF(.T., 1, 2)", mismatch("function", "IIF", "[IIF(.T., 1, 2)]")},
      {"RTRI(1)", mismatch("function", "RTRIM", "[RTRI(1)]")},
      {"TRIM(1)", mismatch("function", "TRIM", "[TRIM(1)]")},
      {"MAX(1, FECHA)", mismatch("function", "MAX", "[MAX(1, FECHA)]")},
      {"LEN(NOTAS)", mismatch("function", "LEN", "[LEN(NOTAS)]")},
      {"1 + 'A' + CODIGO", mismatch("expression", "+", "[1 + 'A' + CODIGO]")},
      {"FECHA - 'A'", mismatch("expression", "-", "[FECHA - 'A']")},
      {"2 ^ 'A'", mismatch("expression", "** or ^", "[2 ^ 'A']")},
      {"-'A'", mismatch("expression", "Unary -", "[-'A']")},
      {"+'A'", mismatch("expression", "Unary +", "[+'A']")},
      {".NOT. 1", mismatch("expression", ".NOT.", "[.NOT. 1]")},
      {"1 # 'A'", mismatch("expression", "<>", "[1 # 'A']")},
      {"ACTIVO < .T.", mismatch("expression", "<", "[ACTIVO < .T.]")},
      {"'A' $ 'B' < 'C'", mismatch("expression", "$", "['A' $ 'B' < 'C']")},
      {"1 .AND. .T.", mismatch("expression", ".AND.", "[1 .AND. .T.]")},
      {"NOTAS = NOTAS", mismatch("expression", "=", "[NOTAS = NOTAS]")},
      {std::string(150, '-') + "1", "Error in expression : Parser_stack_overflow\r\n[..." +
                                        std::string(50, '-') + "1]\r\n [AssignExpr]"},
      // The window: from 50 before the last character read when that is 50 or more.
      {sixty, syntax("[..." + sixty.substr(9) + "]")},
      {long_start, mismatch("expression", "+", "[" + long_start.substr(0, 51) + "...]")},
      {overlong, syntax("[..." + overlong.substr(206, 51) + "...]")},
  };
  for (const ErrorCase& c : cases) {
    CompiledExpr* expr = AssignExpr(engine, c.text);
    EXPECT_EQ(expr, nullptr) << c.text;
    // FreeExpr is called on each null result as well.
    FreeExpr(engine, expr);
    // Whatever the reason, stack overflow included, the error code is kErrExprSyntax and the text
    // starts with the same "Error # 351" header.
    EXPECT_EQ(engine.ErrorCode(), kErrExprSyntax) << c.text;
    EXPECT_EQ(engine.LastErrorText(), "Error # 351 (Undefined error)\r\n" + c.detail) << c.text;
  }
  // Right at the limits: 149 unary operators and a 256-character text compile.
  EXPECT_EQ(Eval(std::string(149, '-') + "1"), "-1");
  // A 256-character text with trailing spaces still compiles, while the 301-character one above
  // does not.
  EXPECT_EQ(Eval("1" + std::string(255, ' ')), "1");
}

TEST_F(ExpressionTest, CompilationErrorsHaltOrRaiseThroughTheReporter) {
  Open("t.dbf", {Row(false, "ANA", 150, "12.50", "20140331", 'T')});
  // With reporting on and raise mode set, a failed compilation throws EVerorError instead of
  // returning null.
  engine.ErrorReportingOn();
  engine.SetRaiseMode(true);
  EXPECT_THROW(AssignExpr(engine, "1 +"), EVerorError);
  // A pending expression error is cleared by the next compilation.
  engine.ErrorReportingOff();
  EXPECT_EQ(AssignExpr(engine, "1 +"), nullptr);
  // A successful compilation clears the code left by the failed one.
  CompiledExpr* expr = AssignExpr(engine, "1");
  EXPECT_EQ(engine.ErrorCode(), 0);
  FreeExpr(engine, expr);
  // FreeExpr sets the caller's pointer to null.
  EXPECT_EQ(expr, nullptr);
}

// The type, length and decimals expected of a compiled expression.
struct ShapeCase {
  const char* text;
  char type;
  int length;
  int decimals;
};

TEST_F(ExpressionTest, ResultLengthAndDecimals) {
  Open("t.dbf", {Row(false, "ANA", 150, "12.50", "20140331", 'T')});
  // Field references keep the field's shape (NOMBRE 6, PRECIO 9 with 2); UPPER keeps 6 and DTOS
  // gives 8; concatenation, LEFT, literals and STR report length 0; numeric literals and sums
  // report 13 with 2 decimals, CODIGO * PRECIO keeps PRECIO's 9 with 2, the one-digit DIGITO
  // reports 11, and a memo reports the memo buffer size.
  const ShapeCase cases[] = {
      {"NOMBRE", 'C', 6, 0},
      {"UPPER(NOMBRE)", 'C', 6, 0},
      {"DTOS(FECHA)", 'C', 8, 0},
      {"LEFT(NOMBRE, 5)", 'C', 0, 0},
      {"NOMBRE + NOMBRE", 'C', 0, 0},
      {"'ABC'", 'C', 0, 0},
      {"STR(CODIGO)", 'C', 0, 0},
      {"CODIGO", 'N', 6, 0},
      {"PRECIO", 'N', 9, 2},
      {"CODIGO * PRECIO", 'N', 9, 2},
      {"CODIGO + 1", 'N', 13, 2},
      {"DIGITO", 'N', 11, 0},
      {"1", 'N', 13, 2},
      {"FECHA", 'D', 8, 0},
      {"CODIGO > 1", 'L', 1, 0},
      {"NOTAS", 'M', 256, 0},
  };
  for (const ShapeCase& c : cases) {
    CompiledExpr* expr = AssignExpr(engine, c.text);
    ASSERT_NE(expr, nullptr) << c.text;
    EXPECT_EQ(ExprType(expr), c.type) << c.text;
    EXPECT_EQ(ExprLength(expr), c.length) << c.text;
    EXPECT_EQ(ExprDecimals(expr), c.decimals) << c.text;
    // ExprText gives back the compiled text unchanged.
    EXPECT_EQ(ExprText(expr), c.text);
    FreeExpr(engine, expr);
  }
  // The memo length follows the buffer size set before compiling: 100 here, against 256 above.
  SetMemoBufferSize(engine, 100);
  CompiledExpr* memo = AssignExpr(engine, "NOTAS");
  EXPECT_EQ(ExprLength(memo), 100);
  FreeExpr(engine, memo);
}

// for_key picks the key rules instead of the filter rules; a code of 0 means the text passes.
struct ValidateCase {
  std::string text;
  bool for_key;
  uint16_t code;
};

TEST_F(ExpressionTest, ValidateExpr) {
  Open("t.dbf", {Row(false, "ANA", 150, "12.50", "20140331", 'T')});
  // Filters must be logical, and keys may be neither logical nor memo. The 220-character text
  // gives a 215-character key and passes; one more x makes the key 216 characters and fails with
  // kErrKeyTooLong, while as a filter the same text fails only on its character type.
  const ValidateCase cases[] = {
      {"", false, kErrEmptyExpression},
      {" \t\r\n", true, kErrEmptyExpression},
      {"CODIGO", false, kErrFilterType},
      {"CODIGO > 1 \r\n", false, 0},
      {"ACTIVO", true, kErrKeyType},
      {"NOTAS", true, kErrKeyType},
      {"NOTAS", false, kErrFilterType},
      {"STR(CODIGO) + NOMBRE", true, 0},
      {"NOMBRE + '" + std::string(209, 'x') + "'", true, 0},  // 220 characters
      {"NOMBRE + '" + std::string(210, 'x') + "'", true, kErrKeyTooLong},
      {"NOMBRE + '" + std::string(210, 'x') + "'", false, kErrFilterType},
      {"1 +", false, kErrExprSyntax},
      {"1 +", true, kErrExprSyntax},
  };
  engine.ErrorReportingOn();  // switched off for the compilation, and restored
  for (const ValidateCase& c : cases) {
    EXPECT_EQ(ValidateExpr(engine, c.text, c.for_key), c.code) << c.text;
    // A failed validation returns its code, yet leaves ErrorCode at 0 and reporting switched back
    // on.
    EXPECT_EQ(engine.ErrorCode(), 0) << c.text;
    EXPECT_TRUE(engine.error_state().reporting);
  }
  // After all the validations, the memo buffer size is still the default.
  EXPECT_EQ(MemoBufferSize(engine), kDefaultMemoBufferSize);
}

TEST_F(ExpressionTest, DivisionByZeroReportsAndGoesOn) {
  Open("t.dbf", {Row(false, "ANA", 150, "12.50", "20140331", 'T')});
  // Division by zero does not stop evaluation: it yields 1e250 and records kErrDivideByZero along
  // with its message.
  EXPECT_EQ(Eval("1/0"), "1e+250");
  EXPECT_EQ(engine.ErrorCode(), kErrDivideByZero);
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 358 (Undefined error)\r\nError during evaluation: Divide by 0 "
            "[Evaluate/Engine]");
  // 1e250 > 1 holds, so the whole expression evaluates to .T. despite the error.
  EXPECT_EQ(Eval("1/0 > 1 .AND. .T."), "T");
}

TEST_F(ExpressionTest, FieldsFollowTheCurrentRecord) {
  // Record 2 is deleted and has a negative code, a blank date and 'n' for ACTIVO; record 3 has a
  // blank name and price and the leap day 29/02/2000.
  Open("t.dbf",
       {Row(false, "ANA", 150, "12.50", "20140331", 'T'),
        Row(true, "BO", -7, "-0.25", "        ", 'n'), Row(false, "", 0, "", "20000229", 'y')});
  CompiledExpr* expr = AssignExpr(engine,
                                  "NOMBRE + STR(CODIGO, 4) + STR(PRECIO, 6, 2) + "
                                  "DTOS(FECHA) + IIF(ACTIVO, 'T', 'F') + "
                                  "IIF(DELETED(), '*', ' ') + STR(RECNO(), 2)");
  ASSERT_NE(expr, nullptr);
  // A blank PRECIO reads as 0.00, DTOS of a blank date gives eight spaces, 'n' reads as false and
  // 'y' as true, and the deleted record shows '*'.
  const char* expected[] = {"ANA    150 12.5020140331T  1", "BO      -7 -0.25        F* 2",
                            "         0  0.0020000229T  3"};
  for (int n = 1; n <= 3; ++n) {
    GO(engine, n);
    // EvaluateExpr returns a pointer to the character result, evaluated against whichever record
    // GO made current.
    EXPECT_STREQ(static_cast<const char*>(EvaluateExpr(engine, expr)), expected[n - 1]);
  }
  FreeExpr(engine, expr);
}

TEST_F(ExpressionTest, FiltersSelectRecordsInWorkAreas) {
  Open("t.dbf", {Row(false, "ANA", 10, "1.00", "20140101", 'T'),
                 Row(false, "BEA", 20, "0.00", "20140201", 'T'),
                 Row(true, "CARLOS", 30, "3.00", "20140301", 'F'),
                 Row(false, "DAVID", 40, "4.00", "20140401", 'T'),
                 Row(false, "ELENA", 50, "5.00", "20140501", 'F')});
  // Lists, from top to bottom, the record numbers visible under the current filter and
  // deleted-record setting.
  const auto visible = [&] {
    std::string seen;
    for (GoTop(engine); !dEOF(engine); SKIP(engine, 1))
      seen += std::to_string(RecNo(engine)) + " ";
    return seen;
  };
  // Record 2 has a zero price; record 3 is deleted but still shows until deleted records are
  // ignored below.
  ASSERT_TRUE(Set_Filter_To(engine, "CODIGO>= 20 .AND. CODIGO<= 40 .AND. PRECIO > 0"));
  EXPECT_EQ(visible(), "3 4 ");
  SetIgnoreDel(engine, true);
  EXPECT_EQ(visible(), "4 ");
  // .AND. binds before .OR.: BEA passes by name, DAVID sorts above 'D' and fails, ELENA passes on
  // ACTIVO, and CARLOS stays hidden as deleted.
  ASSERT_TRUE(Set_Filter_To(engine, "NOMBRE >= 'B' .and. NOMBRE <= 'D' .OR. ACTIVO = .F."));
  EXPECT_EQ(visible(), "2 5 ");
  // Only the April and May dates pass.
  ASSERT_TRUE(Set_Filter_To(engine, "MONTH(FECHA) > 3"));
  EXPECT_EQ(visible(), "4 5 ");
  // A filter of another type is read as "non-zero" (here: every code but 20).
  ASSERT_TRUE(Set_Filter_To(engine, "CODIGO - 20"));
  // Record 3 is still hidden as deleted, so only record 2, with code 20, drops out.
  EXPECT_EQ(visible(), "1 4 5 ");
  // A filter that does not compile leaves no filter.
  EXPECT_FALSE(Set_Filter_To(engine, "CODIGO >"));
  // The failed filter still sets kErrExprSyntax.
  EXPECT_EQ(engine.ErrorCode(), kErrExprSyntax);
  EXPECT_EQ(visible(), "1 2 4 5 ");
}

TEST_F(ExpressionTest, AliasedFieldsReadTheirOwnArea) {
  // The alias is longer than ten characters; the expression below names it by a prefix written in
  // a different case.
  Open("a.dbf", {Row(false, "ANA", 10, "1.00", "20140101", 'T')}, " ALIAS ARTICULOS_LARGO");
  Select(engine, 2);
  Open("b.dbf", {Row(false, "BEA", 20, "2.00", "20140201", 'T'),
                 Row(false, "CARLOS", 30, "3.00", "20140301", 'T')});
  // Compiled in area 2; the alias is compared on its first ten characters.
  CompiledExpr* expr = AssignExpr(engine, "articulos_LAR->NOMBRE + NOMBRE + STR(RECNO(), 1)");
  ASSERT_NE(expr, nullptr);
  // The aliased field reads area 1's record, while NOMBRE and RECNO() read area 2's.
  EXPECT_STREQ(static_cast<const char*>(EvaluateExpr(engine, expr)), "ANA   BEA   1");
  // Skipping moves area 2 only; the aliased field still reads ANA.
  SKIP(engine, 1);
  EXPECT_STREQ(static_cast<const char*>(EvaluateExpr(engine, expr)), "ANA   CARLOS2");
  // Plain fields and RECNO() follow whichever area is current at evaluation.
  Select(engine, 1);
  EXPECT_STREQ(static_cast<const char*>(EvaluateExpr(engine, expr)), "ANA   ANA   1");
  FreeExpr(engine, expr);
}

TEST_F(ExpressionTest, EmptyTablesAndMissingAreasReadBlank) {
  // An empty table has no current record, so fields read blank, numbers as zero, logicals as false
  // and RECNO() as 0.
  Open("t.dbf", {});
  EXPECT_EQ(Eval("'[' + NOMBRE + ']' + DTOS(FECHA) + STR(CODIGO, 2) + IIF(ACTIVO, 'T', 'F')"),
            "[      ]         0F");
  EXPECT_EQ(Eval("RECNO()"), "0");
  EXPECT_EQ(Eval("NOMBRE = '  ' .AND. NOMBRE == '      ' .AND. CODIGO = 0 .AND. PRECIO >= 0"), "T");
  EXPECT_EQ(Eval("NOTAS"), "");
  // Compiled against an area that is later closed: the fields read blank.
  CompiledExpr* expr = AssignExpr(engine, "NOMBRE + 'x'");
  USE(engine, "");
  // The compiled field references survive the close and read as blanks.
  EXPECT_STREQ(static_cast<const char*>(EvaluateExpr(engine, expr)), "      x");
  FreeExpr(engine, expr);
  Open("t.dbf", {Row(false, "ANA", 150, "12.50", "20140331", 'T')});
  expr = AssignExpr(engine, "NOMBRE == '      ' .AND. CODIGO = 0");
  // A logical result is read through EvaluateExpr as a 32-bit integer: 0 while the record holds
  // ANA and 150, and 1 once the area is closed and both fields read blank.
  EXPECT_EQ(*static_cast<const int32_t*>(EvaluateExpr(engine, expr)), 0);
  USE(engine, "");
  EXPECT_EQ(*static_cast<const int32_t*>(EvaluateExpr(engine, expr)), 1);
  FreeExpr(engine, expr);
  // Without a table, expressions without fields still work and names are unknown.
  EXPECT_EQ(Eval("1 + 1"), "2");
  // Without a table open, a field name fails to compile with code 351.
  EXPECT_EQ(Eval("CODIGO"), "error 351");
}

TEST_F(ExpressionTest, MemoValuesComeFromTheMemoTextReader) {
  Open("t.dbf", {Row(false, "ANA", 10, "1.00", "20140101", 'T', "1"),
                 Row(false, "BEA", 20, "2.00", "20140201", 'T', "")});
  EXPECT_EQ(Eval("NOTAS"), "");  // no reader installed
  std::vector<std::string> lines = {"first ", "second"};
  int calls = 0;
  // The reader gets the field index (NOTAS is the eighth field, index 7) and pushes lines through
  // sink until sink returns false, as it does once the memo buffer is full.
  engine.memo_text_reader = [&](Engine& e, int field, MemoLineSink sink, void* context) {
    ++calls;
    EXPECT_EQ(field, 7);
    // The reader runs with the evaluated record current.
    EXPECT_EQ(CurrentWorkArea(e)->dbf.current_record, 1);
    for (const std::string& line : lines) {
      if (!sink(context, line.data(), line.size())) return;
    }
  };
  // The lines are joined with no separator.
  EXPECT_EQ(Eval("NOTAS"), "first second");
  EXPECT_EQ(Eval("(NOTAS)"), "first second");
  // The text stops below the memo buffer size less one.
  lines = {std::string(200, 'a'), std::string(200, 'b')};
  // With the default buffer of 256, the text stops at 254 characters: all 200 a's and 54 b's.
  EXPECT_EQ(Eval("NOTAS"), std::string(200, 'a') + std::string(54, 'b'));
  SetMemoBufferSize(engine, 10);
  // A buffer of 10 keeps 8 characters.
  EXPECT_EQ(Eval("NOTAS"), "aaaaaaaa");
  // One call per evaluation since the reader was installed: four.
  EXPECT_EQ(calls, 4);
}

TEST_F(ExpressionTest, KeysOfOemTablesAreInTheTablesCodePage) {
  // The table is OEM 850: é is stored as 0x82 and held by the work area as ANSI 0xE9.
  std::string row = Row(false, "X", 1, "1.00", "20140101", 'T');
  // Replaces the first byte of NOMBRE with the OEM 850 code of é.
  row[1] = '\x82';
  Open("t.dbf", {row});
  CompiledExpr* key = AssignExpr(engine, "UPPER(NOMBRE)");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(EvaluateValue(engine, key).text, "\xC9     ");
  // EvaluateKey converts the key to the table's code page unless its last argument is false;
  // EvaluateValue keeps the ANSI text.
  EXPECT_EQ(EvaluateKey(engine, key).text, "\x90     ");  // É in code page 850
  EXPECT_EQ(EvaluateKey(engine, key, false).text, "\xC9     ");
  FreeExpr(engine, key);
}

}  // namespace
}  // namespace rotu::engine
