// The table-name rewriting of layout files that points a layout at the linked table, its label
// work table or the purchase module's file.
#include "report/rewrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "report/layout_file.h"
#include "shell/report_list.h"
#include "support/temp_dir.h"

namespace rotu::shell {
namespace {

using report::Control;
using report::Layout;
using report::LoadLayoutFile;
using report::RenamePairs;
using report::RewriteLayoutFile;
using report::RewriteText;
using report::SaveLayoutFile;
using rotu::testing::TempDir;

std::string Read(const std::string& path) {
  const auto bytes = rotu::testing::ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

void Write(const std::string& path, const std::string& text) {
  rotu::testing::WriteAll(path, std::vector<uint8_t>(text.begin(), text.end()));
}

TEST(Rewrite, PairsForEachLinkAndFilterState) {
  const RenamePairs articles_filtered = {{"TB_ARTICULOS", "TB_REPORTES_ART"},
                                         {"FICHERO_INDEPENDIENTE", "TB_REPORTES_ART"}};
  const RenamePairs articles = {{"TB_REPORTES_ART", "TB_ARTICULOS"},
                                {"FICHERO_INDEPENDIENTE", "TB_ARTICULOS"}};
  const RenamePairs customers_filtered = {{"TB_CLIENTES", "TB_REPORTES_CLI"},
                                          {"FICHERO_INDEPENDIENTE", "TB_REPORTES_CLI"}};
  const RenamePairs customers = {{"TB_REPORTES_CLI", "TB_CLIENTES"},
                                 {"FICHERO_INDEPENDIENTE", "TB_CLIENTES"}};
  const RenamePairs suppliers_filtered = {{"TB_PROVEEDORES", "TB_REPORTES_PRV"},
                                          {"FICHERO_INDEPENDIENTE", "TB_REPORTES_PRV"}};
  const RenamePairs suppliers = {{"TB_REPORTES_PRV", "TB_PROVEEDORES"},
                                 {"FICHERO_INDEPENDIENTE", "TB_PROVEEDORES"}};
  EXPECT_EQ(FilterStatePairs(1, true), articles_filtered);
  EXPECT_EQ(FilterStatePairs(1, false), articles);
  EXPECT_EQ(FilterStatePairs(2, true), customers_filtered);
  EXPECT_EQ(FilterStatePairs(2, false), customers);
  EXPECT_EQ(FilterStatePairs(3, true), suppliers_filtered);
  EXPECT_EQ(FilterStatePairs(3, false), suppliers);
  for (int independent : {0, 4, 11}) {
    EXPECT_TRUE(FilterStatePairs(independent, true).empty());
    EXPECT_TRUE(FilterStatePairs(independent, false).empty());
  }
  EXPECT_EQ(PurchaseLinkPairs(), (RenamePairs{{"TB_ARTICULOS", "FICHERO_INDEPENDIENTE"},
                                              {"TB_REPORTES_ART", "FICHERO_INDEPENDIENTE"}}));
  EXPECT_EQ(PurchaseRestorePairs(), (RenamePairs{{"FICHERO_INDEPENDIENTE", "TB_ARTICULOS"},
                                                 {"TB_ARTICULOS_ART", "TB_ARTICULOS"}}));
}

TEST(Rewrite, ReplacesEveryOccurrenceAlsoInsideLongerWords) {
  struct Case {
    std::string text;
    RenamePairs pairs;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"\"DataSet\": \"TB_ARTICULOS\",\r\n\"DataSet\": \"TB_ARTICULOS\"", FilterStatePairs(1, true),
       "\"DataSet\": \"TB_REPORTES_ART\",\r\n\"DataSet\": \"TB_REPORTES_ART\""},
      // Inside a longer identifier, and case-sensitive.
      {"XTB_ARTICULOSY tb_articulos", FilterStatePairs(1, true), "XTB_REPORTES_ARTY tb_articulos"},
      // A layout of an independent file goes to the linked table.
      {"FICHERO_INDEPENDIENTE", FilterStatePairs(2, false), "TB_CLIENTES"},
      // Pairs apply in order: the second sees what the first wrote.
      {"TB_REPORTES_ART FICHERO_INDEPENDIENTE", PurchaseLinkPairs(),
       "FICHERO_INDEPENDIENTE FICHERO_INDEPENDIENTE"},
      {"FICHERO_INDEPENDIENTE", PurchaseRestorePairs(), "TB_ARTICULOS"},
      {"TB_ARTICULOS_ART", PurchaseRestorePairs(), "TB_ARTICULOS"},
      // The first occurrence again and again: a replacement that completes a new occurrence
      // with the text before it is replaced too.
      {"AABB", {{"AB", "A"}}, "AA"},
      // A later pair may complete an earlier pair's old name; it stays, as the pairs are done.
      {"FICHERO_INDEPENDIENTEB_ARTICULOS", FilterStatePairs(1, true), "TB_REPORTES_ARTB_ARTICULOS"},
      {"", FilterStatePairs(1, true), ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    std::string error;
    ASSERT_TRUE(RewriteText(&text, c.pairs, &error)) << error;
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(Rewrite, RefusesAReplacementThatWouldNeverEnd) {
  for (const RenamePairs& pairs : {RenamePairs{{"TB_A", "TB_AB"}}, RenamePairs{{"", "X"}}}) {
    std::string text = "TB_A";
    std::string error;
    EXPECT_FALSE(RewriteText(&text, pairs, &error));
    EXPECT_EQ(text, "TB_A");
    EXPECT_NE(error.find("would never end"), std::string::npos) << error;
  }
}

TEST(Rewrite, FileIsWrittenBackAsCrLfLinesOnlyWhenItChanges) {
  TempDir dir;
  const std::string path = dir.File("ESTANTERIA.QRP");
  Write(path, "{\n\"DataSet\": \"TB_ARTICULOS\"\r\"x\": 1\r\n}");
  std::string error;
  ASSERT_TRUE(RewriteLayoutFile(path, FilterStatePairs(1, true), &error)) << error;
  EXPECT_EQ(Read(path), "{\r\n\"DataSet\": \"TB_REPORTES_ART\"\r\n\"x\": 1\r\n}\r\n");

  // Nothing to replace: the file is left alone (a read-only copy stays readable).
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  ASSERT_TRUE(RewriteLayoutFile(path, FilterStatePairs(1, true), &error)) << error;
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);

  EXPECT_FALSE(RewriteLayoutFile(dir.File("missing.QRP"), FilterStatePairs(1, true), &error));
  EXPECT_EQ(error, dir.File("missing.QRP") + ": No such file or directory");
}

TEST(Rewrite, OneLayoutFollowsTheFilterStateAndThePurchaseLink) {
  TempDir dir;
  const std::string path = dir.File("ESTANTERIA.QRP");
  std::string error;
  Layout original;
  ASSERT_TRUE(
      LoadLayoutFile(std::string(ROTU_SOURCE_DIR) + "/layouts/ESTANTERIA.QRP", &original, &error))
      << error;
  ASSERT_TRUE(SaveLayoutFile(path, original, &error)) << error;

  const auto tables_named = [&] {
    Layout layout;
    EXPECT_TRUE(LoadLayoutFile(path, &layout, &error)) << error;
    std::string names = layout.data_set;
    for (const Control& c : layout.bands[0].controls) {
      if (!c.data_set.empty()) names += " " + c.data_set;
    }
    return names;
  };
  ASSERT_EQ(tables_named(), "TB_ARTICULOS TB_ARTICULOS TB_ARTICULOS TB_ARTICULOS");

  // Filtered articles: the layout prints the label work table.
  ASSERT_TRUE(RewriteLayoutFile(path, FilterStatePairs(1, true), &error)) << error;
  EXPECT_EQ(tables_named(), "TB_REPORTES_ART TB_REPORTES_ART TB_REPORTES_ART TB_REPORTES_ART");
  // The filter switched off: back to the article table.
  ASSERT_TRUE(RewriteLayoutFile(path, FilterStatePairs(1, false), &error)) << error;
  EXPECT_EQ(tables_named(), "TB_ARTICULOS TB_ARTICULOS TB_ARTICULOS TB_ARTICULOS");

  // Purchase-module link: a layout left on the work table prints the link's file and names the
  // article table after the print.
  ASSERT_TRUE(RewriteLayoutFile(path, FilterStatePairs(1, true), &error)) << error;
  ASSERT_TRUE(RewriteLayoutFile(path, PurchaseLinkPairs(), &error)) << error;
  EXPECT_EQ(tables_named(),
            "FICHERO_INDEPENDIENTE FICHERO_INDEPENDIENTE FICHERO_INDEPENDIENTE "
            "FICHERO_INDEPENDIENTE");
  ASSERT_TRUE(RewriteLayoutFile(path, PurchaseRestorePairs(), &error)) << error;
  EXPECT_EQ(tables_named(), "TB_ARTICULOS TB_ARTICULOS TB_ARTICULOS TB_ARTICULOS");

  // A customer link leaves an article layout alone.
  const std::string before = Read(path);
  ASSERT_TRUE(RewriteLayoutFile(path, FilterStatePairs(2, true), &error)) << error;
  EXPECT_EQ(Read(path), before);
}

}  // namespace
}  // namespace rotu::shell
