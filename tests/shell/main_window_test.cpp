// The main window without widgets: the table components and their binding, start-up, the
// commands' decisions, relinking and the table selection dialog's acceptance.
#include <gtest/gtest.h>

#include "engine/index/index_engine.h"
#include "engine/table/workarea.h"
#include "shell/config.h"
#include "shell/main_window.h"
#include "shell/shell_fixture.h"
#include "shell/table_selection.h"

namespace rotu::shell::testing {
namespace {

// The expected message texts carry the kind prefix ("info: ") and a carriage return where the
// shown text breaks its line, so they must match the message sink's output byte for byte.
const std::string kNoFolder =
    "info: Error de localización:\rNo existe la carpeta especificada en seleccion.";
const std::string kNoFile =
    "info: Error de localización:\rNo se encuentra el fichero seleccionado en la carpeta "
    "especificada.";
// RequireTable, FilterCommand and PrintCommand each show this once when no table is linked, so one
// failed attempt at all three leaves three copies.
const std::string kNoTable = "info: No ha seleccionado ninguna tabla con la cual trabajar.";

// The tag names of a table's production index, and whether every key matches its record.
std::vector<std::string> Tags(engine::Engine& engine, const std::string& path) {
  // EXPECT rather than ASSERT is needed here, because gtest's ASSERT macros only compile in
  // functions returning void, and this helper returns the tag names.
  EXPECT_TRUE(engine::USE(engine, path));
  engine::SetIndexTo(engine, "");
  std::vector<std::string> names;
  for (const engine::TagDef& def : engine::IndexTagDefs(engine))
    names.push_back(def.name);
  // CheckIndex lists the keys that disagree with their records, so an empty vector is the pass
  // condition.
  EXPECT_EQ(engine::CheckIndex(engine), std::vector<std::string>{});
  // USE with an empty path leaves the work area without a table, so the next Tags call or test
  // starts from a closed engine.
  engine::USE(engine, "");
  return names;
}

// --- Table components ----------------------------------------------------------------------------

TEST_F(ShellTest, MissingPosFilesAreCreatedEmptyWithTheirTags) {
  // With no arguments the window links to the articles (tabla_actual 1), and the missing POS files
  // are created rather than reported, so no message is shown.
  auto main = LinkedMain();
  EXPECT_EQ(main->tabla_actual, 1);
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
  dataset::TTzDbf& articles = main->tables().Get("tb_articulos");
  EXPECT_TRUE(articles.Active());
  EXPECT_TRUE(articles.IsEmpty());
  EXPECT_EQ(articles.DbfFileName(), data_folder + "/datos_a.dbf");
  // The 51 fields come from the POS field list used to create the missing article file; a work
  // table copied from an existing file instead gets that file's fields (see the next test).
  EXPECT_EQ(articles.Fields().size(), 51u);
  EXPECT_TRUE(main->tables().Get(kReferences).Active());
  // The tables are closed first so that Tags can open the files through the same engine.
  main->FormClose();
  // Each file has its own tag names: the article file uses DATOS_A1..DATOS_A5, while the
  // references file uses DATOS_1..DATOS_5.
  EXPECT_EQ(Tags(engine, data_folder + "/datos_a.dbf"),
            (std::vector<std::string>{"DATOS_A1", "DATOS_A2", "DATOS_A3", "DATOS_A4", "DATOS_A5"}));
  EXPECT_EQ(Tags(engine, data_folder + "/datos_R.dbf"),
            (std::vector<std::string>{"DATOS_1", "DATOS_2", "DATOS_3", "DATOS_4", "DATOS_5"}));

  // The customers of a folder without "datos_c.dbf": an empty table with its two tags.
  auto customers = LinkedMain({"KTB CLI"});
  EXPECT_EQ(customers->tabla_actual, 2);
  EXPECT_TRUE(customers->tables().Get(kCustomers).IsEmpty());
  customers->FormClose();
  EXPECT_EQ(Tags(engine, data_folder + "/datos_c.dbf"),
            (std::vector<std::string>{"DATOS_C1", "DATOS_C2"}));
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
}

TEST_F(ShellTest, WorkTableIsRecreatedWithTheSourcesStructureNotItsOwnList) {
  MakeDataFolder();
  // An article file with fewer fields than the POS list, in another order.
  {
    dataset::TTzDbf source(engine, "SRC");
    source.SetDbfFileName(data_folder + "/datos_a.dbf");
    source.SetDbfFields({"referencia, C, 13, 0", "codigo, N, 6, 0", "descripcio, C, 80, 0",
                         "familia, N, 3, 0", "notas, M, 10, 0"});
    source.Open();
  }
  // Stale files of an earlier use, in other cases of the name.
  WriteText(data_folder + "/REPOR_ART.DBF", "viejo");
  // The three stale files use three different spellings of the same name, so the clean-up has to
  // match the name whatever its case.
  WriteText(data_folder + "/repor_art.dbt", "viejo");
  WriteText(data_folder + "/Repor_Art.MDX", "viejo");

  auto main = LinkedMain();
  dataset::TTzDbf& work = main->tables().Get(kArticleLabels);
  work.Open();
  // Five fields, the source's own, not the 51 of the POS list.
  ASSERT_EQ(work.Fields().size(), 5u);
  EXPECT_EQ(work.Fields()[0]->FieldName(), "REFERENCIA");
  EXPECT_EQ(work.Fields()[4]->FieldName(), "NOTAS");
  EXPECT_TRUE(work.IsEmpty());
  EXPECT_FALSE(Exists(data_folder + "/REPOR_ART.DBF"));
  EXPECT_FALSE(Exists(data_folder + "/Repor_Art.MDX"));
  // The memo file is not required to be gone, only to no longer begin with the stale text.
  EXPECT_EQ(ReadText(data_folder + "/repor_art.dbt").substr(0, 5) == "viejo", false);

  // Open twice keeps the records; closing and opening again empties it.
  AddRecord(work, {{"CODIGO", "7"}, {"REFERENCIA", "84"}});
  // Opening a table that is already open keeps the record just added, so the count is still 1;
  // only a Close followed by Open recreates it empty.
  work.Open();
  EXPECT_EQ(work.RecordCount(), 1);
  work.Close();
  work.Open();
  EXPECT_EQ(work.RecordCount(), 0);
  main->FormClose();
  // The work table's index copies the article file's tag names, not a set of its own.
  EXPECT_EQ(Tags(engine, data_folder + "/repor_art.dbf"),
            (std::vector<std::string>{"DATOS_A1", "DATOS_A2", "DATOS_A3", "DATOS_A4", "DATOS_A5"}));
}

TEST_F(ShellTest, IndependentFileBinding) {
  MakeDataFolder();
  MainWindow main(engine, app_folder);
  main.carpeta_datos = data_folder;
  dataset::TTzDbf& independent = main.tables().Get(kIndependentFile);
  {
    dataset::TTzDbf maker(engine, "MAKER");
    maker.SetDbfFileName(dir.File("otro.dbf"));
    maker.SetDbfFields({"nombre, C, 10, 0"});
    maker.Open();
  }
  // Independent files map to tabla_actual minus 4: tabla_actual 5 reads ubicacion_externa[1], and
  // 4 reads ubicacion_externa[0].
  main.ubicacion_externa[1] = dir.File("otro.dbf");
  main.tabla_actual = 5;
  independent.Open();
  EXPECT_EQ(independent.DbfFileName(), dir.File("otro.dbf"));
  independent.Close();
  // Another value leaves the name as it was.
  main.tabla_actual = 2;
  independent.Open();
  EXPECT_EQ(independent.DbfFileName(), dir.File("otro.dbf"));
  independent.Close();
  // The purchase-module link prints from its reports file whatever tabla_actual is.
  main.enlace_compras = true;
  main.tabla_actual = 5;
  // The file name is assigned before the open is attempted, so it already points at the reports
  // file even though the open throws.
  EXPECT_THROW(independent.Open(), std::exception);  // there is no reports file
  EXPECT_EQ(independent.DbfFileName(), app_folder + "Reportes/reportes.dbf");
}

// Started from the POS customer module ("KTB CLI"), an independent file chosen later is the
// configured one: only the purchase-module link prints from its reports file.
TEST_F(ShellTest, OnlyThePurchaseModuleLinkBindsTheReportsFile) {
  // The customer module link leaves enlace_compras false, so tabla_actual 4 binds
  // ubicacion_externa[0] like any other start.
  auto main = LinkedMain({"KTB CLI"});
  ASSERT_EQ(main->tabla_actual, 2);
  {
    dataset::TTzDbf maker(engine, "MAKER");
    maker.SetDbfFileName(dir.File("indep.dbf"));
    maker.SetDbfFields({"nombre, C, 10, 0"});
    maker.Open();
  }
  // The tables are closed before changing the location so that Relink opens the independent file
  // afresh.
  main->tables().CloseAll();
  main->ubicacion_externa[0] = dir.File("indep.dbf");
  main->tabla_actual = 4;
  main->Relink();
  EXPECT_EQ(main->tables().Get(kIndependentFile).DbfFileName(), dir.File("indep.dbf"));
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
}

// --- Start-up ------------------------------------------------------------------------------------

TEST_F(ShellTest, StartUpWithoutIniAndWithoutDataFolder) {
  MainWindow main(engine, app_folder);
  main.FormCreate({});
  // With no ini the data folder defaults to app_folder + "datos"; app_folder already ends in a
  // separator.
  EXPECT_EQ(main.carpeta_datos, app_folder + "datos");
  EXPECT_EQ(messages.shown, std::vector<std::string>{kNoFolder});
  EXPECT_EQ(main.lb_tabla, "No se ha seleccionado ninguna tabla");
  // A missing folder unlinks everything (tabla_actual 0) and ends the creation early, unlike an
  // unreadable table file (see the later test).
  EXPECT_EQ(main.tabla_actual, 0);
  EXPECT_FALSE(Exists(app_folder + "Reportes"));  // the creation ended before that step
  messages.shown.clear();
  EXPECT_FALSE(main.RequireTable());
  EXPECT_EQ(main.FilterCommand(), 0);
  EXPECT_EQ(main.PrintCommand(), nullptr);
  EXPECT_EQ(messages.shown, std::vector<std::string>(3, kNoTable));
}

TEST_F(ShellTest, StartUpReadsTheIniWithBlanksInKeys) {
  const std::string pos = dir.File("pos datos");
  std::filesystem::create_directory(pos);
  // The value's surrounding blanks are trimmed, the key itself contains a blank, and Ubicacion
  // Externa_8 lands in ubicacion_externa[7], so the ini numbers are one-based.
  WriteText(app_folder + "rotu.ini",
            "[Datos]\r\nUbicacion Datos= " + pos + " \r\nUbicacion Externa_8=/x/y.dbf\r\n");
  MainWindow main(engine, app_folder);
  main.FormCreate({});
  EXPECT_EQ(main.carpeta_datos, pos);
  EXPECT_EQ(main.ubicacion_externa[7], "/x/y.dbf");
  EXPECT_EQ(main.tabla_actual, 1);
  EXPECT_EQ(main.lb_tabla, "Enlazado con el Fichero de Artículos");
  EXPECT_EQ(main.DT_DATOS, "TB_ARTICULOS");
  EXPECT_TRUE(main.bitbtn6_visible);
  EXPECT_FALSE(main.LB_filtro_visible);
  // Start-up creates the article file inside a data folder whose name contains a space.
  EXPECT_TRUE(Exists(pos + "/datos_a.dbf"));
  EXPECT_TRUE(std::filesystem::is_directory(app_folder + "Reportes"));
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
}

// The cases show the following rules. Any character may sit between KTB and the module code ('-',
// '_' or a blank). Text after the code is ignored. The code is case-sensitive, so "cli" links
// nothing. Splitting it over two arguments links nothing. An unrecognised argument shows no
// message.
TEST_F(ShellTest, StartUpCommandLineForms) {
  const struct {
    std::vector<std::string> args;
    bool data_folder;
    int tabla_actual;
    const char* caption;
    std::vector<std::string> shown;
  } cases[] = {
      {{}, true, 1, "Enlazado con el Fichero de Artículos", {}},
      {{"KTB-CLI"}, true, 2, "Enlazado con el Fichero de Clientes del TPV", {}},
      {{"KTB_PRV..."}, true, 3, "Enlazado con el Fichero de Proveedores del TPV", {}},
      {{"KTB CLI"}, false, 0, "No se ha seleccionado ninguna tabla", {kNoFolder}},
      {{"KTB cli"}, true, 0, "No se ha seleccionado ninguna tabla", {}},
      {{"XYZ CLI"}, true, 0, "No se ha seleccionado ninguna tabla", {}},
      {{"KTB", "CLI"}, true, 0, "No se ha seleccionado ninguna tabla", {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    messages.shown.clear();
    // Each case gets its own application folder (app1/, app2/, ...), so the data folder, ini and
    // Reportes of one case cannot affect the next.
    const std::string app = dir.File("app" + std::to_string(++n) + "/");
    std::filesystem::create_directory(app);
    if (c.data_folder) std::filesystem::create_directory(app + "datos");
    MainWindow main(engine, app);
    main.FormCreate(c.args);
    EXPECT_EQ(main.tabla_actual, c.tabla_actual);
    EXPECT_EQ(main.lb_tabla, c.caption);
    EXPECT_EQ(messages.shown, c.shown);
    // None of these forms sets the purchase link; only the bare "KTB" argument does (next test).
    EXPECT_FALSE(main.enlace_compras);
    EXPECT_TRUE(main.bsSkinButton2_visible);
  }
}

TEST_F(ShellTest, StartUpInThePurchaseModuleLink) {
  MainWindow missing(engine, app_folder);
  // A bare "KTB" selects the purchase link: tabla_actual 4 bound to the reports file, with the
  // table-choice button and bitbtn6 hidden.
  missing.FormCreate({"KTB"});
  EXPECT_TRUE(missing.enlace_compras);
  EXPECT_TRUE(missing.lb_enlace_visible);
  EXPECT_FALSE(missing.bsSkinButton2_visible);
  EXPECT_FALSE(missing.bitbtn6_visible);
  EXPECT_EQ(missing.lb_tabla, "Enlazado con el Fichero [Reportes del TPV]");
  EXPECT_EQ(missing.tabla_actual, 4);
  EXPECT_EQ(missing.DT_DATOS, "FICHERO_INDEPENDIENTE");
  // The reports file is missing: an error with the error's own text, and no "Reportes"
  // folder (the rest of the creation is skipped).
  ASSERT_FALSE(messages.shown.empty());
  // rfind with position 0 tests whether the last message starts with the dataset layer's error
  // prefix.
  EXPECT_EQ(messages.shown.back().rfind("error: Dataset error: ", 0), 0u) << messages.shown.back();
  EXPECT_FALSE(Exists(app_folder + "Reportes"));

  // Once Reportes/reportes.dbf exists under the application folder, the same start opens it
  // without any message.
  std::filesystem::create_directory(app_folder + "Reportes");
  {
    dataset::TTzDbf maker(engine, "MAKER");
    maker.SetDbfFileName(app_folder + "Reportes/reportes.dbf");
    maker.SetDbfFields({"codigo, N, 6, 0"});
    maker.Open();
  }
  messages.shown.clear();
  MainWindow linked(engine, dir.File("app"));
  linked.FormCreate({"KTB"});
  EXPECT_TRUE(linked.tables().Get(kIndependentFile).Active());
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
  // In the purchase link PrintCommand returns the reports-file table, not an article table.
  EXPECT_EQ(linked.PrintCommand(), &linked.tables().Get(kIndependentFile));
}

TEST_F(ShellTest, AnUnreadableTableKeepsTheLinkWithTheFileMessage) {
  MakeDataFolder();
  // An existing file that is not a table gives kNoFile but keeps the article link, and start-up
  // still goes on to create Reportes.
  WriteText(data_folder + "/datos_a.dbf", "no es una tabla");
  MainWindow main(engine, app_folder);
  main.FormCreate({});
  EXPECT_EQ(messages.shown, std::vector<std::string>{kNoFile});
  EXPECT_EQ(main.tabla_actual, 1);
  EXPECT_EQ(main.lb_tabla, "Enlazado con el Fichero de Artículos");
  EXPECT_TRUE(Exists(app_folder + "Reportes"));
}

// --- Commands ------------------------------------------------------------------------------------

TEST_F(ShellTest, PrintCommandChoosesTheWorkTableWhileFiltered) {
  auto main = LinkedMain();
  // FilterCommand returns 1 with articles linked, and 0 plus kNoTable for an independent file,
  // which has no selection window.
  EXPECT_EQ(main->FilterCommand(), 1);
  EXPECT_EQ(main->PrintCommand(), &main->tables().Get(kArticles));
  EXPECT_EQ(main->DT_DATOS, "TB_ARTICULOS");
  main->SetFiltered(true);
  EXPECT_TRUE(main->lb_filtrada_visible);
  // While filtered, PrintCommand switches to the label work table and DT_DATOS to TB_REPORTES_ART;
  // the work table is opened, re-created from the open article table.
  dataset::TTzDbf* table = main->PrintCommand();
  EXPECT_EQ(table, &main->tables().Get(kArticleLabels));
  EXPECT_EQ(main->DT_DATOS, "TB_REPORTES_ART");
  EXPECT_TRUE(table->Active());  // re-created empty from the open article table
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
  // An independent file has no selection window.
  main->tabla_actual = 6;
  EXPECT_EQ(main->FilterCommand(), 0);
  EXPECT_EQ(messages.shown, std::vector<std::string>{kNoTable});
}

// --- Table selection and relinking ---------------------------------------------------------------

TEST_F(ShellTest, AcceptingWritesTheIniAndRelinksToTheNewFolder) {
  auto main = LinkedMain();
  main->SetFiltered(true);
  const std::string other = dir.File("otros datos");
  std::filesystem::create_directory(other);
  // The ini holds another section and no data folder, to check that Accept keeps foreign sections
  // and that an empty folder entry shows the default.
  WriteText(app_folder + "ROTU.INI",
            "[Otra]\r\nclave=1\r\n[Datos]\r\nUbicacion Externa_2=/e/2.dbf\r\n");

  TableSelection dialog(*main);
  // Constructing the dialog closes every table component.
  for (const auto& table : main->tables().all())
    EXPECT_FALSE(table->Active()) << table->Name();
  EXPECT_EQ(dialog.edit[0], app_folder + "datos");  // empty in the file: the default
  EXPECT_EQ(dialog.edit[2], "/e/2.dbf");
  // edit[0] is the data folder, and edit[i] is ubicacion_externa[i-1]; an empty path still yields
  // a caption with blanks inside the brackets.
  EXPECT_EQ(dialog.independent_captions[1], "Fichero Independiente    [ /e/2.dbf ]");
  EXPECT_EQ(dialog.independent_captions[0], "Fichero Independiente    [  ]");

  // The blanks around the edited folder are trimmed when it is accepted.
  dialog.edit[0] = "  " + other + "  ";
  // checked uses the same numbering as tabla_actual: 2 selects the customers and clears both
  // filter indicators.
  dialog.checked = 2;
  ASSERT_TRUE(dialog.Accept());
  EXPECT_EQ(main->carpeta_datos, other);
  EXPECT_EQ(main->tabla_actual, 2);
  EXPECT_FALSE(main->LB_filtro_visible);
  EXPECT_FALSE(main->lb_filtrada_visible);
  const RotuIni ini = ReadRotuIni(app_folder + "ROTU.INI");
  EXPECT_EQ(ini.data_folder, other);
  EXPECT_EQ(ini.external[1], "/e/2.dbf");
  EXPECT_NE(ReadText(app_folder + "ROTU.INI").find("[Otra]\r\nclave=1\r\n"), std::string::npos);

  main->Relink();
  // After Relink the customer caption has no "del TPV", unlike the customer link made at start-up,
  // and the customer file lies in the new folder.
  EXPECT_EQ(main->lb_tabla, "Enlazado con el Fichero de Clientes");
  EXPECT_EQ(main->tables().Get(kCustomers).DbfFileName(), other + "/datos_c.dbf");
  // The engine's error reporting is on again after Relink.
  EXPECT_TRUE(engine.error_state().reporting);
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
}

TEST_F(ShellTest, AnIndependentFileWithoutPathIsRefusedAfterTheIniIsWritten) {
  auto main = LinkedMain();
  main->SetFiltered(true);
  TableSelection dialog(*main);
  dialog.edit[1] = "/a/uno.dbf";
  // Checked 6 maps to ubicacion_externa[2] (6 - 4), which was never set.
  dialog.checked = 6;  // independent file 3, whose path is empty
  // The refusal comes after the ini is written, so edit[1] is already stored both in the window
  // and in the file, while tabla_actual and the filter indicator are left as they were.
  EXPECT_FALSE(dialog.Accept());
  EXPECT_EQ(messages.shown, std::vector<std::string>{
                                "info: No ha definido la ubicación del fichero seleccionado."});
  EXPECT_EQ(main->tabla_actual, 1);
  EXPECT_TRUE(main->LB_filtro_visible);
  EXPECT_EQ(main->ubicacion_externa[0], "/a/uno.dbf");
  EXPECT_EQ(ReadRotuIni(app_folder + "ROTU.INI").external[0], "/a/uno.dbf");

  // No box checked: the same table, the indicator hidden.
  dialog.checked = 0;
  // Accepting with no box checked succeeds, keeps the current table and hides the filter
  // indicator.
  EXPECT_TRUE(dialog.Accept());
  EXPECT_EQ(main->tabla_actual, 1);
  EXPECT_FALSE(main->LB_filtro_visible);
}

TEST_F(ShellTest, RelinkingToIndependentFilesAndToAMissingFolder) {
  auto main = LinkedMain();
  {
    dataset::TTzDbf maker(engine, "MAKER");
    maker.SetDbfFileName(dir.File("indep.dbf"));
    maker.SetDbfFields({"nombre, C, 10, 0"});
    maker.Open();
  }
  main->tables().CloseAll();
  main->ubicacion_externa[0] = dir.File("indep.dbf");
  main->tabla_actual = 4;
  main->Relink();
  // The independent-file caption puts the path between brackets with a blank before the closing
  // one, and bitbtn6 is hidden.
  EXPECT_EQ(main->lb_tabla, "Enlazado con el Fichero [" + dir.File("indep.dbf") + " ]");
  EXPECT_FALSE(main->bitbtn6_visible);
  EXPECT_TRUE(main->tables().Get(kIndependentFile).Active());
  EXPECT_EQ(messages.shown, std::vector<std::string>{});

  // A missing independent file: the dataset layer's creation failure is reported, then the
  // location message; the link stays.
  main->tables().CloseAll();
  main->tabla_actual = 5;
  main->ubicacion_externa[1] = dir.File("no.dbf");
  // A missing independent file ends with kNoFile but keeps tabla_actual 5, whereas a missing data
  // folder (below) resets the link to 0.
  main->Relink();
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back(), kNoFile);
  EXPECT_EQ(main->tabla_actual, 5);

  messages.shown.clear();
  main->tables().CloseAll();
  main->carpeta_datos = dir.File("no existe");
  main->tabla_actual = 3;
  // A missing data folder resets tabla_actual to 0 and shows only kNoFolder, with error reporting
  // on again afterwards.
  main->Relink();
  EXPECT_EQ(messages.shown, std::vector<std::string>{kNoFolder});
  EXPECT_EQ(main->tabla_actual, 0);
  EXPECT_EQ(main->lb_tabla, "No se ha seleccionado ninguna tabla");
  EXPECT_TRUE(engine.error_state().reporting);
}

}  // namespace
}  // namespace rotu::shell::testing
