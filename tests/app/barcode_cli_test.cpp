// rotu barcode, run in-process.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/rotu/cli.h"
#include "support/rotu_run.h"
#include "support/temp_dir.h"

namespace rotu::cli {
namespace {

using ::rotu::testing::ReadAll;
using ::rotu::testing::TempDir;

using Result = ::rotu::testing::RotuResult;

// Puts the subcommand first, so each test passes only the options that follow `rotu barcode`.
Result Rotu(std::vector<std::string> args) {
  args.insert(args.begin(), "barcode");
  return ::rotu::testing::RunRotu(args);
}

// Lists the names in the folder other than . and ..; a folder that cannot be opened gives an empty
// list, so it looks the same as an empty folder.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Counts every occurrence, overlapping ones too, because the next search starts one past the last
// match: Count("aaa", "aa") is 2.
size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

TEST(RotuBarcode, ModulesPrintTheDataAndTheBars) {
  const Result ean =
      Rotu({"--type", "ean13", "--prefix", "84", "--text", "123", "--atom", "1", "--modules"});
  EXPECT_EQ(ean.status, 0) << ean.err;
  // The prefix, zero padding and text make twelve digits, 840000000123, and the EAN-13 check digit
  // follows. Odd places give 8+0+0+0+0+2 = 10 and even places give 3×(4+0+0+0+1+3) = 24, so the
  // sum is 34 and 6 brings it to 40.
  EXPECT_EQ(ean.out.substr(0, ean.out.find("modules: ")), "data: 8400000001236\nunit: 1\n");
  const std::string modules = ean.out.substr(ean.out.find("modules: ") + 9);
  EXPECT_EQ(modules.size(), 113u + 1);                   // and the newline
  EXPECT_EQ(modules.substr(0, 16), "0000000001010100");  // margin, guard, digit 1 "4" as L 0100011

  const Result code128 = Rotu({"--type", "code128", "--text", "A1234", "--modules"});
  EXPECT_EQ(code128.status, 0) << code128.err;
  // The symbols are start code 104, the letter A as 33, a switch (99) so that 1234 travels as the
  // pairs 12 and 34, then the check value and stop code 106. The check is (104 + 33×1 + 99×2 +
  // 12×3 + 34×4) mod 103 = 507 mod 103 = 95.
  EXPECT_NE(code128.out.find("data: A1234\nsymbols: 104 33 99 12 34 95 106\nunit: 4\n"),
            std::string::npos)
      << code128.out;

  const Result controls = Rotu({"--type", "code128", "--text", "a\tb\\", "--modules"});
  // The data line shows the tab as \x09 and doubles the backslash, so the data stays on one
  // printable line.
  EXPECT_NE(controls.out.find("data: a\\x09b\\\\\n"), std::string::npos) << controls.out;

  const Result ratio =
      Rotu({"--type", "itf", "--text", "12", "--ratio", "2.5", "--atom", "2", "--modules"});
  // With an atom of 2 and a ratio of 2.5, the printed unit is 1 and the modules open with bars and
  // spaces two modules wide each (11, 00).
  EXPECT_NE(ratio.out.find("unit: 1\nmodules: 1100110011"), std::string::npos) << ratio.out;
}

TEST(RotuBarcode, WritesSvgAndPng) {
  TempDir dir;
  const std::string svg_file = dir.File("ean.svg");
  const Result svg = Rotu({"--type", "ean13", "--text", "123", "--svg", svg_file});
  ASSERT_EQ(svg.status, 0) << svg.err;
  const std::vector<uint8_t> svg_bytes = ReadAll(svg_file);
  const std::string svg_text(svg_bytes.begin(), svg_bytes.end());
  EXPECT_EQ(svg_text.rfind("<?xml", 0), 0u);
  // 452 = 113 modules × 4, the unit printed when no --atom is given.
  EXPECT_NE(svg_text.find("width=\"452\" height=\"60\""), std::string::npos);
  // One text element for each of the 13 digits.
  EXPECT_EQ(Count(svg_text, "<text "), 13u);
  EXPECT_EQ(Count(svg_text, "<rect "), 1u + 6 + 12 * 2);  // background, guards, two per digit

  const std::string png_file = dir.File("ean.png");
  const Result png = Rotu(
      {"--type", "ean13", "--text", "123", "--png", png_file, "--scale", "2", "--margin", "40"});
  ASSERT_EQ(png.status, 0) << png.err;
  EXPECT_EQ(png.err, "");
  const std::vector<uint8_t> bytes = ReadAll(png_file);
  ASSERT_GT(bytes.size(), 24u);
  // Bytes 1 to 3 of the PNG signature spell PNG; byte 0 is not text.
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
  // Reads a big-endian 32-bit value; PNG keeps the IHDR width at byte 16 and the height at byte
  // 20.
  const auto be32 = [&](size_t at) {
    return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
  };
  // A margin of 40 on each side adds 80, and --scale 2 doubles the result: (452 + 80) × 2 = 1064.
  EXPECT_EQ(be32(16), (452 + 80) * 2);        // IHDR width
  EXPECT_EQ(be32(20), (60 + 80) * 2);         // IHDR height
  EXPECT_EQ(Entries(dir.path()).size(), 2u);  // no temporary files left behind
}

TEST(RotuBarcode, BadCommandLinesAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"--type", "qr", "--modules"},
      {"--text", "1", "--modules"},
      {"--type", "ean13"},
      {"--type", "ean13", "--ratio", "4", "--modules"},
      {"--type", "ean13", "--atom", "0", "--modules"},
      {"--type", "ean13", "--atom", "1025", "--modules"},
      {"--type", "ean13", "--atom", "x", "--modules"},
      {"--type", "ean13", "--height", "0", "--modules"},
      {"--type", "ean13", "--scale", "2", "--modules"},
      {"--type", "ean13", "--png", "x.png", "--scale", "0"},
      {"--type", "ean13", "--modules", "extra"},
      {"--type", "ean13", "--colour", "red", "--modules"},
      {"--type", "ean13", "--modules", "--svg"},
  };
  // Every case must fail as a usage error, with the rotu: prefix on stderr and nothing on stdout;
  // args[1] in the message tells which case failed.
  for (const auto& args : cases) {
    const Result result = Rotu(args);
    EXPECT_EQ(result.status, kExitUsage) << args[1];
    EXPECT_EQ(result.err.rfind("rotu: ", 0), 0u) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST(RotuBarcode, AFailedWriteReportsAndLeavesNothingBehind) {
  TempDir dir;
  const std::string folder = dir.File("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // The output path names a folder, so writing the SVG there must fail.
  const Result result = Rotu({"--type", "ean8", "--svg", folder});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("rotu: cannot write " + folder), std::string::npos) << result.err;
  // Only the folder is left, so a failed write leaves no partial or temporary file.
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"folder"});
}

}  // namespace
}  // namespace rotu::cli
