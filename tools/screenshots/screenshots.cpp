// Renders every window of the program on demo data into PNG files, for the README and for
// looking at the windows without a display: rotulan_screenshots OUTPUT_FOLDER
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "designer/barcode_dialogs.h"
#include "designer/canvas.h"
#include "designer/designer_window.h"
#include "designer/page_setup_dialog.h"
#include "engine/dataset/tzdbf.h"
#include "engine/table/engine.h"
#include "preview/page_view.h"
#include "preview/preview_window.h"
#include "selection/demo_data.h"
#include "shell/design_tables.h"
#include "shell/pos_tables.h"
#include "shell/startup.h"
#include "shell/table_viewer.h"
#include "ui/article_selection_dialog.h"
#include "ui/help_window.h"
#include "ui/main_window.h"
#include "ui/message_service.h"
#include "ui/party_selection_dialog.h"
#include "ui/report_list_dialog.h"
#include "ui/table_selection_dialog.h"
#include "ui/table_viewer_dialog.h"
#include "ui/tzmsg.h"
#include "ui/widgets.h"

namespace {

namespace fs = std::filesystem;

// Saves a grab of the widget as FOLDER/NAME.png and prints the path, or prints an error and
// returns false. Every shot feeds the program's exit status through this result.
bool Save(QWidget& widget, const QString& folder, const char* name) {
  const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  if (!widget.grab().save(path)) {
    std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
    return false;
  }
  std::printf("%s\n", path.toLocal8Bit().constData());
  std::fflush(stdout);
  return true;
}

// The message box the next command shows, captured and closed.
void CaptureNextBox(const QString& folder, const char* name) {
  // A zero-time timer runs only when an event loop next turns. Armed just before a command that
  // opens a modal box, it fires inside that box's own loop and finds it as the active modal
  // widget. If no box is open by then, it does nothing and no shot is taken.
  QTimer::singleShot(0, [folder, name] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      Save(*box, folder, name);
      box->accept();
    }
  });
}

// The question the next command asks, captured and answered Yes.
void AnswerNextQuestion(const QString& folder, const char* name) {
  // Same as CaptureNextBox, but the Yes button is clicked, so the command goes on as if the user
  // had agreed.
  QTimer::singleShot(0, [folder, name] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      Save(*box, folder, name);
      box->button(QMessageBox::Yes)->click();
    }
  });
}

template <typename T = QWidget>
T* Child(QWidget& window, const char* name) {
  // No check is made here: a wrong name gives a null pointer, and its first use crashes the run.
  return window.findChild<T*>(QLatin1String(name));
}

// A key pressed in a window's control.
void Press(QWidget* widget, Qt::Key key) {
  // sendEvent delivers the key at once, so anything the key opens has run before Press returns.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

// The table viewer as a search component opens it: the table of the data folder with its index.
bool OpenViewerTable(rotu::shell::TableViewer& viewer, const fs::path& data, const char* table,
                     const char* index) {
  // True only when the table opened and SetIndexTo returned 0. Exceptions thrown while opening are
  // printed with the table's name and counted as a failure.
  try {
    viewer.Query1.SetDbfFileName((data / table).string());
    viewer.Query1.SetHideDeletedRecs(true);
    viewer.Query1.Open();
    return viewer.Query1.SetIndexTo((data / index).string()) == 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", table, error.what());
    return false;
  }
}

// The viewer on the customers as their search shows it, and its states: a search typed, the code
// column, a filter; then the article search by description.
bool ViewerShots(rotu::engine::Engine& engine, const fs::path& data, const QString& out) {
  bool ok = true;
  {
    // The five lists run in parallel, one entry per column: field, title, width, type and the
    // index tag used to search it.
    rotu::shell::SearchColumns columns;
    columns.Campos = {"NOMBRE", "CODIGO"};
    columns.Columnas = {"Cliente", "Código"};
    columns.LongCol = {"450", "75"};
    columns.Tipos = {"C", "N"};
    columns.Indices = {"Datos_c2", "Datos_c1"};
    rotu::shell::TableViewer viewer(engine);
    viewer.SetColumns(columns);
    viewer.Caption = "Busqueda en el Fichero de Clientes";
    // A table that will not open ends the viewer shots with a failure, and the article viewer is
    // not shot either.
    if (!OpenViewerTable(viewer, data, "datos_c.dbf", "datos_c.mdx")) return false;
    rotu::ui::TfrmVisor1 window(viewer);
    window.show();
    auto* search = window.findChild<QLineEdit*>(QStringLiteral("ebuscar"));
    ok &= Save(window, out, "table_viewer");
    search->insert(QStringLiteral("HOTEL"));
    ok &= Save(window, out, "table_viewer_search");
    // F10 switches the search to the code column before "17" is typed into it.
    Press(search, Qt::Key_F10);
    search->insert(QStringLiteral("17"));
    ok &= Save(window, out, "table_viewer_code_column");
    // The capture is armed before F11, because a filter on that column is refused with a message
    // box, shot as table_viewer_cannot_filter.
    CaptureNextBox(out, "table_viewer_cannot_filter");
    Press(search, Qt::Key_F11);
    QApplication::processEvents();
    // Back on the name column, the text "S.L" typed there is then filtered with F11.
    Press(search, Qt::Key_F10);
    search->insert(QStringLiteral("S.L"));
    Press(search, Qt::Key_F11);
    ok &= Save(window, out, "table_viewer_filtered");
  }
  {
    rotu::shell::SearchColumns columns;
    columns.Campos = {"Descripcio", "Codigo", "Referencia", "Familia"};
    columns.Columnas = {"Descripción", "Código", "Referencia", "Familia"};
    // Empty widths, unlike the customers' explicit widths.
    columns.LongCol = {"", "", "", ""};
    columns.Tipos = {"C", "N", "C", "N"};
    columns.Indices = {"Datos_a2", "Datos_a1", "Datos_a4", "Datos_a3"};
    rotu::shell::TableViewer viewer(engine);
    viewer.SetColumns(columns);
    viewer.Caption = "Busqueda en el Fichero de Articulos";
    if (!OpenViewerTable(viewer, data, "datos_a.dbf", "datos_a.mdx")) return false;
    rotu::ui::TfrmVisor1 window(viewer);
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("ebuscar"))->insert(QStringLiteral("QUESO"));
    ok &= Save(window, out, "table_viewer_articles");
  }
  return ok;
}

// The selection windows: the articles in each mode, the hand-picked list, the scanner import
// and a filling under way; the customers and the suppliers.
bool SelectionShots(rotu::ui::TFMenu& menu, const fs::path& app, const QString& out) {
  bool ok = true;
  {
    rotu::ui::TFARTI window(menu.state(), &menu);
    window.show();
    ok &= Save(window, out, "article_selection_codes");
    // Each mode clicks the radio button seleccion_N and fills the two range boxes, for example
    // mode 2 gives families 3 to 7.
    const struct {
      int mode;
      const char* edit1;
      const char* edit2;
      const char* name;
    } modes[] = {
        {1, "A", "QUESO", "article_selection_descriptions"},
        {2, "3", "7", "article_selection_families"},
        {3, "8410", "8419", "article_selection_references"},
    };
    for (const auto& m : modes) {
      Child<QRadioButton>(window, ("seleccion_" + std::to_string(m.mode)).c_str())->click();
      Child<QLineEdit>(window, "edit1")->setText(QString::fromUtf8(m.edit1));
      Child<QLineEdit>(window, "edit2")->setText(QString::fromUtf8(m.edit2));
      ok &= Save(window, out, m.name);
    }
    Child<QRadioButton>(window, "seleccion_4")->click();
    auto* codigo = Child<QLineEdit>(window, "b_codigo");
    // Each code is entered with Return in the code box, so the hand-picked list holds three
    // entries before the shot.
    for (const char* code : {"12", "7", "31"}) {
      codigo->setFocus();
      codigo->setText(QString::fromLatin1(code));
      Press(codigo, Qt::Key_Return);
    }
    // The reference is typed but not entered, so the shot shows it pending in its box.
    Child<QLineEdit>(window, "b_referencia")->setFocus();
    Child<QLineEdit>(window, "b_referencia")->setText(QStringLiteral("84100"));
    ok &= Save(window, out, "article_selection_list");
    std::error_code ignored;
    // The scanner file is copied from the demo data folder into the application folder. Errors are
    // ignored, so a missing file only changes what the scanner shot shows.
    fs::copy_file(app / "datos" / "Recogedor.sql", app / "Recogedor.sql",
                  fs::copy_options::overwrite_existing, ignored);
    // The question is answered before the button is clicked, because the click opens it modally
    // and would otherwise wait.
    AnswerNextQuestion(out, "article_selection_scanner_question");
    Child<QPushButton>(window, "btn_scanner")->click();
    ok &= Save(window, out, "article_selection_scanner");
  }
  {
    // A filling of a few thousand labels, caught as its progress shows.
    rotu::ui::TFARTI window(menu.state(), &menu);
    window.show();
    Child<QLineEdit>(window, "edit1")->setText(QStringLiteral("1"));
    Child<QLineEdit>(window, "edit2")->setText(QStringLiteral("30"));
    // Codes 1 to 30 at 150 labels each give up to 4,500 labels.
    Child<QSpinBox>(window, "cantidad")->setValue(150);
    // With no interval the progress shows at once, so the zero-time timer below finds it while the
    // filling runs inside the click.
    window.progress_interval_ms = 0;
    bool caught = false;
    // caught stays false if the timer never runs during the filling, which fails the run.
    QTimer::singleShot(0, [&] { caught = Save(window, out, "article_selection_progress"); });
    Child<QPushButton>(window, "BitBtn7")->click();
    ok &= caught;
  }
  // Customers and suppliers share the PartySelectionDialog interface, so one loop shoots both with
  // the same steps.
  for (const bool customers : {true, false}) {
    std::unique_ptr<rotu::ui::PartySelectionDialog> window;
    if (customers) {
      window = std::make_unique<rotu::ui::TFCLI>(menu.state(), &menu);
    } else {
      window = std::make_unique<rotu::ui::TFPRV>(menu.state(), &menu);
    }
    window->show();
    ok &= Save(*window, out, customers ? "customer_selection" : "supplier_selection");
    Child<QRadioButton>(*window, "seleccion_1")->click();
    Child<QLineEdit>(*window, "edit1")->setText(QStringLiteral("B"));
    Child<QLineEdit>(*window, "edit2")->setText(QStringLiteral("H"));
    ok &= Save(*window, out, customers ? "customer_selection_names" : "supplier_selection_names");
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  rotu::ui::PrepareApplication();
  if (argc != 2) {
    std::fprintf(stderr, "usage: rotulan_screenshots OUTPUT_FOLDER\n");
    // 64 is the conventional exit code for a usage error.
    return 64;
  }
  // The folder is made absolute, so the printed paths do not depend on the working directory.
  const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(out);

  // An application folder of its own: the sample layouts and a demo data folder.
  const fs::path app = fs::temp_directory_path() / ("rotulan-shots-" + std::to_string(getpid()));
  fs::create_directories(app / "Reportes");
  const fs::path layouts = fs::path(ROTU_SOURCE_DIR) / "layouts";
  for (const auto& entry : fs::directory_iterator(layouts)) {
    fs::copy_file(entry.path(), app / "Reportes" / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  }
  rotu::engine::Engine engine;
  rotu::shell::StartEngine(engine);
  // Messages show as real message boxes here, which is what CaptureNextBox and AnswerNextQuestion
  // need to find.
  rotu::ui::WindowMessageService messages(engine);
  engine.SetMessageService(&messages);
  // An engine error ends the run with its text instead of the program's modal box.
  rotu::ui::InstallHaltHandler(
      engine, [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); },
      [](int code) { std::exit(code); });
  std::string error;
  if (!rotu::selection::MakeDemoData(engine, (app / "datos").string(), 120, &error)) {
    std::fprintf(stderr, "demo data: %s\n", error.c_str());
    return 1;
  }
  // A fixed clock, so every shot shows the same date and time on each run.
  const auto clock = [] { return rotu::shell::LocalDateTime{2014, 3, 31, 15, 5, 1}; };
  bool ok = true;
  {
    rotu::ui::TFMenu menu(engine, app.string(), {});
    menu.SetClock(clock);
    menu.show();
    ok &= Save(menu, out, "main_window");
    {
      // The guide at the main window's page, as F1 opens it (the pages of the source tree).
      rotu::ui::HelpWindow help(QString::fromUtf8(ROTU_SOURCE_DIR "/docs/manual"), &menu);
      help.OpenPage(QStringLiteral("ventana-principal.md"));
      help.resize(900, 680);
      help.show();
      ok &= Save(help, out, "help_window");
    }

    menu.state().SetFiltered(true);
    menu.Refresh();
    ok &= Save(menu, out, "main_window_filtered");
    // The filter is set back off, so the later windows open on the unfiltered state.
    menu.state().SetFiltered(false);
    menu.Refresh();

    {
      rotu::ui::TFSELECCION selection(menu.state(), &menu);
      selection.show();
      ok &= Save(selection, out, "table_selection_tables");
      // The second tab of the page control holds the locations.
      selection.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
      ok &= Save(selection, out, "table_selection_locations");
    }
    // Relink comes after the table selection window, before the report list is opened on the
    // state.
    menu.state().Relink();
    menu.Refresh();
    {
      rotu::ui::TFREPORT list(menu.state(), menu.designer(), 2, true, &menu);
      list.show();
      ok &= Save(list, out, "report_list");
    }
    ok &= SelectionShots(menu, app, out);
    {
      // The preview of the shelf labels from the third position: the whole page, then 100 %.
      auto& designer = menu.designer();
      // The designer's preview hook is saved and restored after the shot. The replacement captures
      // ok and out by reference, so it must not outlive this block.
      const auto preview = designer.preview;
      designer.preview = [&](rotu::shell::ReportJob& job) {
        rotu::preview::PreviewWindow window(engine, job, &menu);
        if (!window.Open()) {
          ok = false;
          return;
        }
        window.resize(1000, 760);
        window.show();
        // Pages are built while events run, so the loop waits until all are complete before any
        // zoom, or the fit-page shot could show a partial document.
        while (!window.pages().complete())
          QApplication::processEvents();
        window.view()->SetZoom(rotu::preview::PageView::Zoom::kFitPage);
        QApplication::processEvents();
        ok &= Save(window, out, "preview_fit_page");
        window.view()->SetZoom(rotu::preview::PageView::Zoom::kFactor, 1.0);
        QApplication::processEvents();
        ok &= Save(window, out, "preview_actual_size");
      };
      // Printing starts at the third label position, which the preview shows as two empty places.
      designer.LabelSettings.FirstLabel = 3;
      ok &= designer.PreviewReport((app / "Reportes" / "ESTANTERIA.QRP").string());
      designer.preview = preview;
    }
    {
      // The designer on the shelf labels (a label chosen: its handles and properties) and on
      // the price list; the page and label setup with the catalogue of sheets.
      rotu::shell::ComponentDesignTables tables(menu.state());
      auto& component = menu.designer();
      // Both designer folders point at the reports folder, so any open or save dialog starts
      // there.
      component.DefaultSaveFolder = component.DefaultOpenFolder = menu.state().ReportsFolder();
      for (const char* name : {"ESTANTERIA", "PRECIOS"}) {
        rotu::designer::ReportDesignerWindow window(
            engine, rotu::designer::ComponentOptions(component, menu.state(), &tables), &menu);
        ok &= window.Start((app / "Reportes" / (std::string(name) + ".QRP")).string(), false);
        window.resize(1280, 860);
        window.show();
        auto& doc = window.document();
        const auto all = doc.AllControls();
        // The third control is chosen when there are more than three, otherwise the first, so a
        // selection with handles shows whenever the layout has any control.
        if (!all.empty()) doc.Select({all[all.size() > 3 ? 2 : 0]});
        QApplication::processEvents();
        ok &= Save(window, out,
                   std::string(name) == "ESTANTERIA" ? "designer_estanteria" : "designer_precios");
        if (std::string(name) == "ESTANTERIA") {
          rotu::designer::PageSetupDialog setup(doc.head(), window.catalogue(), nullptr, &window);
          setup.show();
          QApplication::processEvents();
          ok &= Save(setup, out, "designer_labels");
          // The editing dialogs of the two barcodes: the shelf label's reference, and a fixed
          // EAN-13 with a 2-digit add-on typed into the layout.
          for (const auto ref : all) {
            const rotu::report::Control& control = doc.control(ref);
            if (control.cls != rotu::report::ControlClass::kDBBarcode) continue;
            rotu::designer::TDBBarcodePropertyForm bound(control, &tables, &window);
            bound.show();
            QApplication::processEvents();
            ok &= Save(bound, out, "db_barcode_property");
            break;
          }
          rotu::report::Control fixed =
              rotu::report::NewControl(rotu::report::ControlClass::kBarcode);
          fixed.width = 150;
          fixed.height = 80;
          fixed.barcode.bar_type = rotu::barcode::btEAN13;
          fixed.barcode.text = "841234567890";
          fixed.barcode.addon = "07";
          // The fixed barcode is a new control not placed in any layout, built only to be edited
          // in the dialog.
          rotu::designer::TBarcodePropertyForm form(fixed, &window);
          form.show();
          QApplication::processEvents();
          ok &= Save(form, out, "barcode_property");
          // A code the symbology cannot carry, as the dialog says it.
          form.findChild<QLineEdit*>(QStringLiteral("TextEdit"))
              ->setText(QStringLiteral("84123A5678901"));
          form.findChild<QLineEdit*>(QStringLiteral("AddonEdit"))->setText(QStringLiteral("123"));
          QApplication::processEvents();
          ok &= Save(form, out, "barcode_property_warnings");
        }
      }
    }
    {
      rotu::ui::TTzProgress100 progress(&menu, QStringLiteral("Indexing DATOS_A.MDX..."));
      // Forty steps, so the bar shows partly filled.
      for (int i = 0; i < 40; ++i)
        progress.Step();
      ok &= Save(progress, out, "progress");
    }
  }
  ok &= ViewerShots(engine, app / "datos", out);
  {
    // A program started for the customers with a data folder that does not exist.
    fs::remove_all(app / "ROTU.INI");
    std::FILE* ini = std::fopen((app / "ROTU.INI").c_str(), "wb");
    std::fputs("[Datos]\r\nUbicacion Datos=/no/existe\r\n", ini);
    std::fclose(ini);
    // Armed before the menu is built, because the missing data folder is reported while it starts.
    CaptureNextBox(out, "message_folder");
    rotu::ui::TFMenu menu(engine, app.string(), {"KTB CLI"});
    menu.SetClock(clock);
    menu.show();
    ok &= Save(menu, out, "main_window_unlinked");
    // Printing with no linked table shows a second box, captured as message_no_table.
    CaptureNextBox(out, "message_no_table");
    menu.PrintCommand();
  }
  {
    // The purchase module's reports file, which the purchase-module link prints from.
    std::error_code ignored;
    fs::remove(app / "ROTU.INI", ignored);
    {
      // A reports table with the articles' fields is created by opening and closing it, so the
      // purchase-module start finds the file.
      rotu::dataset::TTzDbf reports(engine, "REPORTES");
      reports.SetDbfFileName((app / "Reportes" / "reportes.dbf").string());
      reports.SetDbfFields(rotu::shell::FindTable(rotu::shell::kArticles)->fields);
      reports.Open();
      reports.Close();
    }
    rotu::ui::TFMenu menu(engine, app.string(), {"KTB"});
    menu.SetClock(clock);
    menu.show();
    ok &= Save(menu, out, "main_window_purchase_module");
  }
  // The temporary application folder is removed whatever the result; the exit status is 1 if any
  // shot failed.
  fs::remove_all(app);
  return ok ? 0 : 1;
}
