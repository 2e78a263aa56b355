#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <functional>
#include <span>
#include <string_view>

#include "selection/label_progress.h"
#include "ui/widgets.h"

class QBoxLayout;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QPushButton;
class QToolButton;

namespace rotu::engine {
class Engine;
}

namespace rotu::ui {

// Runs an operation of a selection window on the tables with the engine's error reporting off:
// a failure (another station holding a table, a damaged index) is shown through the
// application's exception handler and never ends the program. False when it failed.
bool Guarded(engine::Engine& engine, const std::function<void()>& operation);

// A radio group: the items in `columns` columns, item i with id i and the object name of the
// box followed by "_" and i; the first item checked.
QButtonGroup* MakeRadioGroup(QGroupBox* box, std::span<const std::string_view> items, int columns);

// What the article, customer and supplier selection windows share: a fixed dialog centred on
// the desktop that Esc and a click on its own background close (the label work table left as
// it is), the range panel with its two bounds and their search buttons, the label count, the
// "&Aceptar" and "&Cancelar" buttons, and the progress of the filling of the work table.
class SelectionDialog : public QDialog {
 public:
  // How often the progress is shown and the window painted while the work table fills.
  int progress_interval_ms = 100;

  // Whether the work table is being filled (the window takes no input meanwhile).
  bool filling() const { return filling_; }

 protected:
  SelectionDialog(engine::Engine& engine, const char* object_name, std::string_view caption,
                  QWidget* parent);

  // The mode group `seleccion` ("Seleccion", two columns) added to `layout`; a click on item i
  // (or an arrow key, which clicks) calls `on_click(i)`.
  QButtonGroup* AddModeGroup(QBoxLayout* layout, std::span<const std::string_view> modes,
                             std::function<void(int mode)> on_click);
  // The range panel (pn_datos): "Desde..:" edit1 and SpeedButton1, "Hasta...:" edit2 and
  // SpeedButton2.
  QFrame* MakeRangePanel(QWidget* parent);
  // The label count spin edit (0 to 999, initially 1, three digits at most).
  QSpinBox* MakeCantidad(QWidget* parent);
  // The row of the label count: `controls` (the count and its label), in whose place the
  // progress bar and the count of labels show while a filling takes a while.
  QWidget* MakeCountRow(QLayout* controls);
  // "&Aceptar" (BitBtn7) and "&Cancelar" (BitBtn8), right-aligned in one row.
  QLayout* MakeButtonRow();

  // An edit's length and width as the mode wants them.
  static void SetBoundEdit(QLineEdit* edit, int max_length, int width);
  // The window fits what shows (at least `least_size_`), around the same centre.
  void FitToContents();

  // Runs the filling of the work table: the window takes no input and paints the progress
  // (the count of labels, and the share done when `progress.total` is known). `fill` gets the
  // callback to tell it with.
  bool Fill(const std::function<bool(const selection::LabelProgressCallback&)>& fill);

  // What the windows do alike with their selection's logic (selection::ArticleSelection or
  // selection::PartySelection, which name their bounds, count and operations alike).

  // The bounds between the edits and the logic.
  template <typename Selection>
  void PullBounds(Selection& logic) const {
    logic.edit1 = Utf8(edit1_->text());
    logic.edit2 = Utf8(edit2_->text());
  }
  template <typename Selection>
  void PushBounds(const Selection& logic) {
    edit1_->setText(Q(logic.edit1));
    edit2_->setText(Q(logic.edit2));
  }
  // SpeedButton1 (`lower`) or SpeedButton2: the search, its choice shown in the bound's edit; a
  // cancelled search leaves the edit.
  template <typename Selection>
  void SearchBoundWith(Selection& logic, bool lower) {
    PullBounds(logic);
    const bool chosen = lower ? logic.SpeedButton1Click() : logic.SpeedButton2Click();
    if (!chosen) return;
    QLineEdit* edit = lower ? edit1_ : edit2_;
    edit->setText(Q(lower ? logic.edit1 : logic.edit2));
    edit->repaint();
  }
  // "&Aceptar" once the logic has the window's other choices: the bounds and the count handed
  // over, the work table filled with its progress shown, the defaults the acceptance put in
  // shown in the edits; the window closes when it accepted, else the focus goes to `edit1` if
  // the logic says so.
  template <typename Selection>
  void AcceptWith(Selection& logic) {
    PullBounds(logic);
    cantidad_->interpretText();
    logic.cantidad = std::to_string(cantidad_->value());
    logic.focused.clear();
    const bool accepted = Fill([&](const selection::LabelProgressCallback& tell) {
      logic.progress = tell;
      bool done = false;
      Guarded(engine_, [&] { done = logic.BitBtn7Click(); });
      logic.progress = nullptr;
      return done;
    });
    PushBounds(logic);
    if (accepted) {
      accept();
      return;
    }
    if (logic.focused == "edit1") edit1_->setFocus(Qt::OtherFocusReason);
  }
  // "&Cancelar": the logic closes the work table, and the window closes.
  template <typename Selection>
  void CancelWith(Selection& logic) {
    Guarded(engine_, [&] { logic.BitBtn8Click(); });
    reject();
  }

  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  engine::Engine& engine_;
  QLineEdit* edit1_ = nullptr;
  QLineEdit* edit2_ = nullptr;
  QToolButton* SpeedButton1_ = nullptr;
  QToolButton* SpeedButton2_ = nullptr;
  QPushButton* BitBtn7_ = nullptr;
  QPushButton* BitBtn8_ = nullptr;
  QSpinBox* cantidad_ = nullptr;  // made by MakeCantidad
  QStackedWidget* count_row_ = nullptr;
  QProgressBar* progress_bar_ = nullptr;
  QLabel* progress_text_ = nullptr;
  QSize least_size_;

 private:
  void ShowProgress(const selection::LabelProgress& progress);
  // Whether `object` is this window or one of its widgets.
  bool IsInThisWindow(const QObject* object) const;

  bool filling_ = false;
  QElapsedTimer fill_clock_;
};

}  // namespace rotu::ui
