#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/config.h"
#include "shell/main_window.h"
#include "shell/report_designer.h"

class QLabel;
class QTimer;
class QToolButton;

namespace rotu::engine {
class Engine;
}

namespace rotu::ui {

// The main window (TFMenu): the linked table's caption, the filtered-table indicator, the seven
// commands and the status bar's clock. Its state and decisions are shell::MainWindow's; this
// window shows them and runs the commands' windows.
class TFMenu : public QMainWindow {
 public:
  // Reads "ROTU.INI" from `application_folder`, links the table the command-line `args` name
  // and opens it (messages through the engine's message service).
  TFMenu(engine::Engine& engine, const std::string& application_folder,
         const std::vector<std::string>& args);
  ~TFMenu() override;

  shell::MainWindow& state() { return *main_; }
  shell::ReportDesignerDialog& designer() { return designer_; }
  // The clock of the status bar (tests and screenshots set a fixed one).
  void SetClock(std::function<shell::LocalDateTime()> clock);

  // Shows the main window's state in its widgets: captions, visible commands, the indicator.
  void Refresh();
  // The commands, as the buttons run them.
  void SelectionCommand();
  void NewCommand();
  void EditCommand();
  // The designer on a layout file, as "&Editar" opens it (`rotulan --design FILE`).
  void DesignFile(const std::string& path);
  void FilterCommand();
  void PreviewCommand();
  void PrintCommand();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildWidgets();
  void UpdateClock();
  void OpenReportList(int modo, bool imprimir);
  // A command whose window this program does not have yet: disabled, and its hint says so.
  void Unavailable(QToolButton* button, bool unavailable);

  engine::Engine& engine_;
  std::unique_ptr<shell::MainWindow> main_;
  shell::ReportDesignerDialog designer_;
  std::function<shell::LocalDateTime()> clock_;
  std::string time_locale_;

  QLabel* lb_tabla_ = nullptr;
  QLabel* lb_enlace_ = nullptr;
  QToolButton* LB_filtro_ = nullptr;
  QLabel* lb_filtrada_ = nullptr;
  QToolButton* bsSkinButton2_ = nullptr;
  QToolButton* BitBtn1_ = nullptr;
  QToolButton* BitBtn2_ = nullptr;
  QToolButton* bitbtn6_ = nullptr;
  QToolButton* BitBtn4_ = nullptr;
  QToolButton* bsSkinButton1_ = nullptr;
  QToolButton* BitBtn5_ = nullptr;
  QLabel* pn_status1_ = nullptr;
  QTimer* clock_timer_ = nullptr;
};

}  // namespace rotu::ui
