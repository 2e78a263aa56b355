// The article, customer and supplier selection windows driven by keys and the mouse on demo
// data: the modes and their panels, the key rules, the search buttons, the hand-picked list and
// the scanner file, the acceptance filling the label work table while the window paints its
// progress, another station holding the work table, and the road from "&Filtro" to printed
// labels.
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

#include "engine/dataset/tzdbf.h"
#include "index/index_station.h"
#include "platform/text.h"
#include "report/layout_file.h"
#include "report/report_support.h"
#include "selection/range_filter.h"
#include "selection/scanner_file.h"
#include "shell/pos_tables.h"
#include "shell/user_messages.h"
#include "table/station.h"
#include "ui/article_selection_dialog.h"
#include "ui/dataset_grid.h"
#include "ui/party_selection_dialog.h"
#include "ui_fixture.h"

namespace rotu::ui::testing {
namespace {

using dataset::TTzDbf;

// Fixture shared by the selection window tests: each test starts from the demo data and a running
// main window, and reaches the shared state and the open tables through that main window.
class SelectionWindowTest : public UiTest {
 protected:
  void SetUp() override {
    // The demo data has to be in place before Start, because the main window opens its tables over
    // whatever files it finds.
    MakeDemoData();
    // The main window owns the state that State() hands out. Every selection window in these tests
    // is created with it as the parent.
    menu = Start();
  }

  // Valid only while menu lives. A test that resets and restarts menu gets a new state from the
  // new main window.
  shell::MainWindow& State() { return menu->state(); }
  // Looks the table up by its component name in the main window's table registry and returns a
  // reference, not a copy.
  TTzDbf& Table(std::string_view component) { return State().tables().Get(component); }

  // A field of every record of a table, in the order the records were appended.
  std::vector<std::string> Column(std::string_view component, const char* field) {
    // The tag is cleared so records come back in the order they were appended. This changes the
    // table's active order as a side effect, which is why ReferenceOf sets its tag again on each
    // call.
    TTzDbf& table = Table(component);
    std::vector<std::string> values;
    table.SetOrderToTag("");
    for (table.First(); !table.Eof(); table.Next())
      values.push_back(shell::FromAnsi(engine, table.FieldByName(field).AsString()));
    return values;
  }

  // The article's reference, as the article file holds it.
  std::string ReferenceOf(int code) {
    // The table is opened and ordered by DATOS_A1 before the Find. On a hit the article stays the
    // current record, and the stock lambda further down relies on that when it reads EXISTENCIA
    // right after this call.
    TTzDbf& articles = Table(shell::kArticles);
    articles.Open();
    articles.SetOrderToTag("DATOS_A1");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value. On a miss, the reference of whatever record is current is returned.
    EXPECT_TRUE(articles.Find(std::to_string(code))) << code;
    return articles.FieldByName("REFERENCIA").AsString();
  }

  // A radio item clicked where a user clicks it, on its round box.
  static void ClickItem(QWidget* window, const std::string& name) {
    // Find locates the child by object name; the mode number is part of that name, e.g.
    // "seleccion_4".
    auto* item = Find<QRadioButton>(window, name.c_str());
    // The click lands at x 8, halfway down, where the round indicator is drawn. It goes through
    // the widget's own mouse handling, as a user's click would, instead of calling setChecked.
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(8, item->height() / 2));
  }

  static std::vector<std::string> Entries(QWidget* window) {
    // Reads the texts shown in the list widget rather than the window's logic, so the checks cover
    // what the user actually sees.
    std::vector<std::string> entries;
    auto* list = Find<QListWidget>(window, "pn_seleccionados");
    for (int i = 0; i < list->count(); ++i)
      entries.push_back(Utf8(list->item(i)->text()));
    return entries;
  }

  // Owned by the fixture and destroyed after each test's windows, which live on the stack and take
  // it as their parent.
  std::unique_ptr<TFMenu> menu;
};

// For each mode: the radio item shows either the range panels or the hand-picked list panel, and
// sets edit1's max length and edit2's width.
TEST_F(SelectionWindowTest, EachModeShowsItsPanelAndSetsItsEdits) {
  TFARTI window(State(), menu.get());
  window.show();
  EXPECT_EQ(Utf8(window.windowTitle()), "Filtrado / Selección de Artículos");
  auto* edit1 = Find<QLineEdit>(&window, "edit1");
  auto* edit2 = Find<QLineEdit>(&window, "edit2");
  const struct {
    int mode;
    int max_length;
    int width;
  } cases[] = {{1, 50, 345},
               {3, 15, 120},
               {2, 7, 87},
               {0, 7, 87},
               // The hand-picked list leaves the hidden edits as they were.
               {4, 7, 87}};
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    // Text is put into edit1 before each click so the last check can tell that a range mode
    // empties it and mode 4 keeps it.
    edit1->setText(QStringLiteral("123"));
    ClickItem(&window, "seleccion_" + std::to_string(c.mode));
    EXPECT_EQ(window.logic().seleccion(), c.mode);
    // Every mode except 4 is a range mode, with the two bound edits.
    const bool range = c.mode != 4;
    EXPECT_EQ(Find<QWidget>(&window, "pn_datos")->isVisible(), range);
    EXPECT_EQ(Find<QWidget>(&window, "Seleccion2")->isVisible(), range);
    EXPECT_EQ(Find<QWidget>(&window, "pn_selec")->isVisible(), !range);
    EXPECT_EQ(Find<QWidget>(&window, "btn_scanner")->isVisible(), !range);
    EXPECT_EQ(edit1->maxLength(), c.max_length);
    EXPECT_EQ(edit2->width(), c.width);
    EXPECT_EQ(edit1->text().isEmpty(), range);
  }
  // Choosing the list again empties it; the range modes leave it alone.
  window.logic().AddCode("7");
  // Switching from the list to a range mode keeps the one entry. Switching back to mode 4 from
  // mode 1 then empties the list.
  ClickItem(&window, "seleccion_1");
  EXPECT_EQ(window.logic().pn_seleccionados().size(), 1u);
  ClickItem(&window, "seleccion_4");
  EXPECT_EQ(Entries(&window), std::vector<std::string>{});

  TFCLI customers(State(), menu.get());
  customers.show();
  EXPECT_EQ(Utf8(customers.windowTitle()), "Filtrado / Selección de Clientes");
  // Only the name mode (1) and the code mode (0) are checked for customers. The same 50/345 and
  // 7/87 pairs apply as for articles.
  for (const auto& [mode, max_length, width] : {std::tuple{1, 50, 345}, std::tuple{0, 7, 87}}) {
    // edit2 gets text before each click; the check afterwards proves that choosing a mode empties
    // it.
    Find<QLineEdit>(&customers, "edit2")->setText(QStringLiteral("9"));
    ClickItem(&customers, "seleccion_" + std::to_string(mode));
    EXPECT_EQ(Find<QLineEdit>(&customers, "edit1")->maxLength(), max_length);
    EXPECT_EQ(Find<QLineEdit>(&customers, "edit2")->width(), width);
    EXPECT_TRUE(Find<QLineEdit>(&customers, "edit2")->text().isEmpty());
  }
  // messages.shown collects the text of every box the program raised. An empty vector means no box
  // was shown during the whole test.
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
}

TEST_F(SelectionWindowTest, EditsTakeOnlyWhatTheirRulesAllow) {
  TFARTI window(State(), menu.get());
  window.show();
  const struct {
    int mode;
    const char* edit;
    const char* typed;
    const char* kept;
  } cases[] = {
      {0, "edit1", "123456789", "1234567"},
      {3, "edit2", "8410000000011999", "841000000001199"},
      {0, "cantidad", "1234", "123"},
      {4, "b_codigo", "1a2-3 4", "1234"},
      {4, "b_referencia", "84wW10 x", "8410 x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    ClickItem(&window, "seleccion_" + std::to_string(c.mode));
    QWidget* widget = Find<QWidget>(&window, c.edit);
    // The count is a QSpinBox, so the cast fails and the keys go to the line edit inside it.
    QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
    if (edit == nullptr) edit = widget->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // Cleared first, so the kept text depends only on what was typed.
    edit->clear();
    QTest::keyClicks(edit, QLatin1String(c.typed));
    EXPECT_EQ(Utf8(edit->text()), c.kept);
  }
  // A count of 0 is a count: the acceptance copies no labels and completes.
  ClickItem(&window, "seleccion_0");
  auto* cantidad = Find<QSpinBox>(&window, "cantidad")->findChild<QLineEdit*>();
  // Select-all followed by typing "0" replaces whatever count the spin box held.
  cantidad->selectAll();
  QTest::keyClicks(cantidad, QStringLiteral("0"));
  // BitBtn7 is the accept button. It closes the window even though zero copies leave the label
  // work table empty.
  QTest::mouseClick(Find<QPushButton>(&window, "BitBtn7"), Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(Table(shell::kArticleLabels).RecordCount(), 0);
  // The main window's filter flag is raised by any completed acceptance, including one that
  // produced no labels.
  EXPECT_TRUE(State().LB_filtro_visible);
}

TEST_F(SelectionWindowTest, F2AndF3ReachTheSearchEditsOnlyInTheListMode) {
  TFARTI window(State(), menu.get());
  window.show();
  auto* edit1 = Find<QLineEdit>(&window, "edit1");
  auto* b_codigo = Find<QLineEdit>(&window, "b_codigo");
  auto* b_referencia = Find<QLineEdit>(&window, "b_referencia");
  edit1->setFocus();
  // In a range mode, F2 and F3 do not move the focus away from edit1.
  for (const Qt::Key key : {Qt::Key_F2, Qt::Key_F3}) {
    QTest::keyClick(edit1, key);
    EXPECT_EQ(window.focusWidget(), edit1);
  }
  ClickItem(&window, "seleccion_4");
  b_referencia->setFocus();
  // Text typed now lets the focus-in checks below tell whether the edit gets emptied.
  QTest::keyClicks(b_referencia, QStringLiteral("8412"));
  // In list mode, F2 jumps to the code search and F3 to the reference search.
  QTest::keyClick(b_referencia, Qt::Key_F2);
  EXPECT_EQ(window.focusWidget(), b_codigo);
  QTest::keyClick(b_codigo, Qt::Key_F3);
  EXPECT_EQ(window.focusWidget(), b_referencia);
  // Entering a search edit empties it; coming back to the window does not. (The offscreen
  // platform sends no focus events of its own.)
  const auto enter = [&](Qt::FocusReason reason) {
    // The event is delivered straight to the edit. The reason it carries decides the outcome: a
    // window reactivation keeps the text, any other entry empties it.
    QFocusEvent in(QEvent::FocusIn, reason);
    QApplication::sendEvent(b_referencia, &in);
  };
  enter(Qt::ActiveWindowFocusReason);
  EXPECT_EQ(Utf8(b_referencia->text()), "8412");
  enter(Qt::ShortcutFocusReason);
  EXPECT_TRUE(b_referencia->text().isEmpty());
}

TEST_F(SelectionWindowTest, ASearchButtonFillsItsEditAndACancelLeavesIt) {
  TFARTI window(State(), menu.get());
  window.show();
  auto* edit1 = Find<QLineEdit>(&window, "edit1");
  auto* edit2 = Find<QLineEdit>(&window, "edit2");
  // By code: the code typed in the viewer's code column.
  std::string title;
  // The handler runs on the next modal widget, here the search viewer. It is set before the click
  // that opens the viewer, records the title, then types a code and presses Return to choose it.
  OnNextModal([&](QWidget* viewer) {
    title = Utf8(viewer->windowTitle());
    auto* search = Find<QLineEdit>(viewer, "ebuscar");
    QTest::keyClicks(search, QStringLiteral("17"));
    QTest::keyClick(search, Qt::Key_Return);
  });
  QTest::mouseClick(Find<QToolButton>(&window, "SpeedButton1"), Qt::LeftButton);
  EXPECT_EQ(title, "Busqueda en el Fichero de Articulos");
  // The chosen code goes into the edit that belongs to the pressed button: SpeedButton1 fills
  // edit1.
  EXPECT_EQ(Utf8(edit1->text()), "17");
  // Cancelled: the edit keeps its text.
  edit2->setText(QStringLiteral("25"));
  // Escape closes the viewer without a choice, so edit2 must keep "25".
  OnNextModal([](QWidget* viewer) { QTest::keyClick(viewer, Qt::Key_Escape); });
  QTest::mouseClick(Find<QToolButton>(&window, "SpeedButton2"), Qt::LeftButton);
  EXPECT_EQ(Utf8(edit2->text()), "25");
  // By reference: the chosen article's reference.
  ClickItem(&window, "seleccion_3");
  OnNextModal([](QWidget* viewer) {
    auto* search = Find<QLineEdit>(viewer, "ebuscar");
    QTest::keyClicks(search, QString::fromStdString(std::string("8412")));
    QTest::keyClick(search, Qt::Key_Return);
  });
  QTest::mouseClick(Find<QToolButton>(&window, "SpeedButton2"), Qt::LeftButton);
  TTzDbf& articles = Table(shell::kArticles);
  // Compared against the current record of the article table, so this relies on the viewer leaving
  // that table positioned on the article the user chose.
  EXPECT_EQ(Utf8(edit2->text()), articles.FieldByName("REFERENCIA").AsString());
  EXPECT_TRUE(edit2->text().startsWith(QStringLiteral("8412")));

  // The supplier window returns the name in the name mode and the code in the code mode.
  TFPRV suppliers(State(), menu.get());
  suppliers.show();
  const struct {
    int mode;
    const char* typed;
    const char* button;
    const char* edit;
    const char* chosen;
  } cases[] = {
      {1, "BOD", "SpeedButton1", "edit1", "Bodegas Rioja Alta"},
      {0, "4", "SpeedButton2", "edit2", "4"},
  };
  for (const auto& c : cases) {
    ClickItem(&suppliers, "seleccion_" + std::to_string(c.mode));
    OnNextModal([&](QWidget* viewer) {
      auto* search = Find<QLineEdit>(viewer, "ebuscar");
      QTest::keyClicks(search, QLatin1String(c.typed));
      QTest::keyClick(search, Qt::Key_Return);
    });
    QTest::mouseClick(Find<QToolButton>(&suppliers, c.button), Qt::LeftButton);
    EXPECT_EQ(Utf8(Find<QLineEdit>(&suppliers, c.edit)->text()), c.chosen);
  }
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
}

TEST_F(SelectionWindowTest, ARefusedRangeKeepsTheWindowOpenWithTheFocusOnTheFirstBound) {
  const struct {
    const char* window;
    int mode;
    const char* edit1;
    const char* edit2;
    const char* message;
  } cases[] = {
      {"TFARTI", 1, "M", "C", "info: El Artículo Inicial no puede ser mayor que el Final"},
      {"TFARTI", 0, "30", "", ""},  // the default upper bound lets it pass
      {"TFARTI", 2, "9", "3", "info: La Familia Inicial no puede ser mayor que la final"},
      {"TFPRV", 1, "Z", "A", "info: El Proveedor Inicial no puede ser mayor que el Final"},
      {"TFCLI", 0, "12", "x", "error: 'x' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " " + c.edit1 + ".." + c.edit2);
    // Both the boxes and the filter flag are reset per case, so the checks after the click see
    // this case's acceptance alone.
    messages.shown.clear();
    State().SetFiltered(false);
    std::unique_ptr<SelectionDialog> window;
    if (std::string_view(c.window) == "TFARTI") {
      window = std::make_unique<TFARTI>(State(), menu.get());
    } else if (std::string_view(c.window) == "TFCLI") {
      window = std::make_unique<TFCLI>(State(), menu.get());
    } else {
      window = std::make_unique<TFPRV>(State(), menu.get());
    }
    window->show();
    ClickItem(window.get(), "seleccion_" + std::to_string(c.mode));
    auto* edit1 = Find<QLineEdit>(window.get(), "edit1");
    edit1->setText(QLatin1String(c.edit1));
    Find<QLineEdit>(window.get(), "edit2")->setText(QLatin1String(c.edit2));
    // The focus is parked on the cancel button first. Finding it on edit1 afterwards then shows
    // the refusal moved it there.
    Find<QPushButton>(window.get(), "BitBtn8")->setFocus();
    QTest::mouseClick(Find<QPushButton>(window.get(), "BitBtn7"), Qt::LeftButton);
    // The case is expected to be refused exactly when it names a message.
    const bool refused = *c.message != '\0';
    EXPECT_EQ(window->isVisible(), refused);
    EXPECT_EQ(State().LB_filtro_visible, !refused);
    if (refused) {
      EXPECT_EQ(messages.shown, std::vector<std::string>{c.message});
      EXPECT_EQ(window->focusWidget(), edit1);
    } else {
      // The accepted code case shows the default upper bound written back into edit2.
      EXPECT_EQ(Utf8(Find<QLineEdit>(window.get(), "edit2")->text()), "9999999");
    }
  }
}

TEST_F(SelectionWindowTest, TheHandPickedListByKeysAndClicks) {
  TFARTI window(State(), menu.get());
  window.show();
  ClickItem(&window, "seleccion_4");
  auto* b_codigo = Find<QLineEdit>(&window, "b_codigo");
  auto* b_referencia = Find<QLineEdit>(&window, "b_referencia");
  // Enter adds the article found and keeps the focus in the emptied edit.
  for (const char* code : {"9", "12", "9"}) {
    b_codigo->setFocus();
    QTest::keyClicks(b_codigo, QLatin1String(code));
    QTest::keyClick(b_codigo, Qt::Key_Return);
    EXPECT_TRUE(b_codigo->text().isEmpty());
    EXPECT_EQ(window.focusWidget(), b_codigo);
  }
  b_referencia->setFocus();
  // A reference typed into b_referencia adds that article's code, here 10, at the end of the list.
  QTest::keyClicks(b_referencia, QString::fromStdString(ReferenceOf(10)));
  QTest::keyClick(b_referencia, Qt::Key_Return);
  EXPECT_EQ(Entries(&window), (std::vector<std::string>{"9", "12", "10"}));
  // A code nobody has: nothing added, the code left to be put right.
  b_codigo->setFocus();
  QTest::keyClicks(b_codigo, QStringLiteral("999"));
  QTest::keyClick(b_codigo, Qt::Key_Return);
  // An unknown code is left in the edit so the user can correct it, and the list is unchanged.
  EXPECT_EQ(Utf8(b_codigo->text()), "999");
  EXPECT_EQ(Entries(&window), (std::vector<std::string>{"9", "12", "10"}));

  // A click on a line of the grid adds its article, once.
  QTableView* grid = window.grid()->view();
  // Row 1's first column holds the code, which is trimmed because the grid shows it padded.
  const QModelIndex second = grid->model()->index(1, 0);
  const std::string code = Utf8(second.data().toString().trimmed());
  // Clicked twice; the size check of 4 shows the second click on the same article adds nothing.
  for (int click = 0; click < 2; ++click)
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(second).center());
  std::vector<std::string> entries = Entries(&window);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[3], code);

  // Ordenado keeps the list sorted as text: 10 before 9.
  auto* ordenado = Find<QCheckBox>(&window, "Ordenado");
  // Once Ordenado is checked, the list stays in text order, so "10" sorts before "9".
  QTest::mouseClick(ordenado, Qt::LeftButton, {}, QPoint(8, ordenado->height() / 2));
  entries = Entries(&window);
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));
  EXPECT_LT(std::find(entries.begin(), entries.end(), "10"),
            std::find(entries.begin(), entries.end(), "9"));

  // A click on an entry removes it; so does Delete on the current one.
  auto* list = Find<QListWidget>(&window, "pn_seleccionados");
  QListWidgetItem* twelve = list->findItems(QStringLiteral("12"), Qt::MatchExactly).value(0);
  ASSERT_NE(twelve, nullptr);
  // A click on an entry removes it. Delete then removes the current row 0, taking the list from 4
  // entries to 2, with "12" gone.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(twelve).center());
  list->setCurrentRow(0);
  QTest::keyClick(list, Qt::Key_Delete);
  entries = Entries(&window);
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "12"), 0);

  // Two labels of each article left, in the list's order.
  Find<QSpinBox>(&window, "cantidad")->setValue(2);
  QTest::mouseClick(Find<QPushButton>(&window, "BitBtn7"), Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(Column(shell::kArticleLabels, "CODIGO"),
            (std::vector<std::string>{entries[0], entries[0], entries[1], entries[1]}));
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
}

TEST_F(SelectionWindowTest, TheScannerFileAddsOneEntryPerUnit) {
  // The collector's file beside the program: article 1 scanned 3 + 1 times, article 4 2.5
  // times (two entries), two articles with 0 and 0.4 units and a reference nobody knows.
  std::filesystem::copy_file(data_folder + "/Recogedor.sql", app + "Recogedor.sql");
  TFARTI window(State(), menu.get());
  window.show();
  ClickItem(&window, "seleccion_4");
  auto* bexist = Find<QCheckBox>(&window, "bexist");
  // Checked before reading, so the last acceptance of this test makes labels from stock rather
  // than from the count.
  bexist->setChecked(true);
  auto* scanner = Find<QPushButton>(&window, "btn_scanner");
  EXPECT_EQ(Utf8(scanner->text()), "Recogedor");

  // Declining the question reads nothing, and bexist stays visible.
  messages.answer = false;
  QTest::mouseClick(scanner, Qt::LeftButton);
  EXPECT_EQ(Entries(&window), std::vector<std::string>{});
  EXPECT_TRUE(bexist->isVisible());
  messages.answer = true;
  QTest::mouseClick(scanner, Qt::LeftButton);
  // Two asks, one for each click. Only the second click, answered yes, reads the file.
  EXPECT_EQ(messages.shown,
            (std::vector<std::string>(2, "ask: Procedemos a la lectura de Datos de RECOGEDOR? ")));
  // The units become entries with fractions dropped: 3 units of article 1 give three "1"s; 2.5 of
  // article 4 give two "4"s; the later single unit of 1 adds one more "1". The 0, the 0.4 and the
  // unknown reference add nothing.
  EXPECT_EQ(Entries(&window), (std::vector<std::string>{"1", "1", "1", "4", "4", "1"}));
  // After a successful read bexist is hidden and the focus moves to the reference search.
  EXPECT_FALSE(bexist->isVisible());
  EXPECT_EQ(window.focusWidget(), Find<QLineEdit>(&window, "b_referencia"));

  // A file that is not there: the error box, bexist back, the entries kept.
  std::filesystem::remove(app + "Recogedor.sql");
  messages.shown.clear();
  QTest::mouseClick(scanner, Qt::LeftButton);
  EXPECT_EQ(messages.shown,
            (std::vector<std::string>{
                "ask: Procedemos a la lectura de Datos de RECOGEDOR? ",
                "error: Se ha producido un Error :\rError en la Importación de Datos RECOGEDOR."}));
  EXPECT_TRUE(bexist->isVisible());
  EXPECT_EQ(Entries(&window).size(), 6u);

  // Each entry gets its labels: with bexist still checked, one per unit in stock.
  const auto stock = [&](int code) {
    TTzDbf& articles = Table(shell::kArticles);
    // Called only to position the article table on this code; its return value is not used.
    ReferenceOf(code);
    return selection::StockLabels(articles.FieldByName("EXISTENCIA").AsFloat());
  };
  // Article 1 appears in 4 entries and article 4 in 2, and each entry gets its stock's number of
  // labels.
  const size_t expected = static_cast<size_t>(4 * stock(1) + 2 * stock(4));
  QTest::mouseClick(Find<QPushButton>(&window, "BitBtn7"), Qt::LeftButton);
  EXPECT_EQ(Column(shell::kArticleLabels, "CODIGO").size(), expected);
}

TEST_F(SelectionWindowTest, TheWindowPaintsTheCountOfLabelsAndTakesNoInputWhileItFills) {
  TFARTI window(State(), menu.get());
  window.show();
  // Zeroed before accepting. The checks below need at least two paints of the count during one
  // fill.
  window.progress_interval_ms = 0;
  Find<QSpinBox>(&window, "cantidad")->setValue(25);
  auto* count = Find<QLabel>(&window, "lb_etiquetas");
  auto* bar = Find<QProgressBar>(&window, "pb_etiquetas");
  auto* cancel = Find<QPushButton>(&window, "BitBtn8");
  // Every paint of the count while the work table fills; the first time, a click on
  // "&Cancelar" and an Esc, which must not reach the window.
  std::vector<QString> painted;
  // The filter only watches the count label's paint events. It returns false, so every paint still
  // happens normally.
  struct Watch : QObject {
    std::function<void()> on_paint;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) on_paint();
      return false;
    }
  } watch;
  watch.on_paint = [&] {
    painted.push_back(count->text());
    // On the first paint only, while filling is under way, the bar must be showing. A cancel click
    // and an Escape are then sent; both must be ignored.
    if (painted.size() == 1) {
      EXPECT_TRUE(bar->isVisible());
      QTest::mouseClick(cancel, Qt::LeftButton);
      QTest::keyClick(&window, Qt::Key_Escape);
    }
  };
  count->installEventFilter(&watch);
  QTest::mouseClick(Find<QPushButton>(&window, "BitBtn7"), Qt::LeftButton);
  // Removed right after the acceptance returns, since the filter refers to the test's local state.
  count->removeEventFilter(&watch);

  EXPECT_FALSE(window.isVisible());
  // Accepted despite the cancel click and the Escape sent during the fill, which shows they were
  // ignored.
  EXPECT_EQ(window.result(), QDialog::Accepted);
  // 40 demo articles, 25 copies each, is 1000 labels.
  const int labels = 40 * 25;
  EXPECT_EQ(Table(shell::kArticleLabels).RecordCount(), labels);
  ASSERT_GE(painted.size(), 2u);
  // The last paint shows the final total formatted by the default locale, e.g. 1000 with that
  // locale's digit grouping.
  EXPECT_EQ(painted.back(), QStringLiteral("Etiquetas: ") + QLocale().toString(labels));
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(State().LB_filtro_visible);
}

TEST_F(SelectionWindowTest, EscapeAndABackgroundClickLeaveTheWorkTableCancelClosesIt) {
  const struct {
    const char* how;
    bool work_table_open;
  } cases[] = {{"escape", true}, {"background", true}, {"cancel", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    {
      // This first window's acceptance, with an upper code of 3, opens the work table and writes 3
      // labels. The scope destroys the window before the second one is made.
      TFARTI first(State(), menu.get());
      first.show();
      Find<QLineEdit>(&first, "edit2")->setText(QStringLiteral("3"));
      QTest::mouseClick(Find<QPushButton>(&first, "BitBtn7"), Qt::LeftButton);
      ASSERT_TRUE(Table(shell::kArticleLabels).Active());
    }
    TFARTI window(State(), menu.get());
    window.show();
    const std::string how = c.how;
    if (how == "escape") {
      QTest::keyClick(Find<QLineEdit>(&window, "edit1"), Qt::Key_Escape);
    } else if (how == "background") {
      // Below the last button: the window's own background.
      QTest::mouseClick(&window, Qt::LeftButton, {},
                        QPoint(window.width() / 2, window.height() - 3));
    } else {
      QTest::mouseClick(Find<QPushButton>(&window, "BitBtn8"), Qt::LeftButton);
    }
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(Table(shell::kArticleLabels).Active(), c.work_table_open);
    if (c.work_table_open) {
      // Neither Escape nor a background click emptied the 3 labels left by the first window.
      EXPECT_EQ(Table(shell::kArticleLabels).RecordCount(), 3);
    }
  }
}

TEST_F(SelectionWindowTest, AnotherStationHoldingTheWorkTableLosesNothing) {
  // The article labels are being printed at another station: emptying the work table is
  // refused, the window stays open, and both stations keep the labels. First with the work
  // table still open here from an earlier acceptance, then with it closed.
  {
    // An earlier acceptance of codes up to 5 leaves the work table open here with 5 labels.
    TFARTI window(State(), menu.get());
    window.show();
    Find<QLineEdit>(&window, "edit2")->setText(QStringLiteral("5"));
    QTest::mouseClick(Find<QPushButton>(&window, "BitBtn7"), Qt::LeftButton);
    ASSERT_FALSE(window.isVisible());
  }
  auto station = std::make_unique<engine::testing::Station>();
  // The test station opens the same file, so emptying it from this program fails with a sharing
  // violation.
  ASSERT_EQ(station->Do("use " + data_folder + "/repor_art.dbf"), "ok");
  TFARTI window(State(), menu.get());
  window.show();
  auto* accept = Find<QPushButton>(&window, "BitBtn7");
  // Accepting tries to empty the work table first. That is refused, and the window stays open with
  // the error box.
  QTest::mouseClick(accept, Qt::LeftButton);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(messages.shown, std::vector<std::string>{
                                "error: Dataset error: Error # 32 (File sharing violation)\r\n" +
                                data_folder + "/repor_art.dbf [Zap]"});
  EXPECT_EQ(Table(shell::kArticleLabels).RecordCount(), 5);
  EXPECT_EQ(station->Do("count"), "5");

  // The local copy is closed too, so the second attempt starts with the table closed. It still
  // fails, and the other station keeps its 5 labels.
  Table(shell::kArticleLabels).Close();
  messages.shown.clear();
  QTest::mouseClick(accept, Qt::LeftButton);
  EXPECT_TRUE(window.isVisible());
  ASSERT_EQ(messages.shown.size(), 1u) << ::testing::PrintToString(messages.shown);
  EXPECT_NE(messages.shown[0].find("File sharing violation"), std::string::npos)
      << messages.shown[0];
  EXPECT_EQ(station->Do("count"), "5");
  // halted_with stays 0, so the failure produced a box and not a halt of the program.
  EXPECT_EQ(halted_with, 0);

  // Once the other station lets go, the same window accepts.
  station.reset();
  messages.shown.clear();
  QTest::mouseClick(accept, Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(Table(shell::kArticleLabels).RecordCount(), 40);
  EXPECT_EQ(messages.shown, std::vector<std::string>{});

  // The customer labels: another station holds the append lock of the work table, which the
  // window appends to.
  TFCLI customers(State(), menu.get());
  customers.show();
  Find<QLineEdit>(&customers, "edit2")->setText(QStringLiteral("4"));
  QTest::mouseClick(Find<QPushButton>(&customers, "BitBtn7"), Qt::LeftButton);
  ASSERT_EQ(Table(shell::kCustomerLabels).RecordCount(), 4);
  engine::testing::Station holder;
  ASSERT_EQ(holder.Do("use " + data_folder + "/repor_cli.dbf"), "ok");
  // The holder takes the append lock; the window's inserts then fail with "Lock failed [Insert]"
  // and the 4 existing labels stay.
  ASSERT_EQ(holder.Do("alock"), "ok");
  TFCLI again(State(), menu.get());
  again.show();
  messages.shown.clear();
  QTest::mouseClick(Find<QPushButton>(&again, "BitBtn7"), Qt::LeftButton);
  EXPECT_TRUE(again.isVisible());
  EXPECT_EQ(messages.shown, std::vector<std::string>{"info: Lock failed [Insert]"});
  EXPECT_EQ(Table(shell::kCustomerLabels).RecordCount(), 4);
  EXPECT_EQ(halted_with, 0);
}

TEST_F(SelectionWindowTest, AMessageBoxDuringTheAcceptanceTakesItsAnswer) {
  // The program's own boxes: a box that "&Aceptar" shows (a refused range; a lock another
  // station holds while the labels are appended) takes the key that closes it, and the window
  // takes input again afterwards.
  WindowMessageService boxes(engine);
  engine.SetMessageService(&boxes);
  // Put the recording service back when the test leaves, including when an ASSERT returns early.
  struct Restore {
    engine::Engine& engine;
    engine::MessageService* service;
    ~Restore() { engine.SetMessageService(service); }
  } restore{engine, &messages};
  {
    // One customer acceptance opens the customer label work table before the other station takes
    // its append lock.
    TFCLI first(State(), menu.get());
    first.show();
    QTest::mouseClick(Find<QPushButton>(&first, "BitBtn7"), Qt::LeftButton);
    ASSERT_TRUE(Table(shell::kCustomerLabels).Active());
  }
  engine::testing::Station holder;
  ASSERT_EQ(holder.Do("use " + data_folder + "/repor_cli.dbf"), "ok");
  ASSERT_EQ(holder.Do("alock"), "ok");
  TFARTI articles(State(), menu.get());
  TFCLI customers(State(), menu.get());
  const struct {
    SelectionDialog* window;
    int mode;
    const char* edit1;
    const char* edit2;
    const char* box;
  } cases[] = {
      {&articles, 1, "M", "C", "El Artículo Inicial no puede ser mayor que el Final"},
      {&customers, 0, "", "", "Lock failed [Insert]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    c.window->show();
    ClickItem(c.window, "seleccion_" + std::to_string(c.mode));
    auto* edit1 = Find<QLineEdit>(c.window, "edit1");
    edit1->setText(QLatin1String(c.edit1));
    Find<QLineEdit>(c.window, "edit2")->setText(QLatin1String(c.edit2));
    QString shown;
    OnNextModal([&](QWidget* dialog) {
      // The modal must be a real QMessageBox. Its text is kept, Return is pressed, and the box has
      // to close on that key.
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      shown = box->text();
      QTest::keyClick(box, Qt::Key_Return);
      EXPECT_FALSE(box->isVisible()) << "the box did not take its key";
    });
    QTest::mouseClick(Find<QPushButton>(c.window, "BitBtn7"), Qt::LeftButton);
    EXPECT_EQ(Utf8(shown), c.box);
    EXPECT_TRUE(c.window->isVisible());
    // After the box the window is no longer filling, and it takes input again.
    EXPECT_FALSE(c.window->filling());
    // Input reaches the window again.
    QTest::keyClicks(edit1, QStringLiteral("7"));
    // The typed 7 lands at the end of edit1's text, proving keys reach the window again.
    EXPECT_TRUE(edit1->text().endsWith(u'7'));
  }
}

// From the main window's "&Filtro" to a sheet of labels: the articles with codes 5 to 12, two
// labels each, printed from the first position, every label's barcode read back from its cell.
TEST_F(SelectionWindowTest, FromFiltroToPrintedLabels) {
  for (const char* tool : {"zbarimg", "pdftoppm"}) {
    // The decoding checks below need both external tools on the PATH.
    ASSERT_FALSE(report::testing::FindOnPath(tool).empty()) << tool << " is not installed";
  }
  // shown becomes true once the selection window has appeared and been handled. It fills codes 5
  // to 12 with 2 copies and accepts.
  const auto shown = OnNextModal([](QWidget* dialog) {
    EXPECT_EQ(Utf8(dialog->objectName()), "TFARTI");
    Find<QLineEdit>(dialog, "edit1")->setText(QStringLiteral("5"));
    Find<QLineEdit>(dialog, "edit2")->setText(QStringLiteral("12"));
    Find<QSpinBox>(dialog, "cantidad")->setValue(2);
    QTest::mouseClick(Find<QPushButton>(dialog, "BitBtn7"), Qt::LeftButton);
  });
  // bitbtn6 opens the article selection window from the main window.
  QTest::mouseClick(Find<QToolButton>(menu.get(), "bitbtn6"), Qt::LeftButton);
  EXPECT_TRUE(*shown);
  // No modal is left open after the acceptance.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Both filter indicators on the main window show after the acceptance.
  EXPECT_TRUE(Find<QToolButton>(menu.get(), "LB_filtro")->isVisible());
  EXPECT_TRUE(Find<QLabel>(menu.get(), "lb_filtrada")->isVisible());
  std::vector<std::string> codes;
  std::vector<std::string> references;
  // 8 codes times 2 copies gives 16 expected labels, ordered by code and then copy.
  for (int code = 5; code <= 12; ++code) {
    for (int copy = 0; copy < 2; ++copy) {
      codes.push_back(std::to_string(code));
      references.push_back(ReferenceOf(code));
    }
  }
  EXPECT_EQ(Column(shell::kArticleLabels, "CODIGO"), codes);
  EXPECT_EQ(Column(shell::kArticleLabels, "REFERENCIA"), references);

  const std::string pdf = dir.File("etiquetas.pdf");
  // Setting PrintToFile makes the designer print into this PDF.
  menu->designer().PrintToFile = pdf;
  // The report chooser's handler clicks ESTANTERIA.QRP in its file list.
  OnNextModal([](QWidget* dialog) {
    QListWidget* files = Find<QListWidget>(dialog, "FileListBox1");
    const QList<QListWidgetItem*> found = files->findItems(QStringLiteral("ESTANTERIA.QRP"), {});
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      files->visualItemRect(found[0]).center());
  });
  QTest::mouseClick(Find<QToolButton>(menu.get(), "bsSkinButton1"), Qt::LeftButton);
  ASSERT_TRUE(std::filesystem::exists(pdf)) << "nothing printed";
  report::Layout layout;
  std::string error;
  // The layout is read back to get the label grid geometry for cutting the page into cells.
  ASSERT_TRUE(report::LoadLayoutFile(app + "Reportes/ESTANTERIA.QRP", &layout, &error)) << error;
  EXPECT_EQ(layout.data_set, "TB_REPORTES_ART");

  const int dpi = 200;
  // The resolution given to pdftoppm must match dpi, or every cell would be cut in the wrong
  // place.
  report::testing::Capture(report::testing::FindOnPath("pdftoppm") + " -r 200 -png '" + pdf +
                           "' '" + dir.File("page") + "' 2>/dev/null");
  const QImage page(QString::fromStdString(dir.File("page-1.png")));
  ASSERT_FALSE(page.isNull());
  // Millimetres to pixels at 200 dpi, rounded to nearest: 25.4 mm gives 200 px, 70 mm gives 551.
  const auto px = [&](double mm) { return static_cast<int>(mm / 25.4 * dpi + 0.5); };
  const int per_row = layout.labels.columns;
  std::vector<std::string> crops;
  // One cell more than the labels. The cell after the 16th must decode to nothing, showing no
  // extra label was printed.
  for (size_t position = 0; position < references.size() + 1; ++position) {
    // Cells fill row by row from the page's top-left: with 3 per row, position 7 is column 1 of
    // row 2.
    const int column = static_cast<int>(position) % per_row;
    const int row = static_cast<int>(position) / per_row;
    const QImage cell =
        page.copy(px(column * layout.labels.label_width), px(row * layout.labels.label_height),
                  px(layout.labels.label_width), px(layout.labels.label_height));
    crops.push_back(dir.File("cell-" + std::to_string(position) + ".png"));
    ASSERT_TRUE(cell.save(QString::fromStdString(crops.back())));
  }
  const auto decoded = report::testing::DecodeImages(crops);
  for (size_t i = 0; i < crops.size(); ++i) {
    // Each filled cell must read as an EAN-13 holding the reference; the extra cell must read
    // empty.
    const std::string expected = i < references.size() ? "EAN-13:" + references[i] : "";
    EXPECT_EQ(decoded[i].empty() ? "" : decoded[i][0], expected) << "cell " << i;
  }
}

TEST_F(SelectionWindowTest, TheCustomersByNameThroughFiltro) {
  // The first main window is destroyed before the second starts with its own arguments.
  menu.reset();
  menu = Start({"KTB CLI"});
  const auto shown = OnNextModal([](QWidget* dialog) {
    EXPECT_EQ(Utf8(dialog->objectName()), "TFCLI");
    // Name mode with B and C as bounds; 3 copies of each customer.
    ClickItem(dialog, "seleccion_1");
    Find<QLineEdit>(dialog, "edit1")->setText(QStringLiteral("B"));
    Find<QLineEdit>(dialog, "edit2")->setText(QStringLiteral("C"));
    Find<QSpinBox>(dialog, "cantidad")->setValue(3);
    QTest::mouseClick(Find<QPushButton>(dialog, "BitBtn7"), Qt::LeftButton);
  });
  QTest::mouseClick(Find<QToolButton>(menu.get(), "bitbtn6"), Qt::LeftButton);
  EXPECT_TRUE(*shown);
  EXPECT_TRUE(Find<QToolButton>(menu.get(), "LB_filtro")->isVisible());
  // The names from B up to C followed by blanks, in name order: "Café Central" goes on after
  // the C and falls outside.
  std::vector<std::string> names;
  for (const char* name :
       {"Bar La Esquina", "Bar La Esquina 13", "Bar La Esquina 25", "Bar La Esquina 37"}) {
    // Each matching name appears 3 times in a row, once for each copy.
    names.insert(names.end(), 3, name);
  }
  EXPECT_EQ(Column(shell::kCustomerLabels, "NOMBRE"), names);
  // The customer table is closed again after the acceptance.
  EXPECT_FALSE(Table(shell::kCustomers).Active());
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
}

TEST_F(SelectionWindowTest, AnUnreadableFileIsToldAndTheWindowStaysUsable) {
  // The POS files damaged under the running program: each window says so as it opens, and
  // whatever is pressed afterwards gives a message, never a halt or a damaged file.
  State().tables().CloseAll();
  // Both files are replaced by plain text that cannot be read as a table.
  for (const char* file : {"/datos_a.dbf", "/datos_c.dbf"})
    WriteText(data_folder + file, "no es una tabla");
  const struct {
    bool articles;
    const char* told;
  } cases[] = {
      {true, "info: Se ha producido un Error al abrir la tabla de artículos."},
      {false, "info: Se ha producido un Error al abrir la tabla de Clientes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    messages.shown.clear();
    std::unique_ptr<SelectionDialog> window;
    if (c.articles) {
      window = std::make_unique<TFARTI>(State(), menu.get());
    } else {
      window = std::make_unique<TFCLI>(State(), menu.get());
    }
    // The box appears while the window is being constructed, before it is shown.
    EXPECT_EQ(messages.shown, std::vector<std::string>{c.told});
    messages.shown.clear();
    window->show();
    // Mode changes, a search and an acceptance all follow the failed open. None of them may halt
    // the program.
    for (const char* mode : {"seleccion_1", "seleccion_0"})
      ClickItem(window.get(), mode);
    QTest::mouseClick(Find<QToolButton>(window.get(), "SpeedButton1"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(window.get(), "BitBtn7"), Qt::LeftButton);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(State().LB_filtro_visible);
    EXPECT_EQ(halted_with, 0);
    // "&Aceptar" was told why it could not filter.
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_NE(messages.shown.back().find("Database is not open"), std::string::npos)
        << messages.shown.back();
  }
  // The damaged article file is left as written, so nothing wrote to it.
  EXPECT_EQ(ReadText(data_folder + "/datos_a.dbf"), "no es una tabla");
}

// Starts without the demo data; each test sets up its own data folder.
class EmptyTablesTest : public UiTest {};

TEST_F(EmptyTablesTest, ASearchInAnEmptyTableSaysSoWithoutTheViewer) {
  // A data folder without POS files: the tables are created empty.
  std::filesystem::create_directories(data_folder);
  auto menu = Start();
  TFARTI articles(menu->state(), menu.get());
  articles.show();
  // The code search on empty articles and the second search on empty customers each give a box
  // instead of opening a viewer.
  QTest::mouseClick(Find<QToolButton>(&articles, "SpeedButton1"), Qt::LeftButton);
  TFCLI customers(menu->state(), menu.get());
  customers.show();
  QTest::mouseClick(Find<QToolButton>(&customers, "SpeedButton2"), Qt::LeftButton);
  EXPECT_EQ(messages.shown, (std::vector<std::string>{
                                "info: Tabla de Articulos Vacia :\rNo hay registros que buscar.",
                                "info: Tabla de Clientes Vacia :\rNo hay registros que buscar."}));
}

}  // namespace
}  // namespace rotu::ui::testing
