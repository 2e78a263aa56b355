#pragma once

#include <QTableView>
#include <QWidget>
#include <functional>

#include "engine/dataset/tzdbf.h"
#include "ui/dataset_model.h"

class QScrollBar;

namespace rotu::ui {

// A read-only grid over a dataset: as many lines as fit, the active record's line selected
// (also while the grid has no focus), titles, column and row lines. Its scroll bar and the
// mouse move the dataset, never the lines alone: a click goes to the record clicked, the wheel
// and the bar's arrows and pages move by records, its ends go to the first and last record
// (the bar's thumb says whether the dataset stands at the start, at the end or between, as an
// indexed table does not know its position cheaply).
class DatasetGrid : public QWidget {
  Q_OBJECT

 public:
  // The moves the grid asks for.
  enum class Move { kBy, kFirst, kLast };

  // REQUIRES: `dataset` outlives the grid.
  DatasetGrid(dataset::TTzDbf& dataset, QWidget* parent = nullptr);

  DatasetModel& model() const { return *model_; }
  QTableView* view() const { return view_; }
  QScrollBar* record_bar() const { return bar_; }

  // The column whose cell of the active line is current (moved by the window).
  void SetSelectedColumn(int column);
  int selected_column() const { return selected_column_; }

  // Carries out a move: by default on the dataset, with a failure shown through the
  // application's exception handler. A window sets its own to run moves its way.
  std::function<void(Move move, int rows)> navigate;

 Q_SIGNALS:
  // A line was double-clicked.
  void activated();
  // A line was clicked (the dataset has moved to its record).
  void clicked();
  // The mouse or the scroll bar moved the dataset.
  void navigated();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Navigate(Move move, int rows);
  void FitLines();
  void ShowActiveLine(int line);
  void BarAction(int action);

  dataset::TTzDbf& dataset_;
  DatasetModel* model_;
  QTableView* view_;
  QScrollBar* bar_;
  int selected_column_ = 0;
};

}  // namespace rotu::ui
