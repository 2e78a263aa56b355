// Barcodes rendered to PNG must scan: each symbology is decoded by an independent decoder, zbar
// (zbarimg from Debian's zbar-tools, which tools/install-deps.sh installs). POSTNET, which zbar
// does not read, is checked bar by bar in symbology_test.cpp.
#include "barcode/qt/png_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "barcode/zbarcode.h"
#include "support/temp_dir.h"

namespace rotu::barcode {
namespace {

using ::rotu::testing::TempDir;

// Splits PATH on ':' and returns the first folder/program that is executable. If PATH is unset it
// searches "/usr/bin:/bin", and if no folder has the program it returns an empty string, which
// SetUp reports as a failure.
std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// The add-ons and short Interleaved 2 of 5 symbols are off in zbar's defaults.
const char* const kConfig = "-Sean2.enable -Sean5.enable -Si25.min-length=2";

// One symbol to render and the zbar lines it must produce. ratio and config have defaults, so most
// cases give only their first six fields.
struct DecodeCase {
  std::string name;
  TBarType type;
  std::string prefix;
  std::string text;
  std::string addon;
  std::vector<std::string> expected;  // zbar's "TYPE:data" lines, in any order
  TRatio ratio = r10to25;
  // The UPC-A cases append "-Supca.enable" to this default rather than replacing it.
  std::string config = kConfig;
};

class ZbarTest : public ::testing::Test {
 protected:
  // One GuiScope lives for the whole suite: it is created before the first test and reset after
  // the last, and every test shares it through the static gui_.
  static void SetUpTestSuite() { gui_ = std::make_unique<GuiScope>(); }
  static void TearDownTestSuite() { gui_.reset(); }

  void SetUp() override {
    // Looked up per test; an ASSERT failing in SetUp stops the test before its body runs.
    zbarimg_ = FindOnPath("zbarimg");
    ASSERT_FALSE(zbarimg_.empty())
        << "zbarimg is not on PATH: install zbar-tools (tools/install-deps.sh does)";
  }

  // Renders `code` to a PNG with a quiet zone of 10 modules and returns zbar's lines, sorted.
  std::vector<std::string> Decode(const TZBarCode& code, const std::string& config) {
    ImageOptions options;
    options.margin = 10 * code.Atom();
    options.background = kWhite;
    std::string png;
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; the case's own comparison then also fails and names the case.
    EXPECT_TRUE(PictureToPng(code.picture(), options, &png, &error)) << error;
    // Every case overwrites the same file in this test's directory.
    const std::string file = dir.File("code.png");
    ::rotu::testing::WriteAll(file, std::vector<uint8_t>(png.begin(), png.end()));
    // zbar's stderr goes to a file, so the pipe carries only decoded "TYPE:data" lines.
    const std::string command =
        zbarimg_ + " --nodbus -q " + config + " " + file + " 2>" + dir.File("zbar.err");
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    // Returning no lines makes the case fail against its expected lines instead of reading a null
    // pipe.
    if (pipe == nullptr) return {};
    std::string output;
    char buffer[4096];
    // Reads the whole output in 4096-byte chunks until fread returns 0.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      output.append(buffer, n);
    // The exit status is not checked; a symbol zbar cannot read shows up only as missing lines.
    pclose(pipe);
    std::vector<std::string> lines;
    std::stringstream stream(output);
    // Splitting on '\n' is why the Code 128 control-character case leaves out newline and carriage
    // return.
    for (std::string line; std::getline(stream, line);)
      lines.push_back(line);
    // The expected lines are sorted too, so the order in which zbar reports the main symbol and
    // its add-on does not matter.
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  // Builds a fresh TZBarCode per case. EXPECT_EQ keeps the loop going, so one run reports every
  // failing case by name.
  void ExpectDecodes(const std::vector<DecodeCase>& cases) {
    for (const DecodeCase& c : cases) {
      TZBarCode code;
      code.SetBarType(c.type);
      code.SetPrefix(c.prefix);
      code.SetText(c.text);
      code.SetAddOn(c.addon);
      code.SetRatio(c.ratio);
      code.SetHeight(200);  // room for the add-on bars below their digits
      std::vector<std::string> expected = c.expected;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(Decode(code, c.config), expected) << c.name;
    }
  }

  // The EAN-13 data as assembled; zbar checks its check digit on its own.
  static std::string Ean13(const std::string& prefix, const std::string& text) {
    // The add-on is empty, so only the main symbol's data comes back.
    return Assemble(btEAN13, prefix, text, "").data;
  }

  static std::unique_ptr<GuiScope> gui_;
  std::string zbarimg_;
  // Per test instance; it holds code.png and zbar.err.
  TempDir dir;
};

std::unique_ptr<GuiScope> ZbarTest::gui_;

// The same full character set is rendered at three wide-to-narrow ratios, 1:2, 1:2.5 and 1:3.
TEST_F(ZbarTest, Code39) {
  const std::string all = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
  ExpectDecodes({
      {"full set 1:2", btCode39, "", all, "", {"CODE-39:" + all}, r10to20},
      {"full set 1:2.5", btCode39, "", all, "", {"CODE-39:" + all}, r10to25},
      {"full set 1:3", btCode39, "", all, "", {"CODE-39:" + all}, r10to30},
      {"prefix, lower case", btCode39, "ab", "c-1", "", {"CODE-39:ABC-1"}},
      // zbar reads the check character as data.
      {"check, # skipped", btCode39wCheck, "", "abc#1", "", {"CODE-39:ABC1Y"}},
      {"* in the data skipped", btCode39, "", "A*B", "", {"CODE-39:AB"}},
  });
}

TEST_F(ZbarTest, Ean13AndUpcA) {
  std::vector<DecodeCase> cases = {
      {"prefix and text", btEAN13, "84", "123", "", {"EAN-13:8400000001236"}},
      {"13 digits, check recomputed", btEAN13, "", "4006381333935", "", {"EAN-13:4006381333931"}},
      {"empty", btEAN13, "", "", "", {"EAN-13:0000000000000"}},
      {"UPC-A from 11 digits",
       btUPCA,
       "",
       "03600029145",
       "",
       {"UPC-A:036000291452"},
       r10to25,
       std::string(kConfig) + " -Supca.enable"},
      {"UPC-A + 2",
       btUPCA,
       "",
       "03600029145",
       "12",
       {"UPC-A:036000291452", "EAN-2:12"},
       r10to25,
       std::string(kConfig) + " -Supca.enable"},
  };
  // Every leading digit, so every parity pattern of the left half.
  for (char lead = '0'; lead <= '9'; ++lead) {
    const std::string prefix(1, lead);
    // The last text digit runs opposite to the lead, so lead '3' gives prefix "3" and text
    // "12345678906". The check digit varies with each lead and is taken from Ean13.
    const std::string text = "1234567890" + std::string(1, static_cast<char>('9' - (lead - '0')));
    cases.push_back(
        {"leading " + prefix, btEAN13, prefix, text, "", {"EAN-13:" + Ean13(prefix, text)}});
  }
  ExpectDecodes(cases);
}

TEST_F(ZbarTest, EanAddOns) {
  // The main symbol is built from the 12-digit text "400638133393"; its read value ends in check
  // digit 1.
  const std::string main = "EAN-13:4006381333931";
  std::vector<DecodeCase> cases = {
      {"1 character", btEAN13, "", "400638133393", "7", {main, "EAN-2:07"}},
      {"3 characters", btEAN13, "", "400638133393", "123", {main, "EAN-5:00123"}},
      {"4 characters", btEAN13, "", "400638133393", "1234", {main, "EAN-5:01234"}},
      {"6 characters dropped", btEAN13, "", "400638133393", "123456", {main}},
  };
  // (10 x first + second) mod 4 = 0, 1, 2, 3.
  for (const char* addon : {"12", "13", "14", "15"}) {
    // Each two-digit add-on must come back unchanged, as "EAN-2:" plus the digits.
    cases.push_back({std::string("2 digits ") + addon,
                     btEAN13,
                     "",
                     "400638133393",
                     addon,
                     {main, std::string("EAN-2:") + addon}});
  }
  // Checksums 0 to 9: 3 x d5 runs through every residue.
  for (char last = '0'; last <= '9'; ++last) {
    // Only the last digit varies, for example "00007". The other four are zero, so only that digit
    // changes the add-on's checksum.
    const std::string addon = "0000" + std::string(1, last);
    cases.push_back(
        {"5 digits " + addon, btEAN13, "", "400638133393", addon, {main, "EAN-5:" + addon}});
  }
  ExpectDecodes(cases);
}

TEST_F(ZbarTest, Ean8) {
  // Two cases take their expected digits from Assemble, so for those only zbar's agreement with
  // the encoder is checked, not a written-out check digit.
  ExpectDecodes({
      {"published example", btEAN8, "", "9638507", "", {"EAN-8:96385074"}},
      {"digits 1-7", btEAN8, "", "1234567", "", {"EAN-8:12345670"}},
      {"digits 5-1",
       btEAN8,
       "",
       "5678901",
       "",
       {"EAN-8:" + Assemble(btEAN8, "", "5678901", "").data}},
      {"digits 8-4",
       btEAN8,
       "",
       "8901234",
       "",
       {"EAN-8:" + Assemble(btEAN8, "", "8901234", "").data}},
      {"prefix and text", btEAN8, "84", "12", "", {"EAN-8:84000125"}},
  });
}

TEST_F(ZbarTest, Code128) {
  // Characters 32 to 126, the printable range, which Code 128 set B covers.
  std::string printable;
  for (char ch = 32; ch < 127; ++ch)
    printable += ch;
  std::string controls;
  for (char ch = 1; ch < 32; ++ch) {
    if (ch != '\n' && ch != '\r') controls += ch;  // zbar's output is read line by line
  }
  std::string pairs_low;
  std::string pairs_high;
  // Each pair is two digits, so pair 7 adds "07" to pairs_low and "57" to pairs_high; each string
  // ends up 100 digits long.
  for (int pair = 0; pair < 50; ++pair) {
    pairs_low += std::to_string(pair / 10) + std::to_string(pair % 10);
    pairs_high += std::to_string(5 + pair / 10) + std::to_string(pair % 10);
  }
  std::string shifted;
  // Lower-case letters are not in Code 128 set A and control characters are not in set B, so every
  // neighbour forces a shift or a set change. Only the first 83 of the 200 characters are expected
  // back.
  for (int i = 0; i < 100; ++i)
    shifted += "a\x01";
  ExpectDecodes({
      {"1234 in C", btCode128, "", "1234", "", {"CODE-128:1234"}},
      {"A1234", btCode128, "", "A1234", "", {"CODE-128:A1234"}},
      {"odd digit run", btCode128, "", "A12345B", "", {"CODE-128:A12345B"}},
      {"tab by SHIFT in B", btCode128, "", "ab\tc", "", {"CODE-128:ab\tc"}},
      {"lower case by SHIFT in A",
       btCode128,
       "",
       "\x01"
       "a\x01",
       "",
       {"CODE-128:\x01"
        "a\x01"}},
      {"SHIFT at the end", btCode128, "", "\ta", "", {"CODE-128:\ta"}},
      {"A to B", btCode128, "\tab", "", "", {"CODE-128:\tab"}},
      {"B to A", btCode128, "a", "\t1", "", {"CODE-128:a\t1"}},
      {"C to B", btCode128, "", "12345", "", {"CODE-128:12345"}},
      {"set B", btCode128, "", printable, "", {"CODE-128:" + printable}},
      {"set A", btCode128, "", controls, "", {"CODE-128:" + controls}},
      {"set C 00-49", btCode128, "", pairs_low, "", {"CODE-128:" + pairs_low}},
      {"set C 50-99", btCode128, "", pairs_high, "", {"CODE-128:" + pairs_high}},
      {"cut to 128 symbols", btCode128, "", shifted, "", {"CODE-128:" + shifted.substr(0, 83)}},
  });
}

// With an odd digit count the encoder adds a leading zero, so "123" reads back as "0123". The
// digit runs are also checked at 1:2, 1:2.5 and 1:3.
TEST_F(ZbarTest, InterleavedTwoOfFive) {
  ExpectDecodes({
      {"odd count led by zero", btITF, "", "123", "", {"I2/5:0123"}},
      {"check digit", btITFwCheck, "", "123", "", {"I2/5:1236"}},
      {"prefix and check", btITFwCheck, "12", "34", "", {"I2/5:012348"}},
      {"all digits as bars, 1:2", btITF, "", "0123456789", "", {"I2/5:0123456789"}, r10to20},
      {"all digits as spaces, 1:2.5", btITF, "", "1032547698", "", {"I2/5:1032547698"}},
      {"1:3", btITF, "", "0123456789", "", {"I2/5:0123456789"}, r10to30},
  });
}

}  // namespace
}  // namespace rotu::barcode
