#pragma once

// Tables written by independent dBase software (tests/fixtures/independent, where the README
// says which tool wrote each file and how), and the files holding the independent readers' view
// of them in the format of `rotu dbf info/dump --json`.

#include <gtest/gtest.h>

#include <string>

namespace rotu::testing {

// The text in every fixture is stored in code page 850.
inline constexpr int kFixtureCodepage = 850;

inline const char* const kIndependentTables[] = {
    "xbase_iii",     "xbase_iii_memo", "xbase_iv_memo", "xbase_fox",
    "tdbf_iii_memo", "tdbf_iv",        "tdbf_iv_memo",  "tdbf_fox",
    "tdbf_l7",       "tdbf_l7_memo",   "tdbf_mdx",      "tdbf_mdx_large",
};

inline std::string FixtureDir() {
  return std::string(ROTU_SOURCE_DIR) + "/tests/fixtures/independent";
}
inline std::string TablePath(const std::string& name) {
  return FixtureDir() + "/" + name + ".dbf";
}
inline std::string ExpectedPath(const std::string& name, const char* suffix) {
  return FixtureDir() + "/expected/" + name + suffix;
}

// The writers disagree on the prolog's year byte: TDbf stores year - 1900, as the engine reads
// it; Perl XBase stores the year modulo 100 and it, like dbfread, reads small values back as
// 20xx. Only the last two digits of the year are therefore common ground.
inline void ExpectSameUpdateDate(const std::string& ours, const std::string& theirs) {
  ASSERT_EQ(ours.size(), 8u) << ours;
  ASSERT_EQ(theirs.size(), 8u) << theirs;
  EXPECT_EQ(ours.substr(2), theirs.substr(2)) << "engine " << ours << ", writer " << theirs;
}

}  // namespace rotu::testing
