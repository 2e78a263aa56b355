// The designer's tests: a main window linked to a demo POS folder supplies the tables, as the
// program's does, and the designer windows a test opens are shown and closed with it.
#pragma once

#include <QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "designer/designer_window.h"
#include "shell/design_tables.h"
#include "shell/main_window.h"
#include "ui_fixture.h"

namespace rotu::ui::testing {

class DesignerFixture : public UiTest {
 protected:
  // The demo folder with `articles` articles, and the main window over it.
  void StartTables(int articles) {
    MakeDemoData(articles);
    main_ = std::make_unique<shell::MainWindow>(engine, app);
    main_->FormCreate({});
    tables_ = std::make_unique<shell::ComponentDesignTables>(*main_);
  }
  void TearDown() override {
    windows_.clear();
    tables_.reset();
    if (main_ != nullptr) main_->FormClose();
    UiTest::TearDown();
  }

  // The settings every test's designer starts from: the main window's tables, the application
  // folder's Reportes, the articles, and no label catalogue folders of the machine.
  designer::DesignerOptions Options() const {
    designer::DesignerOptions options;
    options.tables = tables_.get();
    options.open_folder = options.save_folder = app + "Reportes";
    options.default_table = "TB_ARTICULOS";
    options.template_folders = {};
    return options;
  }

  // A designer window on `path`, shown (not modal, so that the test drives it).
  designer::ReportDesignerWindow& Show(const designer::DesignerOptions& options,
                                       const std::string& path) {
    auto window = std::make_unique<designer::ReportDesignerWindow>(engine, options, nullptr);
    EXPECT_TRUE(window->Start(path, false)) << path;
    window->resize(1100, 760);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    windows_.push_back(std::move(window));
    return *windows_.back();
  }

  std::unique_ptr<shell::MainWindow> main_;
  std::unique_ptr<shell::ComponentDesignTables> tables_;
  std::vector<std::unique_ptr<designer::ReportDesignerWindow>> windows_;
};

}  // namespace rotu::ui::testing
