// The report list without widgets: which table a layout is pointed at before each action, what
// the report designer component is asked, and the report's tables read from the components.
#include <gtest/gtest.h>

#include "report/layout_file.h"
#include "shell/component_registry.h"
#include "shell/report_designer.h"
#include "shell/report_list.h"
#include "shell/shell_fixture.h"

namespace rotu::shell::testing {
namespace {

class ReportListTest : public ShellTest {
 protected:
  ReportListTest() {
    std::filesystem::create_directories(app_folder + "Reportes");
    layout_path = app_folder + "Reportes/ETIQUETAS.QRP";
  }

  // A layout printing from `table`, with a text control that also names it.
  void WriteLayout(const std::string& table) {
    report::Layout layout;
    layout.data_set = table;
    report::Band detail;
    report::Control text = report::NewControl(report::ControlClass::kLabel);
    text.caption = table + "_ART";
    detail.controls.push_back(text);
    layout.bands.push_back(detail);
    std::string error;
    ASSERT_TRUE(report::SaveLayoutFile(layout_path, layout, &error)) << error;
  }
  std::string TableOfLayout() {
    report::Layout layout;
    std::string error;
    EXPECT_TRUE(report::LoadLayoutFile(layout_path, &layout, &error)) << error;
    return layout.data_set;
  }

  std::string layout_path;
};

TEST_F(ReportListTest, TheLayoutIsPointedAtTheTableToPrintFrom) {
  struct Case {
    std::vector<std::string> args;  // the link
    bool filtered;
    std::string before;   // the table the layout names
    std::string preview;  // the table it names during the preview
    std::string after;    // and after it
  };
  const Case cases[] = {
      {{}, true, "TB_ARTICULOS", "TB_REPORTES_ART", "TB_REPORTES_ART"},
      {{}, false, "TB_REPORTES_ART", "TB_ARTICULOS", "TB_ARTICULOS"},
      {{}, false, "FICHERO_INDEPENDIENTE", "TB_ARTICULOS", "TB_ARTICULOS"},
      {{"KTB CLI"}, true, "TB_CLIENTES", "TB_REPORTES_CLI", "TB_REPORTES_CLI"},
      {{"KTB CLI"}, false, "FICHERO_INDEPENDIENTE", "TB_CLIENTES", "TB_CLIENTES"},
      {{"KTB PRV"}, true, "FICHERO_INDEPENDIENTE", "TB_REPORTES_PRV", "TB_REPORTES_PRV"},
      // The purchase-module link prints its own file and restores the articles afterwards.
      {{"KTB"}, false, "TB_REPORTES_ART", "FICHERO_INDEPENDIENTE", "TB_ARTICULOS"},
  };
  MakeDataFolder();
  // The purchase module's reports file.
  {
    auto main = LinkedMain();
    main->tables().Get(kArticles).CopyStruTo(app_folder + "Reportes/reportes.dbf");
    main->FormClose();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + (c.args.empty() ? "" : " " + c.args[0]));
    auto main = LinkedMain(c.args);
    main->SetFiltered(c.filtered);
    WriteLayout(c.before);
    ReportDesignerDialog designer(engine);
    std::string during;
    int first_label = 0;
    designer.preview = [&](ReportJob& job) {
      during = job.layout.data_set;
      first_label = job.options.first_label.value_or(0);
      EXPECT_FALSE(job.layout.print_if_empty);
    };
    ReportList list(*main, designer);
    list.modo = 2;
    EXPECT_EQ(list.Choose("ETIQUETAS.QRP", 6.6), "");
    EXPECT_EQ(during, c.preview);
    EXPECT_EQ(first_label, 7);
    EXPECT_EQ(TableOfLayout(), c.after);
    EXPECT_EQ(list.modo, 0);
    EXPECT_EQ(main->reporte_actual, "ETIQUETAS.QRP");
    EXPECT_EQ(designer.owner, main.get());
    EXPECT_EQ(designer.DefaultSaveFolder, main->ReportsFolder());
    main->FormClose();
  }
}

TEST_F(ReportListTest, EditingGoesToTheDesignerWithoutTheFirstLabel) {
  auto main = LinkedMain();
  main->SetFiltered(true);
  WriteLayout("TB_ARTICULOS");
  ReportDesignerDialog designer(engine);
  std::vector<std::string> edited;
  designer.designer = [&](const std::string& path, bool new_command) {
    edited.push_back(path + (new_command ? " new" : ""));
  };
  ReportList list(*main, designer);
  list.modo = 1;
  EXPECT_FALSE(list.HintVisible());
  EXPECT_EQ(list.Choose("ETIQUETAS.QRP", 9), "");
  EXPECT_EQ(edited, std::vector<std::string>{layout_path});
  EXPECT_EQ(designer.LabelSettings.FirstLabel, 1);
  EXPECT_EQ(TableOfLayout(), "TB_REPORTES_ART");
  // Without a designer window the action ends, silently.
  ReportDesignerDialog bare(engine);
  ReportList again(*main, bare);
  again.modo = 1;
  EXPECT_NE(again.Choose("ETIQUETAS.QRP", 1), "");
  EXPECT_EQ(messages.shown, std::vector<std::string>{});
}

TEST_F(ReportListTest, TheReportReadsAClosedWorkTableAsItStands) {
  auto main = LinkedMain();
  dataset::TTzDbf& labels = main->tables().Get(kArticleLabels);
  labels.Open();
  for (const char* code : {"1", "2", "3"})
    AddRecord(labels, {{"CODIGO", code}, {"DESCRIPCIO", "ETIQUETA"}});
  labels.Close();
  ComponentTableRegistry registry(main->tables());
  std::string error;
  report::ReportDataSource* source = registry.Find("tb_reportes_art", &error);
  ASSERT_NE(source, nullptr) << error;
  int records = 0;
  for (source->First(); !source->Eof(); source->Next())
    ++records;
  EXPECT_EQ(records, 3);
  ASSERT_TRUE(source->First());
  EXPECT_EQ(source->Value(source->FieldIndex("DESCRIPCIO")).text, "ETIQUETA");
  // A work table that was never filled has nothing to print, and is not made up empty.
  EXPECT_EQ(registry.Find("TB_REPORTES_CLI", &error), nullptr);
  EXPECT_NE(error.find("no labels have been selected"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(data_folder + "/repor_cli.dbf"));
  EXPECT_EQ(registry.Find("TB_NADA", &error), nullptr);
}

}  // namespace
}  // namespace rotu::shell::testing
