// One rounding of numbers to a count of decimals, wherever it happens: a value stored by rotu and
// by the dataset layer, STR() in an expression and a price printed through a display format all
// give the same digits. Exact halves go away from zero; a value whose binary form lies just below
// a half (2.675 is 2.67499999... as a double) goes down everywhere.
#include <gtest/gtest.h>

#include <charconv>
#include <string>

#include "engine/dataset/tzdbf.h"
#include "engine/index/expression.h"
#include "engine/index/index_engine.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "report/format.h"
#include "report/report_support.h"
#include "support/temp_dir.h"

namespace rotu::report {
namespace {

std::string Trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(Rounding, StoredPrintedAndStrAgree) {
  const struct {
    const char* text;
    const char* rounded;
  } cases[] = {
      {"0.125", "0.13"},
      {"-0.125", "-0.13"},
      {"0.375", "0.38"},
      {"2.5", "2.50"},
      {"1.005", "1.00"},
      {"2.675", "2.67"},
      {"1.115", "1.11"},
      {"-0.005", "-0.01"},
      {"1234.565", "1234.57"},
      {"0.045", "0.04"},
      {"-0.001", "0.00"},
      {"99.995", "100.00"},
      {"1234567.125", "1234567.13"},
  };
  rotu::testing::TempDir dir;
  const std::string by_rotu = dir.File("rotu.dbf");
  ASSERT_EQ(testing::Rotu({"dbf", "create", by_rotu, "--field", "P,N,12,2"}).status, 0);

  engine::Engine e;
  engine::InstallExpressionEngine(e);
  engine::InstallIndexEngine(e);
  e.ErrorReportingOff();
  dataset::TTzDbf table(e);
  table.SetDbfFileName(dir.File("dataset.dbf"));
  table.SetDbfFields({"P, N, 12, 2"});
  table.Open();
  FormatSettings display;
  display.decimal_separator = '.';

  for (const auto& c : cases) {
    const std::string text = c.text;
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);

    ASSERT_EQ(testing::Rotu({"dbf", "append", by_rotu, "--set", "P=" + text}).status, 0);
    const testing::RotuRun dump = testing::Rotu({"dbf", "dump", by_rotu});
    const std::string last = dump.out.substr(dump.out.rfind('\t', dump.out.size() - 2) + 1);
    EXPECT_EQ(Trimmed(last.substr(0, last.size() - 1)), c.rounded) << "rotu append " << text;

    table.Append();
    table.FieldByName("P").SetAsFloat(value);
    ASSERT_TRUE(table.Post());
    EXPECT_EQ(table.FieldByName("P").AsString(), c.rounded) << "dataset " << text;
    EXPECT_EQ(Trimmed(engine::Peek(e, 1, table.RecNo())), c.rounded) << "dataset " << text;

    engine::CompiledExpr* str = engine::AssignExpr(e, "STR(" + text + ", 12, 2)");
    ASSERT_NE(str, nullptr) << text;
    EXPECT_EQ(Trimmed(std::string(engine::EvaluateValue(e, str).text)), c.rounded)
        << "STR " << text;
    engine::FreeExpr(e, str);

    EXPECT_EQ(FormatFloat("0.00", value, display), c.rounded) << "display " << text;
  }
}

}  // namespace
}  // namespace rotu::report
