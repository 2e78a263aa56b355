// The table viewer and the search component, driven by keys, buttons and the mouse on demo
// data; the grid's model over a dataset; another station changing or holding the table while
// the viewer is open.
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include "engine/table/workarea.h"
#include "index/index_station.h"
#include "shell/search_component.h"
#include "shell/table_viewer.h"
#include "shell/user_messages.h"
#include "ui/dataset_grid.h"
#include "ui/dataset_model.h"
#include "ui/rec_no_label.h"
#include "ui/table_viewer_dialog.h"
#include "ui_fixture.h"

namespace rotu::ui::testing {
namespace {

// The customer search of the customer selection window.
shell::SearchColumns CustomerColumns() {
  shell::SearchColumns c;
  c.Campos = {"NOMBRE", "CODIGO"};
  c.Columnas = {"Cliente", "Código"};
  c.LongCol = {"450", "75"};
  c.Tipos = {"C", "N"};
  c.Indices = {"Datos_c2", "Datos_c1"};
  return c;
}

// Types text as a keyboard would, one character a key press (any character, not only those
// of a key of its own).
void Type(QWidget* widget, const QString& text) {
  for (const char32_t c : text.toUcs4()) {
    const QString one = QString::fromUcs4(&c, 1);
    if (c < 0x80 && QChar(c).isPrint()) {
      QTest::keyClick(widget, static_cast<char>(c));
    } else {
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, one, Qt::NoModifier);
    }
  }
}

class ViewerWindowTest : public UiTest {
 protected:
  void SetUp() override {
    MakeDemoData();
    columns = CustomerColumns();
  }

  // The viewer on the customers as the search component opens it, and its window shown.
  void Open() {
    viewer = std::make_unique<shell::TableViewer>(engine);
    viewer->SetColumns(columns);
    viewer->Query1.SetDbfFileName(data_folder + "/datos_c.dbf");
    viewer->Query1.SetHideDeletedRecs(true);
    viewer->Query1.Open();
    ASSERT_EQ(viewer->Query1.SetIndexTo(data_folder + "/datos_c.mdx"), 0);
    window = std::make_unique<TfrmVisor1>(*viewer);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    search = Find<QLineEdit>(window.get(), "ebuscar");
    grid = Find<QTableView>(window.get(), "DBGrid");
  }

  std::string Name() const {
    return shell::FromAnsi(engine, viewer->Query1.FieldByName("NOMBRE").AsString());
  }
  int Code() const { return static_cast<int>(viewer->Query1.FieldByName("CODIGO").AsInteger()); }
  // The names in the current order, the dataset left on the first.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (viewer->Query1.First(); !viewer->Query1.Eof(); viewer->Query1.Next())
      names.push_back(Name());
    viewer->Query1.First();
    return names;
  }
  // The text of a column on the grid's selected line.
  std::string Selected(int column) const {
    const QModelIndexList rows = grid->selectionModel()->selectedRows(column);
    return rows.size() == 1 ? Utf8(rows.front().data().toString()) : "<none>";
  }
  std::string Text(const char* name) const {
    return Utf8(Find<QLabel>(window.get(), name)->text());
  }
  QString Title(int column) const {
    return grid->model()->headerData(column, Qt::Horizontal).toString();
  }
  bool Underlined(int column) const {
    return grid->model()
        ->headerData(column, Qt::Horizontal, Qt::FontRole)
        .value<QFont>()
        .underline();
  }

  shell::SearchColumns columns;
  std::unique_ptr<shell::TableViewer> viewer;
  std::unique_ptr<TfrmVisor1> window;
  QLineEdit* search = nullptr;
  QTableView* grid = nullptr;
};

TEST_F(ViewerWindowTest, EachKeyFromTheSearchBoxOrTheGrid) {
  Open();
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 40u);
  const int last = static_cast<int>(names.size()) - 1;
  const struct {
    Qt::Key key;
    int from;  // the position in name order the key is pressed on
    int to;    // where it leaves the table; -1: the window closed with OK, -2: with Cancel
  } cases[] = {
      {Qt::Key_PageUp, 5, 4},    // one record, not one page
      {Qt::Key_Up, 5, 4},        //
      {Qt::Key_PageDown, 5, 6},  //
      {Qt::Key_Down, 5, 6},      //
      {Qt::Key_End, 5, last},    //
      {Qt::Key_Home, 5, 0},      //
      {Qt::Key_Up, 0, 0},        //
      {Qt::Key_Down, last, last}, {Qt::Key_F9, 7, 7},
      {Qt::Key_Left, 7, 7},     // not a key of the window: nothing moves
      {Qt::Key_Delete, 7, 7},   //
      {Qt::Key_Return, 9, -1},  //
      {Qt::Key_Enter, 9, -1},   //
      {Qt::Key_Escape, 9, -2},
  };
  for (QWidget* target : {static_cast<QWidget*>(search), static_cast<QWidget*>(grid)}) {
    for (const auto& c : cases) {
      const std::string where = Utf8(target->objectName()) + " " + std::to_string(c.key);
      window->setResult(QDialog::Rejected);
      window->show();
      search->setText(QStringLiteral("AB"));
      search->setCursorPosition(1);
      viewer->First();
      viewer->MoveBy(c.from);
      target->setFocus();
      QTest::keyClick(target, c.key);
      if (c.to >= 0) {
        EXPECT_TRUE(window->isVisible()) << where;
        EXPECT_EQ(Name(), names[static_cast<size_t>(c.to)]) << where;
        // The grid shows the record on its selected line, and the keys never edit the box.
        EXPECT_EQ(Selected(0), Name()) << where;
        EXPECT_EQ(Utf8(search->text()), "AB") << where;
        EXPECT_EQ(search->cursorPosition(), 1) << where;
        // A move puts the focus in the search box; other keys leave it where it was.
        const bool moved = c.key != Qt::Key_Left && c.key != Qt::Key_Delete;
        EXPECT_EQ(window->focusWidget(), moved ? search : target) << where;
      } else {
        EXPECT_FALSE(window->isVisible()) << where;
        EXPECT_EQ(window->result(), c.to == -1 ? QDialog::Accepted : QDialog::Rejected) << where;
        EXPECT_EQ(Name(), names[static_cast<size_t>(c.from)]) << where;
      }
    }
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ViewerWindowTest, ButtonsMoveAndPutTheFocusBackInTheSearchBox) {
  Open();
  const std::vector<std::string> names = Names();
  const struct {
    const char* button;
    int to;
  } cases[] = {{"btn_ultimo", 39}, {"btn_anterior", 38}, {"btn_inicio", 0}, {"btn_siguiente", 1}};
  for (const auto& c : cases) {
    grid->setFocus();
    QTest::mouseClick(Find<QToolButton>(window.get(), c.button), Qt::LeftButton);
    EXPECT_EQ(Name(), names[static_cast<size_t>(c.to)]) << c.button;
    EXPECT_EQ(window->focusWidget(), search) << c.button;
  }
  // The status bar follows: the physical record number and the record count.
  EXPECT_EQ(Text("estado_panel0"),
            "Registro : " + std::to_string(viewer->Query1.RecNo()) + " de 40");
  EXPECT_EQ(Text("RecNoLabel1"), std::to_string(viewer->Query1.RecNo()) + " de 40");
  // A click on a line goes to its record; a double click takes it.
  const QRect third = grid->visualRect(grid->model()->index(3, 0));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, third.center());
  EXPECT_EQ(Selected(0), Name());
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, third.center());
  EXPECT_EQ(window->result(), QDialog::Accepted);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(ViewerWindowTest, TypingFindsAsYouTypeWithTheCharactersTheColumnTakes) {
  // Four columns of the four types, all ordered by name so that F10 reaches each.
  columns.Campos = {"NOMBRE", "CODIGO", "ULT_COMPRA", "NIF"};
  columns.Columnas = {"Cliente", "Código", "Compra", "NIF"};
  columns.LongCol = {"", "", "", ""};
  columns.Tipos = {"C", "N", "D", "R"};
  columns.Indices = {"Datos_c2", "Datos_c2", "Datos_c2", "Datos_c2"};
  Open();
  const char* typed = "bar w/1*ñ€Ω";
  const char* entered[] = {"BAR W/1*Ñ€", "1*", "/1", "BAR /1*Ñ€"};
  for (int column = 0; column < 4; ++column) {
    Type(search, QString::fromUtf8(typed));
    EXPECT_EQ(Utf8(search->text()), entered[column]) << column;
    // Backspace works for every type.
    QTest::keyClick(search, Qt::Key_Backspace);
    EXPECT_EQ(search->text().size(), QString::fromUtf8(entered[column]).size() - 1) << column;
    QTest::keyClick(search, Qt::Key_F10);
    EXPECT_EQ(search->text(), QString()) << column;
  }
  // Pasted text goes through the same filter: here into the name column again.
  QApplication::clipboard()->setText(QString::fromUtf8("comercial\tnúñez"));
  QTest::keyClick(search, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Utf8(search->text()), "COMERCIALNÚÑEZ");
  search->clear();
  Type(search, QStringLiteral("BAR"));
  EXPECT_EQ(Name(), "Bar La Esquina");
  EXPECT_EQ(Selected(0), "Bar La Esquina");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ViewerWindowTest, F10MovesTheSearchColumnAndItsMarks) {
  Open();
  EXPECT_EQ(Utf8(window->windowTitle()), "Visor de tablas");
  EXPECT_EQ(Title(0), QStringLiteral("[Cliente]"));
  EXPECT_TRUE(Underlined(0));
  EXPECT_EQ(Title(1), Q("Código"));
  EXPECT_FALSE(Underlined(1));
  EXPECT_EQ(grid->columnWidth(0), 450);
  EXPECT_EQ(grid->columnWidth(1), 75);
  EXPECT_EQ(Name(), "Ana Martínez Peña");  // by name
  EXPECT_EQ(Utf8(Find<QGroupBox>(window.get(), "GroupBox1")->title()), " Buscar Cliente :");
  EXPECT_EQ(Text("estado_panel1"), " Indice Activo: Cliente");
  EXPECT_FALSE(Find<QToolButton>(window.get(), "btn_actualiza")->isVisible());
  EXPECT_TRUE(Find<QToolButton>(window.get(), "btn_indice")->isVisible());

  Type(search, QStringLiteral("HOTEL"));
  QTest::keyClick(search, Qt::Key_F10);
  EXPECT_EQ(search->text(), QString());
  EXPECT_EQ(Title(0), QStringLiteral("Cliente"));
  EXPECT_FALSE(Underlined(0));
  EXPECT_EQ(Title(1), Q("[Código]"));
  EXPECT_TRUE(Underlined(1));
  EXPECT_EQ(Utf8(Find<QGroupBox>(window.get(), "GroupBox1")->title()), " Buscar Código :");
  EXPECT_EQ(Text("estado_panel1"), " Indice Activo: Código");
  EXPECT_EQ(grid->currentIndex().column(), 1);
  EXPECT_EQ(window->focusWidget(), search);
  QTest::keyClick(search, Qt::Key_Home);
  EXPECT_EQ(Code(), 1);  // by code
  Type(search, QStringLiteral("17"));
  EXPECT_EQ(Code(), 17);

  QTest::mouseClick(Find<QToolButton>(window.get(), "btn_indice"), Qt::LeftButton);
  EXPECT_EQ(Title(0), QStringLiteral("[Cliente]"));
  EXPECT_TRUE(Underlined(0));
  EXPECT_FALSE(Underlined(1));
  EXPECT_EQ(Text("estado_panel1"), " Indice Activo: Cliente");
}

TEST_F(ViewerWindowTest, F11FiltersTheNameColumnAndShowsAllAgain) {
  Open();
  Type(search, QStringLiteral("s.l"));
  QTest::keyClick(search, Qt::Key_F11);
  EXPECT_EQ(Text("estado_panel2"), " TABLA FILTRADA");
  EXPECT_FALSE(Find<QToolButton>(window.get(), "btn_filtrar")->isVisible());
  EXPECT_TRUE(Find<QToolButton>(window.get(), "btn_filtrado")->isVisible());
  EXPECT_EQ(search->text(), QString());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Comercial Núñez S.L.", "Comercial Núñez S.L. 17",
                                               "Comercial Núñez S.L. 29"}));
  EXPECT_EQ(grid->model()->rowCount(), 3);
  EXPECT_EQ(Selected(0), "Comercial Núñez S.L.");

  QTest::mouseClick(Find<QToolButton>(window.get(), "btn_filtrado"), Qt::LeftButton);
  EXPECT_EQ(Text("estado_panel2"), "");
  EXPECT_TRUE(Find<QToolButton>(window.get(), "btn_filtrar")->isVisible());
  EXPECT_FALSE(Find<QToolButton>(window.get(), "btn_filtrado")->isVisible());
  EXPECT_EQ(Names().size(), 40u);
  EXPECT_GT(grid->model()->rowCount(), 3);

  // The code column cannot be filtered: the message, and nothing else.
  QTest::keyClick(search, Qt::Key_F10);
  Type(search, QStringLiteral("1"));
  QTest::keyClick(search, Qt::Key_F11);
  EXPECT_EQ(messages.shown, std::vector<std::string>{"plain: Imposible Filtrar :\r"
                                                     "Solo se pueden Filtrar campos de tipo "
                                                     "Caracter."});
  EXPECT_EQ(Text("estado_panel2"), "");
  EXPECT_EQ(search->text(), QStringLiteral("1"));
}

TEST_F(ViewerWindowTest, QuotesAndOddCharactersInTheSearchBox) {
  Open();
  const struct {
    QString typed;
    int kept;  // records the filter keeps; -1: refused with the message
  } cases[] = {
      {QStringLiteral("'"), 0},
      {QStringLiteral("\""), 0},
      {QStringLiteral("\\"), 0},
      {QStringLiteral("'\""), -1},
      {QString(300, u'X'), 0},
      {QString::fromUtf8("Ñ"), 0},
      {QString::fromUtf8("S.L. 17"), 1},
      {QString::fromUtf8("\xF0\x9F\x98\x80Ω"), -2},  // nothing enters the box
  };
  for (const auto& c : cases) {
    messages.shown.clear();
    search->clear();
    Type(search, c.typed);
    if (c.kept == -2) {
      EXPECT_EQ(search->text(), QString());
      continue;
    }
    EXPECT_EQ(search->text(), c.typed);
    QTest::keyClick(search, Qt::Key_F11);
    if (c.kept < 0) {
      EXPECT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(Text("estado_panel2"), "");
      continue;
    }
    EXPECT_TRUE(messages.shown.empty()) << Utf8(c.typed) << ": " << messages.shown.front();
    EXPECT_EQ(Text("estado_panel2"), " TABLA FILTRADA");
    EXPECT_EQ(grid->model()->rowCount(), c.kept) << Utf8(c.typed);
    QTest::keyClick(search, Qt::Key_F11);
    EXPECT_EQ(Names().size(), 40u);
  }
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(halted_with, 0);
}

TEST_F(ViewerWindowTest, AnotherStationsChangesShowAfterF9OrAMove) {
  Open();
  // Eight lines from the first: the record found is not among them, and comes on the first line.
  window->grid()->model().SetLineCount(8);
  QTest::keyClick(search, Qt::Key_Home);
  Type(search, QStringLiteral("HOTEL"));
  EXPECT_EQ(Name(), "Hotel Las Dunas");
  const int line = grid->currentIndex().row();
  EXPECT_EQ(line, 0);
  const auto shown = [&](int below) {
    return Utf8(grid->model()->index(line + below, 0).data().toString());
  };
  EXPECT_EQ(shown(3), "José Luis Ibáñez");
  engine::testing::IndexStation station;
  ASSERT_EQ(station.Do("use " + data_folder + "/datos_c.dbf"), "ok");
  ASSERT_EQ(station.Do("setindex " + data_folder + "/datos_c.mdx"), "ok");
  ASSERT_EQ(station.Do("append 41 Hotelito"), "ok");
  ASSERT_EQ(station.Do("replace 12 Supermercado"), "ok");  // renames a customer
  QTest::keyClick(search, Qt::Key_F9);
  // The active record stays; the new one shows in its place among the lines after it.
  EXPECT_EQ(Name(), "Hotel Las Dunas");
  EXPECT_EQ(grid->currentIndex().row(), line);
  EXPECT_EQ(shown(3), "Hotelito");
  EXPECT_EQ(shown(4), "José Luis Ibáñez");
  EXPECT_EQ(Text("estado_panel0"), "Registro : 11 de 41");
  for (int i = 0; i < 3; ++i)
    QTest::keyClick(search, Qt::Key_Down);
  EXPECT_EQ(Name(), "Hotelito");
  EXPECT_EQ(Selected(0), "Hotelito");
  EXPECT_EQ(Text("estado_panel0"), "Registro : 41 de 41");
  search->clear();
  Type(search, QStringLiteral("SUPERMERCADO"));
  EXPECT_EQ(Name(), "Supermercado");
  EXPECT_EQ(Selected(0), "Supermercado");
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_EQ(station.Do("check"), "clean");
}

TEST_F(ViewerWindowTest, AStationWritingTheIndexTooLongIsToldAndTheViewerGoesOn) {
  Open();
  engine::testing::IndexStation station;
  ASSERT_EQ(station.Do("use " + data_folder + "/datos_c.dbf"), "ok");
  ASSERT_EQ(station.Do("setindex " + data_folder + "/datos_c.mdx"), "ok");
  ASSERT_EQ(station.Do("write"), "ok");
  // The read waits for the writer, then gives up with the engine's message.
  QTest::keyClick(search, Qt::Key_End);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].find("Cannot lock index semaphore file"), std::string::npos)
      << messages.shown[0];
  EXPECT_EQ(halted_with, 0);
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(station.Do("unwrite"), "ok");
  QTest::keyClick(search, Qt::Key_End);
  EXPECT_EQ(Name(), "Supermercado Álvarez 36");
  EXPECT_EQ(Selected(0), Name());
}

// --- The search component through its window
// -------------------------------------------------------

TEST_F(ViewerWindowTest, EjecutarHandsBackWhatTheUserTook) {
  shell::TFBusca1 busca(engine);
  UseViewerWindow(busca, nullptr);
  busca.Path = data_folder;
  busca.Tabla = "DATOS_P.DBF";
  busca.Indice = "DATOS_P.MDX";
  busca.Titulo = "Busqueda en el Fichero de Proveedores";
  busca.Retorno = "CODIGO";
  busca.columns = {{"NOMBRE", "CODIGO"},
                   {"Proveedor", "Código"},
                   {"450", "75"},
                   {"C", "N"},
                   {"Datos_p2", "Datos_p1"}};
  const struct {
    const char* retorno;
    QString typed;
    Qt::Key key;
    std::vector<std::string> registro;
  } cases[] = {
      {"CODIGO", QStringLiteral("BOD"), Qt::Key_Return, {"3"}},
      {"CODIGO", QStringLiteral("LAC"), Qt::Key_Escape, {}},
      {"", QStringLiteral("L"), Qt::Key_Return, {"4"}},  // the record number
      {" nombre", QStringLiteral("ACE"), Qt::Key_Return, {"Aceites del Sur S.L."}},
  };
  for (const auto& c : cases) {
    busca.Retorno = c.retorno;
    busca.Registro = {"antes"};
    std::string title;
    OnNextModal([&](QWidget* dialog) {
      title = Utf8(dialog->windowTitle());
      auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("ebuscar"));
      Type(box, c.typed);
      QTest::keyClick(box, c.key);
    });
    busca.Ejecutar();
    EXPECT_EQ(title, "Busqueda en el Fichero de Proveedores");
    EXPECT_EQ(busca.Registro, c.registro) << Utf8(c.typed);
  }
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(engine::CurrentWorkArea(engine), nullptr);
}

// --- The grid's model over any dataset -----------------------------------------------------------

TEST_F(ViewerWindowTest, ModelHoldsTheLinesAroundTheActiveRecordAndFollowsIt) {
  MakeDemoData(200);
  dataset::TTzDbf table(engine, "ARTICULOS");
  table.SetDbfFileName(data_folder + "/datos_a.dbf");
  table.SetHideDeletedRecs(true);
  table.Open();
  ASSERT_TRUE(table.SetOrderToTag("DATOS_A1"));
  DatasetModel model(table);
  model.SetColumns({{"CODIGO", QStringLiteral("Código")},
                    {"descripcio", QStringLiteral("Descripción")},
                    {"PVP_EU", QStringLiteral("PVP")},
                    {"NO_EXISTE", QStringLiteral("?")}});
  model.SetLineCount(5);
  const auto codes = [&] {
    std::vector<int> out;
    for (int line = 0; line < model.rowCount(); ++line)
      out.push_back(model.index(line, 0).data().toInt());
    return out;
  };
  const auto code = [&] { return static_cast<int>(table.FieldByName("CODIGO").AsInteger()); };
  table.First();
  EXPECT_EQ(codes(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(model.ActiveLine(), 0);
  // Within the lines the active record moves down; past them the lines follow it.
  for (int i = 0; i < 4; ++i)
    table.Next();
  EXPECT_EQ(model.ActiveLine(), 4);
  EXPECT_EQ(codes(), (std::vector<int>{1, 2, 3, 4, 5}));
  table.Next();
  EXPECT_EQ(model.ActiveLine(), 4);
  EXPECT_EQ(codes(), (std::vector<int>{2, 3, 4, 5, 6}));
  table.Last();
  EXPECT_EQ(model.ActiveLine(), 4);
  EXPECT_EQ(model.index(4, 0).data().toInt(), code());
  // A jump keeps the line the active record is on: the first one after First.
  table.First();
  EXPECT_EQ(model.ActiveLine(), 0);
  table.MoveBy(94);
  EXPECT_EQ(code(), 95);
  EXPECT_EQ(model.ActiveLine(), 0);
  // Deleted articles (every 97th in the demo data) are not among the lines.
  EXPECT_EQ(codes(), (std::vector<int>{95, 96, 98, 99, 100}));
  table.Next();
  table.Next();
  EXPECT_EQ(code(), 98);
  EXPECT_EQ(model.ActiveLine(), 2);
  // Texts as a user reads them; a field the table lacks is an empty column.
  const int active = model.ActiveLine();
  const QString price = model.index(active, 2).data().toString();
  EXPECT_TRUE(price.contains(QChar(engine.settings.dates.decimal_separator))) << Utf8(price);
  EXPECT_EQ(
      model.index(active, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
      Qt::AlignRight);
  EXPECT_EQ(model.index(active, 1).data().toString(),
            Q(shell::FromAnsi(engine, table.FieldByName("DESCRIPCIO").AsString())));
  EXPECT_EQ(model.index(active, 3).data().toString(), QString());
  // A filter, a new order.
  ASSERT_TRUE(table.SetFilterTo("CODIGO<=3"));
  EXPECT_EQ(codes(), (std::vector<int>{1, 2, 3}));
  ASSERT_TRUE(table.SetFilterTo(""));
  ASSERT_TRUE(table.SetOrderToTag("DATOS_A2"));
  table.First();
  EXPECT_EQ(model.rowCount(), 5);
  EXPECT_EQ(model.index(0, 1).data().toString(),
            Q(shell::FromAnsi(engine, table.FieldByName("DESCRIPCIO").AsString())));
  table.Close();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.ActiveLine(), -1);
}

TEST_F(ViewerWindowTest, RecordNumberLabelFollowsItsDataset) {
  dataset::TTzDbf table(engine, "PROVEEDORES");
  table.SetDbfFileName(data_folder + "/datos_p.dbf");
  TRecNoLabel label;
  EXPECT_EQ(label.text(), QStringLiteral("0 : 0"));
  EXPECT_EQ(label.alignment() & Qt::AlignRight, Qt::AlignRight);
  label.SetDataSource(&table);
  EXPECT_EQ(label.Position(), -1);
  EXPECT_EQ(label.text(), QStringLiteral("0 : 0"));
  table.Open();
  EXPECT_EQ(label.text(), QStringLiteral("1 : 6"));
  table.Last();
  EXPECT_EQ(label.text(), QStringLiteral("6 : 6"));
  label.SetFormatStr("%d de %d");
  EXPECT_EQ(label.text(), QStringLiteral("6 de 6"));
  label.SetPosition(3);
  EXPECT_EQ(table.RecNo(), 3);
  EXPECT_EQ(label.Position(), 3);
  EXPECT_EQ(label.text(), QStringLiteral("3 de 6"));
  label.SetFormatStr("   ");
  EXPECT_EQ(label.FormatStr(), "%d : %d");
  table.Close();
  EXPECT_EQ(label.text(), QStringLiteral("0 : 0"));
  label.SetPosition(2);  // nothing to move
  EXPECT_EQ(label.Position(), -1);
}

}  // namespace
}  // namespace rotu::ui::testing
