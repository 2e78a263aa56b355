// The preview window, driven by its keys and buttons: pages on demand with the count filling in,
// navigation and zoom, exports that match what `rotu labels` makes, a cancelled export that
// leaves nothing, and layouts that cannot be shown.
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "preview/page_view.h"
#include "preview/preview_window.h"
#include "report/report_support.h"
#include "ui_fixture.h"

namespace rotu::ui::testing {
namespace {

namespace fs = std::filesystem;
using preview::PageView;
using preview::PreviewWindow;

class PreviewTest : public UiTest {
 protected:
  // Runs `check` on the preview of `layout` (a file of "Reportes") with the first label at
  // `first`, chosen in the report list as a user does: the window shown, not run modally, so
  // that the test drives it.
  void Preview(const std::string& layout, int first,
               const std::function<void(PreviewWindow& window)>& check) {
    auto menu = Start();
    bool shown = false;
    menu->designer().preview = [&](shell::ReportJob& job) {
      PreviewWindow window(engine, job, menu.get());
      if (!window.Open()) return;
      complete_at_open = window.pages().complete();
      window.resize(900, 700);
      window.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
      shown = true;
      check(window);
    };
    OnNextModal([&](QWidget* list) {
      Find<QSpinBox>(list, "p_eti")->setValue(first);
      QListWidget* files = Find<QListWidget>(list, "FileListBox1");
      QListWidgetItem* item = files->findItems(Q(layout), {}).value(0);
      ASSERT_NE(item, nullptr) << layout;
      QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                        files->visualItemRect(item).center());
    });
    QTest::mouseClick(Find<QToolButton>(menu.get(), "BitBtn4"), Qt::LeftButton);
    EXPECT_TRUE(shown) << "no preview of " << layout;
  }

  // Lets the window lay out the rest of the report.
  static void WaitComplete(PreviewWindow& window) {
    for (int i = 0; i < 3000 && !window.pages().complete(); ++i)
      QTest::qWait(10);
    ASSERT_TRUE(window.pages().complete());
  }

  static int Value(QWidget* window, const char* name) {
    return Find<QSpinBox>(window, name)->value();
  }
  static std::string Text(QWidget* window, const char* name) {
    return Utf8(Find<QLabel>(window, name)->text());
  }

  bool complete_at_open = true;
};

TEST_F(PreviewTest, NavigationAndZoomByKeysAndButtons) {
  MakeDemoData(200);
  Preview("ESTANTERIA.QRP", 3, [&](PreviewWindow& window) {
    PageView* view = window.view();
    WaitComplete(window);
    const int records = static_cast<int>(window.pages().records());
    const int pages = (2 + records + 23) / 24;  // from the third position of 3 x 8 sheets
    ASSERT_GT(pages, 5);
    EXPECT_EQ(window.pages().page_count(), pages);
    EXPECT_EQ(Text(&window, "lb_paginas"), "de " + std::to_string(pages));
    EXPECT_EQ(Value(&window, "pagina"), 1);

    struct Step {
      const char* what;
      std::function<void()> act;
      int page;  // from 1
    };
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = {}) {
      return [=] { QTest::keyClick(view, k, m); };
    };
    const auto click = [&](const char* name) {
      return
          [&window, name] { QTest::mouseClick(Find<QToolButton>(&window, name), Qt::LeftButton); };
    };
    const auto type = [&](const char* number) {
      return [&window, number] {
        QSpinBox* box = Find<QSpinBox>(&window, "pagina");
        box->selectAll();
        QTest::keyClicks(box, QLatin1String(number));
        QTest::keyClick(box, Qt::Key_Return);
      };
    };
    const std::vector<Step> steps = {
        {"PgDn", key(Qt::Key_PageDown), 2},
        {"PgDn", key(Qt::Key_PageDown), 3},
        {"PgUp", key(Qt::Key_PageUp), 2},
        {"End", key(Qt::Key_End), pages},
        {"PgDn at the end", key(Qt::Key_PageDown), pages},
        {"Home", key(Qt::Key_Home), 1},
        {"PgUp at the start", key(Qt::Key_PageUp), 1},
        {"next", click("btn_siguiente"), 2},
        {"last", click("btn_ultima"), pages},
        {"previous", click("btn_anterior"), pages - 1},
        {"first", click("btn_primera"), 1},
        {"the page box", type("4"), 4},
        {"past the end in the box", type("999"), pages},
    };
    for (const Step& step : steps) {
      step.act();
      EXPECT_EQ(view->current_page() + 1, step.page) << step.what;
      EXPECT_EQ(Value(&window, "pagina"), step.page) << step.what;
      EXPECT_EQ(Utf8(view->accessibleDescription()), "Página " + std::to_string(step.page))
          << step.what;
    }

    // Zoom: the whole page fits the view, the width fills it, 100 % is the paper's size at the
    // screen's resolution; in and out by steps, by keys and with Ctrl and the wheel.
    const double page_width = 210 / 25.4 * view->logicalDpiX();
    const double page_height = 297 / 25.4 * view->logicalDpiY();
    QTest::mouseClick(Find<QToolButton>(&window, "btn_ancho"), Qt::LeftButton);
    EXPECT_NEAR(view->factor() * page_width, view->viewport()->width() - 24, 1.5);
    QTest::mouseClick(Find<QToolButton>(&window, "btn_pagina_completa"), Qt::LeftButton);
    EXPECT_LE(view->factor() * page_height, view->viewport()->height() - 24 + 0.5);
    EXPECT_LE(view->factor() * page_width, view->viewport()->width() - 24 + 0.5);
    EXPECT_EQ(view->current_page() + 1, pages) << "zooming keeps the page";
    QTest::mouseClick(Find<QToolButton>(&window, "btn_100"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view->factor(), 1.0);
    EXPECT_EQ(Text(&window, "lb_zoom"), "100 %");
    const struct {
      const char* what;
      std::function<void()> act;
      double factor;
    } zooms[] = {
        {"zoom in", click("btn_acercar"), 1.25},
        {"zoom out", click("btn_alejar"), 1.0},
        {"Ctrl+-", key(Qt::Key_Minus, Qt::ControlModifier), 0.75},
        {"Ctrl++", key(Qt::Key_Plus, Qt::ControlModifier), 1.0},
        {"Ctrl+wheel up",
         [&] {
           QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(),
                             QPoint(0, 240), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                             false);
           QApplication::sendEvent(view->viewport(), &wheel);
         },
         1.5},
        {"Ctrl+0", key(Qt::Key_0, Qt::ControlModifier), 1.0},
    };
    for (const auto& zoom : zooms) {
      zoom.act();
      EXPECT_DOUBLE_EQ(view->factor(), zoom.factor) << zoom.what;
      EXPECT_EQ(Text(&window, "lb_zoom"), std::to_string(std::lround(zoom.factor * 100)) + " %")
          << zoom.what;
    }

    // Close up, a page is painted a screen at a time and none is kept whole.
    for (int i = 0; i < 12; ++i)
      view->ZoomIn();
    EXPECT_DOUBLE_EQ(view->factor(), 8.0);
    const QImage close_up = view->viewport()->grab().toImage();
    EXPECT_EQ(view->kept_pages(), 0);
    int ink = 0;
    for (int y = 0; y < close_up.height(); y += 2) {
      for (int x = 0; x < close_up.width(); x += 2)
        ink += qGray(close_up.pixel(x, y)) < 60 ? 1 : 0;
    }
    EXPECT_GT(ink, 100) << "nothing painted close up";

    // Esc closes the window.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
  });
}

// What the page count says before the report is known to its end, and once it is: label sheets
// from the first-label position, and a list with its bands.
TEST_F(PreviewTest, ThePageCountOfLabelSheetsAndLists) {
  MakeDemoData(1200);
  struct Case {
    const char* layout;
    int first;
  };
  for (const Case c :
       {Case{"ESTANTERIA.QRP", 1}, Case{"ESTANTERIA.QRP", 20}, Case{"PRECIOS.QRP", 1}}) {
    SCOPED_TRACE(std::string(c.layout) + " from " + std::to_string(c.first));
    Preview(c.layout, c.first, [&](PreviewWindow& window) {
      // Open at once: the first page shows while the rest are still being counted.
      EXPECT_FALSE(complete_at_open);
      EXPECT_GE(window.view()->kept_pages(), 1);
      WaitComplete(window);
      const int pages = window.pages().page_count();
      EXPECT_EQ(Text(&window, "lb_paginas"), "de " + std::to_string(pages));
      // The pages `rotu labels` prints from the same data and layout.
      const auto run = report::testing::Rotu(
          {"labels", "--folder", data_folder, "--layout", app + "Reportes/" + c.layout, "--first",
           std::to_string(c.first), "--pdf", dir.File("cuenta.pdf")});
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_NE(run.out.find(" on " + std::to_string(pages) + " pages"), std::string::npos)
          << run.out;
      // Flipping through the report keeps a few pages painted, not all of them.
      for (int i = 0; i < 40; ++i)
        QTest::keyClick(window.view(), Qt::Key_PageDown);
      QTest::keyClick(window.view(), Qt::Key_End);
      QApplication::processEvents();
      EXPECT_LE(window.view()->kept_pages(), 6);
    });
  }
}

// The file dialog of an export: the name it proposes, then `path` chosen.
void SaveAs(QWidget* dialog, const std::string& proposed, const std::string& path) {
  auto* files = qobject_cast<QFileDialog*>(dialog);
  ASSERT_NE(files, nullptr) << Utf8(dialog->objectName());
  EXPECT_EQ(Utf8(QFileInfo(files->selectedFiles().value(0)).fileName()), proposed);
  // Typed into the name box, as the user does (selectFile leaves a box that has the focus as it
  // is).
  auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->setText(Q(path));
  static_cast<QDialog*>(files)->accept();
}

TEST_F(PreviewTest, ExportsMatchWhatRotuMakes) {
  for (const char* tool : {"pdftoppm"}) {
    ASSERT_FALSE(report::testing::FindOnPath(tool).empty()) << tool << " is not installed";
  }
  MakeDemoData(60);
  fs::create_directories(dir.File("exportado"));
  fs::create_directories(dir.File("rotu"));
  const std::string pdf = dir.File("exportado/estanteria.pdf");
  Preview("ESTANTERIA.QRP", 5, [&](PreviewWindow& window) {
    OnModal("dialogo_exportar", [&](QWidget* dialog) { SaveAs(dialog, "ESTANTERIA.pdf", pdf); });
    QTest::mouseClick(Find<QToolButton>(&window, "btn_pdf"), Qt::LeftButton);
    OnModal("dialogo_exportar", [&](QWidget* dialog) {
      SaveAs(dialog, "ESTANTERIA.png", dir.File("exportado/hoja.png"));
    });
    QTest::mouseClick(Find<QToolButton>(&window, "btn_png"), Qt::LeftButton);
    EXPECT_EQ(messages.shown, std::vector<std::string>{});
  });

  // The same labels by the rotu program, as PDF and as page images at the same resolution.
  const std::string rotu = "QT_QPA_PLATFORM=offscreen " + std::string(ROTU_BINARY_DIR) +
                           "/src/app/rotu/rotu labels --folder '" + data_folder + "' --layout '" +
                           app + "Reportes/ESTANTERIA.QRP' --first 5 ";
  EXPECT_EQ(report::testing::Capture(rotu + "--pdf '" + dir.File("rotu/estanteria.pdf") + "' 2>&1"),
            "60 labels of 60 records on 3 pages: " + dir.File("rotu/estanteria.pdf") + "\n");
  report::testing::Capture(rotu + "--png '" + dir.File("rotu") + "' --dpi 300 2>&1");
  int pages = 0;
  for (; fs::exists(dir.File("rotu/" + report::PngPageName(pages + 1))); ++pages) {
    const std::string ours = dir.File("exportado/" + report::PngPageName(pages + 1, "hoja-"));
    ASSERT_TRUE(fs::exists(ours)) << ours;
    EXPECT_TRUE(QImage(Q(ours)) == QImage(Q(dir.File("rotu/" + report::PngPageName(pages + 1)))))
        << "page " << pages + 1;
  }
  EXPECT_EQ(pages, 3);  // 4 empty positions and 60 labels on sheets of 24
  EXPECT_FALSE(fs::exists(dir.File("exportado/" + report::PngPageName(pages + 1, "hoja-"))));
  // The PDFs read the same, page by page.
  for (const auto& [name, file] :
       {std::pair{"ours", pdf}, std::pair{"rotu", dir.File("rotu/estanteria.pdf")}}) {
    report::testing::Capture(report::testing::FindOnPath("pdftoppm") + " -r 40 -png '" + file +
                             "' '" + dir.File(std::string(name)) + "' 2>/dev/null");
  }
  for (int page = 1; page <= pages; ++page) {
    const QImage ours(Q(dir.File("ours-" + std::to_string(page) + ".png")));
    ASSERT_FALSE(ours.isNull()) << "page " << page;
    EXPECT_TRUE(ours == QImage(Q(dir.File("rotu-" + std::to_string(page) + ".png"))))
        << "page " << page;
  }
}

TEST_F(PreviewTest, ACancelledExportLeavesNoFile) {
  // The progress shows at once, however fast this machine lays the pages out.
  PreviewWindow::SetProgressDelay(0);
  const auto restore = qScopeGuard([] { PreviewWindow::SetProgressDelay(300); });
  MakeDemoData(1500);
  fs::create_directories(dir.File("exportado"));
  Preview("ESTANTERIA.QRP", 1, [&](PreviewWindow& window) {
    for (const char* button : {"btn_png", "btn_pdf"}) {
      bool cancelled = false;
      const std::string extension = button == std::string("btn_png") ? "png" : "pdf";
      OnModal("dialogo_exportar", [&](QWidget* dialog) {
        SaveAs(dialog, "ESTANTERIA." + extension, dir.File("exportado/largo." + extension));
      });
      OnModal("progreso", [&](QWidget* progress) {
        QPushButton* cancel = progress->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
        cancelled = true;
      });
      QTest::mouseClick(Find<QToolButton>(&window, button), Qt::LeftButton);
      EXPECT_TRUE(cancelled) << button;
      EXPECT_EQ(Text(&window, "lb_estado"), "Cancelado: no se ha enviado nada.");
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(dir.File("exportado")))
        left.push_back(entry.path().filename().string());
      EXPECT_EQ(left, std::vector<std::string>{}) << button;
    }
  });
}

TEST_F(PreviewTest, LayoutsThatCannotBeShownSaySoAndOpenNothing) {
  MakeDemoData(10);
  const std::string shelf = ReadText(app + "Reportes/ESTANTERIA.QRP");
  std::string no_table = shelf;
  no_table.replace(no_table.find("\"DataSet\": \"TB_ARTICULOS\""), 25,
                   "\"DataSet\": \"TB_NINGUNA\"");
  WriteText(app + "Reportes/SIN_TABLA.QRP", no_table);
  std::string no_field = shelf;
  no_field.replace(no_field.find("DESCRIPCIO"), 10, "NO_EXISTE");
  WriteText(app + "Reportes/SIN_CAMPO.QRP", no_field);
  auto menu = Start();
  // A table without records and a layout that does not print when empty.
  menu->state().tables().Get(shell::kArticleLabels).Open();
  std::string empty = shelf;
  for (size_t at; (at = empty.find("TB_ARTICULOS")) != std::string::npos;)
    empty.replace(at, 12, "TB_REPORTES_ART");
  WriteText(app + "Reportes/VACIO.QRP", empty);
  const struct {
    const char* layout;
    std::string message;
  } cases[] = {
      {"SIN_TABLA.QRP",
       "error: No se puede previsualizar el reporte.\rthere is no table component named "
       "TB_NINGUNA"},
      {"SIN_CAMPO.QRP",
       "error: No se puede previsualizar el reporte.\rDescripcion: the table TB_ARTICULOS has no "
       "field \"NO_EXISTE\""},
      {"VACIO.QRP", "info: El reporte no tiene páginas: no hay registros que imprimir."},
  };
  for (const auto& c : cases) {
    messages.shown.clear();
    EXPECT_TRUE(menu->designer().PreviewReport(app + "Reportes/" + c.layout)) << c.layout;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(messages.shown, std::vector<std::string>{c.message}) << c.layout;
  }
}

}  // namespace
}  // namespace rotu::ui::testing
