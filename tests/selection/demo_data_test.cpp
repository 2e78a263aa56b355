// The demo POS data folder: tables the POS programs would recognise and a scanner file.
#include "selection/demo_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/index/index_engine.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "selection/scanner_file.h"
#include "support/temp_dir.h"

namespace rotu::selection {
namespace {

using ::rotu::testing::TempDir;

// MakeDemoData is asked for 150 articles. The table below expects that count in both the article
// and reference tables, and 40 customers and 6 suppliers.
TEST(DemoDataTest, AFolderThePosProgramsWouldRecognise) {
  TempDir dir;
  engine::Engine engine;
  engine::InstallIndexEngine(engine);
  std::string error;
  ASSERT_TRUE(MakeDemoData(engine, dir.path(), 150, &error)) << error;
  // With reporting off, a failing USE or SetIndexTo returns false to the assertions instead of
  // halting the program.
  engine.ErrorReportingOff();
  const struct {
    const char* file;
    int records;
  } tables[] = {
      {"datos_a.dbf", 150}, {"datos_R.dbf", 150}, {"datos_c.dbf", 40}, {"datos_p.dbf", 6}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.file);
    ASSERT_TRUE(engine::USE(engine, dir.File(t.file)));
    EXPECT_EQ(engine::RecCount(engine), t.records);
    // CheckIndex returns the faults it finds in the open index, so an empty list is a pass for
    // that table.
    ASSERT_TRUE(engine::SetIndexTo(engine, ""));
    EXPECT_EQ(engine::CheckIndex(engine), std::vector<std::string>{});
    EXPECT_TRUE(engine::HasProductionIndex(engine::CurrentWorkArea(engine)->dbf));
  }
  // References are valid EAN-13, some stock is zero or negative, a record is deleted.
  ASSERT_TRUE(engine::USE(engine, dir.File("datos_a.dbf")));
  int negative = 0;
  int zero = 0;
  int deleted = 0;
  for (engine::GoTop(engine); !engine::dEOF(engine); engine::SKIP(engine, 1)) {
    // Peek takes a field number and a record number. Field 3 is the reference here. Ean13 rebuilt
    // from its first 12 digits must give back all 13, so each check digit is verified.
    const std::string reference = engine::Peek(engine, 3, engine::RecNo(engine));
    EXPECT_EQ(Ean13(reference.substr(0, 12)), reference);
    const double stock = std::stod(engine::Peek(engine, 24, engine::RecNo(engine)));
    // Each bool adds 0 or 1, so these sums count records rather than units.
    negative += stock < 0;
    zero += stock == 0;
    deleted += engine::CurrentWorkArea(engine)->typed.deleted();
  }
  EXPECT_GT(negative, 0);
  EXPECT_GT(zero, 0);
  EXPECT_EQ(deleted, 1);
  std::vector<selection::ScannerRow> rows;
  // The scanner file is written into the same folder by MakeDemoData.
  ASSERT_TRUE(selection::ReadScannerFile(dir.File("Recogedor.sql"), &rows, &error)) << error;
  EXPECT_EQ(rows.size(), 6u);
}

}  // namespace
}  // namespace rotu::selection
