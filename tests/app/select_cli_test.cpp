// `rotu select`: the selection windows' work from the command line, over a demo data folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/rotu_run.h"
#include "support/temp_dir.h"

namespace rotu::cli {
namespace {

// Builds a demo folder with 60 articles, then runs each `rotu select` case against it and checks
// the exit status, the start of stdout and a piece of stderr.
TEST(RotuSelectTest, FillsTheWorkTablesOfADemoFolder) {
  rotu::testing::TempDir dir;
  ASSERT_EQ(rotu::testing::RunRotu({"demo-data", dir.path(), "--articles", "60"}).status, 0);
  // An empty err matches any stderr, since find of an empty string returns 0; an empty out
  // likewise matches any stdout.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;  // the start of stdout
    std::string err;  // a piece of stderr
  } cases[] = {
      {{"articles"}, 0, "60 label records in ", ""},
      {{"articles", "--mode", "code", "--from", "10", "--to", "19", "--copies", "2"},
       0,
       "20 label records in ",
       ""},
      {{"articles", "--mode", "list", "--codes", "3,1,3,999", "--copies", "2"},
       0,
       "4 label records in ",
       ""},
      {{"articles", "--mode", "description", "--from", "M", "--to", "C"},
       1,
       "",
       "El Artículo Inicial no puede ser mayor que el Final"},
      {{"articles", "--mode", "description", "--from", "O'Brien \"el bueno\""},
       1,
       "",
       "comillas simples (') y dobles (\")"},
      {{"customers", "--copies", "3"}, 0, "120 label records in ", ""},
      {{"suppliers", "--mode", "name", "--from", "Z", "--to", "A"},
       1,
       "",
       "El Proveedor Inicial no puede ser mayor que el Final"},
      {{"articles", "--mode", "list", "--from", "1"}, 64, "", "do not apply to --mode list"},
      {{"articles", "--codes", "1"}, 64, "", "need --mode list"},
      {{"articles", "--copies", "1000"}, 64, "", "--copies must be 0 to 999"},
      {{"articles", "--mode", "code", "--from", "12345678"}, 64, "", "at most 7 characters"},
      {{"articles", "--copies", "2", "--per-unit"}, 64, "", "exclude each other"},
      {{"others"}, 64, "", "articles, customers or suppliers"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"select"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Every case except the unknown kind gets --folder and the path right after the kind, giving
    // select, kind, --folder, path, then the case's own options.
    if (c.args[0] != "others") {
      args.insert(args.begin() + 2, "--folder");
      args.insert(args.begin() + 3, dir.path());
    }
    const rotu::testing::RotuResult r = rotu::testing::RunRotu(args);
    // The trace names the kind, the case's first option if it has one, and what went to stderr.
    SCOPED_TRACE(args[1] + " " + (c.args.size() > 2 ? c.args[2] : "") + ": " + r.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
    EXPECT_NE(r.err.find(c.err), std::string::npos);
  }
  // The work table is left on disk with its labels.
  ASSERT_EQ(rotu::testing::RunRotu({"select", "articles", "--folder", dir.path(), "--mode", "list",
                                    "--scanner", dir.File("Recogedor.sql")})
                .status,
            0);
  const rotu::testing::RotuResult count =
      rotu::testing::RunRotu({"dbf", "count", dir.File("repor_art.dbf")});
  EXPECT_EQ(count.out, "6\n");
}

}  // namespace
}  // namespace rotu::cli
