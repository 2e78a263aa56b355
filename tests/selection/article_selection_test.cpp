// The article selection without its window: every mode with its defaults and messages, the
// copies per article, the hand-picked list and the scanner import, filling TB_REPORTES_ART.
#include <gtest/gtest.h>

#include <algorithm>

#include "selection/article_selection.h"
#include "selection/scanner_file.h"
#include "shell/shell_fixture.h"
#include "shell/xbase_text.h"

namespace rotu::selection {
namespace {

using shell::testing::ShellTest;

struct Article {
  const char* code;
  const char* description;
  const char* family;
  const char* reference;
  const char* stock;
  const char* minimum;
};

// Codes 1 to 10 with their families, references and stock; code 12 is deleted.
constexpr Article kArticles[] = {
    {"1", "Tornillo", "5", "8410000000011", "3", "5"},
    {"2", "Arandela", "3", "8410000000028", "2.5", "1"},
    {"3", "Martillo", "5", "8410000000035", "0.4", "0"},
    {"10", "Clavo", "5", "8410000000103", "3.5", "10"},
    {"9", "O'Brien llave", "7", "8410000000097", "-2", "0"},
};

class ArticleSelectionTest : public ShellTest {
 protected:
  ArticleSelectionTest() {
    main = LinkedMain();
    dataset::TTzDbf& articles = main->tables().Get(shell::kArticles);
    dataset::TTzDbf& references = main->tables().Get(shell::kReferences);
    for (const Article& a : kArticles) {
      AddRecord(articles, {{"CODIGO", a.code},
                           {"DESCRIPCIO", a.description},
                           {"FAMILIA", a.family},
                           {"REFERENCIA", a.reference},
                           {"EXISTENCIA", a.stock},
                           {"STOCK_M", a.minimum}});
      AddRecord(references,
                {{"CODIGO", a.code}, {"REFERENCIA", a.reference}, {"DESCRIPCIO", a.description}});
    }
    // A second reference of article 10.
    AddRecord(references, {{"CODIGO", "10"}, {"REFERENCIA", "8410000000110"}});
    AddRecord(articles, {{"CODIGO", "12"}, {"DESCRIPCIO", "Borrado"}, {"EXISTENCIA", "1"}});
    EXPECT_TRUE(articles.Delete());
    // One record with a date and a memo, for the field-by-field copy.
    articles.First();
    articles.Edit();
    articles.FieldByName("ULT_C").SetValue(dataset::FieldValue::FromDate(2014, 3, 31));
    articles.FieldByName("NOTAS").SetAsString("Notas del tornillo");
    EXPECT_TRUE(articles.Post());
    // The window finds the tables as the link leaves them.
    articles.Close();
  }

  dataset::TTzDbf& Work() { return main->tables().Get(shell::kArticleLabels); }
  // The label records in the order they were appended (the work table opens in the order of
  // its first tag).
  std::vector<std::string> Labels() {
    Work().SetOrderToTag("");
    return Column(Work(), "CODIGO");
  }

  // A selection window as the main window creates it, in `mode`.
  ArticleSelection& Window(int mode) {
    window = std::make_unique<ArticleSelection>(*main);
    EXPECT_TRUE(window->FormCreate());
    window->seleccionClick(mode);
    return *window;
  }

  std::unique_ptr<shell::MainWindow> main;
  std::unique_ptr<ArticleSelection> window;
};

TEST_F(ArticleSelectionTest, EveryRangeModeSelectsInItsOrder) {
  const struct {
    int mode;
    int stock;
    const char* edit1;
    const char* edit2;
    std::vector<std::string> labels;
  } cases[] = {
      // Empty bounds: every live article, in code order.
      {kByCode, kAllStock, "", "", {"1", "2", "3", "9", "10"}},
      {kByCode, kPositiveStock, "2", "10", {"2", "3", "10"}},
      {kByCode, kBelowMinimum, "", "", {"1", "9", "10"}},
      // The family mode orders by code.
      {kByFamily, kAllStock, "5", "5", {"1", "3", "10"}},
      {kByDescription, kAllStock, "A", "M", {"2", "10"}},
      {kByDescription, kAllStock, "", "", {"2", "10", "3", "9", "1"}},
      // The reference compared by its first 13 characters.
      {kByReference, kAllStock, "8410000000011", "841000000003599", {"1", "2", "3"}},
      // A quote in a bound.
      {kByDescription, kAllStock, "O'Brien", "O'Brien z", {"9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " " + c.edit1 + ".." + c.edit2);
    ArticleSelection& w = Window(c.mode);
    w.edit1 = c.edit1;
    w.edit2 = c.edit2;
    w.Seleccion2 = c.stock;
    ASSERT_TRUE(w.BitBtn7Click());
    EXPECT_EQ(Labels(), c.labels);
    EXPECT_EQ(messages.shown, std::vector<std::string>{});
    dataset::TTzDbf& articles = main->tables().Get(shell::kArticles);
    EXPECT_FALSE(articles.Active());
    EXPECT_TRUE(Work().Active());
    EXPECT_TRUE(main->LB_filtro_visible);
    EXPECT_TRUE(main->lb_filtrada_visible);
  }
  // The defaults are written into the edits.
  Window(kByCode).BitBtn7Click();
  EXPECT_EQ(window->edit1, "0");
  EXPECT_EQ(window->edit2, "9999999");
}

TEST_F(ArticleSelectionTest, CopiesPerArticle) {
  ArticleSelection& w = Window(kByCode);
  w.cantidad = "2";
  ASSERT_TRUE(w.BitBtn7Click());
  EXPECT_EQ(Labels(),
            (std::vector<std::string>{"1", "1", "2", "2", "3", "3", "9", "9", "10", "10"}));

  // One label per unit in stock, halves to even: 3, 2.5, 0.4, -2, 3.5.
  ArticleSelection& stock = Window(kByCode);
  stock.bexist = true;
  stock.cantidad = "";  // not read
  ASSERT_TRUE(stock.BitBtn7Click());
  EXPECT_EQ(Labels(), (std::vector<std::string>{"1", "1", "1", "2", "2", "10", "10", "10", "10"}));

  // No labels at all still completes, with the indicator shown.
  main->SetFiltered(false);
  ArticleSelection& none = Window(kByCode);
  none.cantidad = "0";
  ASSERT_TRUE(none.BitBtn7Click());
  EXPECT_EQ(Work().RecordCount(), 0);
  EXPECT_TRUE(main->LB_filtro_visible);
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
}

TEST_F(ArticleSelectionTest, ALabelIsTheArticleFieldByField) {
  ArticleSelection& w = Window(kByCode);
  w.edit1 = "1";
  w.edit2 = "1";
  ASSERT_TRUE(w.BitBtn7Click());
  dataset::TTzDbf& articles = main->tables().Get(shell::kArticles);
  articles.Open();
  articles.First();
  dataset::TTzDbf& work = Work();
  work.First();
  ASSERT_EQ(work.Fields().size(), articles.Fields().size());
  for (size_t i = 0; i < work.Fields().size(); ++i)
    EXPECT_EQ(work.Fields()[i]->Value(), articles.Fields()[i]->Value()) << i;
  EXPECT_EQ(work.FieldByName("NOTAS").AsString(), "Notas del tornillo");
}

TEST_F(ArticleSelectionTest, RefusalsChangeNothing) {
  ArticleSelection& first = Window(kByCode);
  ASSERT_TRUE(first.BitBtn7Click());
  main->SetFiltered(false);
  const struct {
    int mode;
    const char* edit1;
    const char* edit2;
    const char* cantidad;
    std::string message;
  } cases[] = {
      {kByDescription, "M", "C", "1", "info: El Artículo Inicial no puede ser mayor que el Final"},
      {kByCode, "x", "", "1", "error: 'x' is not a valid integer value"},
      {kByCode, "", "", "", "error: '' is not a valid integer value"},
      {kByDescription, "A'\"", "", "1", "info: " + std::string(shell::kBothQuotesMessage)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    messages.shown.clear();
    ArticleSelection& w = Window(c.mode);
    w.edit1 = c.edit1;
    w.edit2 = c.edit2;
    w.cantidad = c.cantidad;
    EXPECT_FALSE(w.BitBtn7Click());
    EXPECT_EQ(messages.shown, std::vector<std::string>{c.message});
    EXPECT_FALSE(main->LB_filtro_visible);
    // The earlier selection is still there.
    EXPECT_TRUE(Work().Active());
    EXPECT_EQ(Work().RecordCount(), 5);
  }
  EXPECT_EQ(window->focused, "edit1");
}

TEST_F(ArticleSelectionTest, HandPickedList) {
  ArticleSelection& w = Window(kByList);
  EXPECT_TRUE(w.pn_selec_visible);
  EXPECT_TRUE(w.btn_scanner_visible);
  EXPECT_FALSE(w.pn_datos_visible);
  EXPECT_FALSE(w.Seleccion2_visible);

  // A code or a reference nobody has adds nothing (the grid stays on its first row, which is
  // another article).
  const std::pair<void (ArticleSelection::*)(const std::string&), const char*> unknown[] = {
      {&ArticleSelection::b_codigoChange, "77"},
      {&ArticleSelection::b_codigoChange, "100"},
      {&ArticleSelection::b_referenciaChange, "8499"},
  };
  for (const auto& [change, text] : unknown) {
    SCOPED_TRACE(text);
    (w.*change)(text);
    EXPECT_FALSE(w.search_found());
    EXPECT_FALSE(w.AddFoundReference());
  }
  EXPECT_TRUE(w.pn_seleccionados().empty());

  // By code and by reference, each article once.
  w.b_codigoChange("10");
  EXPECT_TRUE(w.AddFoundReference());
  EXPECT_FALSE(w.AddFoundReference());
  w.b_referenciaChange("84100000000");  // the first reference that begins so
  EXPECT_TRUE(w.AddCurrentReference());
  w.b_referenciaChange("8410000000097");
  EXPECT_TRUE(w.AddCurrentReference());
  EXPECT_FALSE(w.AddCode("009"));
  EXPECT_EQ(w.pn_seleccionados(), (std::vector<std::string>{"10", "1", "9"}));
  w.SetOrdenado(true);
  EXPECT_EQ(w.pn_seleccionados(), (std::vector<std::string>{"1", "10", "9"}));
  w.AddEntry("99");  // not in the article file
  w.AddEntry("10");
  EXPECT_EQ(w.pn_seleccionados(), (std::vector<std::string>{"1", "10", "10", "9", "99"}));
  w.pn_seleccionadosClick(0);
  w.SetOrdenado(false);
  w.AddEntry("2");
  EXPECT_EQ(w.pn_seleccionados(), (std::vector<std::string>{"10", "10", "9", "99", "2"}));

  w.cantidad = "2";
  ASSERT_TRUE(w.BitBtn7Click());
  EXPECT_EQ(Labels(), (std::vector<std::string>{"10", "10", "10", "10", "9", "9", "2", "2"}));
  EXPECT_EQ(messages.shown, std::vector<std::string>{});

  // Choosing the list mode again empties it; an empty list gives an empty work table.
  ArticleSelection& again = Window(kByList);
  again.AddCode("1");
  again.seleccionClick(kByDescription);
  EXPECT_EQ(again.pn_seleccionados().size(), 1u);
  again.seleccionClick(kByList);
  EXPECT_TRUE(again.pn_seleccionados().empty());
  ASSERT_TRUE(again.BitBtn7Click());
  EXPECT_EQ(Work().RecordCount(), 0);
}

TEST_F(ArticleSelectionTest, CancelLosesTheLabels) {
  ArticleSelection& w = Window(kByCode);
  ASSERT_TRUE(w.BitBtn7Click());
  Window(kByCode).BitBtn8Click();
  EXPECT_FALSE(Work().Active());
  // Printing with the indicator still on re-creates the work table empty.
  main->tables().Get(shell::kArticles).Open();
  dataset::TTzDbf* printed = main->PrintCommand();
  ASSERT_EQ(printed, &Work());
  EXPECT_EQ(printed->RecordCount(), 0);
}

TEST_F(ArticleSelectionTest, ScannerImport) {
  const std::vector<ScannerRow> rows = {
      {"8410000000011", 3},    // article 1: three entries
      {"8410000000028", 0},    // nothing
      {"8410000000035", 0.4},  // nothing
      {"8410000000110", 2.5},  // article 10 by its second reference: two entries
      {"8400000000000", 2},    // unknown
      {"841000000001", 1},     // only the beginning of a reference: not that article
      {"8410000000011", 1},    // article 1 again
  };
  std::string error;
  ASSERT_TRUE(WriteScannerFile(app_folder + "Recogedor.sql", rows, &error)) << error;

  ArticleSelection& w = Window(kByList);
  w.AddCode("2");
  messages.answer = false;
  EXPECT_FALSE(w.btn_scannerClick());
  EXPECT_EQ(w.pn_seleccionados().size(), 1u);
  messages.answer = true;
  ASSERT_TRUE(w.btn_scannerClick());
  EXPECT_EQ(messages.shown,
            (std::vector<std::string>(2, "ask: Procedemos a la lectura de Datos de RECOGEDOR? ")));
  EXPECT_EQ(w.pn_seleccionados(), (std::vector<std::string>{"2", "1", "1", "1", "10", "10", "1"}));
  EXPECT_FALSE(w.bexist_visible);

  // A failed import shows bexist again and keeps the entries.
  messages.shown.clear();
  EXPECT_FALSE(w.ImportScanner(dir.File("no.sql")));
  EXPECT_TRUE(w.bexist_visible);
  EXPECT_EQ(messages.shown,
            std::vector<std::string>{
                "error: Se ha producido un Error :\rError en la Importación de Datos RECOGEDOR."});
  EXPECT_FALSE(Exists(dir.File("no.sql")));
  EXPECT_EQ(w.pn_seleccionados().size(), 7u);

  // Each entry gets `cantidad` labels: article 1 scanned four times with 2 labels each.
  w.cantidad = "2";
  ASSERT_TRUE(w.BitBtn7Click());
  const std::vector<std::string> labels = Labels();
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "1"), 8);
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "10"), 4);
  EXPECT_EQ(labels.size(), 14u);
}

TEST_F(ArticleSelectionTest, TheSearchButtonsWriteTheChosenArticlesKey) {
  // The viewer is not shown: the chosen record is the one the search's table stands on.
  int32_t chosen = 0;
  const auto choose = [&](ArticleSelection& w, bool accept) {
    w.FBusca1.ShowViewer = [&, accept](shell::TableViewer& viewer) {
      chosen = 0;
      if (!viewer.Query1.Go(4)) return false;  // article 10, "Clavo"
      chosen = viewer.Query1.RecNo();
      return accept;
    };
  };
  const struct {
    int mode;
    const char* key;  // the first column, its type and tag
    const char* type;
    const char* tag;
    const char* written;
  } cases[] = {
      {kByCode, "Codigo", "N", "Datos_a1", "10"},
      {kByDescription, "Descripcio", "C", "Datos_a2", "Clavo"},
      {kByFamily, "Familia", "N", "Datos_a3", "5"},
      {kByReference, "Referencia", "C", "Datos_a4", "8410000000103"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ArticleSelection& w = Window(c.mode);
    choose(w, true);
    w.edit1 = "x";
    ASSERT_TRUE(w.SpeedButton2Click());
    EXPECT_EQ(chosen, 4);
    EXPECT_EQ(w.edit1, "x");
    EXPECT_EQ(w.edit2, c.written);
    const shell::SearchColumns& columns = w.FBusca1.columns;
    ASSERT_EQ(columns.Campos.size(), 4u);
    EXPECT_EQ(columns.Campos[0], c.key);
    EXPECT_EQ(columns.Tipos[0], c.type);
    EXPECT_EQ(columns.Indices[0], c.tag);
    EXPECT_EQ(columns.LongCol, std::vector<std::string>(4, ""));
    // Every key once.
    std::vector<std::string> fields = columns.Campos;
    std::sort(fields.begin(), fields.end());
    EXPECT_EQ(fields, (std::vector<std::string>{"Codigo", "Descripcio", "Familia", "Referencia"}));
    EXPECT_EQ(w.FBusca1.Retorno, "");
    EXPECT_EQ(w.FBusca1.Titulo, "Busqueda en el Fichero de Articulos");
    // A cancelled search leaves the edit.
    choose(w, false);
    EXPECT_FALSE(w.SpeedButton1Click());
    EXPECT_EQ(w.edit1, "x");
  }
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
}

TEST_F(ArticleSelectionTest, TheFillingTellsItsProgress) {
  std::vector<LabelProgress> told;
  const auto record = [&](const LabelProgress& p) { told.push_back(p); };
  // A range: how many articles pass the filter is not known beforehand.
  ArticleSelection& range = Window(kByCode);
  range.cantidad = "3";
  range.progress = record;
  ASSERT_TRUE(range.BitBtn7Click());
  ASSERT_EQ(told.size(), 5u);
  for (size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i].done, static_cast<int64_t>(i + 1));
    EXPECT_EQ(told[i].labels, static_cast<int64_t>(3 * (i + 1)));
    EXPECT_EQ(told[i].total, 0);
  }
  // The list: one step per entry, found or not.
  told.clear();
  ArticleSelection& list = Window(kByList);
  list.AddCode("1");
  list.AddCode("99");
  list.AddCode("10");
  list.bexist = true;
  list.progress = record;
  ASSERT_TRUE(list.BitBtn7Click());
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told.back().done, 3);
  EXPECT_EQ(told.back().total, 3);
  EXPECT_EQ(told.back().labels, 3 + 4);
  EXPECT_EQ(told.back().labels, Work().RecordCount());
}

TEST_F(ArticleSelectionTest, AnUnreadableArticleFile) {
  main->tables().CloseAll();
  WriteText(data_folder + "/datos_a.dbf", "no es una tabla");
  ArticleSelection w(*main);
  EXPECT_FALSE(w.FormCreate());
  EXPECT_EQ(messages.shown, std::vector<std::string>{
                                "info: Se ha producido un Error al abrir la tabla de artículos."});
}

}  // namespace
}  // namespace rotu::selection
