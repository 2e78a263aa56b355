// The main window as a shop assistant meets it: the link it starts with, the commands, the keys.
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "shell/pos_tables.h"
#include "ui/report_list_dialog.h"
#include "ui/table_selection_dialog.h"
#include "ui_fixture.h"

namespace rotu::ui::testing {
namespace {

class MainWindowTest : public UiTest {
 protected:
  // What the window shows: the caption, and which of the link caption, "&Selección" and
  // "&Filtro" are visible.
  struct Shown {
    std::string caption;
    bool enlace = false;
    bool seleccion = true;
    bool filtro = true;
  };
  static Shown ShownBy(TFMenu& menu) {
    return {Utf8(Find<QLabel>(&menu, "lb_tabla")->text()),
            Find<QLabel>(&menu, "lb_enlace")->isVisible(),
            Find<QToolButton>(&menu, "bsSkinButton2")->isVisible(),
            Find<QToolButton>(&menu, "bitbtn6")->isVisible()};
  }
};

TEST_F(MainWindowTest, StartUpLinksWhatTheCommandLineAsks) {
  MakeDemoData();
  // The purchase module's reports file beside the program.
  std::filesystem::copy_file(data_folder + "/datos_a.dbf", app + "Reportes/reportes.dbf");
  std::filesystem::copy_file(data_folder + "/datos_a.mdx", app + "Reportes/reportes.mdx");
  std::filesystem::copy_file(data_folder + "/datos_a.dbt", app + "Reportes/reportes.dbt");
  struct Case {
    std::vector<std::string> args;
    std::string caption;
    bool enlace;
    bool seleccion;
    bool filtro;
    int tabla_actual;
  };
  const Case cases[] = {
      {{}, "Enlazado con el Fichero de Artículos", false, true, true, 1},
      {{"KTB"}, "Enlazado con el Fichero [Reportes del TPV]", true, false, false, 4},
      {{"KTB CLI"}, "Enlazado con el Fichero de Clientes del TPV", false, true, true, 2},
      {{"KTB-PRV-x"}, "Enlazado con el Fichero de Proveedores del TPV", false, true, true, 3},
      {{"KTB cli"}, "No se ha seleccionado ninguna tabla", false, true, true, 0},
      {{"ABC CLI"}, "No se ha seleccionado ninguna tabla", false, true, true, 0},
      {{"KTB", "CLI"}, "No se ha seleccionado ninguna tabla", false, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no argument" : c.args[0]);
    auto menu = Start(c.args);
    const Shown shown = ShownBy(*menu);
    EXPECT_EQ(shown.caption, c.caption);
    EXPECT_EQ(shown.enlace, c.enlace);
    EXPECT_EQ(shown.seleccion, c.seleccion);
    EXPECT_EQ(shown.filtro, c.filtro);
    EXPECT_EQ(menu->state().tabla_actual, c.tabla_actual);
    EXPECT_FALSE(Find<QToolButton>(menu.get(), "LB_filtro")->isVisible());
    EXPECT_FALSE(Find<QLabel>(menu.get(), "lb_filtrada")->isVisible());
    EXPECT_EQ(messages.shown, std::vector<std::string>{});
    EXPECT_EQ(Utf8(menu->windowTitle()),
              "Generador de Reportes (ROTULAN)  Versión 1.06.02 /  31 de Marzo de 2014");
  }
  EXPECT_EQ(halted_with, 0);
}

TEST_F(MainWindowTest, AMissingDataFolderLeavesNothingLinkedAndEveryCommandSaysSo) {
  // No "ROTU.INI" and no "datos" folder; then a configuration naming a folder that is not there.
  for (const bool with_ini : {false, true}) {
    SCOPED_TRACE(with_ini ? "ROTU.INI names a missing folder" : "no ROTU.INI");
    if (with_ini)
      WriteText(app + "ROTU.INI", "[Datos]\r\nUbicacion Datos=" + dir.File("no") + "\r\n");
    messages.shown.clear();
    auto menu = Start({"KTB CLI"});
    EXPECT_EQ(messages.shown,
              std::vector<std::string>{"info: Error de localización:\rNo existe la carpeta "
                                       "especificada en seleccion."});
    EXPECT_EQ(ShownBy(*menu).caption, "No se ha seleccionado ninguna tabla");
    for (const char* command : {"BitBtn1", "BitBtn2", "bitbtn6", "BitBtn4", "bsSkinButton1"}) {
      messages.shown.clear();
      QToolButton* button = Find<QToolButton>(menu.get(), command);
      if (!button->isEnabled()) continue;  // a window this version does not have yet
      QTest::mouseClick(button, Qt::LeftButton);
      EXPECT_EQ(messages.shown, std::vector<std::string>{"info: No ha seleccionado ninguna tabla "
                                                         "con la cual trabajar."})
          << command;
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << command;
    }
  }
}

TEST_F(MainWindowTest, CommandsWithoutTheirWindowAreDisabledAndSaySo) {
  MakeDemoData();
  auto menu = Start();
  struct Case {
    const char* button;
    bool available;
  };
  // The designer comes with a later version.
  for (const Case c : {Case{"bsSkinButton2", true}, Case{"bsSkinButton1", true},
                       Case{"BitBtn5", true}, Case{"BitBtn1", menu->designer().CanEdit()},
                       Case{"BitBtn4", menu->designer().CanPreview()}, Case{"bitbtn6", true}}) {
    QToolButton* button = Find<QToolButton>(menu.get(), c.button);
    EXPECT_EQ(button->isEnabled(), c.available) << c.button;
    EXPECT_EQ(button->toolTip().contains(QStringLiteral("Aún no disponible")), !c.available)
        << c.button;
    EXPECT_FALSE(button->accessibleDescription().isEmpty()) << c.button;
  }
}

TEST_F(MainWindowTest, EscapeEndsTheProgramAltSOnlyMovesTheFocusAndEnterPresses) {
  MakeDemoData();
  auto menu = Start();
  QToolButton* seleccion = Find<QToolButton>(menu.get(), "bsSkinButton2");
  QToolButton* salir = Find<QToolButton>(menu.get(), "BitBtn5");
  seleccion->setFocus();
  // "&Selección" and "&Salir" share Alt+S: the keys move between them and start neither.
  QTest::keyClick(menu.get(), Qt::Key_S, Qt::AltModifier);
  EXPECT_TRUE(menu->isVisible());
  const bool on_one = salir->hasFocus() || seleccion->hasFocus();
  EXPECT_TRUE(on_one);
  QWidget* first = QApplication::focusWidget();
  QTest::keyClick(menu.get(), Qt::Key_S, Qt::AltModifier);
  EXPECT_NE(QApplication::focusWidget(), first);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Enter, like the space bar, presses the button that has the focus.
  const auto selected = OnNextModal([](QWidget* dialog) {
    EXPECT_EQ(Utf8(dialog->objectName()), "TFSELECCION");
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  seleccion->setFocus();
  QTest::keyClick(seleccion, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return *selected; }));
  menu->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(menu.get()));
  // Alt+I prints: it opens the report list.
  const auto listed = OnNextModal([](QWidget* dialog) {
    EXPECT_EQ(Utf8(dialog->objectName()), "TFREPORT");
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  QTest::keyClick(menu.get(), Qt::Key_I, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return *listed; }));
  EXPECT_TRUE(menu->isVisible());
  menu->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(menu.get()));
  QTest::keyClick(menu.get(), Qt::Key_Escape);
  EXPECT_FALSE(menu->isVisible());
  // Closing the window closed its tables.
  EXPECT_FALSE(menu->state().tables().Get(shell::kArticles).Active());
}

TEST_F(MainWindowTest, TheFilteredIndicatorAndTheClock) {
  MakeDemoData();
  auto menu = Start();
  EXPECT_EQ(Utf8(Find<QLabel>(menu.get(), "pn_status1")->text()),
            " Hoy es  lunes, 31  de marzo  del 2014,  y son las  03:05 PM");
  menu->state().SetFiltered(true);
  menu->Refresh();
  EXPECT_TRUE(Find<QToolButton>(menu.get(), "LB_filtro")->isVisible());
  EXPECT_TRUE(Find<QLabel>(menu.get(), "lb_filtrada")->isVisible());
  // Accepting the table selection switches it off.
  OnNextModal([](QWidget* dialog) {
    QTest::mouseClick(Find<QPushButton>(dialog, "BitBtn7"), Qt::LeftButton);
  });
  menu->SelectionCommand();
  EXPECT_FALSE(Find<QToolButton>(menu.get(), "LB_filtro")->isVisible());
  EXPECT_FALSE(Find<QLabel>(menu.get(), "lb_filtrada")->isVisible());
  EXPECT_EQ(menu->state().tabla_actual, 1);
  EXPECT_TRUE(menu->state().tables().Get(shell::kArticles).Active());
}

TEST_F(MainWindowTest, APurchaseModuleLinkWithoutItsFileHaltsTheProgram) {
  // The reports file cannot be created (it has no field list) nor opened; with the engine's
  // error reporting on, as at every start-up, the open ends the program with the error's code.
  auto menu = Start({"KTB"});
  const std::string file = app + "Reportes/reportes.dbf";
  ASSERT_GE(messages.shown.size(), 3u) << ::testing::PrintToString(messages.shown);
  EXPECT_EQ(messages.shown[0], "info: FieldList.Count is <= 0 trying to create a database");
  EXPECT_EQ(messages.shown[1], "info: Could not create \"" + file + "\"");
  EXPECT_EQ(messages.shown[2],
            "halted: Error # 2 (File not found)\nFailure to open " + file + " [USE/OpenDbf]");
  EXPECT_EQ(halted_with, 2);
}

}  // namespace
}  // namespace rotu::ui::testing
