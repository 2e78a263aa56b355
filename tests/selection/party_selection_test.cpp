// Customer and supplier selection without their windows.
#include <gtest/gtest.h>

#include "engine/index/index_engine.h"
#include "engine/table/station.h"
#include "engine/table/workarea.h"
#include "selection/party_selection.h"
#include "shell/shell_fixture.h"
#include "shell/xbase_text.h"

namespace rotu::selection {
namespace {

using shell::testing::ShellTest;

// The fixture links a main window and seeds five customers. They are inserted out of code order
// (4, 1, 3, 2, 5), and their names mix case, an accent and a quote. The ranges and label lists
// below depend on exactly these five.
class PartySelectionTest : public ShellTest {
 protected:
  PartySelectionTest() {
    main = LinkedMain({"KTB CLI"});
    dataset::TTzDbf& customers = main->tables().Get(shell::kCustomers);
    for (const auto& [code, name] :
         std::vector<std::pair<std::string, std::string>>{{"4", "Bodega Ana"},
                                                          {"1", "Café Central"},
                                                          {"3", "C"},
                                                          {"2", "bar en minúsculas"},
                                                          {"5", "D'Angelo"}}) {
      AddRecord(customers, {{"CODIGO", code}, {"NOMBRE", name}});
    }
  }

  // The customer labels table is the work table that BitBtn7Click fills.
  dataset::TTzDbf& Work() { return main->tables().Get(shell::kCustomerLabels); }
  std::vector<std::string> Labels() {
    // The expected lists follow append order: a later selection's codes come after every label of
    // an earlier one.
    Work().SetOrderToTag("");
    return Column(Work(), "CODIGO");
  }
  // Each call replaces the held window, so a reference from an earlier Window() dangles
  // afterwards. seleccionClick picks the mode before any button is used.
  PartySelection& Window(int mode) {
    window = std::make_unique<PartySelection>(*main, Party::kCustomers);
    EXPECT_TRUE(window->FormCreate());
    window->seleccionClick(mode);
    return *window;
  }

  std::unique_ptr<shell::MainWindow> main;
  std::unique_ptr<PartySelection> window;
};

TEST_F(PartySelectionTest, TheSearchFollowsTheModeAndReturnsTheCodeOrTheName) {
  const struct {
    int mode;
    const char* retorno;
    shell::SearchColumns columns;
    const char* written;
  } cases[] = {
      {kPartyByCode,
       "CODIGO",
       {{"CODIGO", "NOMBRE"},
        {"Código", "Cliente"},
        {"75", "450"},
        {"N", "C"},
        {"Datos_c1", "Datos_c2"}},
       "4"},
      {kPartyByName,
       "NOMBRE",
       {{"NOMBRE", "CODIGO"},
        {"Cliente", "Código"},
        {"450", "75"},
        {"C", "N"},
        {"Datos_c2", "Datos_c1"}},
       "Bodega Ana"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.retorno);
    PartySelection& w = Window(c.mode);
    bool accept = true;
    // The viewer dialog is replaced: it moves to row 1 and answers with accept. With accept false,
    // the second button must report failure and leave edit2 as typed.
    w.FBusca1.ShowViewer = [&](shell::TableViewer& viewer) {
      return viewer.Query1.Go(1) && accept;  // "Bodega Ana", code 4
    };
    EXPECT_EQ(w.FBusca1.Path, data_folder);
    ASSERT_TRUE(w.SpeedButton1Click());
    EXPECT_EQ(w.edit1, c.written);
    EXPECT_EQ(w.FBusca1.Retorno, c.retorno);
    // In name mode the columns are swapped, putting the name field, its header, its width of 450
    // and index Datos_c2 first.
    EXPECT_EQ(w.FBusca1.columns.Campos, c.columns.Campos);
    EXPECT_EQ(w.FBusca1.columns.Columnas, c.columns.Columnas);
    EXPECT_EQ(w.FBusca1.columns.LongCol, c.columns.LongCol);
    EXPECT_EQ(w.FBusca1.columns.Tipos, c.columns.Tipos);
    EXPECT_EQ(w.FBusca1.columns.Indices, c.columns.Indices);
    EXPECT_EQ(w.seleccion(), c.mode);
    accept = false;
    w.edit2 = "9";
    EXPECT_FALSE(w.SpeedButton2Click());
    EXPECT_EQ(w.edit2, "9");
  }
  // The supplier window's own texts.
  PartySelection suppliers(*main, Party::kSuppliers);
  ASSERT_TRUE(suppliers.FormCreate());
  // ConfigureSearch fills FBusca1 directly, with no button click and no viewer.
  suppliers.ConfigureSearch(kPartyByName);
  EXPECT_EQ(suppliers.FBusca1.Titulo, "Busqueda en el Fichero de Proveedores");
  EXPECT_EQ(suppliers.FBusca1.Tabla, "DATOS_P.DBF");
  EXPECT_EQ(suppliers.FBusca1.columns.Columnas, (std::vector<std::string>{"Proveedor", "Código"}));
  EXPECT_EQ(suppliers.FBusca1.columns.Indices, (std::vector<std::string>{"Datos_p2", "Datos_p1"}));
  // Neither mode nor the supplier window showed any message during the whole test.
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
}

TEST_F(PartySelectionTest, RangesCopiesAndAppending) {
  PartySelection& codes = Window(kPartyByCode);
  // Three copies per customer give 5 × 3 = 15 labels, grouped and ascending by code although
  // customers were inserted as 4, 1, 3, 2, 5.
  codes.cantidad = "3";
  ASSERT_TRUE(codes.BitBtn7Click());
  // Empty code bounds are replaced by the defaults 0 and 9999999, and the defaults are written
  // back to the edits.
  EXPECT_EQ(codes.edit1, "0");
  EXPECT_EQ(codes.edit2, "9999999");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"1", "1", "1", "2", "2", "2", "3", "3", "3", "4",
                                                "4", "4", "5", "5", "5"}));
  // After a selection the customers table is left closed and the main window shows its filter
  // label.
  EXPECT_FALSE(main->tables().Get(shell::kCustomers).Active());
  EXPECT_TRUE(main->LB_filtro_visible);

  // Names from B to C (compared by bytes at 50 characters): "C" but not "Café Central", and
  // lower case falls outside. The work table still open: appended after the first selection.
  PartySelection& names = Window(kPartyByName);
  EXPECT_EQ(names.edit_max_length, 50);
  names.edit1 = "B";
  names.edit2 = "C";
  ASSERT_TRUE(names.BitBtn7Click());
  // 15 + 2: "Bodega Ana" (4) and "C" (3) fall in range. The upper bound is "C" padded with spaces
  // to 50, so "Café Central" exceeds it at its second byte ('a' above ' '). "bar…" and "D'Angelo"
  // are also above it.
  EXPECT_EQ(Labels().size(), 17u);
  EXPECT_EQ(Labels()[15], "4");
  EXPECT_EQ(Labels()[16], "3");

  // A quote in a name bound.
  PartySelection& quote = Window(kPartyByName);
  // The single quote forces the other quote kind around the literal, so exactly "D'Angelo" (code
  // 5) is matched and appended last.
  quote.edit1 = "D'Angelo";
  quote.edit2 = "D'Angelo";
  ASSERT_TRUE(quote.BitBtn7Click());
  EXPECT_EQ(Labels().back(), "5");
  EXPECT_EQ(messages.shown, std::vector<std::string>{});

  // Cancel closes the work table; opening it again empties it.
  Window(kPartyByCode).BitBtn8Click();
  EXPECT_FALSE(Work().Active());
  main->tables().Get(shell::kCustomers).Open();
  Work().Open();
  // Zero records confirm that the labels appended above did not survive the cancel and reopen.
  EXPECT_EQ(Work().RecordCount(), 0);
}

// The work table is filled in bulk while this station has it alone; once another station has
// it open, label by label under the append lock. Either way every label is there and its index
// holds each once.
TEST_F(PartySelectionTest, AWorkTableAnotherStationHasOpenIsFilledLabelByLabel) {
  // The second engine process opens files on its own and answers text commands. "count" reports
  // the record count of the table it has open.
  engine::testing::Station other;
  ASSERT_EQ(other.Do("count"), "0");  // started: it holds none of this process's files
  // The work table's area is selected before CheckIndex, so the faults returned are those of the
  // labels index.
  const auto index_faults = [this] {
    engine::Select(engine, Work().WorkAreaNumber());
    return engine::CheckIndex(engine);
  };
  // The first run has the table alone and fills it in bulk, one label per customer.
  ASSERT_TRUE(Window(kPartyByCode).BitBtn7Click());
  EXPECT_EQ(Labels().size(), 5u);
  EXPECT_EQ(index_faults(), std::vector<std::string>{});
  // From here the other station has the file open, so the next selection appends label by label.
  ASSERT_EQ(other.Do("use " + data_folder + "/repor_cli.dbf"), "ok");
  PartySelection& again = Window(kPartyByCode);
  again.cantidad = "2";
  ASSERT_TRUE(again.BitBtn7Click());
  // 5 labels from the first run plus 5 × 2 from the second gives 15, all visible to the other
  // station through its own open.
  EXPECT_EQ(other.Do("count"), "15");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"1", "2", "3", "4", "5", "1", "1", "2", "2", "3",
                                                "3", "4", "4", "5", "5"}));
  EXPECT_EQ(index_faults(), std::vector<std::string>{});
}

TEST_F(PartySelectionTest, RefusalsAndOpenFailure) {
  const struct {
    int mode;
    const char* edit1;
    const char* edit2;
    const char* cantidad;
    std::string message;
  } cases[] = {
      {kPartyByName, "Z", "A", "1", "info: El Cliente Inicial no puede ser mayor que el Final"},
      {kPartyByCode, "9", "1", "1", "info: El Código Inicial no puede ser mayor que el final"},
      {kPartyByCode, "1,5", "", "1", "error: '1,5' is not a valid integer value"},
      {kPartyByCode, "", "", "uno", "error: 'uno' is not a valid integer value"},
      {kPartyByName, "'\"", "", "1", "info: " + std::string(shell::kBothQuotesMessage)},
  };
  // Every case is refused: exactly one message is shown, the work table stays closed and the
  // filter label stays hidden.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Messages are cleared per case so each expects exactly its own text. The prefix is "info:"
    // for order and quote refusals and "error:" for a bad integer.
    messages.shown.clear();
    PartySelection& w = Window(c.mode);
    w.edit1 = c.edit1;
    w.edit2 = c.edit2;
    // The copy count is validated as an integer too, so "uno" is refused even with empty bounds.
    w.cantidad = c.cantidad;
    EXPECT_FALSE(w.BitBtn7Click());
    EXPECT_EQ(messages.shown, std::vector<std::string>{c.message});
    EXPECT_FALSE(Work().Active());
    EXPECT_FALSE(main->LB_filtro_visible);
  }

  messages.shown.clear();
  // All tables are closed before the supplier file is overwritten with plain text. FormCreate must
  // then fail to open it and report the error.
  main->tables().CloseAll();
  WriteText(data_folder + "/datos_p.dbf", "no es una tabla");
  PartySelection suppliers(*main, Party::kSuppliers);
  EXPECT_FALSE(suppliers.FormCreate());
  EXPECT_EQ(
      messages.shown,
      std::vector<std::string>{"info: Se ha producido un Error al abrir la tabla de Proveedores."});
}

// With the engine's error reporting on, an invalid filter would end the program: no text typed
// into a bound may make one.
TEST_F(PartySelectionTest, QuotesInBoundsNeverHaltTheProgram) {
  int halts = 0;
  // The handler counts halts instead of letting them end the test process.
  engine.SetHaltHandler([&halts](uint16_t, const std::string&, const std::string&) { ++halts; });
  engine.ErrorReportingOn();
  // None of these bounds holds both quote kinds, so each can be quoted with the other kind and
  // every selection is accepted.
  for (const char* bound : {"D'Angelo", "O\"Neill", "'", "\"", "a'b'c"}) {
    PartySelection& w = Window(kPartyByName);
    w.edit1 = bound;
    w.edit2 = "zzz";
    EXPECT_TRUE(w.BitBtn7Click()) << bound;
  }
  EXPECT_EQ(halts, 0);
  EXPECT_FALSE(engine.halted());
}

}  // namespace
}  // namespace rotu::selection
