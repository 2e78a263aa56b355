// The scanner collector's file: its rows, the units they give and the files it refuses.
#include "selection/scanner_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "support/temp_dir.h"

namespace rotu::selection {
namespace {

using ::rotu::testing::TempDir;

TEST(ScannerFileTest, RowsUnitsAndErrors) {
  TempDir dir;
  const std::string path = dir.File("Recogedor.sql");
  std::string error;
  // Units are written as given, so a fractional 2.5 is read back unchanged.
  ASSERT_TRUE(WriteScannerFile(path, {{"8410000000313", 3}, {"x", 0.4}, {"y", 2.5}}, &error))
      << error;
  std::vector<ScannerRow> rows;
  ASSERT_TRUE(ReadScannerFile(path, &rows, &error)) << error;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].reference, "8410000000313");
  EXPECT_DOUBLE_EQ(rows[2].units, 2.5);
  // ScannedUnits rounds like the stock labels: halves go to even, values below one half go to 0
  // and negatives go to 0.
  const std::pair<double, int> units[] = {{3, 3},   {0, 0},   {-2, 0},  {0.4, 0}, {0.5, 0},
                                          {1.5, 2}, {2.5, 2}, {3.5, 4}, {2.51, 3}};
  for (const auto& [value, expected] : units)
    EXPECT_EQ(ScannedUnits(value), expected) << value;
  // Reading a missing file fails without creating it.
  EXPECT_FALSE(ReadScannerFile(dir.File("nada.sql"), &rows, &error));
  EXPECT_FALSE(platform::FileExists(dir.File("nada.sql")));
  ::rotu::testing::WriteAll(dir.File("texto.sql"), {'h', 'o', 'l', 'a'});
  EXPECT_FALSE(ReadScannerFile(dir.File("texto.sql"), &rows, &error));
}

}  // namespace
}  // namespace rotu::selection
