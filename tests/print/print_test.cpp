// Printing to a real CUPS queue: a private cupsd with a PDF printer (cups-pdf). What comes out
// of the printer is read like an exported PDF: every barcode decodes in its label cell, and the
// ink of every cell stands where the exported page has it (pages print at actual size).
#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "preview/preview_window.h"
#include "private_cups.h"
#include "report/layout_file.h"
#include "report/renderer.h"
#include "report/report_support.h"
#include "ui_fixture.h"

namespace rotu::ui::testing {
namespace {

namespace fs = std::filesystem;
using report::testing::Capture;
using report::testing::FindOnPath;

// The queue's name is given to the private server and to rotu's --printer, and is expected back in
// every message about where a print went.
constexpr const char* kPrinter = "ROTULAN_PDF";

// The pages of a PDF as images of `dpi` pixels per inch.
std::vector<QImage> PdfImages(const std::string& pdf, int dpi, const std::string& prefix) {
  // pdftoppm writes one PNG per page as prefix-N.png, and the names are then gathered from the
  // prefix's folder by that pattern. Any other file named that way in that folder would be read as
  // a page.
  Capture(FindOnPath("pdftoppm") + " -r " + std::to_string(dpi) + " -png '" + pdf + "' '" + prefix +
          "' 2>/dev/null");
  std::vector<std::string> files;
  const fs::path base(prefix);
  for (const auto& entry : fs::directory_iterator(base.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(base.filename().string() + "-") && name.ends_with(".png")) {
      files.push_back(entry.path().string());
    }
  }
  // pdftoppm numbers pages with as many digits as the last one has.
  std::sort(files.begin(), files.end());
  std::vector<QImage> pages;
  for (const std::string& file : files)
    pages.emplace_back(QString::fromStdString(file));
  return pages;
}

// One label cell, compared between a printout and an export by what it decodes to and where its
// ink lies.
struct Cell {
  std::string code;  // what zbar reads in the cell ("" nothing)
  QRect ink;         // the box of dark pixels in the cell
};

// The label cells of every page, across then down.
std::vector<Cell> Cells(const std::vector<QImage>& pages, const report::Layout& layout, int dpi,
                        const std::string& scratch) {
  // Converts millimetres to pixels, rounded to the nearest: at 150 dpi, 1 mm is 5.9 and so 6
  // pixels, and 25.4 mm is 150 pixels.
  const auto px = [&](double mm) { return static_cast<int>(mm / 25.4 * dpi + 0.5); };
  const report::LabelSettings& sheet = layout.labels;
  std::vector<Cell> cells;
  std::vector<std::string> files;
  for (const QImage& page : pages) {
    for (int row = 0; row < sheet.rows; ++row) {
      for (int column = 0; column < sheet.columns; ++column) {
        // A cell's corner is the page margin plus whole label-and-gap steps, so cells come page by
        // page, row by row, left to right.
        const QImage cell =
            page.copy(px(layout.page.left_margin + column * (sheet.label_width + sheet.column_gap)),
                      px(layout.page.top_margin + row * (sheet.label_height + sheet.row_gap)),
                      px(sheet.label_width), px(sheet.label_height));
        QRect ink;
        for (int y = 0; y < cell.height(); ++y) {
          for (int x = 0; x < cell.width(); ++x) {
            // Any pixel darker than mid grey joins the ink box; a cell with no such pixel keeps an
            // empty box.
            if (qGray(cell.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
          }
        }
        // Each cell is saved as its own numbered file, so that a single DecodeImages call reads
        // them all and decoded[i] belongs to cells[i].
        files.push_back(scratch + "-" + std::to_string(files.size()) + ".png");
        cell.save(QString::fromStdString(files.back()));
        cells.push_back({"", ink});
      }
    }
  }
  const auto decoded = report::testing::DecodeImages(files);
  for (size_t i = 0; i < cells.size(); ++i) {
    // A single code is kept as read, no code becomes "", and more than one is recorded as
    // "several".
    cells[i].code = decoded[i].size() == 1 ? decoded[i][0] : decoded[i].empty() ? "" : "several";
  }
  return cells;
}

// Every printed cell as the exported one: the same code, the ink within half a millimetre.
void ExpectSameCells(const std::vector<Cell>& printed, const std::vector<Cell>& exported,
                     const std::string& what) {
  // Stops the test here when the counts differ, before the loop would index past the shorter list.
  ASSERT_EQ(printed.size(), exported.size()) << what;
  for (size_t i = 0; i < printed.size(); ++i) {
    EXPECT_EQ(printed[i].code, exported[i].code) << what << ", cell " << i;
    const QRect& a = printed[i].ink;
    const QRect& b = exported[i].ink;
    EXPECT_EQ(a.isEmpty(), b.isEmpty()) << what << ", cell " << i;
    if (a.isEmpty() || b.isEmpty()) continue;
    // The top-left and bottom-right corners may each be off by 2 pixels; at 150 dpi that is 2/150
    // inch, about 0.34 mm.
    for (const auto& [x, y] : {std::pair{a.left() - b.left(), a.top() - b.top()},
                               std::pair{a.right() - b.right(), a.bottom() - b.bottom()}}) {
      EXPECT_LE(std::abs(x), 2) << what << ", cell " << i;
      EXPECT_LE(std::abs(y), 2) << what << ", cell " << i;
    }
  }
}

// One private cupsd serves the whole suite: it is started once in SetUpTestSuite, kept in the
// static members and deleted in TearDownTestSuite. Each test first skips if the server did not
// start and requires the barcode and PDF tools. It then empties the printer's output folder so
// Printed finds only its own PDF, and records the job count to compare against.
class PrintTest : public UiTest {
 protected:
  static void SetUpTestSuite() {
    cups_ = new rotu::testing::PrivateCups;
    started_ = cups_->Start(kPrinter, &why_);
  }
  static void TearDownTestSuite() {
    delete cups_;
    cups_ = nullptr;
  }
  void SetUp() override {
    if (!started_) GTEST_SKIP() << "no private CUPS server: " << why_;
    for (const char* tool : {"zbarimg", "pdftoppm", "pdfinfo"}) {
      ASSERT_FALSE(FindOnPath(tool).empty()) << tool << " is not installed";
    }
    for (const auto& entry : fs::directory_iterator(cups_->out_folder()))
      fs::remove(entry.path());
    jobs_before_ = cups_->JobCount();
  }

  // The one PDF a print made.
  std::string Printed() {
    // Waits for one output file and shows the server's log when the count is wrong; when nothing
    // came, the path returned is empty.
    const std::vector<std::string> out = cups_->WaitForOutput(1);
    EXPECT_EQ(out.size(), 1u) << cups_->Log();
    return out.empty() ? "" : out.front();
  }

  report::Layout LoadLayout(const std::string& name) {
    report::Layout layout;
    std::string error;
    EXPECT_TRUE(report::LoadLayoutFile(app + "Reportes/" + name, &layout, &error)) << error;
    return layout;
  }

  // The labels of `layout` from `first`, exported to a PDF by rotu, cell by cell.
  std::vector<Cell> Exported(const std::string& layout, int first, int dpi) {
    const std::string pdf = dir.File("exportado.pdf");
    // The export uses the same data folder and first position as the print, and its pages are cut
    // into cells at the same dpi, so the two lists line up cell by cell.
    const auto run = report::testing::Rotu({"labels", "--folder", data_folder, "--layout",
                                            app + "Reportes/" + layout, "--first",
                                            std::to_string(first), "--pdf", pdf});
    EXPECT_EQ(run.status, 0) << run.err;
    return Cells(PdfImages(pdf, dpi, dir.File("exportado")), LoadLayout(layout), dpi,
                 dir.File("celda-exportada"));
  }

  // The size of the PDF's first page in millimetres.
  static QSizeF PageSize(const std::string& pdf) {
    // pdfinfo prints a line such as "Page size: 595 x 842 pts". The width follows the 10
    // characters of "Page size:", and the height follows the next 'x'.
    const std::string info = Capture(FindOnPath("pdfinfo") + " '" + pdf + "' 2>/dev/null");
    const size_t at = info.find("Page size:");
    // Without that line the size is 0 x 0, which fails any size check.
    if (at == std::string::npos) return {};
    double width = 0;
    double height = 0;
    std::istringstream(info.substr(at + 10)) >> width >> std::ws;
    std::istringstream line(info.substr(info.find('x', at) + 1));
    line >> height;
    // Converts points to millimetres by 25.4/72: 595 x 842 points give 209.9 x 297.0 mm.
    return QSizeF(width * 25.4 / 72, height * 25.4 / 72);
  }
  // Within half a millimetre (the PDF printer rounds sizes to whole points).
  static void ExpectPageSize(const std::string& pdf, double width, double height) {
    const QSizeF size = PageSize(pdf);
    EXPECT_NEAR(size.width(), width, 0.5) << pdf;
    EXPECT_NEAR(size.height(), height, 0.5) << pdf;
  }

  static rotu::testing::PrivateCups* cups_;
  static bool started_;
  static std::string why_;
  // The number of jobs the server had when the test began.
  int jobs_before_ = 0;
};

rotu::testing::PrivateCups* PrintTest::cups_ = nullptr;
bool PrintTest::started_ = false;
std::string PrintTest::why_;

// At 150 dpi, half a millimetre is about 3 pixels.
constexpr int kDpi = 150;

TEST_F(PrintTest, RotuPrintsOnTheQueueWhatItExports) {
  // 40 records from position 5 fill positions 5 to 44 of 24-cell pages, so 2 pages, with 4 empty
  // cells before the first label and 4 after the last.
  MakeDemoData(40);
  const std::string rotu = "QT_QPA_PLATFORM=offscreen " + std::string(ROTU_BINARY_DIR) +
                           "/src/app/rotu/rotu labels --folder '" + data_folder + "' ";
  EXPECT_EQ(Capture(rotu + "--layout '" + app + "Reportes/ESTANTERIA.QRP' --first 5 --print " +
                    "--printer " + kPrinter + " 2>&1"),
            std::string("40 labels of 40 records on 2 pages: ") + kPrinter + "\n");
  const std::string pdf = Printed();
  ExpectPageSize(pdf, 210, 297);
  const std::vector<Cell> printed = Cells(PdfImages(pdf, kDpi, dir.File("impreso")),
                                          LoadLayout("ESTANTERIA.QRP"), kDpi, dir.File("celda"));
  const std::vector<Cell> exported = Exported("ESTANTERIA.QRP", 5, kDpi);
  ExpectSameCells(printed, exported, "rotu --print");
  // Each of the 40 records must give exactly one EAN-13 code; the 8 empty cells decode to nothing.
  EXPECT_EQ(std::count_if(printed.begin(), printed.end(),
                          [](const Cell& c) { return c.code.starts_with("EAN-13:"); }),
            40);

  // A layout whose page is not the printer's paper prints, with a warning.
  std::string roll = ReadText(app + "Reportes/ESTANTERIA.QRP");
  // 12 and 13 are the lengths of the width and height texts being replaced, so only those values
  // change, giving a 100 x 50 mm page.
  roll.replace(roll.find("\"Width\": 210"), 12, "\"Width\": 100");
  roll.replace(roll.find("\"Height\": 297"), 13, "\"Height\": 50");
  WriteText(app + "Reportes/ROLLO.QRP", roll);
  for (const auto& entry : fs::directory_iterator(cups_->out_folder()))
    fs::remove(entry.path());
  // "2>&1 >/dev/null" sends stderr to the captured output and drops stdout, so only the warning is
  // compared.
  EXPECT_EQ(Capture(rotu + "--layout '" + app + "Reportes/ROLLO.QRP' --print 2>&1 >/dev/null"),
            std::string("rotu: warning: the printer ") + kPrinter +
                " has A4 paper (210 x 297 mm), not paper of the layout's page (100 x 50 mm): "
                "the labels will not fall in their places\n");
  ExpectPageSize(Printed(), 100, 50);
}

TEST_F(PrintTest, ThePreviewPrintsThroughThePrinterDialog) {
  MakeDemoData(100);  // 100 labels from the third position: 5 pages
  auto menu = Start();
  // The preview starts at label 3, so the export below is asked for with first position 3.
  menu->designer().LabelSettings.FirstLabel = 3;
  OnModal("PreviewWindow", [&](QWidget* window) {
    // Registered before the print button is clicked, since the click opens this dialog.
    OnModal("dialogo_imprimir", [&](QWidget* dialog) {
      // The printer of the server, pages 2 to 3, two copies.
      Find<QAbstractButton>(dialog, "printRange")->click();
      Find<QSpinBox>(dialog, "from")->setValue(2);
      Find<QSpinBox>(dialog, "to")->setValue(3);
      Find<QSpinBox>(dialog, "copies")->setValue(2);
      static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(Find<QToolButton>(window, "btn_imprimir"), Qt::LeftButton);
    // The count is of pages, 2, even though each is printed twice.
    EXPECT_EQ(Utf8(Find<QLabel>(window, "lb_estado")->text()),
              std::string("Enviadas 2 páginas a ") + kPrinter + ".");
    QTest::keyClick(window, Qt::Key_Escape);
  });
  EXPECT_TRUE(menu->designer().PreviewReport(app + "Reportes/ESTANTERIA.QRP"));
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
  const std::string pdf = Printed();
  const std::vector<Cell> printed = Cells(PdfImages(pdf, kDpi, dir.File("impreso")),
                                          LoadLayout("ESTANTERIA.QRP"), kDpi, dir.File("celda"));
  std::vector<Cell> exported = Exported("ESTANTERIA.QRP", 3, kDpi);
  // 100 labels from position 3 end at position 102, which needs 5 pages of 24 cells.
  ASSERT_EQ(exported.size(), 5u * 24);
  // Pages 2 and 3, twice.
  const std::vector<Cell> once(exported.begin() + 24, exported.begin() + 72);
  // The printed PDF should hold pages 2 and 3, then the same again, 96 cells in all.
  std::vector<Cell> wanted = once;
  wanted.insert(wanted.end(), once.begin(), once.end());
  ExpectSameCells(printed, wanted, "pages 2 and 3, two copies");
}

TEST_F(PrintTest, TheReportListPrintsOneCopyOnTheDefaultPrinterAndAsksAboutOtherPaper) {
  MakeDemoData(30);
  std::string roll = ReadText(app + "Reportes/ESTANTERIA.QRP");
  roll.replace(roll.find("\"Width\": 210"), 12, "\"Width\": 100");
  roll.replace(roll.find("\"Height\": 297"), 13, "\"Height\": 50");
  WriteText(app + "Reportes/ROLLO.QRP", roll);
  auto menu = Start();
  // Sets up the report list that the menu button opens: the first-label box is set, then the
  // layout's item is clicked, which prints it.
  const auto print = [&](const char* layout, int first) {
    OnNextModal([&, layout, first](QWidget* list) {
      Find<QSpinBox>(list, "p_eti")->setValue(first);
      QListWidget* files = Find<QListWidget>(list, "FileListBox1");
      QListWidgetItem* item = files->findItems(QLatin1String(layout), {}).value(0);
      ASSERT_NE(item, nullptr);
      QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                        files->visualItemRect(item).center());
    });
    QTest::mouseClick(Find<QToolButton>(menu.get(), "bsSkinButton1"), Qt::LeftButton);
  };

  print("ESTANTERIA.QRP", 7);
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
  const std::vector<Cell> printed = Cells(PdfImages(Printed(), kDpi, dir.File("impreso")),
                                          LoadLayout("ESTANTERIA.QRP"), kDpi, dir.File("celda"));
  ExpectSameCells(printed, Exported("ESTANTERIA.QRP", 7, kDpi), "the report list's print");
  // One copy means the print made exactly one new job on the server.
  EXPECT_EQ(cups_->JobCount(), jobs_before_ + 1);

  // Labels for a roll of 100 x 50 mm on the printer's A4 paper: the user is asked first.
  const std::string question =
      std::string("ask: El papel de la impresora ") + kPrinter +
      " (A4, 210 x 297 mm) no es del tamaño de la página del reporte (100 x 50 mm).\r"
      "¿Desea imprimir de todos modos?";
  messages.shown.clear();
  messages.answer = false;
  print("ROLLO.QRP", 1);
  EXPECT_EQ(messages.shown, std::vector<std::string>{question});
  EXPECT_EQ(cups_->JobCount(), jobs_before_ + 1) << "No must print nothing";

  // The output folder is emptied so that Printed sees only the roll's PDF.
  for (const auto& entry : fs::directory_iterator(cups_->out_folder()))
    fs::remove(entry.path());
  messages.shown.clear();
  messages.answer = true;
  print("ROLLO.QRP", 1);
  EXPECT_EQ(messages.shown, std::vector<std::string>{question});
  ExpectPageSize(Printed(), 100, 50);
}

TEST_F(PrintTest, ACancelledPrintSendsNothing) {
  // The progress shows at once, however fast this machine lays the pages out.
  preview::PreviewWindow::SetProgressDelay(0);
  // The guard puts the usual 300 back when the test ends, whatever its assertions did.
  const auto restore = qScopeGuard([] { preview::PreviewWindow::SetProgressDelay(300); });
  // 1500 records fill 63 pages of 24 labels, a long layout to cancel.
  MakeDemoData(1500);
  auto menu = Start();
  OnModal("PreviewWindow", [&](QWidget* window) {
    OnModal("dialogo_imprimir", [&](QWidget* dialog) { static_cast<QDialog*>(dialog)->accept(); });
    OnModal("progreso", [&](QWidget* progress) {
      QPushButton* cancel = progress->findChild<QPushButton*>();
      ASSERT_NE(cancel, nullptr);
      QTest::mouseClick(cancel, Qt::LeftButton);
    });
    QTest::mouseClick(Find<QToolButton>(window, "btn_imprimir"), Qt::LeftButton);
    EXPECT_EQ(Utf8(Find<QLabel>(window, "lb_estado")->text()), "Cancelado: no se ha enviado nada.");
    QTest::keyClick(window, Qt::Key_Escape);
  });
  EXPECT_TRUE(menu->designer().PreviewReport(app + "Reportes/ESTANTERIA.QRP"));
  // Waits a second so that a job sent late would show up in the count and the output folder.
  QTest::qWait(1000);
  EXPECT_EQ(cups_->JobCount(), jobs_before_);
  EXPECT_TRUE(fs::is_empty(cups_->out_folder()));
}

}  // namespace
}  // namespace rotu::ui::testing
