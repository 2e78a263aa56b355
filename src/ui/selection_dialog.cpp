/*
 * Provides the shared base of the selection windows and two free helpers. Guarded runs table work
 * with engine reporting off and routes std::exception to the message service. MakeRadioGroup
 * builds radio grids with ids numbered from 0. The Make* builders store their widgets in protected
 * members that the header templates use, so a subclass must call them before AcceptWith or
 * SearchBoundWith. Fill disables both buttons, installs an application-wide input filter and a
 * wait cursor, runs the filling with a throttled progress callback, then undoes each step. While
 * `filling_` is set, closing, rejecting and user input to this window are refused.
 */
#include "ui/selection_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QWindow>

#include "engine/table/engine.h"
#include "engine/table/messages.h"
#include "shell/reporting_off.h"
#include "ui/help_window.h"
#include "ui/widgets.h"

namespace rotu::ui {
namespace {

// The input a user gives: none reaches the window while its work table fills.
bool IsUserInput(QEvent::Type type) {
  // Only input events are listed; paint, timer and layout events pass, so the window can still
  // repaint during a filling.
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool Guarded(engine::Engine& engine, const std::function<void()>& operation) {
  // The guard lives for the whole call, including the catch, so the exception handler also runs
  // with reporting off.
  const shell::ReportingOff reporting_off(engine);
  try {
    operation();
  } catch (const std::exception& error) {
    // With no message service installed, the failure is not shown anywhere, but the result is
    // still false.
    if (engine::MessageService* service = engine.message_service()) {
      service->HandleException(error);
    }
    return false;
  }
  return true;
}

QButtonGroup* MakeRadioGroup(QGroupBox* box, std::span<const std::string_view> items, int columns) {
  auto* group = new QButtonGroup(box);
  auto* grid = new QGridLayout(box);
  grid->setHorizontalSpacing(24);
  // Items fill rows left to right; for example five items in two columns put ids 0 to 4 at (0,0),
  // (0,1), (1,0), (1,1) and (2,0).
  for (size_t i = 0; i < items.size(); ++i) {
    auto* item = new QRadioButton(Q(items[i]), box);
    const int id = static_cast<int>(i);
    item->setObjectName(box->objectName() + QStringLiteral("_%1").arg(id));
    group->addButton(item, id);
    grid->addWidget(item, id / columns, id % columns);
  }
  // With no items nothing is checked, and button(0) is not touched.
  if (!items.empty()) group->button(0)->setChecked(true);
  return group;
}

SelectionDialog::SelectionDialog(engine::Engine& engine, const char* object_name,
                                 std::string_view caption, QWidget* parent)
    : QDialog(parent), engine_(engine) {
  setObjectName(QLatin1String(object_name));
  InstallHelp(this);
  setWindowTitle(Q(caption));
  MakeFixedDialog(this);
}

QButtonGroup* SelectionDialog::AddModeGroup(QBoxLayout* layout,
                                            std::span<const std::string_view> modes,
                                            std::function<void(int mode)> on_click) {
  auto* box = new QGroupBox(Q("Seleccion"), this);
  box->setObjectName(QStringLiteral("seleccion"));
  QButtonGroup* items = MakeRadioGroup(box, modes, 2);
  connect(items, &QButtonGroup::idClicked, this, std::move(on_click));
  layout->addWidget(box);
  return items;
}

QFrame* SelectionDialog::MakeRangePanel(QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QStringLiteral("pn_datos"));
  panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(12, 10, 12, 10);
  grid->setHorizontalSpacing(6);
  // Each row stores where to put its widgets; the loop writes edit1_/SpeedButton1_ and
  // edit2_/SpeedButton2_ through these pointers.
  const struct {
    const char* label_name;
    const char* label;
    QLineEdit** edit;
    const char* edit_name;
    QToolButton** button;
    const char* button_name;
    const char* hint;
  } rows[] = {
      {"lb_1", "Desde..:", &edit1_, "edit1", &SpeedButton1_, "SpeedButton1",
       "Busqueda del Artículo inicial"},
      {"lb_2", "Hasta...:", &edit2_, "edit2", &SpeedButton2_, "SpeedButton2",
       "Busqueda del Artículo final"},
  };
  int row = 0;
  for (const auto& r : rows) {
    auto* label = new QLabel(Q(r.label), panel);
    label->setObjectName(QLatin1String(r.label_name));
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(QLatin1String(r.edit_name));
    label->setBuddy(edit);
    // Dots and colons are stripped from the label text, so "Desde..:" is named "Desde".
    edit->setAccessibleName(WithoutAccelerator(label->text()).remove(u'.').remove(u':'));
    QToolButton* button = MakePictureButton(panel, r.button_name, "", r.hint, "buscar");
    button->setIconSize(QSize(18, 18));
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(button, row, 2);
    *r.edit = edit;
    *r.button = button;
    ++row;
  }
  // The empty fourth column takes the spare width, keeping label, edit and button at their natural
  // widths.
  grid->setColumnStretch(3, 1);
  return panel;
}

QSpinBox* SelectionDialog::MakeCantidad(QWidget* parent) {
  auto* cantidad = cantidad_ = new QSpinBox(parent);
  cantidad->setObjectName(QStringLiteral("cantidad"));
  // 0 is a count too: the acceptance then copies no labels.
  cantidad->setRange(0, 999);
  cantidad->setValue(1);
  // A value that cannot be accepted when editing ends goes back to the last valid count instead of
  // a nearby one.
  cantidad->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  // Three digits at most, typed or pasted.
  if (QLineEdit* text = cantidad->findChild<QLineEdit*>()) text->setMaxLength(3);
  cantidad->setMinimumWidth(64);
  return cantidad;
}

QWidget* SelectionDialog::MakeCountRow(QLayout* controls) {
  // Page 0 holds the count controls and page 1 holds the bar and its text; ShowProgress switches
  // to 1 and Fill switches back to 0.
  count_row_ = new QStackedWidget(this);
  auto* count = new QWidget(count_row_);
  count->setLayout(controls);
  controls->setContentsMargins(0, 0, 0, 0);
  auto* progress = new QWidget(count_row_);
  auto* progress_layout = new QHBoxLayout(progress);
  progress_layout->setContentsMargins(0, 0, 0, 0);
  progress_bar_ = new QProgressBar(progress);
  progress_bar_->setObjectName(QStringLiteral("pb_etiquetas"));
  progress_bar_->setTextVisible(false);
  progress_bar_->setAccessibleName(Q("Progreso de las etiquetas"));
  progress_text_ = new QLabel(progress);
  progress_text_->setObjectName(QStringLiteral("lb_etiquetas"));
  // The text is sized for a nine-digit grouped count, so a growing number does not resize the row
  // while it updates.
  progress_text_->setMinimumWidth(
      progress_text_->fontMetrics().horizontalAdvance(Q("Etiquetas: 000.000.000")));
  progress_layout->addWidget(progress_bar_, 1);
  progress_layout->addWidget(progress_text_);
  count_row_->addWidget(count);
  count_row_->addWidget(progress);
  count_row_->setCurrentIndex(0);
  return count_row_;
}

QLayout* SelectionDialog::MakeButtonRow() {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  BitBtn7_ = MakeButton(this, "BitBtn7", "&Aceptar", "Aceptamos el filtro-relación seleccionado",
                        "aceptar");
  BitBtn8_ = MakeButton(this, "BitBtn8", "&Cancelar", "Cancelamos el filtro-relación establecido",
                        "cancelar");
  // Enter in an edit belongs to the edit (the hand-picked list's search edits add with it).
  for (QPushButton* button : {BitBtn7_, BitBtn8_}) {
    // Without this, QDialog would make a push button the default, and Enter in a line edit would
    // click it.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setMinimumWidth(110);
    row->addWidget(button);
  }
  return row;
}

void SelectionDialog::SetBoundEdit(QLineEdit* edit, int max_length, int width) {
  edit->setMaxLength(max_length);
  edit->setFixedWidth(width);
}

void SelectionDialog::FitToContents() {
  // The centre is taken before resizing, so the window grows or shrinks around where it was.
  const QPoint centre = geometry().center();
  // The panels' own layouts first: an edit that changed its width moves what follows it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  layout()->activate();
  // Each side is at least `least_size_`; a hint of 300x200 with a least size of 320x180 gives
  // 320x200.
  setFixedSize(sizeHint().expandedTo(least_size_));
  // A hidden window is not moved, because showEvent centres it on the screen when it appears.
  if (isVisible()) move(centre - rect().center());
}

bool SelectionDialog::Fill(
    const std::function<bool(const selection::LabelProgressCallback&)>& fill) {
  filling_ = true;
  // A QPointer, so focus is not restored to a widget deleted during the filling.
  const QPointer<QWidget> focused = focusWidget();
  BitBtn7_->setEnabled(false);
  BitBtn8_->setEnabled(false);
  // The filter goes on the application rather than the dialog, so it also sees events addressed to
  // child widgets and to the window surface.
  qApp->installEventFilter(this);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  fill_clock_.start();
  // Shown once the filling has taken a while, then every interval.
  qint64 shown_at = -1;
  const selection::LabelProgressCallback tell = [&](const selection::LabelProgress& progress) {
    const qint64 now = fill_clock_.elapsed();
    // The first display waits twice the interval, then each later one waits the interval. With 100
    // ms, calls at 150 and 210 give skip then show, and calls at 290 and 320 give skip then show.
    if (shown_at < 0 ? now < 2 * progress_interval_ms : now - shown_at < progress_interval_ms) {
      return;
    }
    shown_at = now;
    ShowProgress(progress);
  };
  bool ok = false;
  try {
    ok = fill(tell);
  } catch (...) {
    ok = false;
  }
  QApplication::restoreOverrideCursor();
  qApp->removeEventFilter(this);
  filling_ = false;
  BitBtn7_->setEnabled(true);
  BitBtn8_->setEnabled(true);
  if (focused != nullptr) focused->setFocus(Qt::OtherFocusReason);
  // Back to the count page whether or not progress was ever shown.
  count_row_->setCurrentIndex(0);
  return ok;
}

void SelectionDialog::ShowProgress(const selection::LabelProgress& progress) {
  if (progress.total > 0) {
    // The bar's range is an int: the share is shown in thousandths.
    progress_bar_->setRange(0, 1000);
    // For example, 37 done of 250 gives 148, which the bar shows as 14.8%.
    progress_bar_->setValue(static_cast<int>(progress.done * 1000 / progress.total));
  } else {
    // How many records the filter lets through is not known beforehand.
    progress_bar_->setRange(0, 0);
  }
  // The default locale groups the digits of the label count.
  progress_text_->setText(Q("Etiquetas: ") + QLocale().toString(qlonglong{progress.labels}));
  count_row_->setCurrentIndex(1);
  // Painted now: the window stays current while the work goes on (input is held back by the
  // event filter).
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void SelectionDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred on the desktop, whatever window opened it.
  if (const QScreen* screen = this->screen()) {
    // The window is centred on the available area of its screen, which excludes panels and
    // taskbars.
    move(screen->availableGeometry().center() - rect().center());
  }
}

void SelectionDialog::mousePressEvent(QMouseEvent* event) {
  // A click on the window's own background closes it, as Esc does.
  if (event->button() == Qt::LeftButton && childAt(event->position().toPoint()) == nullptr) {
    reject();
    return;
  }
  QDialog::mousePressEvent(event);
}

void SelectionDialog::closeEvent(QCloseEvent* event) {
  if (filling_) {
    // Ignoring the event keeps the window open; together with reject() below, neither Esc nor the
    // title bar closes it during a filling.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void SelectionDialog::reject() {
  if (!filling_) QDialog::reject();
}

bool SelectionDialog::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows the event, so neither the window surface nor any widget of this window
  // gets it.
  if (filling_ && IsUserInput(event->type()) && IsInThisWindow(watched)) return true;
  return QDialog::eventFilter(watched, event);
}

bool SelectionDialog::IsInThisWindow(const QObject* object) const {
  // Input reaches a window's screen surface first, then its widgets. A message box the filling
  // shows (a refused range, a lock another station holds) is a window of its own and takes its
  // input; the windows under this one are blocked by its modality anyway.
  if (object->isWidgetType()) return static_cast<const QWidget*>(object)->window() == this;
  // A non-widget object counts only when it is this dialog's own QWindow.
  return object == windowHandle();
}

}  // namespace rotu::ui
