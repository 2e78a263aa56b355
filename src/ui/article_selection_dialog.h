#pragma once

#include "selection/article_selection.h"
#include "ui/selection_dialog.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QListWidget;

namespace rotu::shell {
class MainWindow;
}

namespace rotu::ui {

class DatasetGrid;

// The article selection window (TFARTI): which articles get labels and how many. A range over
// the code, description, family or reference with a stock condition, or a hand-picked list of
// articles found in the reference grid by code or reference (F2, F3) or read from the scanner
// collector's file; "&Aceptar" fills the article label work table and shows the main window's
// filtered-table indicator. Its state and decisions are selection::ArticleSelection's; this
// window shows them.
class TFARTI : public SelectionDialog {
 public:
  // Opens the article and reference tables (a failure is told, and the window still shows).
  TFARTI(shell::MainWindow& main, QWidget* parent);
  ~TFARTI() override;

  selection::ArticleSelection& logic() { return logic_; }
  DatasetGrid* grid() const { return DBGrid1_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  QWidget* BuildHandPickedPanel();
  // A click on item `mode` of the mode group.
  void seleccionClick(int mode);
  // Shows the logic's state: the panels and buttons that show, the edits, the list.
  void ShowState();
  void ShowList();
  // Adds the article of the grid's current row to the list.
  void AddCurrent();
  void Scanner();
  void Accept();

  shell::MainWindow& main_;
  selection::ArticleSelection logic_;
  QGroupBox* Seleccion2_ = nullptr;
  QButtonGroup* Seleccion2_items_ = nullptr;
  QWidget* pn_datos_ = nullptr;
  QWidget* pn_selec_ = nullptr;
  DatasetGrid* DBGrid1_ = nullptr;
  QLineEdit* b_codigo_ = nullptr;
  QLineEdit* b_referencia_ = nullptr;
  QListWidget* pn_seleccionados_ = nullptr;
  QCheckBox* Ordenado_ = nullptr;
  QCheckBox* bexist_ = nullptr;
  QPushButton* btn_scanner_ = nullptr;
};

}  // namespace rotu::ui
