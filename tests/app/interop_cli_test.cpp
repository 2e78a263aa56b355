// `rotu dbf dump --json` and `rotu dbf info --json` over the tables independent dBase software
// wrote print what that software reads in them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/table/independent_fixtures.h"
#include "support/json.h"
#include "support/rotu_run.h"

namespace rotu::cli {
namespace {

using ::rotu::testing::ExpectedPath;
using ::rotu::testing::ExpectSameUpdateDate;
using ::rotu::testing::JsonValue;
using ::rotu::testing::ParseJson;
using ::rotu::testing::ReadTextFile;
using ::rotu::testing::TablePath;

// What `rotu` printed on standard output.
std::string RunRotu(const std::vector<std::string>& args, int& status) {
  // Runs in this process; the exit status goes back through status, only stdout is returned, and
  // stderr is dropped.
  const ::rotu::testing::RotuResult run = ::rotu::testing::RunRotu(args);
  status = run.status;
  return run.out;
}

// The parameter is the name of one independent fixture table, used for its path and for its
// expected files.
class InteropTest : public ::testing::TestWithParam<const char*> {};

TEST_P(InteropTest, RotuDumpAndInfoPrintTheWritersReading) {
  int status = -1;
  const std::string dump = RunRotu({"dbf", "dump", TablePath(GetParam()), "--json"}, status);
  EXPECT_EQ(status, 0);
  // The dump must match the writer's reading byte for byte, line order included.
  EXPECT_EQ(dump, ReadTextFile(ExpectedPath(GetParam(), ".dump.jsonl")));

  const JsonValue ours =
      ParseJson(RunRotu({"dbf", "info", TablePath(GetParam()), "--json"}, status));
  EXPECT_EQ(status, 0);
  const JsonValue theirs = ParseJson(ReadTextFile(ExpectedPath(GetParam(), ".info.json")));
  // Only the keys of the expected file are walked, so members that rotu prints beyond them go
  // unchecked.
  for (const auto& [key, line, value] : theirs.object) {
    SCOPED_TRACE(key);
    const JsonValue& mine = ours.at(key);
    // The file member must be the path rotu was given, whatever the expected file holds there.
    if (key == "file") {
      EXPECT_EQ(mine.string, TablePath(GetParam()));
    } else if (key == "last_update") {
      ExpectSameUpdateDate(mine.string, value.string);
    } else if (key == "fields") {
      ASSERT_EQ(mine.array.size(), value.array.size());
      // Fields match by position, and within each field only the members the writer listed are
      // compared.
      for (size_t i = 0; i < value.array.size(); ++i) {
        for (const auto& [name, name_line, member] : value.array[i].object) {
          EXPECT_EQ(mine.array[i].at(name).string, member.string) << name;
          EXPECT_EQ(mine.array[i].at(name).number, member.number) << name;
        }
      }
    } else {
      // Other scalars compare all three slots, so a value read as the wrong kind fails too.
      EXPECT_EQ(mine.string, value.string);
      EXPECT_EQ(mine.number, value.number);
      EXPECT_EQ(mine.boolean, value.boolean);
    }
  }
}

// Each test is named after its table.
INSTANTIATE_TEST_SUITE_P(Independent, InteropTest,
                         ::testing::ValuesIn(::rotu::testing::kIndependentTables),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace rotu::cli
