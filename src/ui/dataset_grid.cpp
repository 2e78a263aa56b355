/*
 * Builds a grid widget from a QTableView over a DatasetModel plus a separate three-place vertical
 * scroll bar, and turns every key, mouse, wheel and bar action into a dataset move instead of a
 * scroll of the view. Each move goes through Navigate, which calls the replaceable navigate
 * function and then emits navigated. The model reads its lines again on the dataset's events, and
 * its synced signal brings the selection and the bar back into line through ShowActiveLine.
 * FitLines keeps the model's line count equal to the lines that fit whenever the view or its
 * viewport is resized.
 */
#include "ui/dataset_grid.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "engine/table/engine.h"
#include "engine/table/messages.h"

namespace rotu::ui {
namespace {

// The thumb's three places: the first record, between, the last record.
constexpr int kAtStart = 0;
constexpr int kBetween = 1;
constexpr int kAtEnd = 2;

}  // namespace

DatasetGrid::DatasetGrid(dataset::TTzDbf& dataset, QWidget* parent)
    : QWidget(parent), dataset_(dataset) {
  // The default move maps each Move to the dataset's own call. An exception is handed to the
  // engine's message service when there is one and is otherwise dropped, so a failed move never
  // escapes the event handler that asked for it.
  navigate = [this](Move move, int rows) {
    try {
      switch (move) {
        case Move::kBy:
          dataset_.MoveBy(rows);
          break;
        case Move::kFirst:
          dataset_.First();
          break;
        case Move::kLast:
          dataset_.Last();
          break;
      }
    } catch (const std::exception& error) {
      if (engine::MessageService* service = dataset_.engine().message_service()) {
        service->HandleException(error);
      }
    }
  };

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  view_ = new QTableView(this);
  model_ = new DatasetModel(dataset, this);
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setTabKeyNavigation(false);
  view_->setWordWrap(false);
  view_->setShowGrid(true);
  view_->setCornerButtonEnabled(false);
  // The view's own vertical bar is off because the view only ever holds the lines that fit;
  // scrolling it would not reach other records, so bar_ stands in for it.
  view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->verticalHeader()->hide();
  // Rows have a fixed height of the font height plus 6 pixels, and FitLines divides the viewport
  // by it: a 200-pixel viewport with 20-pixel rows gives 10 lines.
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  view_->horizontalHeader()->setSectionsClickable(false);
  view_->horizontalHeader()->setHighlightSections(false);
  view_->horizontalHeader()->setStretchLastSection(false);
  // The active record's line shows the same whether the grid has the focus or not.
  QPalette palette = view_->palette();
  for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  }
  view_->setPalette(palette);
  // The view brings key presses and resizes, and its viewport brings mouse, wheel and resize
  // events, to eventFilter.
  view_->installEventFilter(this);
  view_->viewport()->installEventFilter(this);
  layout->addWidget(view_);

  bar_ = new QScrollBar(Qt::Vertical, this);
  // Range 0 to 2 with steps of 1: the thumb never stands for a record number, only for the three
  // places, and each arrow or page click arrives as an action that BarAction turns into a move.
  bar_->setRange(kAtStart, kAtEnd);
  bar_->setPageStep(1);
  bar_->setSingleStep(1);
  // Clicking the bar leaves the keyboard focus on the view.
  bar_->setFocusPolicy(Qt::NoFocus);
  bar_->setAccessibleName(QStringLiteral("Registros"));
  layout->addWidget(bar_);
  connect(bar_, &QScrollBar::actionTriggered, this, [this](int action) { BarAction(action); });
  connect(bar_, &QScrollBar::sliderReleased, this, [this] {
    // Only a thumb let go at either end moves the dataset; one dropped in the middle moves nothing
    // and is put back where the dataset stands.
    const int place = bar_->sliderPosition();
    if (place == kAtStart) {
      Navigate(Move::kFirst, 0);
    } else if (place == kAtEnd) {
      Navigate(Move::kLast, 0);
    }
    ShowActiveLine(model_->ActiveLine());
  });

  connect(model_, &DatasetModel::synced, this, [this](int line) { ShowActiveLine(line); });
  ShowActiveLine(model_->ActiveLine());
}

void DatasetGrid::SetSelectedColumn(int column) {
  // The max with 0 keeps the upper bound from going negative when there are no columns. With 4
  // columns, 7 becomes 3 and -1 becomes 0.
  selected_column_ = std::clamp(column, 0, std::max(model_->ColumnCount() - 1, 0));
  ShowActiveLine(model_->ActiveLine());
}

void DatasetGrid::Navigate(Move move, int rows) {
  // A move by zero rows is dropped without emitting navigated, as when the active line itself is
  // clicked.
  if (move == Move::kBy && rows == 0) return;
  // With no navigate set nothing moves, but navigated is still emitted.
  if (navigate) navigate(move, rows);
  Q_EMIT navigated();
}

void DatasetGrid::FitLines() {
  // Row height and line count are both kept at least 1, so a collapsed viewport neither divides by
  // zero nor leaves the model with no lines.
  const int row_height = std::max(view_->verticalHeader()->defaultSectionSize(), 1);
  model_->SetLineCount(std::max(view_->viewport()->height() / row_height, 1));
}

void DatasetGrid::ShowActiveLine(int line) {
  QItemSelectionModel* selection = view_->selectionModel();
  // A line out of range or a grid with no columns clears the selection, as with -1 after the
  // dataset closes.
  if (line < 0 || line >= model_->rowCount() || model_->ColumnCount() == 0) {
    selection->clearSelection();
  } else {
    const QModelIndex current =
        model_->index(line, std::min(selected_column_, model_->ColumnCount() - 1));
    selection->setCurrentIndex(current,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(current);
  }
  int place = kBetween;
  // Not active, empty or at the beginning all put the thumb at the start; Bof is checked before
  // Eof, so only a dataset past neither shows the middle.
  if (!dataset_.Active() || dataset_.IsEmpty() || dataset_.Bof()) {
    place = kAtStart;
  } else if (dataset_.Eof()) {
    place = kAtEnd;
  }
  bar_->setEnabled(dataset_.Active() && !dataset_.IsEmpty());
  bar_->setValue(place);
  // Both the value and the slider position are set, so the thumb is drawn at the dataset's place
  // even after a drag left it elsewhere.
  bar_->setSliderPosition(place);
}

void DatasetGrid::BarAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      Navigate(Move::kBy, 1);
      break;
    case QAbstractSlider::SliderSingleStepSub:
      Navigate(Move::kBy, -1);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      // A page is one screenful: the model's line count in records.
      Navigate(Move::kBy, model_->line_count());
      break;
    case QAbstractSlider::SliderPageStepSub:
      Navigate(Move::kBy, -model_->line_count());
      break;
    case QAbstractSlider::SliderToMinimum:
      Navigate(Move::kFirst, 0);
      break;
    case QAbstractSlider::SliderToMaximum:
      Navigate(Move::kLast, 0);
      break;
    default:
      // Dragging the thumb: the move happens when it is let go at either end.
      return;
  }
  // What the bar shows is the dataset's place, not where the action would have put the thumb.
  ShowActiveLine(model_->ActiveLine());
}

bool DatasetGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::Resize) {
    FitLines();
    // Returning false lets the view still handle its own resize.
    return false;
  }
  if (watched == view_ && event->type() == QEvent::KeyPress) {
    // The lines alone never move: keys move the dataset.
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Up:
        Navigate(Move::kBy, -1);
        return true;
      case Qt::Key_Down:
        Navigate(Move::kBy, 1);
        return true;
      case Qt::Key_PageUp:
        Navigate(Move::kBy, -model_->line_count());
        return true;
      case Qt::Key_PageDown:
        Navigate(Move::kBy, model_->line_count());
        return true;
      case Qt::Key_Home:
        Navigate(Move::kFirst, 0);
        return true;
      case Qt::Key_End:
        Navigate(Move::kLast, 0);
        return true;
      case Qt::Key_Left:
        SetSelectedColumn(selected_column_ - 1);
        return true;
      case Qt::Key_Right:
        SetSelectedColumn(selected_column_ + 1);
        return true;
      default:
        return false;
    }
  }
  if (watched != view_->viewport()) return false;
  switch (event->type()) {
    case QEvent::Resize:
      FitLines();
      return false;
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Other buttons are swallowed, so they neither move the dataset nor select a line.
      if (mouse->button() != Qt::LeftButton) return true;
      const QPoint at = mouse->position().toPoint();
      const int line = view_->rowAt(at.y());
      const int column = view_->columnAt(at.x());
      // A click past the last column keeps the column already selected.
      if (column >= 0) selected_column_ = column;
      const bool on_line = line >= 0 && model_->ActiveLine() >= 0;
      if (on_line) Navigate(Move::kBy, line - model_->ActiveLine());
      ShowActiveLine(model_->ActiveLine());
      // clicked is only emitted when the press landed on a line, after the dataset has moved to
      // it.
      if (on_line && line < model_->rowCount()) Q_EMIT clicked();
      return true;
    }
    case QEvent::MouseButtonDblClick:
      // The press that comes before a double click has already moved the dataset to the line, so
      // this only emits activated.
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Q_EMIT activated();
      return true;
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      // No rubber-band selection: the selected line is the active record's.
      return true;
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      // One notch is 120 units of angle: one notch up with 3 wheel scroll lines moves by -3
      // records. Smaller deltas from fine-grained wheels give 0 notches and are dropped.
      const int notches = wheel->angleDelta().y() / 120;
      if (notches != 0) Navigate(Move::kBy, -notches * QApplication::wheelScrollLines());
      return true;
    }
    default:
      return false;
  }
}

}  // namespace rotu::ui
