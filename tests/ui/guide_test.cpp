// The user guide in docs/manual: a page for every window, pictures and links that resolve, the
// messages that ask the user to act quoted as the program shows them; and where the program
// finds the guide.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "preview/preview_window.h"
#include "selection/article_selection.h"
#include "selection/party_selection.h"
#include "shell/guide.h"
#include "shell/main_window.h"
#include "shell/report_designer.h"
#include "shell/report_list.h"
#include "shell/search_component.h"
#include "shell/search_text.h"
#include "shell/table_selection.h"
#include "shell/table_viewer.h"
#include "shell/xbase_text.h"
#include "support/temp_dir.h"

namespace rotu::shell {
namespace {

namespace fs = std::filesystem;

// The guide is read from the source tree, so these checks see the pages as they are kept, not a
// copy made for the test program.
const fs::path kManual = fs::path(ROTU_SOURCE_DIR) / "docs" / "manual";

std::string Read(const fs::path& path) {
  // Binary mode keeps every byte as stored, so a quoted message is compared with exactly what the
  // page holds.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Only the .md files directly in the manual folder count as pages; directory_iterator gives them
// in no set order, and it throws if the folder is missing.
std::vector<fs::path> Pages() {
  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(kManual)) {
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  }
  return pages;
}

// The targets of the Markdown links and pictures of a page ("![..](x)" and "[..](x)").
std::vector<std::string> Links(const std::string& text, bool pictures) {
  // Group 1 is "!" for a picture and empty for a link; group 2 runs up to the first ")" or blank.
  // For example, "![Menú](../screenshots/menu.png)" gives "!" and "../screenshots/menu.png", and a
  // target with a blank does not match at all.
  static const std::regex link(R"((!?)\[[^\]]*\]\(([^)\s]+)\))");
  std::vector<std::string> targets;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator();
       ++it) {
    // A match is kept when its picture flag (group 1 not empty) equals the kind asked for.
    if (((*it)[1].length() > 0) == pictures) targets.push_back((*it)[2]);
  }
  return targets;
}

// The newline between pages stops the end of one page and the start of the next from joining into
// a false match.
std::string AllPages() {
  std::string text;
  for (const fs::path& page : Pages())
    text += Read(page) + "\n";
  return text;
}

TEST(GuideTest, EveryWindowOfTheProgramHasItsOwnPage) {
  // The windows of the program by object name, the two barcode dialogs of the designer too.
  const char* windows[] = {"TFMenu",
                           "TFSELECCION",
                           "TFREPORT",
                           "TfrmVisor1",
                           "TFARTI",
                           "TFCLI",
                           "TFPRV",
                           "PreviewWindow",
                           "TReportDesigner",
                           "configurar_pagina",
                           "BarcodePropertyForm",
                           "DBBarcodePropertyForm"};
  // Each window must map to a page other than the table of contents, and that page must exist.
  for (const char* window : windows) {
    SCOPED_TRACE(window);
    const std::string page = GuidePageFor(window);
    EXPECT_NE(page, kGuideIndex) << "the window has no page of its own";
    EXPECT_TRUE(fs::is_regular_file(kManual / page)) << page;
  }
  // A name the table does not know falls back to the table of contents.
  EXPECT_EQ(GuidePageFor("UnaVentanaDesconocida"), kGuideIndex);
  // Every entry of the page table is checked as well, including windows not listed above.
  for (const GuidePage& page : GuidePages())
    EXPECT_TRUE(fs::is_regular_file(kManual / page.page)) << page.window << ": " << page.page;
  // The designer's help setting opens its page of the guide.
  EXPECT_TRUE(fs::is_regular_file(kManual / "disenador.md"));
  EXPECT_EQ(GuidePageFor("TReportDesigner"), "disenador.md");
}

TEST(GuideTest, EveryPictureAndLinkResolvesAndEveryPageIsReachable) {
  // This is an assert because the crawl below starts from the table of contents and means nothing
  // without it.
  ASSERT_TRUE(fs::is_regular_file(kManual / kGuideIndex));
  for (const fs::path& page : Pages()) {
    SCOPED_TRACE(page.filename().string());
    const std::string text = Read(page);
    for (const std::string& picture : Links(text, true)) {
      EXPECT_TRUE(fs::is_regular_file(kManual / picture)) << "missing picture " << picture;
      // rfind with position 0 tests for a prefix; since targets are resolved against the manual
      // folder, the pictures live in docs/screenshots.
      EXPECT_EQ(picture.rfind("../screenshots/", 0), 0u)
          << picture << ": the pictures are the program's screenshots";
    }
    for (const std::string& link : Links(text, false)) {
      EXPECT_EQ(link.find("://"), std::string::npos) << link << ": the guide links only itself";
      EXPECT_EQ(link.find('#'), std::string::npos) << link << ": pages are linked whole";
      EXPECT_TRUE(fs::is_regular_file(kManual / link)) << "broken link " << link;
    }
  }
  // Every page can be reached from the table of contents.
  std::set<std::string> reached = {std::string(kGuideIndex)};
  // This is a depth-first walk with a stack. Targets are resolved against the manual folder, not
  // the linking page, which holds because the pages sit in one flat folder.
  std::vector<std::string> todo = {std::string(kGuideIndex)};
  while (!todo.empty()) {
    const std::string page = todo.back();
    todo.pop_back();
    for (const std::string& link : Links(Read(kManual / page), false)) {
      // insert().second is true only the first time a page is seen, so each page is read once and
      // cycles of links end.
      if (fs::is_regular_file(kManual / link) && reached.insert(link).second) todo.push_back(link);
    }
  }
  // Pages are compared by file name, the same form the links use.
  for (const fs::path& page : Pages())
    EXPECT_TRUE(reached.count(page.filename().string())) << page.filename() << " is unreachable";
}

TEST(GuideTest, TheMessagesThatAskTheUserToActAreQuotedExactly) {
  const std::string guide = AllPages();
  const auto& customers = selection::SettingsOf(selection::Party::kCustomers);
  const auto& suppliers = selection::SettingsOf(selection::Party::kSuppliers);
  const std::string_view messages[] = {
      kNoTableMessage,
      kLocationError,
      kNoFolderMessage,
      kNoFileMessage,
      kNoLocationMessage,
      kPrintFailed,
      kPrintAnyway,
      kCannotFilterTitle,
      kCannotFilterText,
      kNoTableNamedMessage,
      kFilterTooLongMessage,
      kBothQuotesMessage,
      selection::kArticlesOpenError,
      selection::kScannerQuestion,
      selection::kEmptyArticlesTitle,
      selection::kNothingToSearch,
      customers.open_error,
      customers.name_order_message,
      customers.empty_message,
      suppliers.open_error,
      suppliers.name_order_message,
      suppliers.empty_message,
  };
  for (std::string_view message : messages) {
    // Blanks at either end of a message are not visible in a box.
    std::string text(message);
    // Only spaces are trimmed; for example, "  Hola " becomes "Hola". Line breaks inside the
    // message stay and must match the page byte for byte.
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_NE(guide.find(text), std::string::npos) << "not in the guide: " << text;
  }
}

TEST(GuideTest, TheProgramFindsItsGuideBesideItOrInstalled) {
  testing::TempDir dir;
  // Each guide folder gets a one-line table of contents, enough for the lookups below.
  const auto make = [](const fs::path& folder) {
    fs::create_directories(folder);
    std::ofstream(folder / kGuideIndex) << "# Guía\n";
  };
  // A portable folder (and the build folder): manual/ beside the program.
  make(fs::path(dir.File("portable")) / "manual");
  // An installed program: <prefix>/share/rotulan/manual beside <prefix>/bin.
  make(fs::path(dir.File("usr")) / "share" / "rotulan" / "manual");
  // "empty/bin" has a program folder but no manual beside it or under share, so the lookup must
  // give an empty string.
  fs::create_directories(dir.File("usr/bin"));
  fs::create_directories(dir.File("empty/bin"));
  struct Case {
    std::string program;
    std::string guide;
  } cases[] = {
      {dir.File("portable"), dir.File("portable/manual")},
      {dir.File("portable/"), dir.File("portable/manual")},
      {dir.File("usr/bin"), dir.File("usr/share/rotulan/manual")},
      {dir.File("usr/bin/"), dir.File("usr/share/rotulan/manual")},
      {dir.File("empty/bin"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // Normalizing both sides makes "portable/" and "portable" compare equal; each case is tried
    // with and without the trailing slash.
    EXPECT_EQ(fs::path(FindGuideFolder(c.program)).lexically_normal(),
              fs::path(c.guide).lexically_normal());
  }

  // A picture is found where the page links it, else in the guide's own screenshots folder.
  const fs::path guide = fs::path(dir.File("portable")) / "manual";
  fs::create_directories(guide / "screenshots");
  std::ofstream(guide / "screenshots" / "main_window.png") << "png";
  // This is where a page's "../screenshots/" link points from the manual folder; no file is made
  // there, so only the fallback can find it.
  const std::string beside = (guide.parent_path() / "screenshots" / "main_window.png").string();
  EXPECT_EQ(GuidePicture(guide.string(), beside),
            (guide / "screenshots" / "main_window.png").string());
  EXPECT_EQ(GuidePicture(guide.string(), (guide / "screenshots" / "main_window.png").string()),
            (guide / "screenshots" / "main_window.png").string());
  // A picture missing in both places gives an empty string.
  EXPECT_EQ(GuidePicture(guide.string(), (guide / "screenshots" / "none.png").string()), "");
  // With no guide folder, nothing is found even for a linked path.
  EXPECT_EQ(GuidePicture("", beside), "");
}

}  // namespace
}  // namespace rotu::shell
