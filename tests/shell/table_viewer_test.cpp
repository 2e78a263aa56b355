// The table viewer's and the search component's logic over small tables: what the search box
// takes, the filter built from it, the searches, the change of search column, and what a search
// hands back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/table/dates.h"
#include "engine/table/workarea.h"
#include "index/index_station.h"
#include "shell/dataset_text.h"
#include "shell/search_component.h"
#include "shell/search_text.h"
#include "shell/table_viewer.h"
#include "shell/user_messages.h"
#include "shell_fixture.h"

namespace rotu::shell {
namespace {

using testing::ShellTest;

// --- What the search box takes ---------------------------------------------------------------

TEST(SearchTextTest, CharactersEachTypeTakesUpperCased) {
  // Each case gives the column's type letter, the text typed and what the box keeps. "N" keeps
  // digits and "*". "D" keeps digits and "/". "R" drops "w" and "W". "C" keeps everything the code
  // page can hold. An empty type behaves like "C".
  const struct {
    const char* type;
    const char* typed;
    const char* entered;
  } cases[] = {
      {"N", "12ab*3/-.", "12*3"},
      {"D", "31/12ab*-", "31/12"},
      {"C", "garcía ñu €'\"\\", "GARCÍA ÑU €'\"\\"},
      {"R", "wWaw-1", "A-1"},
      // Letters whose upper case the code page lacks, or that have none, stay as they are.
      {"C", "µßÿšœž", "µßŸŠŒŽ"},
      // Nothing the tables' text cannot hold: other scripts, emoji, control characters.
      {"C",
       "aΩ\xF0\x9F\x98\x80\t\x7F"
       "b\xC2\x85",
       "AB"},
      // Invalid UTF-8 is dropped.
      {"C",
       "a\xFF\xC3"
       "b",
       "AB"},
      {"", "x", "X"},
  };
  for (const auto& c : cases) {
    // The last argument is the code page that upper-casing and filtering follow, Windows-1252
    // here.
    EXPECT_EQ(SearchInput(SearchTypeOf(c.type), c.typed, 1252), c.entered)
        << c.type << " " << c.typed;
  }
}

// The filter is AT(text,field)<>0. The text is quoted with single quotes unless it holds one, and
// then with double quotes. A text with both kinds is refused. An all-blank text gives nothing. A
// text longer than the field gives the always-false ".F.". A text that fits the field but makes
// too long an expression is refused.
TEST(SearchTextTest, FilterExpressionFromTheText) {
  const struct {
    std::string text;
    int width;
    SearchFilter::Result result;
    std::string expression;
  } cases[] = {
      {"ANA", 50, SearchFilter::Result::kApply, "AT('ANA',NOMBRE)<>0"},
      // The text as typed, blanks kept.
      {" ANA ", 50, SearchFilter::Result::kApply, "AT(' ANA ',NOMBRE)<>0"},
      {"O'BRIEN", 50, SearchFilter::Result::kApply, "AT(\"O'BRIEN\",NOMBRE)<>0"},
      {"SAY \"HI\"", 50, SearchFilter::Result::kApply, "AT('SAY \"HI\"',NOMBRE)<>0"},
      {"A\\B", 50, SearchFilter::Result::kApply, "AT('A\\B',NOMBRE)<>0"},
      {"ANA'S \"CAFE\"", 50, SearchFilter::Result::kRefused, ""},
      {"   ", 50, SearchFilter::Result::kNothing, ""},
      // Longer than the field: no record holds it.
      {"ABCDEF", 5, SearchFilter::Result::kApply, ".F."},
      // Fits the field, but not an expression.
      {std::string(241, 'A'), 250, SearchFilter::Result::kRefused, ""},
  };
  for (const auto& c : cases) {
    const SearchFilter filter = MakeSearchFilter("NOMBRE", c.width, c.text);
    EXPECT_EQ(filter.result, c.result) << c.text;
    EXPECT_EQ(filter.expression, c.expression) << c.text;
    // A message comes with a refusal and with nothing else.
    EXPECT_EQ(filter.message.empty(), c.result != SearchFilter::Result::kRefused) << c.text;
  }
}

// The decimal separator is set to a comma, so numbers with decimals show "," in the cells.
TEST(DatasetTextTest, CellsAndRecordNumberLabel) {
  engine::Engine engine;
  engine.settings.dates.decimal_separator = ',';
  using dataset::FieldValue;
  // The stored bytes are ANSI: "\xD1" comes out as UTF-8 "Ñ", and trailing blanks are trimmed.
  EXPECT_EQ(FieldDisplayText(engine, 'C', 0,
                             FieldValue::Text("NU\xD1"
                                              "EZ   ")),
            "NUÑEZ");
  EXPECT_EQ(FieldDisplayText(engine, 'N', 2, FieldValue::Double(1234.5)), "1234,50");
  EXPECT_EQ(FieldDisplayText(engine, 'N', 0, FieldValue::Integer(-42)), "-42");
  EXPECT_EQ(FieldDisplayText(engine, 'D', 0, FieldValue()), "");
  // The expected date is built with the engine's own date functions, so the test depends on no
  // particular date format.
  EXPECT_EQ(FieldDisplayText(engine, 'D', 0, FieldValue::FromDate(2014, 3, 31)),
            engine::JulianToDtoc(engine.settings.dates, engine::DateToJulian(2014, 3, 31)));
  EXPECT_EQ(FieldDisplayText(engine, 'L', 0, FieldValue::Bool(true)), "True");
  // A nonzero memo value shows "(MEMO)" and zero shows "(memo)".
  EXPECT_EQ(FieldDisplayText(engine, 'M', 0, FieldValue::Integer(7)), "(MEMO)");
  EXPECT_EQ(FieldDisplayText(engine, 'M', 0, FieldValue::Integer(0)), "(memo)");

  // With the dataset inactive, or with a negative record number, the caption reads "0 de 0".
  EXPECT_EQ(RecNoCaption("%d de %d", true, 3, 40), "3 de 40");
  EXPECT_EQ(RecNoCaption("%d de %d", false, 3, 40), "0 de 0");
  EXPECT_EQ(RecNoCaption("%d de %d", true, -1, 40), "0 de 0");
  // A blank format falls back to "record : count".
  EXPECT_EQ(RecNoCaption("  ", true, 3, 40), "3 : 40");
  // The two numbers fill the conversions in order, whatever their letter: "%s" takes 3, "%d" takes
  // 40, and "%%" gives "%".
  EXPECT_EQ(RecNoCaption("%s%d%%", true, 3, 40), "340%");
}

// --- The viewer over a small table ---------------------------------------------------------------

// "gente.dbf": names with quotes, a backslash and a letter of the OEM page; record 8 is deleted.
// Tags GENTE1 (code) and GENTE2 (name).
class ViewerTest : public ShellTest {
 protected:
  // Appended in this order, so each name's record number and code are its place in the list, 1 to
  // 8.
  static constexpr const char* kNames[] = {
      "GARCIA LOPEZ",
      "O'BRIEN",
      "SAY \"HI\"",
      "BACK\\SLASH",
      "NU\xD1"
      "EZ",  // Ñ in ANSI
      "ANA'S \"CAFE\"",
      "ZAPATA",
      "BORRADO",
  };

  // The table is built and closed here, so each viewer later opens it from the file.
  ViewerTest() {
    MakeDataFolder();
    dataset::TTzDbf table(engine, "GENTE");
    table.SetDbfFileName(Path("gente.dbf"));
    table.SetDbfFields({"CODIGO, N, 6, 0", "NOMBRE, C, 20, 0"});
    // Each tag line is followed by an empty entry, two entries to a tag.
    table.SetIndexList({"GENTE1,F,F,CODIGO", "", "GENTE2,F,F,NOMBRE", ""});
    table.SetShowProgress(false);
    table.Open();
    int code = 0;
    for (const char* name : kNames) {
      table.Append();
      table.FieldByName("CODIGO").SetAsInteger(++code);
      table.FieldByName("NOMBRE").SetAsString(name);
      table.Post();
    }
    table.Last();
    table.Delete();
    table.Close();

    // Parallel lists with one entry per column: field, title, width (blank for the default), type
    // letter and tag. The first column, the names, orders by GENTE2.
    columns.Campos = {"NOMBRE", "CODIGO"};
    columns.Columnas = {"Nombre", "Código"};
    columns.LongCol = {"", "75"};
    columns.Tipos = {"C", "N"};
    columns.Indices = {"GENTE2", "GENTE1"};
  }

  std::string Path(const std::string& name) const { return data_folder + "/" + name; }

  // A viewer on the table as the search component opens it, set up.
  std::unique_ptr<TableViewer> OpenViewer() {
    // The steps follow the search component's order: columns, hiding of deleted records before
    // Open, the index after Open (0 means success), and then SetUp.
    auto viewer = std::make_unique<TableViewer>(engine);
    viewer->SetColumns(columns);
    viewer->Query1.SetDbfFileName(Path("gente.dbf"));
    viewer->Query1.SetHideDeletedRecs(true);
    viewer->Query1.Open();
    EXPECT_EQ(viewer->Query1.SetIndexTo(Path("gente.mdx")), 0);
    EXPECT_TRUE(viewer->SetUp());
    return viewer;
  }

  // The names the viewer's table shows, in its order (UTF-8).
  std::vector<std::string> Visible(TableViewer& viewer) {
    return Utf8(Column(viewer.Query1, "NOMBRE"));
  }
  std::string Current(TableViewer& viewer) {
    // The table holds ANSI bytes, so they are turned into UTF-8 to compare with literals such as
    // "NUÑEZ".
    return FromAnsi(engine, viewer.Query1.FieldByName("NOMBRE").AsString());
  }
  std::vector<std::string> Utf8(const std::vector<std::string>& ansi) {
    std::vector<std::string> out;
    for (const std::string& s : ansi)
      out.push_back(FromAnsi(engine, s));
    return out;
  }

  SearchColumns columns;
};

// SetUp orders by the first column's tag and goes to the first record in that order, which by name
// is "ANA'S \"CAFE\"". Only the active column gets brackets and underlining.
TEST_F(ViewerTest, SetUpOrdersByTheFirstColumnAndMarksItsTitle) {
  auto viewer = OpenViewer();
  EXPECT_EQ(Current(*viewer), "ANA'S \"CAFE\"");
  EXPECT_EQ(viewer->ColumnTitle(0), "[Nombre]");
  EXPECT_TRUE(viewer->ColumnUnderlined(0));
  EXPECT_EQ(viewer->ColumnTitle(1), "Código");
  EXPECT_FALSE(viewer->ColumnUnderlined(1));
  EXPECT_EQ(viewer->SearchCaption(), " Buscar Nombre :");
  EXPECT_EQ(viewer->IndexStatus(), " Indice Activo: Nombre");
  EXPECT_EQ(viewer->FilterStatus(), "");
  ASSERT_EQ(viewer->grid_columns().size(), 2u);
  // A blank width gives -1 in the grid, and "75" gives 75.
  EXPECT_EQ(viewer->grid_columns()[0].width, -1);
  EXPECT_EQ(viewer->grid_columns()[1].width, 75);
  // No column has type "R", so the refresh button stays hidden.
  EXPECT_FALSE(viewer->RefreshButtonShown());
  // The deleted record is not shown.
  EXPECT_EQ(Visible(*viewer).size(), 7u);
}

// The bad width is in the second column. The grid keeps only the column set up before it, and no
// column is underlined because the marking comes after the widths.
TEST_F(ViewerTest, WidthThatIsNotANumberStopsTheSetUpAtItsColumn) {
  columns.LongCol = {"120", "ancho"};
  TableViewer viewer(engine);
  viewer.SetColumns(columns);
  viewer.Query1.SetDbfFileName(Path("gente.dbf"));
  viewer.Query1.Open();
  EXPECT_FALSE(viewer.SetUp());
  EXPECT_EQ(messages.shown,
            std::vector<std::string>{"error: 'ancho' is not a valid integer value"});
  ASSERT_EQ(viewer.grid_columns().size(), 1u);
  EXPECT_EQ(viewer.grid_columns()[0].width, 120);
  EXPECT_FALSE(viewer.ColumnUnderlined(0));
  // Once only.
  EXPECT_TRUE(viewer.SetUp());
  EXPECT_EQ(messages.shown.size(), 1u);
}

// Each F10 moves to the next column whose tag is not blank, trimmed, and wraps to the start. With
// a single usable tag it stays on column 0. The typed text is handed in, and the outcome asks for
// the search box to be cleared.
TEST_F(ViewerTest, NextIndexSkipsBlankTagsAndWraps) {
  const struct {
    std::vector<std::string> indices;
    std::vector<int> columns_after_each_f10;
  } cases[] = {
      {{"GENTE2", "GENTE1"}, {1, 0, 1}},
      {{"GENTE2", " ", "GENTE1"}, {2, 0, 2}},
      {{"GENTE2", "", ""}, {0, 0}},
  };
  for (const auto& c : cases) {
    columns.Indices = c.indices;
    // The other lists are padded to the same length so that all the per-column lists stay
    // parallel.
    columns.Campos.resize(c.indices.size(), "CODIGO");
    columns.Columnas.resize(c.indices.size(), "Otra");
    columns.LongCol.resize(c.indices.size());
    columns.Tipos.resize(c.indices.size(), "N");
    auto viewer = OpenViewer();
    for (const int expected : c.columns_after_each_f10) {
      EXPECT_EQ(viewer->Key(ViewerKey::kF10, "TEXTO"), ViewerOutcome::kStayClearSearch);
      EXPECT_EQ(viewer->columna_activa(), expected);
      EXPECT_TRUE(viewer->ColumnUnderlined(expected));
    }
  }
  // The code column orders by code.
  columns.Indices = {"GENTE2", "GENTE1"};
  auto viewer = OpenViewer();
  viewer->NextIndex();
  // The status names the new column by its title.
  EXPECT_EQ(viewer->IndexStatus(), " Indice Activo: Código");
  viewer->First();
  // In code order the first record is code 1.
  EXPECT_EQ(Current(*viewer), "GARCIA LOPEZ");
}

// With no usable tag the active column stays put, and the search box is not cleared.
TEST_F(ViewerTest, NextIndexWithEveryTagBlankChangesNothing) {
  columns.Indices = {"", ""};
  auto viewer = OpenViewer();
  EXPECT_EQ(viewer->Key(ViewerKey::kF10, "X"), ViewerOutcome::kStay);
  EXPECT_EQ(viewer->columna_activa(), 0);
}

// Each typed text seeks the nearest name in GENTE2 order. "NUÑ" is converted to ANSI before the
// seek. Blanks around "ZAP" are trimmed. "H" falls between "GARCIA LOPEZ" and "NUÑEZ", so it lands
// on the next one, NUÑEZ. Quotes and backslashes never break the seek, so no message appears.
TEST_F(ViewerTest, SearchWhileTypingFindsTheNearestNameWhateverTheText) {
  auto viewer = OpenViewer();
  const struct {
    std::string typed;
    const char* lands_on;
  } cases[] = {
      {"O'", "O'BRIEN"},
      {"SAY \"", "SAY \"HI\""},
      {"BACK\\", "BACK\\SLASH"},
      {"NUÑ", "NUÑEZ"},
      {"  ZAP  ", "ZAPATA"},
      {"ANA'S \"C", "ANA'S \"CAFE\""},
      // Past every name: the last one; far longer than any key: no harm.
      {std::string(600, 'Z'), "ZAPATA"},
      {"H", "NUÑEZ"},
  };
  for (const auto& c : cases) {
    viewer->SearchChanged(c.typed);
    EXPECT_EQ(Current(*viewer), c.lands_on) << c.typed;
  }
  EXPECT_TRUE(messages.shown.empty());
}

// Each case opens a fresh viewer and filters by the text as typed, blanks and all. A filtered view
// can end up empty: 21 letters exceed the 20-character field, and "Ω" matches no name. F11 on a
// filtered view removes the filter.
TEST_F(ViewerTest, FilterKeepsTheNamesHoldingTheTextAsTyped) {
  const struct {
    std::string typed;
    std::vector<std::string> kept;
    const char* message;
  } cases[] = {
      {"O'B", {"O'BRIEN"}, nullptr},
      {"\"HI", {"SAY \"HI\""}, nullptr},
      {"\\", {"BACK\\SLASH"}, nullptr},
      {"UÑ", {"NUÑEZ"}, nullptr},
      // The field's blanks count: a name ending in "A" holds "A ".
      {"A ", {"GARCIA LOPEZ", "ZAPATA"}, nullptr},
      {std::string(21, 'A'), {}, nullptr},
      {"Ω", {}, nullptr},
      {"S \"C", {"ANA'S \"CAFE\""}, nullptr},
      {"'S \"",
       {},
       "info: El texto no puede contener a la vez comillas simples (') y dobles (\")."},
  };
  for (const auto& c : cases) {
    messages.shown.clear();
    auto viewer = OpenViewer();
    const bool expect_filtered = c.message == nullptr;
    EXPECT_EQ(viewer->ApplyFilter(c.typed), expect_filtered) << c.typed;
    EXPECT_EQ(viewer->filtered(), expect_filtered);
    if (expect_filtered) {
      EXPECT_EQ(Visible(*viewer), c.kept) << c.typed;
      EXPECT_EQ(viewer->FilterStatus(), " TABLA FILTRADA");
      // The streamed front() only runs when the check fails, that is, when there is a message to
      // read.
      EXPECT_TRUE(messages.shown.empty()) << c.typed << ": " << messages.shown.front();
      EXPECT_EQ(viewer->Key(ViewerKey::kF11, ""), ViewerOutcome::kStay);
      EXPECT_FALSE(viewer->filtered());
      EXPECT_EQ(viewer->FilterStatus(), "");
    } else {
      EXPECT_EQ(messages.shown, std::vector<std::string>{c.message});
    }
    // Whether filtered and then cleared, or refused, the view ends with all seven names.
    EXPECT_EQ(Visible(*viewer).size(), 7u);
  }
}

// F11 on the code column is refused with a message, whatever the text.
TEST_F(ViewerTest, OnlyTextColumnsFilter) {
  auto viewer = OpenViewer();
  viewer->NextIndex();  // the code column, type "N"
  EXPECT_EQ(viewer->Key(ViewerKey::kF11, "12"), ViewerOutcome::kStay);
  EXPECT_FALSE(viewer->filtered());
  EXPECT_EQ(messages.shown, std::vector<std::string>{"plain: Imposible Filtrar :\r"
                                                     "Solo se pueden Filtrar campos de tipo "
                                                     "Caracter."});
  // A blank text does nothing.
  messages.shown.clear();
  // Wraps back to the name column, where a blank text neither filters nor shows a message.
  viewer->NextIndex();
  EXPECT_EQ(viewer->Key(ViewerKey::kF11, "  "), ViewerOutcome::kStay);
  EXPECT_FALSE(viewer->filtered());
  EXPECT_TRUE(messages.shown.empty());
}

// With the first column of type "R" the refresh button shows, and Enter seeks the typed text as a
// key. "BACK" finds BACK\SLASH even though Next had moved off it. A key that no record holds
// leaves the shown record in place.
TEST_F(ViewerTest, EnterOnAReferenceColumnSeeksItsKey) {
  columns.Tipos = {"R", "N"};
  auto viewer = OpenViewer();
  EXPECT_TRUE(viewer->RefreshButtonShown());
  viewer->SearchChanged("BACK");
  viewer->Next();
  EXPECT_EQ(viewer->Key(ViewerKey::kEnter, "BACK"), ViewerOutcome::kAccept);
  EXPECT_EQ(Current(*viewer), "BACK\\SLASH");
  // A key in no record keeps the record shown (not the table's last one).
  viewer->SearchChanged("N");
  EXPECT_EQ(viewer->Key(ViewerKey::kEnter, "NO HAY"), ViewerOutcome::kAccept);
  EXPECT_EQ(Current(*viewer), "NUÑEZ");
  // A text column accepts the record as it is.
  viewer.reset();
  columns.Tipos = {"C", "N"};
  auto text = OpenViewer();
  // A text column ignores the typed text on Enter and keeps the record found while typing.
  text->SearchChanged("O");
  EXPECT_EQ(text->Key(ViewerKey::kEnter, "SAY"), ViewerOutcome::kAccept);
  EXPECT_EQ(Current(*text), "O'BRIEN");
}

// --- The search component ----------------------------------------------------------------------

class SearchComponentTest : public ViewerTest {
 protected:
  // Registro starts as "antes" so a test can see whether a run replaced it.
  SearchComponentTest() : busca(engine) {
    busca.Path = data_folder;
    busca.Tabla = "GENTE.DBF";
    busca.Indice = "GENTE.MDX";
    busca.columns = columns;
    busca.Registro = {"antes"};
  }
  // Shows the viewer as the window would: set up, then `act` decides how it closes.
  void ShowWith(std::function<bool(TableViewer&)> act) {
    // Stands in for the window: it counts the showings, checks that the caption came from Titulo,
    // runs SetUp, and lets `act` choose between accept (true) and cancel (false).
    busca.ShowViewer = [this, act](TableViewer& viewer) {
      ++shown;
      EXPECT_EQ(viewer.Caption, busca.Titulo);
      viewer.SetUp();
      return act(viewer);
    };
  }

  TFBusca1 busca;
  int shown = 0;
};

// Three refusals, checked before anything is opened. A blank table name is refused. Lists of
// differing lengths are refused with each count: 3 fields against 2 titles, 2 types, 2 tags and 4
// widths. All-empty lists are refused too. The viewer is never shown and Registro is untouched.
TEST_F(SearchComponentTest, RefusalsLeaveTheResultAsItWas) {
  const std::string counts_message =
      "plain:  Hay un error en el componente: \nNº Lineas en la Propiedad Campo   :3\n"
      "Nº Lineas en la Propiedad Columnas:2\nNº Lineas en la Propiedad Tipos   :2\n"
      "Nº Lineas en la Propiedad Indices :2\nNº Lineas en la Propiedad Longitud:4";
  ShowWith([](TableViewer&) { return true; });
  {
    busca.Tabla = "  ";
    busca.Ejecutar();
    EXPECT_EQ(messages.shown,
              std::vector<std::string>{"plain:  Debe indicar a que Tabla hacemos referencia"});
    busca.Tabla = "GENTE.DBF";
  }
  {
    messages.shown.clear();
    busca.columns.Campos.push_back("CODIGO");
    busca.columns.LongCol = {"", "", "", ""};
    busca.Ejecutar();
    EXPECT_EQ(messages.shown, std::vector<std::string>{counts_message});
  }
  {
    messages.shown.clear();
    busca.columns = SearchColumns{};
    busca.Ejecutar();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find("Campo   :0\n"), std::string::npos);
  }
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(busca.Registro, std::vector<std::string>{"antes"});
}

// A missing table and a missing index each give a single dataset exception message, and the viewer
// is not shown.
TEST_F(SearchComponentTest, TableOrIndexThatCannotBeOpenedIsShownAndNothingElse) {
  // As the program runs: an engine error would end it.
  engine.ErrorReportingOn();
  ShowWith([](TableViewer&) { return true; });
  const struct {
    const char* tabla;
    const char* indice;
    const char* error;
  } cases[] = {
      {"NOHAY.DBF", "GENTE.MDX", "Error # 2"},
      {"GENTE.DBF", "NOHAY.MDX", "SetIndexTo("},
  };
  for (const auto& c : cases) {
    messages.shown.clear();
    busca.Tabla = c.tabla;
    busca.Indice = c.indice;
    busca.Ejecutar();
    ASSERT_EQ(messages.shown.size(), 1u) << c.tabla;
    // A match at position 0 with rfind checks for a prefix.
    EXPECT_EQ(messages.shown[0].rfind("exception: Dataset error: ", 0), 0u) << messages.shown[0];
    EXPECT_NE(messages.shown[0].find(c.error), std::string::npos) << messages.shown[0];
  }
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(busca.Registro, std::vector<std::string>{"antes"});
  // No area is left open, and the engine reports errors again.
  EXPECT_EQ(engine::CurrentWorkArea(engine), nullptr);
  // The error reporting switched on above is on again afterwards.
  EXPECT_TRUE(engine.error_state().reporting);
}

// Another engine holds the file exclusively, so the component's open fails with a dataset
// exception before the viewer shows.
TEST_F(SearchComponentTest, TableAnotherStationHoldsForItselfIsShown) {
  engine::testing::IndexStation station;
  ASSERT_EQ(station.Do("use " + Path("gente.dbf") + " EXCLUSIVE"), "ok");
  ShowWith([](TableViewer&) { return true; });
  busca.Ejecutar();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].rfind("exception: Dataset error: ", 0), 0u) << messages.shown[0];
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(busca.Registro, std::vector<std::string>{"antes"});
}

// An empty Retorno returns the physical record number: ZAPATA is 7 even when ordered by name.
// "CODIGO" returns that field, 5 for NUÑEZ. " nombre " is trimmed and matched without regard to
// case, and returns the name in UTF-8. A cancel, or an accepted view left empty, clears Registro.
TEST_F(SearchComponentTest, WhatAnAcceptedSearchHandsBack) {
  const struct {
    const char* retorno;
    std::function<bool(TableViewer&)> act;
    std::vector<std::string> registro;
  } cases[] = {
      // The physical record number, whatever the order.
      {"",
       [](TableViewer& v) {
         v.SearchChanged("ZAP");
         return true;
       },
       {"7"}},
      {"CODIGO",
       [](TableViewer& v) {
         v.SearchChanged("NU");
         return true;
       },
       {"5"}},
      {" nombre ",
       [](TableViewer& v) {
         v.SearchChanged("NU");
         return true;
       },
       {"NUÑEZ"}},
      {"",
       [](TableViewer& v) {
         v.SearchChanged("ZAP");
         return false;
       },
       {}},
      // A view left without records returns nothing.
      {"",
       [](TableViewer& v) {
         v.ApplyFilter("QQQ");
         return true;
       },
       {}},
  };
  for (const auto& c : cases) {
    busca.Retorno = c.retorno;
    // Reset for each case, so an emptied result shows as a change.
    busca.Registro = {"antes"};
    ShowWith(c.act);
    busca.Ejecutar();
    EXPECT_EQ(busca.Registro, c.registro) << c.retorno;
  }
  EXPECT_TRUE(messages.shown.empty());
  // The table is closed afterwards.
  EXPECT_EQ(engine::CurrentWorkArea(engine), nullptr);
}

// A return field the table lacks empties Registro and shows one message naming the field.
TEST_F(SearchComponentTest, ReturnFieldTheTableLacksIsShownAfterTheViewerCloses) {
  busca.Retorno = "PRECIO";
  ShowWith([](TableViewer&) { return true; });
  busca.Ejecutar();
  EXPECT_TRUE(busca.Registro.empty());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].find("PRECIO"), std::string::npos) << messages.shown[0];
}

}  // namespace
}  // namespace rotu::shell
