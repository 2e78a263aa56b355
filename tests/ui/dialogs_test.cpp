// The table selection dialog and the report list, driven by their controls.
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include "report/layout_file.h"
#include "report/report_support.h"
#include "shell/pos_tables.h"
#include "ui/report_list_dialog.h"
#include "ui/table_selection_dialog.h"
#include "ui_fixture.h"

namespace rotu::ui::testing {
namespace {

using TableSelectionTest = UiTest;

// A click on a check box's own square (the box may stretch far beyond its caption).
void ClickBox(QWidget* dialog, int box) {
  // The boxes are found by their numbered object names, bsSkinCheckRadioBox1 to 11. A missing box
  // fails the test, but ASSERT_NE only returns from this helper, so the test body keeps running.
  auto* check = dialog->findChild<QCheckBox*>(QStringLiteral("bsSkinCheckRadioBox%1").arg(box));
  ASSERT_NE(check, nullptr);
  // The click lands 8 pixels in from the left edge at half height, on the square itself, so a box
  // stretched wider than its caption still toggles.
  QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
}

// Gives the state of all eleven boxes in number order, so index 0 is box 1. Each box is
// dereferenced without a check, so every one of them must exist.
std::vector<bool> Checked(QWidget* dialog) {
  std::vector<bool> checked;
  for (int box = 1; box <= 11; ++box) {
    const QString name = QStringLiteral("bsSkinCheckRadioBox%1").arg(box);
    checked.push_back(dialog->findChild<QCheckBox*>(name)->isChecked());
  }
  return checked;
}

TEST_F(TableSelectionTest, BoxesExcludeEachOtherAndAcceptWritesTheConfigurationInOrder) {
  MakeDemoData();
  // The INI already holds one key, with spaces around its value. Box 5's caption shows that value
  // trimmed, and the file written on accept keeps this line first.
  WriteText(app + "ROTU.INI", "[Datos]\r\nUbicacion Externa_2=  /tmp/otra.dbf \r\n");
  auto menu = Start();
  // Building the dialog on the main window's state closes that window's tables, which the next
  // check shows for the articles table.
  TFSELECCION dialog(menu->state(), menu.get());
  dialog.show();
  // Opening closed the main window's tables, and none of the boxes is checked.
  EXPECT_FALSE(menu->state().tables().Get(shell::kArticles).Active());
  EXPECT_EQ(Checked(&dialog), std::vector<bool>(11, false));
  EXPECT_EQ(Utf8(Find<QCheckBox>(&dialog, "bsSkinCheckRadioBox5")->text()),
            "Fichero Independiente    [ /tmp/otra.dbf ]");
  // With no Ubicacion Datos key in the INI, the folder field holds the application folder followed
  // by "datos".
  EXPECT_EQ(Utf8(Find<QLineEdit>(&dialog, "edit0")->text()), app + "datos");

  ClickBox(&dialog, 1);
  ClickBox(&dialog, 2);
  std::vector<bool> expected(11, false);
  // Index 1 is box 2: checking box 2 after box 1 cleared box 1, so at most one box is checked.
  expected[1] = true;
  EXPECT_EQ(Checked(&dialog), expected);
  // By keyboard: Space on a focused box checks it and unchecks the other.
  QCheckBox* suppliers = Find<QCheckBox>(&dialog, "bsSkinCheckRadioBox3");
  suppliers->setFocus();
  QTest::keyClick(suppliers, Qt::Key_Space);
  expected[1] = false;
  expected[2] = true;
  EXPECT_EQ(Checked(&dialog), expected);

  dialog.findChild<QTabWidget*>()->setCurrentIndex(1);
  QLineEdit* folder = Find<QLineEdit>(&dialog, "edit0");
  // The folder is typed with spaces on both sides. Both the Ubicacion Datos line and carpeta_datos
  // come out trimmed.
  folder->setText(QString::fromStdString("  " + data_folder + "  "));
  QTest::mouseClick(Find<QPushButton>(&dialog, "BitBtn7"), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // A key the file has keeps its line; the others follow in their order, trimmed.
  EXPECT_EQ(ReadText(app + "ROTU.INI"),
            "[Datos]\r\nUbicacion Externa_2=/tmp/otra.dbf\r\nUbicacion Datos=" + data_folder +
                "\r\nUbicacion Externa_1=\r\n"
                "Ubicacion Externa_3=\r\nUbicacion Externa_4=\r\nUbicacion Externa_5=\r\n"
                "Ubicacion Externa_6=\r\nUbicacion Externa_7=\r\nUbicacion Externa_8=\r\n");
  // Box 3 was the checked box, and tabla_actual takes the same number.
  EXPECT_EQ(menu->state().tabla_actual, 3);
  EXPECT_EQ(menu->state().carpeta_datos, data_folder);
}

TEST_F(TableSelectionTest, AnIndependentFileWithoutPathKeepsTheDialogOpen) {
  MakeDemoData();
  auto menu = Start();
  // Turning the filter on makes LB_filtro_visible true, so the check after cancelling shows the
  // indicator was left as it was.
  menu->state().SetFiltered(true);
  // The lambda runs on the modal dialog that SelectionCommand opens. The Escape at its end closes
  // the dialog, so SelectionCommand can return.
  OnNextModal([this](QWidget* dialog) {
    // No path was configured for box 6 in this test, so accepting shows the info message and
    // leaves the dialog open.
    ClickBox(dialog, 6);
    QTest::mouseClick(Find<QPushButton>(dialog, "BitBtn7"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(messages.shown,
              std::vector<std::string>{"info: No ha definido la ubicación del fichero "
                                       "seleccionado."});
    // The configuration was written all the same.
    EXPECT_NE(ReadText(app + "ROTU.INI").find("Ubicacion Externa_3="), std::string::npos);
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  menu->SelectionCommand();
  // Cancelled: the link and the indicator as they were, the tables open again.
  EXPECT_EQ(menu->state().tabla_actual, 1);
  EXPECT_TRUE(menu->state().LB_filtro_visible);
  EXPECT_TRUE(menu->state().tables().Get(shell::kArticles).Active());
  EXPECT_TRUE(menu->state().tables().Get(shell::kReferences).Active());
}

TEST_F(TableSelectionTest, RelinkingToAnIndependentFile) {
  MakeDemoData();
  auto menu = Start();
  const std::string independent = data_folder + "/datos_c.dbf";
  OnNextModal([&](QWidget* dialog) {
    // The path is typed into edit4 before box 7 is checked. The main window's label then shows
    // this path as the linked file.
    Find<QLineEdit>(dialog, "edit4")->setText(QString::fromStdString(independent));
    ClickBox(dialog, 7);
    QTest::mouseClick(Find<QPushButton>(dialog, "BitBtn7"), Qt::LeftButton);
  });
  menu->SelectionCommand();
  EXPECT_EQ(menu->state().tabla_actual, 7);
  // The label puts a space between the path and the closing bracket.
  EXPECT_EQ(Utf8(Find<QLabel>(menu.get(), "lb_tabla")->text()),
            "Enlazado con el Fichero [" + independent + " ]");
  // Once the window is linked to an independent file, bitbtn6 is hidden.
  EXPECT_FALSE(Find<QToolButton>(menu.get(), "bitbtn6")->isVisible());
  EXPECT_TRUE(menu->state().tables().Get(shell::kIndependentFile).Active());
}

using ReportListTest = UiTest;

TEST_F(ReportListTest, CaptionFilesHintAndClosing) {
  MakeDemoData();
  // aaa.qrp is listed even though its content is not a layout. notas.txt never appears, because
  // only .qrp names are listed.
  WriteText(app + "Reportes/aaa.qrp", "not a layout");
  WriteText(app + "Reportes/notas.txt", "");
  auto menu = Start();
  struct Case {
    int tabla_actual;
    const char* caption;
  };
  // The caption depends only on tabla_actual. Both 9 and the independent-file boxes give "Fichero
  // Independiente".
  for (const Case c : {Case{1, "Localizador de Reportes [Fichero Artículos]"},
                       Case{2, "Localizador de Reportes [Fichero Clientes]"},
                       Case{3, "Localizador de Reportes [Fichero Proveedores]"},
                       Case{9, "Localizador de Reportes [Fichero Independiente]"}}) {
    menu->state().tabla_actual = c.tabla_actual;
    TFREPORT list(menu->state(), menu->designer(), 2, true, menu.get());
    EXPECT_EQ(Utf8(list.windowTitle()), "REPORTES");
    EXPECT_EQ(Utf8(Find<QLabel>(&list, "lb_tabla")->text()), c.caption);
  }
  menu->state().tabla_actual = 1;
  for (const int modo : {1, 2}) {
    TFREPORT list(menu->state(), menu->designer(), modo, false, menu.get());
    list.show();
    QListWidget* files = Find<QListWidget>(&list, "FileListBox1");
    std::vector<std::string> names;
    for (int i = 0; i < files->count(); ++i)
      names.push_back(Utf8(files->item(i)->text()));
    // The list ignores case when ordering, which is why "aaa.qrp" comes before "DIRECCIONES.QRP".
    EXPECT_EQ(names, (std::vector<std::string>{"aaa.qrp", "DIRECCIONES.QRP", "ESTANTERIA.QRP",
                                               "PRECIOS.QRP"}));
    // The hint label bsSkinTextLabel1 is visible only in modo 2.
    EXPECT_EQ(Find<QLabel>(&list, "bsSkinTextLabel1")->isVisible(), modo == 2);
  }
  // Esc, the exit button and a click on the background close it, and nothing is chosen.
  const std::function<void(TFREPORT&)> closers[] = {
      [](TFREPORT& list) { QTest::keyClick(&list, Qt::Key_Escape); },
      [](TFREPORT& list) {
        QTest::mouseClick(list.findChild<QToolButton*>(QStringLiteral("BitBtn5")), Qt::LeftButton);
      },
      [](TFREPORT& list) { QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(3, 3)); },
  };
  for (const auto& close : closers) {
    TFREPORT list(menu->state(), menu->designer(), 2, true, menu.get());
    list.show();
    // The test waits until the window is exposed so the key and mouse events reach a shown window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    close(list);
    EXPECT_FALSE(list.isVisible());
    EXPECT_EQ(list.result(), QDialog::Rejected);
  }
  // None of the three ways of closing set reporte_actual.
  EXPECT_EQ(menu->state().reporte_actual, "");
}

TEST_F(ReportListTest, TheFirstLabelPositionStaysBetweenOneAndNinetyNine) {
  MakeDemoData();
  auto menu = Start();
  TFREPORT list(menu->state(), menu->designer(), 2, true, menu.get());
  list.show();
  QSpinBox* p_eti = Find<QSpinBox>(&list, "p_eti");
  EXPECT_EQ(p_eti->value(), 1);
  struct Case {
    const char* typed;
    int value;
  };
  // Worked cases: "150" gives 15 because a third digit would pass 99. "-3" gives 3 because the
  // minus sign is refused. "0" and an empty box both fall back to 1 when focus leaves.
  for (const Case c : {Case{"7", 7}, Case{"0", 1}, Case{"", 1}, Case{"150", 15}, Case{"99", 99},
                       Case{"-3", 3}, Case{"x5", 5}}) {
    p_eti->selectAll();
    QTest::keyClick(p_eti, Qt::Key_Backspace);
    QTest::keyClicks(p_eti, QLatin1String(c.typed));
    // The focus leaves the box (Tab, or a click elsewhere).
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    // The focus-out event is sent directly, so the check does not depend on which window has
    // focus.
    QApplication::sendEvent(p_eti, &leave);
    EXPECT_EQ(p_eti->value(), c.value) << '"' << c.typed << '"';
  }
  // Enter takes the value as well.
  p_eti->selectAll();
  QTest::keyClick(p_eti, Qt::Key_0);
  // A 0 confirmed with Return is also corrected to 1.
  QTest::keyClick(p_eti, Qt::Key_Return);
  EXPECT_EQ(p_eti->value(), 1);
  p_eti->setValue(99);
  // At 99, the Up key leaves the value at 99 rather than wrapping around.
  QTest::keyClick(p_eti, Qt::Key_Up);
  EXPECT_EQ(p_eti->value(), 99);
}

TEST_F(ReportListTest, PrintingTheShelfLabelsOfTheWorkTableFromAGivenPosition) {
  for (const char* tool : {"zbarimg", "pdftoppm"}) {
    // The test decodes barcodes with zbarimg and renders the PDF with pdftoppm, so both must be on
    // PATH.
    ASSERT_FALSE(report::testing::FindOnPath(tool).empty()) << tool << " is not installed";
  }
  MakeDemoData(30);
  auto menu = Start();
  // A selection: the first five live articles, two labels each, in the label work table.
  shell::MainWindow& state = menu->state();
  dataset::TTzDbf& articles = state.tables().Get(shell::kArticles);
  dataset::TTzDbf& labels = state.tables().Get(shell::kArticleLabels);
  labels.Open();
  std::vector<std::string> references;
  // Deleted articles are skipped, and the loop stops at ten labels: five articles times two copies
  // each.
  for (articles.First(); !articles.Eof() && references.size() < 10; articles.Next()) {
    if (articles.IsDeleted()) continue;
    const std::string reference = articles.FieldByName("REFERENCIA").AsString();
    for (int copy = 0; copy < 2; ++copy) {
      labels.Append();
      // Each article field is copied by name, so every article field must also exist in the label
      // table.
      for (const auto& field : articles.Fields())
        labels.FieldByName(field->FieldName()).SetValue(field->Value());
      ASSERT_TRUE(labels.Post());
      references.push_back(reference);
    }
  }
  state.SetFiltered(true);
  menu->Refresh();
  const std::string pdf = dir.File("impreso.pdf");
  // PrintToFile makes the designer write the print to this PDF.
  menu->designer().PrintToFile = pdf;

  OnNextModal([](QWidget* dialog) {
    auto* p_eti = Find<QSpinBox>(dialog, "p_eti");
    // A value of 4 makes the first label go into the fourth cell of the sheet.
    p_eti->setValue(4);
    QListWidget* files = Find<QListWidget>(dialog, "FileListBox1");
    const QList<QListWidgetItem*> found = files->findItems(QStringLiteral("ESTANTERIA.QRP"), {});
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      files->visualItemRect(found[0]).center());
  });
  // bsSkinButton1 opens the report list modally. Clicking ESTANTERIA.QRP prints it and closes the
  // list, so no modal widget is left.
  QTest::mouseClick(Find<QToolButton>(menu.get(), "bsSkinButton1"), Qt::LeftButton);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(state.reporte_actual, "ESTANTERIA.QRP");
  EXPECT_EQ(state.DT_DATOS, shell::kArticleLabels);
  // The layout now names the work table.
  report::Layout layout;
  std::string error;
  ASSERT_TRUE(report::LoadLayoutFile(app + "Reportes/ESTANTERIA.QRP", &layout, &error)) << error;
  // After printing, the layout file on disk names the label work table TB_REPORTES_ART as its data
  // set.
  EXPECT_EQ(layout.data_set, "TB_REPORTES_ART");
  ASSERT_TRUE(std::filesystem::exists(pdf)) << "nothing printed";

  // Every label in its cell of the 3 x 8 sheet, from the fourth position on.
  const int dpi = 200;
  report::testing::Capture(report::testing::FindOnPath("pdftoppm") + " -r 200 -png '" + pdf +
                           "' '" + dir.File("page") + "'");
  const QImage page(QString::fromStdString(dir.File("page-1.png")));
  ASSERT_FALSE(page.isNull());
  // Converts millimetres to pixels at 200 dpi, rounding to the nearest pixel. For example, 25.4 mm
  // gives 200 px.
  const auto px = [&](double mm) { return static_cast<int>(mm / 25.4 * dpi + 0.5); };
  std::vector<std::string> crops;
  std::vector<std::string> expected;
  for (int position = 0; position < 24; ++position) {
    // Cells run left to right, three per row. Position 4, for example, is column 1, row 1, at x =
    // label_width and y = label_height.
    const QImage cell = page.copy(px(position % 3 * layout.labels.label_width),
                                  px(position / 3 * layout.labels.label_height),
                                  px(layout.labels.label_width), px(layout.labels.label_height));
    crops.push_back(dir.File("cell-" + std::to_string(position) + ".png"));
    ASSERT_TRUE(cell.save(QString::fromStdString(crops.back())));
    // Because printing starts at position 4, cells 0 to 2 stay blank. Cells 3 to 12 hold the ten
    // labels in insertion order, and cells 13 to 23 stay blank.
    const int label = position - 3;
    expected.push_back(label >= 0 && label < 10 ? "EAN-13:" + references[static_cast<size_t>(label)]
                                                : "");
  }
  const auto decoded = report::testing::DecodeImages(crops);
  for (size_t i = 0; i < crops.size(); ++i) {
    // Only the first symbol decoded in a cell is compared, and a cell with no symbol compares as
    // "".
    EXPECT_EQ(decoded[i].empty() ? "" : decoded[i][0], expected[i]) << "cell " << i;
  }
}

TEST_F(ReportListTest, AFailedActionClosesTheList) {
  MakeDemoData();
  auto menu = Start();
  // A layout that disappeared before the click, and one that does not read as a layout.
  WriteText(app + "Reportes/ROTO.QRP", "{ not a layout");
  for (const char* entry : {"BORRADO.QRP", "ROTO.QRP"}) {
    messages.shown.clear();
    TFREPORT list(menu->state(), menu->designer(), 2, true, menu.get());
    list.show();
    // BORRADO.QRP is added to the list even though no such file exists, so clicking it fails to
    // load.
    new QListWidgetItem(QLatin1String(entry), Find<QListWidget>(&list, "FileListBox1"));
    QListWidget* files = Find<QListWidget>(&list, "FileListBox1");
    QListWidgetItem* item = files->findItems(QLatin1String(entry), {}).value(0);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(item).center());
    EXPECT_FALSE(list.isVisible()) << entry;
    EXPECT_FALSE(list.last_failure().empty()) << entry;
    // Neither failure shows a message. The reason is kept in last_failure, and the list closes all
    // the same.
    EXPECT_EQ(messages.shown, std::vector<std::string>{}) << entry;
  }
  // A print that could not be made says so: it must not pass for one that was.
  menu->designer().PrinterName = "NO_EXISTE";
  TFREPORT list(menu->state(), menu->designer(), 2, true, menu.get());
  list.show();
  QListWidget* files = Find<QListWidget>(&list, "FileListBox1");
  QListWidgetItem* item = files->findItems(QStringLiteral("ESTANTERIA.QRP"), {}).value(0);
  ASSERT_NE(item, nullptr);
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(item).center());
  EXPECT_FALSE(list.isVisible());
  // The error message joins the fixed text and the printer's reason with a carriage return.
  EXPECT_EQ(messages.shown,
            std::vector<std::string>{"error: No se ha podido imprimir el reporte.\rthere is no "
                                     "printer named \"NO_EXISTE\""});
}

}  // namespace
}  // namespace rotu::ui::testing
