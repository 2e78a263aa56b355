// The rotu command line, run in this process (and once as its own program for the second
// station of the lock test).
#include <gtest/gtest.h>

#include <cstdio>

#include "app/rotu/cli.h"
#include "support/child.h"
#include "support/locales.h"
#include "support/rotu_run.h"
#include "support/temp_dir.h"

namespace rotu::cli {
namespace {

using RunResult = ::rotu::testing::RotuResult;

// Runs the command line in this process and collects its status, stdout and stderr.
RunResult Rotu(std::vector<std::string> args) {
  return ::rotu::testing::RunRotu(args);
}

::rotu::testing::Program RotuBinary() {
#ifdef _WIN32
  // The built program, for the lock test's second station, which must be a separate process to
  // hold its own lock.
  return {std::string(ROTU_BINARY_DIR) + "/src/app/rotu/rotu.exe"};
#else
  return {std::string(ROTU_BINARY_DIR) + "/src/app/rotu/rotu"};
#endif
}

class RotuCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from an empty art.dbf with five fields: numeric, character, numeric with
    // two decimals, date and logical.
    table = dir.File("art.dbf");
    ASSERT_EQ(Rotu({"dbf", "create", table, "--field", "CODIGO,N,6,0", "--field", "NOMBRE,C,12",
                    "--field", "PVP,N,8,2", "--field", "ALTA,D", "--field", "ACTIVO,L"})
                  .status,
              0);
  }
  // One record and a production index on CODIGO and NOMBRE.
  void AppendAndIndex() {
    // Record 1 gets CODIGO 5 and NOMBRE PERA, and the build then writes the production index
    // art.mdx with one tag for each of the two fields.
    ASSERT_EQ(Rotu({"dbf", "append", table, "--set", "CODIGO=5", "--set", "NOMBRE=PERA"}).status,
              0);
    ASSERT_EQ(
        Rotu({"index", "build", table, "--tag", "CODIGO,F,F,CODIGO", "--tag", "NOMBRE,F,F,NOMBRE"})
            .status,
        0);
  }

  rotu::testing::TempDir dir;
  std::string table;
};

TEST_F(RotuCliTest, CreateAndInfo) {
  const RunResult info = Rotu({"dbf", "info", table, "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  // The header is 193 bytes: 32, plus 32 for each of the 5 fields, plus the terminator byte. The
  // record is 36 bytes: the deletion flag 1 + 6 + 12 + 8 + 8 + 1.
  EXPECT_NE(info.out.find("\"version\": 3,"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("\"records_header\": 0, \"records_size\": 0, \"header_length\": 193, "
                          "\"record_length\": 36"),
            std::string::npos)
      << info.out;
  // ALTA starts at 27: the flag byte plus the 6, 12 and 8 bytes of the fields before it.
  EXPECT_NE(info.out.find("{\"name\": \"ALTA\", \"type\": \"D\", \"length\": 8, \"decimals\": 0, "
                          "\"offset\": 27}"),
            std::string::npos)
      << info.out;
}

TEST_F(RotuCliTest, EditingRoundTrip) {
  EXPECT_EQ(Rotu({"dbf", "append", table, "--set", "CODIGO=7", "--set", "NOMBRE=Caña Ñandú",
                  "--set", "PVP=12.5", "--set", "ALTA=20141231", "--set", "ACTIVO=y"})
                .out,
            "appended record 1\n");
  EXPECT_EQ(Rotu({"dbf", "append", table, "--set", "CODIGO=8"}).status, 0);
  // -0.5 is padded to the field's width of 8 with its two decimals: "   -0.50".
  EXPECT_EQ(Rotu({"dbf", "replace", table, "--recno", "2", "--set", "PVP=-0.5"}).out,
            "replaced record 2\n");
  EXPECT_EQ(Rotu({"dbf", "delete", table, "--recno", "2"}).status, 0);
  const RunResult all = Rotu({"dbf", "dump", table, "--json"});
  // ACTIVO=y is stored as T, and fields never set come back blank, with F for the logical.
  EXPECT_EQ(
      all.out,
      "{\"recno\": 1, \"deleted\": false, \"CODIGO\": \"     7\", \"NOMBRE\": \"Caña Ñandú  \", "
      "\"PVP\": \"   12.50\", \"ALTA\": \"20141231\", \"ACTIVO\": \"T\"}\n"
      "{\"recno\": 2, \"deleted\": true, \"CODIGO\": \"     8\", \"NOMBRE\": \"            \", "
      "\"PVP\": \"   -0.50\", \"ALTA\": \"        \", \"ACTIVO\": \"F\"}\n");
  EXPECT_EQ(Rotu({"dbf", "dump", table, "--skip-deleted"}).out,
            "RECNO\tDEL\tCODIGO\tNOMBRE\tPVP\tALTA\tACTIVO\n"
            "1\t\t     7\tCaña Ñandú  \t   12.50\t20141231\tT\n");
  // Stored as code page 850: ñ is 0xA4.
  const auto bytes = rotu::testing::ReadAll(table);
  // Record 1 starts after the 193-byte header. Past its flag byte and the 6 bytes of CODIGO,
  // offset 2 of NOMBRE is the ñ of Caña.
  EXPECT_EQ(bytes[193 + 1 + 6 + 2], 0xA4);
  EXPECT_EQ(Rotu({"dbf", "recall", table, "--recno", "2"}).status, 0);
  EXPECT_EQ(Rotu({"dbf", "copy-structure", table, dir.File("copy.dbf")}).status, 0);
  EXPECT_EQ(Rotu({"dbf", "zap", table}).out, "zapped " + table + "\n");
  // After zap only the 193 header bytes and one more byte remain.
  EXPECT_EQ(rotu::testing::ReadAll(table).size(), 194u);
}

// Values given on the command line are read with "." under a Spanish locale too, stored with
// ".", and rounded to the field's decimals with exact halves away from zero.
TEST_F(RotuCliTest, NumbersUnderASpanishLocale) {
  rotu::testing::SpanishLocale spanish;
  if (!spanish.active()) GTEST_SKIP() << "the es_ES.UTF-8 locale could not be made";
  // Each form is accepted even though the locale's decimal separator is a comma.
  for (const char* pvp : {"20.01", "0.125", "-1e1", "+3"}) {
    const RunResult run = Rotu({"dbf", "append", table, "--set", std::string("PVP=") + pvp});
    EXPECT_EQ(run.status, 0) << pvp << ": " << run.err;
  }
  EXPECT_EQ(Rotu({"dbf", "replace", table, "--recno", "4", "--set", "CODIGO=12"}).status, 0);
  // 0.125 becomes 0.13, an exact half rounded away from zero; -1e1 becomes -10.00 and +3 becomes
  // 3.00.
  EXPECT_EQ(Rotu({"dbf", "dump", table}).out,
            "RECNO\tDEL\tCODIGO\tNOMBRE\tPVP\tALTA\tACTIVO\n"
            "1\t\t     0\t            \t   20.01\t        \tF\n"
            "2\t\t     0\t            \t    0.13\t        \tF\n"
            "3\t\t     0\t            \t  -10.00\t        \tF\n"
            "4\t\t    12\t            \t    3.00\t        \tF\n");
  // A comma is refused even under the Spanish locale.
  EXPECT_EQ(Rotu({"dbf", "append", table, "--set", "PVP=20,01"}).err.substr(0, 31),
            "rotu: PVP: not a number: 20,01\n");
  const std::string str = Rotu({"expr", table, "STR(PVP * 2, 8, 3)", "--recno", "1"}).out;
  // Only the last line is compared: record 1, then STR of 20.01 × 2 = 40.02 at width 8 with three
  // decimals.
  EXPECT_EQ(str.substr(str.rfind('\n', str.size() - 2) + 1), "1\t  40.020\n");
}

TEST_F(RotuCliTest, BadValuesAndFilesWriteNothing) {
  // Every case must fail and leave the file byte for byte as it was.
  const auto before = rotu::testing::ReadAll(table);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"dbf", "append", table, "--set", "CODIGO=x"}, 64, "rotu: CODIGO: not a number: x\n"},
      {{"dbf", "append", table, "--set", "CODIGO=1.5"},
       64,
       "rotu: CODIGO: not a whole number that fits the field: 1.5\n"},
      {{"dbf", "append", table, "--set", "ALTA=20130229"},
       64,
       "rotu: ALTA: not a date YYYYMMDD: 20130229\n"},
      {{"dbf", "append", table, "--set", "NOMBRE=€€ and ☃"},
       64,
       "rotu: NOMBRE: characters the table cannot store: €€ and ☃\n"},
      {{"dbf", "append", table, "--set", "NADA=1"}, 64, "rotu: no field NADA in " + table + "\n"},
      {{"dbf", "replace", table, "--recno", "5", "--set", "CODIGO=1"},
       64,
       "rotu: no record 5 (the table has 0)\n"},
      {{"dbf", "frobnicate"}, 64, "rotu: unknown dbf action: frobnicate\n"},
      {{"dbf", "dump", dir.File("nada.dbf")},
       2,
       "Error # 2 (File not found)\nFailure to open " + dir.File("nada.dbf") + " [USE/OpenDbf]\n"},
  };
  // Only the start of stderr is compared, so more detail may follow it. 2013 has no 29 February,
  // and a missing file exits with the engine's error number 2.
  for (const auto& c : cases) {
    const RunResult run = Rotu(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[1];
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
  }
  EXPECT_EQ(rotu::testing::ReadAll(table), before);
}

TEST_F(RotuCliTest, EditsKeepTheProductionIndexInStep) {
  AppendAndIndex();
  // Code 3 with UVA becomes record 2, and record 1 is renamed AJO; both tags must follow both
  // edits.
  EXPECT_EQ(Rotu({"dbf", "append", table, "--set", "CODIGO=3", "--set", "NOMBRE=UVA"}).status, 0);
  EXPECT_EQ(Rotu({"dbf", "replace", table, "--recno", "1", "--set", "NOMBRE=AJO"}).status, 0);
  EXPECT_EQ(Rotu({"index", "check", table}).out, "clean\n");
  EXPECT_EQ(Rotu({"index", "seek", table, "--tag", "NOMBRE", "AJO"}).status, 0);
  const std::string dump = Rotu({"dbf", "dump", table, "--order", "CODIGO"}).out;
  EXPECT_EQ(dump.substr(dump.find('\n') + 1, 2), "2\t");  // code 3 comes first
  // Zapping empties the tags too: the next record is the only key.
  EXPECT_EQ(Rotu({"dbf", "zap", table}).status, 0);
  EXPECT_EQ(Rotu({"dbf", "append", table, "--set", "CODIGO=9", "--set", "NOMBRE=KIWI"}).status, 0);
  EXPECT_EQ(Rotu({"index", "check", table}).out, "clean\n");
  // Key 5 left with the zapped record, so it must not be found.
  EXPECT_EQ(Rotu({"index", "seek", table, "--tag", "CODIGO", "5"}).out, "not found at record 2\n");
}

// A build with a tag that cannot be built is refused before anything is touched: the working
// index and the table stay as they were.
TEST_F(RotuCliTest, ARefusedIndexBuildChangesNothing) {
  AppendAndIndex();
  const std::string index = dir.File("art.mdx");
  const auto table_before = rotu::testing::ReadAll(table);
  const auto index_before = rotu::testing::ReadAll(index);
  // Forty-eight tags in one build, a count this test expects to be refused.
  std::vector<std::string> too_many = {"index", "build", table};
  for (int i = 1; i <= 48; ++i) {
    too_many.push_back("--tag");
    too_many.push_back("T" + std::to_string(i) + ",F,F,CODIGO");
  }
  const std::string good = "CODIGO,F,F,CODIGO";
  // The cases are a misspelled field, an unfinished FOR, a FOR that is a number rather than a
  // condition, a logical key, and a key of nine NOMBRE fields (108 characters).
  const std::vector<std::vector<std::string>> cases = {
      {"index", "build", table, "--tag", good, "--tag", "NOMBRE,F,F,NOMBER"},
      {"index", "build", table, "--tag", good, "--for", "CODIGO >"},
      {"index", "build", table, "--tag", good, "--for", "CODIGO + 1"},
      {"index", "build", table, "--tag", "ACTIVO,F,F,ACTIVO"},
      {"index", "build", table, "--tag",
       "LARGO,F,F,NOMBRE+NOMBRE+NOMBRE+NOMBRE+NOMBRE+NOMBRE+"
       "NOMBRE+NOMBRE+NOMBRE"},
      too_many,
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    EXPECT_NE(Rotu(args).status, 0);
    // Byte comparisons after every case show that nothing was written, not only that the command
    // failed.
    EXPECT_EQ(rotu::testing::ReadAll(table), table_before);
    EXPECT_EQ(rotu::testing::ReadAll(index), index_before);
  }
  // Afterwards the old index still takes a new record and checks clean.
  EXPECT_EQ(Rotu({"dbf", "append", table, "--set", "CODIGO=3"}).status, 0);
  EXPECT_EQ(Rotu({"index", "check", table}).out, "clean\n");
}

TEST_F(RotuCliTest, LockHeldByAnotherStation) {
  ASSERT_EQ(Rotu({"dbf", "append", table, "--set", "CODIGO=1"}).status, 0);
  const auto before = rotu::testing::ReadAll(table);
  ::rotu::testing::ChildProcess other(RotuBinary(),
                                      {"dbf", "lock", table, "--recno", "1", "--hold", "30"});
  // Waiting for the child's locked line makes sure the lock is held before the edits try.
  ASSERT_EQ(other.ReadLine(), "locked");

  const RunResult replace = Rotu({"dbf", "replace", table, "--recno", "1", "--set", "CODIGO=2"});
  EXPECT_EQ(replace.status, 1);
  // Replace, delete and recall of record 1 all fail on the held lock; the bracket names the engine
  // step that failed.
  EXPECT_EQ(replace.err, "Lock failed [Post]\n");
  EXPECT_EQ(Rotu({"dbf", "delete", table, "--recno", "1"}).err, "Lock failed [Delete]\n");
  EXPECT_EQ(Rotu({"dbf", "recall", table, "--recno", "1"}).err, "Lock failed [Restore]\n");
  EXPECT_EQ(Rotu({"dbf", "append", table, "--set", "CODIGO=3"}).status, 0);  // other range
  EXPECT_EQ(Rotu({"dbf", "zap", table}).status, 1);  // the table is open elsewhere
  // Kill, then Wait, so the child is reaped before the file is read back.
  other.Kill();
  other.Wait();
  const auto after = rotu::testing::ReadAll(table);
  // Record 1's 36 bytes after the 193-byte header must be untouched; the appended record 2 is not
  // compared.
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 193, after.begin() + 193 + 36),
            std::vector<uint8_t>(before.begin() + 193, before.begin() + 193 + 36));
}

TEST_F(RotuCliTest, MemoFields) {
  const std::string notas = dir.File("notas.dbf");
  const std::string dbt = dir.File("notas.dbt");
  ASSERT_EQ(Rotu({"dbf", "create", notas, "--field", "CODIGO,C,4", "--field", "NOTAS,M"}).status,
            0);
  // The memo holds CR LF, a tab, a backslash and quotes, which the dumps must escape.
  ASSERT_EQ(Rotu({"dbf", "append", notas, "--set", "CODIGO=A1", "--set",
                  "NOTAS=Año nuevo\r\n\tuvas \\ \"12\""})
                .status,
            0);
  ASSERT_EQ(Rotu({"dbf", "append", notas, "--set", "CODIGO=A2"}).status, 0);
  // JSON escapes the control characters, the backslash and the quotes, and a record without a memo
  // shows an empty string. The plain dump below escapes CR, LF, tab and backslash but leaves
  // quotes as they are.
  EXPECT_EQ(Rotu({"dbf", "dump", notas, "--json"}).out,
            "{\"recno\": 1, \"deleted\": false, \"CODIGO\": \"A1  \", "
            "\"NOTAS\": \"Año nuevo\\r\\n\\tuvas \\\\ \\\"12\\\"\"}\n"
            "{\"recno\": 2, \"deleted\": false, \"CODIGO\": \"A2  \", \"NOTAS\": \"\"}\n");
  // One line per record in the plain dump.
  EXPECT_EQ(Rotu({"dbf", "dump", notas}).out,
            "RECNO\tDEL\tCODIGO\tNOTAS\n"
            "1\t\tA1  \tAño nuevo\\r\\n\\tuvas \\\\ \"12\"\n"
            "2\t\tA2  \t\n");
  // The memo as stored: code page 850, ñ is 0xA4.
  EXPECT_EQ(Rotu({"dbf", "memo", notas, "--recno", "1", "--field", "notas"}).out,
            "A\xA4o nuevo\r\n\tuvas \\ \"12\"");

  // A replaced memo goes to new blocks at the end; an empty value leaves the field without one.
  const size_t size = rotu::testing::ReadAll(dbt).size();
  ASSERT_EQ(Rotu({"dbf", "replace", notas, "--recno", "1", "--set", "NOTAS=otra"}).status, 0);
  EXPECT_GT(rotu::testing::ReadAll(dbt).size(), size);
  EXPECT_EQ(Rotu({"dbf", "memo", notas, "--recno", "1", "--field", "NOTAS"}).out, "otra");
  const auto grown = rotu::testing::ReadAll(dbt);
  ASSERT_EQ(Rotu({"dbf", "replace", notas, "--recno", "1", "--set", "NOTAS="}).status, 0);
  EXPECT_EQ(Rotu({"dbf", "memo", notas, "--recno", "1", "--field", "NOTAS"}).out, "");
  EXPECT_EQ(rotu::testing::ReadAll(dbt), grown);

  // An ANSI table keeps the text as given; dump --ansi decodes it.
  ASSERT_EQ(Rotu({"dbf", "append", notas, "--ansi", "--set", "NOTAS=niño"}).status, 0);
  // With --ansi, ñ is stored as the single byte 0xF1 rather than code page 850's 0xA4.
  EXPECT_EQ(Rotu({"dbf", "memo", notas, "--recno", "3", "--field", "NOTAS"}).out, "ni\xF1o");
  EXPECT_NE(Rotu({"dbf", "dump", notas, "--ansi"}).out.find("\tniño\n"), std::string::npos);

  const struct {
    std::vector<std::string> args;
    std::string err;
  } bad[] = {
      {{"dbf", "append", notas, "--set", "NOTAS=☃"},
       "rotu: NOTAS: characters the table cannot store: ☃\n"},
      {{"dbf", "memo", notas, "--recno", "1", "--field", "CODIGO"},
       "rotu: CODIGO is not a memo field\n"},
      {{"dbf", "memo", notas, "--recno", "9", "--field", "NOTAS"}, "rotu: no record 9"},
      {{"dbf", "memo", notas, "--recno", "1"}, "rotu: --field NAME is needed\n"},
  };
  // The bad commands are usage errors (64) that change neither the table nor the memo file.
  const auto table_before = rotu::testing::ReadAll(notas);
  const auto memo_before = rotu::testing::ReadAll(dbt);
  for (const auto& c : bad) {
    const RunResult run = Rotu(c.args);
    EXPECT_EQ(run.status, 64) << c.args[1];
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
  }
  EXPECT_EQ(rotu::testing::ReadAll(notas), table_before);
  EXPECT_EQ(rotu::testing::ReadAll(dbt), memo_before);

  // A damaged memo ends the command with the engine's error: the last memo cut short.
  auto damaged = memo_before;
  // Record 3's memo is the last in the file, so the two bytes cut from the end damage it alone.
  damaged.resize(damaged.size() - 2);
  rotu::testing::WriteAll(dbt, damaged);
  const RunResult run = Rotu({"dbf", "dump", notas, "--json"});
  // The exit status is the engine's error number, 213, and stderr names the memo file, the record
  // and the engine step.
  EXPECT_EQ(run.status, 213);
  EXPECT_EQ(run.err, "Error # 213 (End of file found unexpectedly)\n3 " + dbt +
                         " Record # 3 [CreateBlobDescriptor]\n");
}

TEST(RotuCliUsageTest, UsageAndHelp) {
  // No command and an unknown command are usage errors (64); --help succeeds.
  EXPECT_EQ(Rotu({}).status, 64);
  EXPECT_EQ(Rotu({"--help"}).status, 0);
  EXPECT_EQ(Rotu({"nothing"}).status, 64);
  EXPECT_EQ(Rotu({"dbf", "info"}).err, "rotu: missing FILE\n(rotu --help lists the commands)\n");
}

TEST_F(RotuCliTest, ACommandLineAsCommandLineToolsTakeThem) {
  const std::string hint = "\n(rotu --help lists the commands)\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_has;  // a part of what it prints
    std::string err;      // what it says on stderr ("*" when anything goes)
  };
  // Options accept both --name value and --name=value, and barcode types match whatever their
  // case.
  std::vector<Case> cases = {
      {{"-h"}, 0, "usage: rotu <command>", "*"},
      {{"--version"}, 0, "rotu " ROTU_VERSION "\n", ""},
      {{"index", "--help"}, 0, "  rotu index check FILE", ""},
      {{"dbf", "info", table, "--bogus"}, 64, "", "rotu: unknown option --bogus" + hint},
      {{"dbf", "info", table, "--json", "--bogus"}, 64, "", "rotu: unknown option --bogus" + hint},
      {{"dbf", "dump", table, "--order"}, 64, "", "rotu: option --order needs a value" + hint},
      {{"dbf", "count", table, "--filter=CODIGO>0"}, 0, "0\n", ""},
      {{"barcode", "--type", "EAN13", "--text", "841200000001", "--modules"}, 0, "data: 8412", ""},
      {{"barcode", "--type=Ean13", "--text=12A", "--modules"},
       0,
       "data: ",
       "rotu: warning: Ean13 cannot carry \"A\"; the symbol encodes something else in their "
       "place\n"},
  };
#if ROTU_RENDERING
  // labels exists only in builds with rendering, so its help case is added only there.
  cases.push_back({{"labels", "-h"}, 0, "--in-place", ""});
#endif
  for (const Case& c : cases) {
    const RunResult run = Rotu(c.args);
    const std::string line = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.status, c.status) << line << "\n" << run.err;
    // out_has is a substring check, so an empty one always passes.
    EXPECT_NE(run.out.find(c.out_has), std::string::npos) << line << "\n" << run.out;
    // "*" leaves stderr unchecked, as for -h.
    if (c.err != "*") {
      EXPECT_EQ(run.err, c.err) << line;
    }
  }
  // The help of one command holds its usage lines and no other command's.
  const RunResult index = Rotu({"index", "--help"});
  EXPECT_EQ(index.out.find("rotu dbf"), std::string::npos) << index.out;
  // A tag without a FOR condition takes one line.
  AppendAndIndex();
  // Each tag prints on one line in the same form that --tag takes.
  EXPECT_EQ(Rotu({"index", "list", table}).out, "CODIGO,F,F,CODIGO\nNOMBRE,F,F,NOMBRE\n");
}

TEST(RotuCliUsageTest, TheReadmeListsTheCommandsAsHelpPrintsThem) {
#if !ROTU_RENDERING
  // Only the rendering build's help lists labels, which the README's block includes.
  GTEST_SKIP() << "the README lists the commands of the build with rendering";
#endif
  std::FILE* file = std::fopen(ROTU_SOURCE_DIR "/README.md", "rb");
  ASSERT_NE(file, nullptr);
  std::string readme;
  char buffer[4096];
  // Reads the whole README in 4096-byte chunks until fread returns 0.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    readme.append(buffer, n);
  std::fclose(file);
  const std::string begin = "<!-- rotu --help -->\n```text\n";
  const size_t start = readme.find(begin);
  const size_t stop = readme.find("```\n<!-- end of rotu --help -->");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(stop, std::string::npos);
  // The text between the two markers must equal the help output exactly; the failure message names
  // the script that rewrites that block.
  EXPECT_EQ(readme.substr(start + begin.size(), stop - start - begin.size()), Rotu({"--help"}).out)
      << "run tools/readme-usage.sh";
}

}  // namespace
}  // namespace rotu::cli
