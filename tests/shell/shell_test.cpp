/*
 * Tests the shell's plain functions: reading and rewriting the data section of ROTU.INI, sorting
 * the command line into a start mode, the Spanish clock text of the main window, and the table
 * definitions found by component name. Each test works on its own temporary folder or on values in
 * memory, so no test depends on another.
 */
#include <gtest/gtest.h>

#include "shell/config.h"
#include "shell/pos_tables.h"
#include "support/temp_dir.h"

namespace rotu::shell {
namespace {

using ::rotu::testing::TempDir;

// Copies the file byte for byte, so the expected texts can check every "\r\n" line end exactly.
std::string ReadText(const std::string& path) {
  const auto bytes = ::rotu::testing::ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

// The file is written as "rotu.ini" and is still found when asked for as "ROTU.INI".
TEST(RotuIniTest, ReadsWhatIsThereAndEmptyForTheRest) {
  TempDir dir;
  // A file that does not exist is not an error: every value comes back empty.
  EXPECT_EQ(ReadRotuIni(dir.File("ROTU.INI")).data_folder, "");
  ::rotu::testing::WriteAll(dir.File("rotu.ini"), {'[', 'O', 't', 'r', 'o', ']', '\r', '\n'});
  // The "[Otro]" section's key is ignored; section and key names match whatever their case; blanks
  // around the value are trimmed; blanks inside a value are kept; the ";" line is skipped.
  const std::string text =
      "[Otro]\r\nUbicacion Datos=/no\r\n[datos]\r\nubicacion datos =  /pos/datos  \r\n"
      "Ubicacion Externa_3=/x/fichero 3.dbf\r\n; comment\r\n";
  ::rotu::testing::WriteAll(dir.File("rotu.ini"), std::vector<uint8_t>(text.begin(), text.end()));
  const RotuIni ini = ReadRotuIni(dir.File("ROTU.INI"));
  EXPECT_EQ(ini.data_folder, "/pos/datos");
  // Keys are numbered from 1 and the array from 0, so "Ubicacion Externa_3" fills external[2].
  EXPECT_EQ(ini.external[2], "/x/fichero 3.dbf");
  EXPECT_EQ(ini.external[0], "");
}

// A key already in [Datos] is rewritten where it stands. The missing keys follow it in the order
// Datos, then Externa_1 to Externa_8, before the blank line that ends the section. Other sections
// are kept as they were.
TEST(RotuIniTest, WritesAllNineKeysAndKeepsTheRest) {
  TempDir dir;
  const std::string path = dir.File("ROTU.INI");
  const std::string text =
      "[Otro]\r\nclave=valor\r\n[Datos]\r\nUbicacion Externa_2=viejo\r\n\r\n[Fin]\r\nx=1\r\n";
  ::rotu::testing::WriteAll(path, std::vector<uint8_t>(text.begin(), text.end()));
  RotuIni ini;
  // Blanks on either side are trimmed on writing.
  ini.data_folder = "  /pos/datos ";
  ini.external[1] = "/a/b.dbf";
  ASSERT_TRUE(WriteRotuIni(path, ini));
  EXPECT_EQ(ReadText(path),
            "[Otro]\r\nclave=valor\r\n[Datos]\r\nUbicacion Externa_2=/a/b.dbf\r\n"
            "Ubicacion Datos=/pos/datos\r\nUbicacion Externa_1=\r\nUbicacion Externa_3=\r\n"
            "Ubicacion Externa_4=\r\nUbicacion Externa_5=\r\nUbicacion Externa_6=\r\n"
            "Ubicacion Externa_7=\r\nUbicacion Externa_8=\r\n\r\n[Fin]\r\nx=1\r\n");
  EXPECT_EQ(ReadRotuIni(path).data_folder, "/pos/datos");
  // A new file gets the section.
  ASSERT_TRUE(WriteRotuIni(dir.File("nuevo.ini"), ini));
  // The 41 characters are "[Datos]\r\n" (9), "Ubicacion Datos=/pos/datos\r\n" (28) and "Ubic" (4).
  EXPECT_EQ(ReadText(dir.File("nuevo.ini")).substr(0, 41),
            "[Datos]\r\nUbicacion Datos=/pos/datos\r\nUbic");
}

// "KTB" alone starts the purchase module. "KTB" followed by a blank, "-" or "_" and an upper-case
// code opens that code's file. Trailing blanks after "KTB" are allowed. Lower case, another
// prefix, a leading blank, two separate arguments or an unknown code start nothing.
TEST(CommandLineTest, Forms) {
  const struct {
    std::vector<std::string> args;
    StartMode mode;
  } cases[] = {
      {{}, StartMode::kArticleFile},
      {{"KTB"}, StartMode::kPurchaseModule},
      {{"KTB CLI"}, StartMode::kCustomerFile},
      {{"KTB-CLI"}, StartMode::kCustomerFile},
      {{"KTB_PRVxyz"}, StartMode::kSupplierFile},
      {{"KTB cli"}, StartMode::kNothing},
      {{"ktb CLI"}, StartMode::kNothing},
      {{"XYZ CLI"}, StartMode::kNothing},
      {{"KTB", "CLI"}, StartMode::kNothing},
      {{" KTB"}, StartMode::kNothing},
      {{"KTB X"}, StartMode::kNothing},
      {{"KTB    "}, StartMode::kPurchaseModule},
  };
  for (const auto& c : cases) {
    // The first argument is streamed so that a failing case can be told apart.
    EXPECT_EQ(ParseCommandLine(c.args).mode, c.mode) << (c.args.empty() ? "" : c.args[0]);
  }
  // Only the three characters after the separator make the code, so "CLIENTES" gives "CLI".
  EXPECT_EQ(ParseCommandLine({"KTB-CLIENTES"}).table_code, "CLI");
}

// The clock is twelve-hour and has no seconds: 15:05 shows as "03:05 PM", and 00:30 as "12:30 AM".
TEST(StatusTextTest, SpanishMainWindowClock) {
  const LocalDateTime when{2014, 3, 31, 15, 5, 1};
  EXPECT_EQ(StatusText(when, ""), " Hoy es  lunes, 31  de marzo  del 2014,  y son las  03:05 PM");
  const LocalDateTime morning{2026, 12, 1, 0, 30, 2};
  EXPECT_EQ(StatusText(morning, ""),
            " Hoy es  martes, 1  de diciembre  del 2026,  y son las  12:30 AM");
}

TEST(PosTablesTest, Definitions) {
  const struct {
    std::string_view component;
    size_t fields;
    size_t tags;
  } cases[] = {{kArticles, 51, 5},       {kReferences, 6, 5},     {kCustomers, 26, 2},
               {kSuppliers, 13, 2},      {kArticleLabels, 65, 5}, {kCustomerLabels, 26, 2},
               {kSupplierLabels, 13, 2}, {kIndependentFile, 0, 0}};
  for (const auto& c : cases) {
    const TableDefinition* table = FindTable(c.component);
    ASSERT_NE(table, nullptr) << c.component;
    EXPECT_EQ(table->fields.size(), c.fields) << c.component;
    // The index list holds two entries for each tag, as the viewer tests' SetIndexList does: a tag
    // line and an empty one.
    EXPECT_EQ(table->index_list.size(), 2 * c.tags) << c.component;
  }
  // The lookup takes "tb_articulos" too and returns the same definition object.
  EXPECT_EQ(FindTable("tb_articulos"), FindTable(kArticles));
  // Entries 0, 2, 4, 6 and 8 are the tag lines, so entry 8 is the fifth tag: its name, two flags
  // and its key expression.
  EXPECT_EQ(FindTable(kArticles)->index_list[8], "DATOS_A5,F,F,str(familia) + descripcio");
  EXPECT_EQ(FindTable(kArticleLabels)->stale_base, "repor_ART");
}

}  // namespace
}  // namespace rotu::shell
