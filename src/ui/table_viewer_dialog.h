#pragma once

#include <QDialog>

#include "shell/search_component.h"
#include "shell/table_viewer.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace rotu::ui {

class DatasetGrid;
class TRecNoLabel;

// The table viewer (TfrmVisor1): a read-only grid over the viewer's table, the search box
// that finds as the user types, the moves, the change of search column (F10), the text filter
// (F11), and Enter or Esc to take the record or leave. Its state and decisions are
// shell::TableViewer's; this window shows them.
//
// The window sees every key before its controls do: the viewer's keys act on the table, and
// no other key acts on a control by its key code (the grid never moves by itself, the search
// box's caret keys do nothing); typed characters reach the search box, filtered by the search
// column's type and upper-cased, and so does pasted text.
class TfrmVisor1 : public QDialog {
 public:
  // REQUIRES: `viewer` outlives the window.
  TfrmVisor1(shell::TableViewer& viewer, QWidget* parent = nullptr);
  ~TfrmVisor1() override;

  shell::TableViewer& viewer() const { return viewer_; }
  DatasetGrid* grid() const { return grid_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWidgets();
  // Runs the set-up once, when the window is first shown.
  void SetUp();
  // Shows the viewer's state: captions, titles, the buttons that show, the status panels.
  void ShowState();
  void ShowRecordStatus();
  // A viewer key, from the keyboard or a button; true when it was one.
  bool HandleKey(shell::ViewerKey key);
  // Typed or pasted text into the search box.
  void Type(const QString& text);
  void FocusSearch();
  QString SearchText() const;

  shell::TableViewer& viewer_;
  int observer_ = 0;
  int shown_column_ = -1;  // the search column the grid's selection was last moved to

  DatasetGrid* grid_ = nullptr;
  QGroupBox* buscar_ = nullptr;
  QLineEdit* ebuscar_ = nullptr;
  QToolButton* btn_inicio_ = nullptr;
  QToolButton* btn_anterior_ = nullptr;
  QToolButton* btn_siguiente_ = nullptr;
  QToolButton* btn_ultimo_ = nullptr;
  QToolButton* btn_actualiza_ = nullptr;
  QToolButton* btn_indice_ = nullptr;
  QToolButton* btn_filtrar_ = nullptr;
  QToolButton* btn_filtrado_ = nullptr;
  QToolButton* btn_salir_ = nullptr;
  QToolButton* btn_escape_ = nullptr;
  QLabel* estado_panel0_ = nullptr;
  QLabel* estado_panel1_ = nullptr;
  QLabel* estado_panel2_ = nullptr;
  TRecNoLabel* RecNoLabel1_ = nullptr;
};

// Shows the viewer modally over `parent`; true when it closed with OK.
bool ShowTableViewer(shell::TableViewer& viewer, QWidget* parent);

// Makes a search component show its viewer in this window over `parent`.
void UseViewerWindow(shell::TFBusca1& search, QWidget* parent);

}  // namespace rotu::ui
