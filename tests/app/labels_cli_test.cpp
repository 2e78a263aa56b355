// rotu labels from end to end: a data folder with articles, a selection copied into the label
// work table, the shelf-label layout pointed at it and printed to a PDF; every barcode decodes
// (zbar) to its record in its label cell, and the description stands where the layout puts it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/index/expression.h"
#include "engine/index/index_engine.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/codepage.h"
#include "report/layout_file.h"
#include "report/renderer.h"
#include "report/report_support.h"
#include "support/locales.h"
#include "support/temp_dir.h"
#include "table_gen.h"

namespace rotu::report {
namespace {

using testing::Capture;
using testing::DecodeImages;
using testing::FindOnPath;
using testing::PdfWords;
using testing::Rotu;

// Reads the whole file as bytes into a string; used to compare a layout before and after a run.
std::string Read(const std::string& path) {
  const auto bytes = rotu::testing::ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

// Drops trailing spaces only, the padding of character fields; leading spaces stay.
std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

struct Label {
  std::string reference;
  std::string description;  // UTF-8
};

class LabelsTest : public ::testing::Test {
 protected:
  // Works on a copy of the shipped shelf-label layout, because --in-place rewrites the layout it
  // is given.
  void SetUp() override {
    folder = dir.path();
    layout = dir.File("ESTANTERIA.QRP");
    const std::string sample = Read(std::string(ROTU_SOURCE_DIR) + "/layouts/ESTANTERIA.QRP");
    rotu::testing::WriteAll(layout, std::vector<uint8_t>(sample.begin(), sample.end()));
  }

  // The POS article file with `count` generated articles, and the label work table holding a
  // copy of each live article in stock, as the article selection makes it.
  std::vector<Label> MakeSelection(int count, int max_labels) {
    // Generates count articles into datos_a.dbf, the file the labels command opens as TB_ARTICULOS
    // in the data folder.
    EXPECT_TRUE(bench::GenerateArticles(dir.File("datos_a.dbf"), bench::ArticleFields(), count, 7));
    engine::Engine e;
    e.ErrorReportingOff();
    engine::InstallExpressionEngine(e);
    engine::InstallIndexEngine(e);
    std::vector<Label> labels;
    EXPECT_TRUE(engine::USE(e, dir.File("datos_a.dbf")));
    // repor_art.dbf gets the article file's structure so whole records can be copied across. It is
    // opened in area 2 while the articles stay in area 1.
    EXPECT_TRUE(engine::CopyStruTo(e, dir.File("repor_art")));
    engine::Select(e, 2);
    EXPECT_TRUE(engine::USE(e, dir.File("repor_art.dbf") + " EXCLUSIVE"));
    engine::Select(e, 1);
    engine::WorkArea& source = *engine::CurrentWorkArea(e);
    const int reference = engine::FieldNo(e, "REFERENCIA");
    const int description = engine::FieldNo(e, "DESCRIPCIO");
    const int stock = engine::FieldNo(e, "EXISTENCIA");
    // Stops at end of file or once max_labels labels are taken; a max_labels of 0 leaves the work
    // table empty.
    for (engine::GoTop(e); !engine::dEOF(e) && static_cast<int>(labels.size()) < max_labels;
         engine::SKIP(e, 1)) {
      // Deleted articles and articles with no stock are left out of the selection.
      if (source.typed.deleted() || source.typed.Double(stock) <= 0) continue;
      // The description is read in the table's ANSI code page and kept as UTF-8, so it can be
      // compared with the PDF's text.
      labels.push_back({TrimRight(std::string(source.typed.Text(reference))),
                        platform::ToUtf8(e.codepages().ansi(),
                                         TrimRight(std::string(source.typed.Text(description))))});
      // Area 2's record takes the source record before Append adds it to the work table.
      engine::WorkArea& work = *e.area_slot(2);
      work.typed = source.typed;
      engine::Select(e, 2);
      EXPECT_TRUE(engine::Append(e));
      // Switches back to area 1 so that SKIP moves through the articles, not through the work
      // table.
      engine::Select(e, 1);
    }
    // Closing both areas releases the exclusive open, so rotu can read the work table.
    engine::CloseAllAreas(e);
    return labels;
  }

  rotu::testing::TempDir dir;
  std::string folder;
  std::string layout;
};

TEST_F(LabelsTest, SelectionPrintsOneDecodableLabelPerRecordInItsCell) {
  // The test uses zbarimg, pdftoppm and pdftotext, and it fails rather than skips when any of them
  // is missing.
  for (const char* tool : {"zbarimg", "pdftoppm", "pdftotext"}) {
    ASSERT_FALSE(FindOnPath(tool).empty())
        << tool << " is not installed (tools/install-deps.sh installs zbar-tools, poppler-utils)";
  }
  // Thirty of the eighty generated articles must qualify, or the counts below do not hold.
  const std::vector<Label> labels = MakeSelection(80, 30);
  ASSERT_EQ(labels.size(), 30u);
  const std::string pdf = dir.File("etiquetas.pdf");
  const std::string rotu = std::string(ROTU_BINARY_DIR) + "/src/app/rotu/rotu";
  // Qt's offscreen platform lets the program render without a display. 2>&1 joins stderr to the
  // output, so any warning breaks the exact comparison. --first 5 puts the first label in the
  // fifth position.
  const std::string command =
      "QT_QPA_PLATFORM=offscreen " + rotu + " labels --folder '" + folder + "' --layout '" +
      layout + "' --table TB_ARTICULOS --filtered --in-place --first 5 --pdf '" + pdf + "' 2>&1";
  // Thirty labels starting at the fifth position of a 24-position sheet fill positions 4 to 33,
  // which needs two pages.
  EXPECT_EQ(Capture(command), "30 labels of 30 records on 2 pages: " + pdf + "\n");
  // The layout now prints from the label work table, as the report list leaves it.
  Layout rewritten;
  std::string error;
  ASSERT_TRUE(LoadLayoutFile(layout, &rewritten, &error)) << error;
  // The change reached the file through --in-place; AnEmptySelectionPrintsNothing runs without
  // that option and leaves the file as it was.
  EXPECT_EQ(rewritten.data_set, "TB_REPORTES_ART");

  // Each label cell cut out of the pages at 200 dpi and read by zbar.
  const int dpi = 200;
  // pdftoppm writes page-1.png and page-2.png under the prefix it is given.
  Capture(FindOnPath("pdftoppm") + " -r " + std::to_string(dpi) + " -png '" + pdf + "' '" +
          dir.File("page") + "'");
  std::vector<QImage> pages = {QImage(QString::fromStdString(dir.File("page-1.png"))),
                               QImage(QString::fromStdString(dir.File("page-2.png")))};
  ASSERT_FALSE(pages[0].isNull());
  ASSERT_FALSE(pages[1].isNull());
  // Converts millimetres to pixels, rounded to the nearest pixel: 25.4 mm is 200 px at 200 dpi.
  const auto px = [&](double mm) { return static_cast<int>(mm / 25.4 * dpi + 0.5); };
  const LabelSettings& sheet = rewritten.labels;
  std::vector<std::string> crops;
  std::vector<std::string> expected;
  // All 48 positions of the two sheets: the four before the first label and the ten after the
  // last one stay empty.
  for (int position = 0; position < 48; ++position) {
    // Each sheet holds 24 positions, three columns by eight rows, counted along each row: position
    // 28 is page 1, row 1, column 1.
    const int page = position / 24;
    const int column = position % 24 % 3;
    const int row = position % 24 / 3;
    const QImage cell = pages[static_cast<size_t>(page)].copy(
        px(column * sheet.label_width), px(row * sheet.label_height), px(sheet.label_width),
        px(sheet.label_height));
    const std::string file = dir.File("cell-" + std::to_string(position) + ".png");
    ASSERT_TRUE(cell.save(QString::fromStdString(file)));
    crops.push_back(file);
    // Label n sits at position n + 4, so positions 4 to 33 expect the EAN-13 reading of their
    // reference and every other position expects nothing.
    const int label = position - 4;
    expected.push_back(
        label >= 0 && label < 30 ? "EAN-13:" + labels[static_cast<size_t>(label)].reference : "");
    if (label >= 0 && label < 30) {
      // PlaceLabel with first position 5 must agree with the grid walk above for every label.
      const LabelCell placed = PlaceLabel(sheet, 5, label);
      EXPECT_EQ(placed.sheet * 24 + placed.row * 3 + placed.column, position);
    }
  }
  const std::vector<std::vector<std::string>> decoded = DecodeImages(crops);
  for (size_t i = 0; i < crops.size(); ++i) {
    // More than one symbol in a cell becomes a text that no reference matches, so the mismatch
    // shows in the message.
    const std::string got = decoded[i].size() == 1 ? decoded[i][0]
                            : decoded[i].empty()   ? ""
                                                   : "several symbols";
    EXPECT_EQ(got, expected[i]) << "cell " << i;
  }

  // The description inside the description control of its cell (points from the top left).
  const std::vector<testing::PdfWord> words = PdfWords(pdf);
  const Control* description = nullptr;
  // Finds the control bound to DESCRIPCIO in the first band; if several match, the last one wins.
  for (const Control& c : rewritten.bands[0].controls) {
    if (c.data_field == "DESCRIPCIO") description = &c;
  }
  ASSERT_NE(description, nullptr);
  // The control's box is in units of 1/96 inch; this factor turns them into PDF points.
  const double pt = 72.0 / 96.0;
  for (int label = 0; label < 30; ++label) {
    const LabelCell cell = PlaceLabel(sheet, 5, label);
    // The cell's origin in points from the page's top left is millimetres × 72 / 25.4, plus the
    // control's offset within the label.
    const double left = cell.column * sheet.label_width * 72 / 25.4 + description->left * pt;
    const double top = cell.row * sheet.label_height * 72 / 25.4 + description->top * pt;
    std::string text;
    for (const testing::PdfWord& w : words) {
      const double x = (w.x_min + w.x_max) / 2;
      const double y = (w.y_min + w.y_max) / 2;
      // A word belongs to the label when its centre falls inside the control's box on the label's
      // page; pages count from 1, sheets from 0.
      if (w.page == cell.sheet + 1 && x > left && x < left + description->width * pt && y > top &&
          y < top + description->height * pt) {
        text += (text.empty() ? "" : " ") + w.text;
      }
    }
    // The words, joined by single spaces, must rebuild the description, which assumes its words
    // are single-spaced.
    EXPECT_EQ(text, labels[static_cast<size_t>(label)].description) << "label " << label;
  }
}

TEST_F(LabelsTest, PageImagesAndTheWholeArticleTable) {
  ASSERT_FALSE(FindOnPath("zbarimg").empty());
  // Ten articles, up to ten of which are selected; only the selected ones are checked by reference
  // below.
  const std::vector<Label> labels = MakeSelection(10, 10);
  const std::string pages = dir.File("paginas");
  ASSERT_EQ(mkdir(pages.c_str(), 0755), 0);
  // Unfiltered: the layout prints the whole article file (deleted records included, as the
  // table shows them).
  const testing::RotuRun run = Rotu({"labels", "--folder", folder, "--layout", layout, "--table",
                                     "TB_ARTICULOS", "--png", pages, "--dpi", "150"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Without --filtered the labels come from the whole article file, ten records on one page, and
  // only the first page's file is named.
  EXPECT_EQ(run.out, "10 labels of 10 records on 1 pages: " + pages + "/page-0001.png, ...\n");
  std::vector<std::string> decoded = DecodeImages({pages + "/page-0001.png"}).at(0);
  // Sorted so binary_search can look up each reference; the order on the page does not matter.
  std::sort(decoded.begin(), decoded.end());
  // Ten symbols means every record was printed, not only the selected ones.
  EXPECT_EQ(decoded.size(), 10u);
  for (const Label& label : labels) {
    EXPECT_TRUE(std::binary_search(decoded.begin(), decoded.end(), "EAN-13:" + label.reference))
        << label.reference;
  }
}

// The address labels: name, address, and the postcode with its leading zero before the town,
// line by line in each label of the 2 x 7 sheet.
TEST_F(LabelsTest, CustomerAddressLabels) {
  if (FindOnPath("pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  // datos_c.dbf sits in the data folder the labels command is pointed at.
  const std::string table = dir.File("datos_c.dbf");
  ASSERT_EQ(
      Rotu({"dbf", "create", table, "--field", "CODIGO,N,6,0", "--field", "NOMBRE,C,50", "--field",
            "DOMICILIO,C,50", "--field", "LOCALIDAD,C,50", "--field", "CODPOSTAL,N,5,0"})
          .status,
      0);
  // The second postcode is given without its leading zero, and the third is 0, which prints no
  // postcode, only the town.
  const std::vector<std::vector<std::string>> customers = {
      {"Ferretería López", "C/ Mayor, 12", "Madrid", "28001"},
      {"Bodegas Muñoz S.L.", "Avda. Diagonal 400", "Barcelona", "8001"},
      {"Panadería El Trigo", "Plaza España 1", "Tudela", "0"},
  };
  for (const auto& c : customers) {
    ASSERT_EQ(Rotu({"dbf", "append", table, "--set", "NOMBRE=" + c[0], "--set", "DOMICILIO=" + c[1],
                    "--set", "LOCALIDAD=" + c[2], "--set", "CODPOSTAL=" + c[3]})
                  .status,
              0);
  }
  const std::string pdf = dir.File("direcciones.pdf");
  const testing::RotuRun run =
      Rotu({"labels", "--folder", folder, "--layout",
            std::string(ROTU_SOURCE_DIR) + "/layouts/DIRECCIONES.QRP", "--pdf", pdf});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<testing::PdfWord> words = PdfWords(pdf);
  const std::vector<std::vector<std::string>> expected = {
      {"Ferretería López", "C/ Mayor, 12", "28001 Madrid"},
      {"Bodegas Muñoz S.L.", "Avda. Diagonal 400", "08001 Barcelona"},
      {"Panadería El Trigo", "Plaza España 1", "Tudela"},
  };
  // Cells of 99.1 x 38.1 mm from the margins (4.65, 15.15) with 2.5 mm between the columns.
  for (size_t i = 0; i < expected.size(); ++i) {
    // Column i % 2 and row i / 2 place the three customers in the first two rows.
    const double left = (4.65 + (i % 2) * (99.1 + 2.5)) * 72 / 25.4;
    const double top = (15.15 + static_cast<double>(i / 2) * 38.1) * 72 / 25.4;
    std::vector<std::pair<double, std::string>> lines;
    for (const testing::PdfWord& w : words) {
      // Only words lying wholly inside the label's cell count.
      if (w.x_min < left || w.x_max > left + 99.1 * 72 / 25.4 || w.y_min < top ||
          w.y_max > top + 38.1 * 72 / 25.4) {
        continue;
      }
      // A new line starts when a word's top differs by more than a point from the previous line's
      // top, so words must arrive in reading order.
      if (lines.empty() || std::abs(lines.back().first - w.y_min) > 1) {
        lines.push_back({w.y_min, w.text});
      } else {
        lines.back().second += " " + w.text;
      }
    }
    std::vector<std::string> texts;
    for (const auto& line : lines)
      texts.push_back(line.second);
    EXPECT_EQ(texts, expected[i]) << "label " << i;
  }
}

// On a Spanish machine, with the Qt application object alive, the price list and the shelf
// labels read the stored prices right and print them with the regional separators.
TEST_F(LabelsTest, PricesUnderASpanishLocale) {
  // The test skips, not fails, when pdftotext or the Spanish locale is missing.
  if (FindOnPath("pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  rotu::testing::SpanishLocale spanish;
  if (!spanish.active()) GTEST_SKIP() << "the es_ES.UTF-8 locale could not be made";
  const std::string table = dir.File("datos_a.dbf");
  ASSERT_EQ(Rotu({"dbf", "create", table, "--field", "CODIGO,N,6,0", "--field", "REFERENCIA,C,13",
                  "--field", "DESCRIPCIO,C,40", "--field", "PVP_EU,N,9,2"})
                .status,
            0);
  // 1234.5 must show the thousands point and two decimals, and 0.125 must round up to 0,13.
  const std::vector<std::vector<std::string>> articles = {
      {"7", "8410000000016", "Aceite", "20.01"},
      {"8", "8410000000023", "Queso", "1234.5"},
      {"9", "8410000000030", "Pan", "0.125"},
  };
  for (const auto& a : articles) {
    const testing::RotuRun run =
        Rotu({"dbf", "append", table, "--set", "CODIGO=" + a[0], "--set", "REFERENCIA=" + a[1],
              "--set", "DESCRIPCIO=" + a[2], "--set", "PVP_EU=" + a[3]});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const struct {
    const char* layout;
    std::vector<std::string> lines;
  } cases[] = {
      {"PRECIOS.QRP",
       {"7 8410000000016 Aceite 20,01 €", "8 8410000000023 Queso 1.234,50 €",
        "9 8410000000030 Pan 0,13 €"}},
      // The three labels of the first row side by side.
      {"ESTANTERIA.QRP", {"20,01 € 1.234,50 € 0,13 €", "Cód. 000007 Cód. 000008 Cód. 000009"}},
  };
  for (const auto& c : cases) {
    const std::string pdf = dir.File(std::string(c.layout) + ".pdf");
    const testing::RotuRun run =
        Rotu({"labels", "--folder", folder, "--layout",
              std::string(ROTU_SOURCE_DIR) + "/layouts/" + c.layout, "--pdf", pdf});
    ASSERT_EQ(run.status, 0) << run.err;
    // The words of the first page, line by line (one line: the same baseline within a point).
    std::vector<std::pair<double, std::string>> lines;
    for (const testing::PdfWord& w : PdfWords(pdf)) {
      if (w.page != 1) continue;
      // Unlike in the address test, each word joins any earlier line whose baseline lies within a
      // point, so word order does not matter here.
      auto line = std::find_if(lines.begin(), lines.end(),
                               [&](const auto& l) { return std::abs(l.first - w.y_max) < 1; });
      if (line == lines.end()) {
        lines.push_back({w.y_max, w.text});
      } else {
        line->second += " " + w.text;
      }
    }
    // Only these lines must appear; other lines on the page are ignored.
    for (const std::string& expected : c.lines) {
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                              [&](const auto& l) { return l.second == expected; }))
          << c.layout << ": no line \"" << expected << "\"";
    }
  }
}

TEST_F(LabelsTest, AnEmptySelectionPrintsNothing) {
  // No labels are selected, so the work table exists but holds no records.
  MakeSelection(5, 0);
  const std::string before = Read(layout);
  const testing::RotuRun run = Rotu({"labels", "--folder", folder, "--layout", layout, "--table",
                                     "TB_ARTICULOS", "--filtered", "--pdf", dir.File("x.pdf")});
  EXPECT_EQ(run.status, 0) << run.err;
  // An empty work table is reported on stdout with status 0, and no PDF is made.
  EXPECT_EQ(run.out, "nothing to print: TB_REPORTES_ART has no records\n");
  EXPECT_NE(access(dir.File("x.pdf").c_str(), F_OK), 0);
  // The print pointed the layout at the work table without rewriting the user's file.
  EXPECT_EQ(Read(layout), before);
}

TEST_F(LabelsTest, CommandLineMistakesAndBadLayouts) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string bad = dir.File("MALA.QRP");
  const std::string foreign = dir.File("OTRO.QRP");
  const std::string foreign_text = "object QuickRep1: TQuickRep\r\n  DataSet = TB_ARTICULOS\r\nend";
  rotu::testing::WriteAll(bad, {'{', '\n', '"', 'F', '"', ':', '\n'});
  rotu::testing::WriteAll(foreign, std::vector<uint8_t>(foreign_text.begin(), foreign_text.end()));
  // Status 64 marks command-line mistakes, with the help hint on stderr; 1 marks a failure to read
  // a file or to print.
  const std::vector<Case> cases = {
      {{"labels", "--folder", folder, "--layout", layout},
       64,
       "rotu: say where the labels go: --pdf OUT, --png DIR or --print\n(rotu --help lists the "
       "commands)\n"},
      {{"labels", "--folder", folder, "--layout", layout, "--pdf", "a", "--print"},
       64,
       "rotu: say where the labels go: --pdf OUT, --png DIR or --print\n(rotu --help lists the "
       "commands)\n"},
      {{"labels", "--folder", folder, "--layout", layout, "--filtered", "--pdf", "a"},
       64,
       "rotu: --filtered needs --table TB_ARTICULOS, TB_CLIENTES or TB_PROVEEDORES\n(rotu --help "
       "lists the commands)\n"},
      {{"labels", "--folder", folder, "--layout", layout, "--table", "TB_REPORTES_ART", "--pdf",
        "a"},
       64,
       "rotu: --table names the linked table: TB_ARTICULOS, TB_CLIENTES, TB_PROVEEDORES or "
       "FICHERO_INDEPENDIENTE\n(rotu --help lists the commands)\n"},
      {{"labels", "--folder", folder, "--layout", layout, "--png", folder, "--dpi", "5"},
       64,
       "rotu: --dpi must be from 36 to 2400\n(rotu --help lists the commands)\n"},
      {{"labels", "--folder", dir.File("nada"), "--layout", layout, "--pdf", "a"},
       1,
       "rotu: the data folder " + dir.File("nada") + " does not exist\n"},
      {{"labels", "--folder", folder, "--layout", bad, "--pdf", "a"},
       1,
       "rotu: " + bad + ", line 3: unexpected end of file: a value is missing\n"},
      {{"labels", "--folder", folder, "--layout", foreign, "--table", "TB_ARTICULOS", "--pdf", "a"},
       1,
       "rotu: " + foreign +
           ", line 1: a report stream of another report designer (form text), "
           "not a ROTULAN layout\n"},
      {{"labels", "--folder", folder, "--layout", layout, "--pdf", dir.File("x.pdf")},
       1,
       "rotu: TB_ARTICULOS (" + dir.File("datos_a.dbf") +
           "): Error # 2 (File not found): Failure to open " + dir.File("datos_a.dbf") +
           " [USE/OpenDbf]\n"},
      {{"labels", "--folder", folder, "--layout", layout, "--print", "--printer", "nowhere"},
       1,
       ""},
      {{"layout", "check", bad},
       1,
       "rotu: " + bad + ", line 3: unexpected end of file: a value is missing\n"},
  };
  for (const Case& c : cases) {
    const testing::RotuRun run = Rotu(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[4];
    // An empty err means stderr is not compared; the printer case only has to fail.
    if (!c.err.empty()) {
      EXPECT_EQ(run.err, c.err);
    }
  }
  // Only a file that reads as a layout is rewritten.
  EXPECT_EQ(Read(foreign), foreign_text);
  // layout check names the table and the band count. The layout is still the copy SetUp made,
  // because --in-place was never given.
  EXPECT_EQ(Rotu({"layout", "check", layout}).out,
            layout + ": a label layout printing from TB_ARTICULOS, 1 bands\n");
}

}  // namespace
}  // namespace rotu::report
