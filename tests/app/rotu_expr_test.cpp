// rotu expr, and the filters of rotu dbf dump and rotu dbf count, run in this process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/rotu/cli.h"
#include "support/rotu_run.h"
#include "support/temp_dir.h"

namespace rotu::cli {
namespace {

using RunResult = ::rotu::testing::RotuResult;

// Runs the command line in this process and returns its exit status together with everything it
// wrote to stdout and stderr.
RunResult Rotu(std::vector<std::string> args) {
  return ::rotu::testing::RunRotu(args);
}

// Three articles; the second is deleted. Text is stored in code page 850.
class RotuExprTest : public ::testing::Test {
 protected:
  // Builds a fresh table in the per-test temporary folder; a failed ASSERT here ends SetUp, and
  // gtest does not run the test body after a fatal failure in SetUp.
  void SetUp() override {
    table = dir.File("art.dbf");
    // Five fields: CODIGO numeric 6.0, NOMBRE character 8, PVP numeric 8.2, a date and a logical;
    // these widths decide the padding seen in every expected output below.
    ASSERT_EQ(Rotu({"dbf", "create", table, "--field", "CODIGO,N,6,0", "--field", "NOMBRE,C,8",
                    "--field", "PVP,N,8,2", "--field", "ALTA,D", "--field", "ACTIVO,L"})
                  .status,
              0);
    // Record 2 leaves ALTA and ACTIVO unset, which is why its date prints as eight spaces in
    // PrintsTypeAndValues.
    const std::vector<std::vector<std::string>> rows = {
        {"CODIGO=1", "NOMBRE=Café", "PVP=1.5", "ALTA=20140331", "ACTIVO=T"},
        {"CODIGO=2", "NOMBRE=Té", "PVP=0"},
        {"CODIGO=3", "NOMBRE=Caña", "PVP=-2.25", "ALTA=20000229", "ACTIVO=T"}};
    for (const auto& row : rows) {
      // Each row becomes one `dbf append` call with one --set per field.
      std::vector<std::string> args = {"dbf", "append", table};
      for (const std::string& set : row) {
        args.push_back("--set");
        args.push_back(set);
      }
      ASSERT_EQ(Rotu(args).status, 0);
    }
    // Deleting only marks the record: `dbf count` still reports 3 and `expr --all` still visits
    // record 2.
    ASSERT_EQ(Rotu({"dbf", "delete", table, "--recno", "2"}).status, 0);
  }

  rotu::testing::TempDir dir;
  std::string table;
};

TEST_F(RotuExprTest, PrintsTypeAndValues) {
  // A character result reports length 0; NOMBRE keeps its trailing spaces up to 8, so the bar
  // lands after the padding, and UPPER also upper-cases É and Ñ.
  EXPECT_EQ(Rotu({"expr", table, "UPPER(NOMBRE) + '|'", "--all", "--json"}).out,
            "{\"type\": \"C\", \"length\": 0, \"decimals\": 0}\n"
            "{\"recno\": 1, \"value\": \"CAFÉ    |\"}\n"
            "{\"recno\": 2, \"value\": \"TÉ      |\"}\n"
            "{\"recno\": 3, \"value\": \"CAÑA    |\"}\n");
  // The product widens to length 13 but keeps 2 decimals: -2.25 * 2 gives -4.5, while the bare
  // field in the next check keeps its own 8.2.
  EXPECT_EQ(
      Rotu({"expr", table, "PVP * 2", "--recno", "3", "--json"}).out,
      "{\"type\": \"N\", \"length\": 13, \"decimals\": 2}\n{\"recno\": 3, \"value\": -4.5}\n");
  EXPECT_EQ(
      Rotu({"expr", table, "PVP", "--recno", "3", "--json"}).out,
      "{\"type\": \"N\", \"length\": 8, \"decimals\": 2}\n{\"recno\": 3, \"value\": -2.25}\n");
  // Dates print as YYYYMMDD text, and an unset date as eight spaces.
  EXPECT_EQ(Rotu({"expr", table, "ALTA", "--all", "--json"}).out,
            "{\"type\": \"D\", \"length\": 8, \"decimals\": 0}\n"
            "{\"recno\": 1, \"value\": \"20140331\"}\n"
            "{\"recno\": 2, \"value\": \"        \"}\n"
            "{\"recno\": 3, \"value\": \"20000229\"}\n");
  // Only record 3 is both active and holds an ñ in its name; record 1 is active, but Café has no
  // ñ.
  EXPECT_EQ(Rotu({"expr", table, "ACTIVO .AND. 'ñ' $ NOMBRE", "--all", "--json"}).out,
            "{\"type\": \"L\", \"length\": 1, \"decimals\": 0}\n"
            "{\"recno\": 1, \"value\": false}\n"
            "{\"recno\": 2, \"value\": false}\n"
            "{\"recno\": 3, \"value\": true}\n");
  // Without --recno or --all: the record current after opening, the first.
  EXPECT_EQ(Rotu({"expr", table, "CODIGO + 0.5"}).out,
            "Type: N  Length: 13  Decimals: 2\nRECNO\tVALUE\n1\t1.5\n");
}

TEST_F(RotuExprTest, FiltersOfDumpAndCount) {
  // Café = 'Ca' holds, so = compares only as far as the right-hand literal; record 3 passes the
  // name test but fails PVP > 0 with -2.25.
  EXPECT_EQ(Rotu({"dbf", "dump", table, "--filter", "NOMBRE = 'Ca' .AND. PVP > 0"}).out,
            "RECNO\tDEL\tCODIGO\tNOMBRE\tPVP\tALTA\tACTIVO\n"
            "1\t\t     1\tCafé    \t    1.50\t20140331\tT\n");
  // The JSON dump gives each field as its stored, padded text, with the deleted flag alongside.
  EXPECT_EQ(Rotu({"dbf", "dump", table, "--filter", "'ñ' $ NOMBRE", "--json"}).out,
            "{\"recno\": 3, \"deleted\": false, \"CODIGO\": \"     3\", \"NOMBRE\": \"Caña    \", "
            "\"PVP\": \"   -2.25\", \"ALTA\": \"20000229\", \"ACTIVO\": \"T\"}\n");
  EXPECT_EQ(Rotu({"dbf", "count", table}).out, "3\n");
  EXPECT_EQ(Rotu({"dbf", "count", table, "--skip-deleted"}).out, "2\n");
  // CODIGO >= 2 keeps records 2 and 3, and the deleted one still counts unless --skip-deleted is
  // given, as in the next check.
  EXPECT_EQ(Rotu({"dbf", "count", table, "--filter", "CODIGO >= 2", "--exclusive"}).out, "2\n");
  EXPECT_EQ(Rotu({"dbf", "count", table, "--filter", "CODIGO >= 2", "--skip-deleted"}).out, "1\n");
}

TEST_F(RotuExprTest, ErrorsEndTheCommand) {
  // Each case holds the arguments, the exit status and the start of stderr: 1 for errors from the
  // expression engine, 64 for usage errors caught before it runs.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      // 351 does not fit an exit status: 1.
      {{"expr", table, "CODIGO +"},
       1,
       "Error # 351 (Undefined error)\nError in expression : Syntax error\r\n[CODIGO +]\r\n"
       " [AssignExpr]\n"},
      {{"dbf", "count", table, "--filter", "CODIGO = 'A'"},
       1,
       "Error # 351 (Undefined error)\nError in expression : PARSER:Type mismatch in expression "
       "\"=\"\r\n[CODIGO = 'A']\r\n [AssignExpr]\n"},
      {{"dbf", "dump", table, "--filter", "NADA"},
       1,
       "Error # 351 (Undefined error)\nError in expression : Syntax error\r\n[NADA]\r\n"
       " [AssignExpr]\n"},
      {{"expr", table, "NOMBRE = '☃'"},
       64,
       "rotu: the expression has characters the table's code page cannot hold: NOMBRE = '☃'\n"},
      {{"expr", table, "CODIGO", "--recno", "4"}, 64, "rotu: no record 4 (the table has 3)\n"},
      {{"expr", table, "CODIGO", "--recno", "1", "--all"},
       64,
       "rotu: give --recno N or --all, not both\n"},
      {{"expr", table}, 64, "rotu: missing EXPRESSION\n"},
  };
  for (const auto& c : cases) {
    const RunResult run = Rotu(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[2];
    // Only the start of stderr is compared, so text after the expected message does not fail the
    // case.
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.args[2];
    // No header in stdout means the command stopped before writing any record.
    EXPECT_EQ(run.out.find("RECNO"), std::string::npos);
  }
}

}  // namespace
}  // namespace rotu::cli
