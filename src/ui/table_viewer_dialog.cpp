/*
 * Puts a shell::TableViewer on screen as a modal dialog: a grid over the viewer's Query1, a search
 * box, ten picture buttons and a three-panel status bar. Keys, clicks and typed text become calls
 * on the viewer. The viewer's set-up runs on the first show, and after each key ShowState copies
 * the viewer's captions, button visibility and status texts into the widgets. Keys sent to the
 * grid or the search box first pass through eventFilter, which sends viewer keys to HandleKey and
 * routes printable text through Type, so the search box only holds what SearchInput allows. The
 * Query1 observer added in the constructor is removed in the destructor.
 */
#include "ui/table_viewer_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/table/engine.h"
#include "ui/dataset_grid.h"
#include "ui/help_window.h"
#include "ui/rec_no_label.h"
#include "ui/widgets.h"

namespace rotu::ui {
namespace {

using shell::ViewerKey;

// Return and the keypad Enter both become kEnter. Any unlisted key is kOther, which HandleKey and
// the event filter take as not being one of the viewer's keys.
ViewerKey KeyOf(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return ViewerKey::kEnter;
    case Qt::Key_Escape:
      return ViewerKey::kEscape;
    case Qt::Key_PageUp:
      return ViewerKey::kPageUp;
    case Qt::Key_Up:
      return ViewerKey::kUp;
    case Qt::Key_PageDown:
      return ViewerKey::kPageDown;
    case Qt::Key_Down:
      return ViewerKey::kDown;
    case Qt::Key_End:
      return ViewerKey::kEnd;
    case Qt::Key_Home:
      return ViewerKey::kHome;
    case Qt::Key_F9:
      return ViewerKey::kF9;
    case Qt::Key_F10:
      return ViewerKey::kF10;
    case Qt::Key_F11:
      return ViewerKey::kF11;
    default:
      return ViewerKey::kOther;
  }
}

// The width a column takes when its configuration gives none: the field's width in average
// characters, at least the title's, within reason.
int DefaultWidth(const QFontMetrics& metrics, const dataset::TField* field, const QString& title) {
  // Ten characters is used when there is no field, which happens when the table is closed or the
  // field is not found. Otherwise dates take 10, logicals 5, memos 6, and every other type takes
  // the field's own size.
  int characters = 10;
  if (field != nullptr) {
    switch (field->TypeLetter()) {
      case 'D':
        characters = 10;
        break;
      case 'L':
        characters = 5;
        break;
      case 'M':
        characters = 6;
        break;
      default:
        characters = field->Size();
        break;
    }
  }
  // Digits are the widest characters codes and references hold.
  const int text = metrics.horizontalAdvance(QLatin1Char('0')) * characters + 12;
  // The heading is measured as the title with "[]" added, plus 16 pixels. Example: a size-8 field
  // with a 7-pixel '0' gives 7*8+12 = 68; a 60-pixel heading loses to it, and 68 lies inside the
  // 40..360 clamp.
  const int heading = metrics.horizontalAdvance(title + QStringLiteral("[]")) + 16;
  return std::clamp(std::max(text, heading), 40, 360);
}

}  // namespace

TfrmVisor1::TfrmVisor1(shell::TableViewer& viewer, QWidget* parent)
    : QDialog(parent), viewer_(viewer) {
  setObjectName(QStringLiteral("TfrmVisor1"));
  InstallHelp(this);
  setWindowTitle(Q(viewer_.Caption));
  MakeFixedDialog(this);
  BuildWidgets();
  // The record-number label follows the table first; the status panel then shows its caption.
  RecNoLabel1_->SetDataSource(&viewer_.Query1);
  // The observer's id goes into observer_ so the destructor can remove it. Every data event on
  // Query1 refreshes panel 0 from the record-number label.
  observer_ = viewer_.Query1.AddDataObserver(
      [this](dataset::DataEvent, dataset::TField*) { ShowRecordStatus(); });
  // Fills panel 0 now, so it has text before any data event arrives.
  ShowRecordStatus();
}

// The viewer outlives the window, so the observer and the label's data source must be dropped
// here, or later events would reach a destroyed dialog.
TfrmVisor1::~TfrmVisor1() {
  viewer_.Query1.RemoveDataObserver(observer_);
  RecNoLabel1_->SetDataSource(nullptr);
}

void TfrmVisor1::BuildWidgets() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->setSpacing(6);

  grid_ = new DatasetGrid(viewer_.Query1, this);
  grid_->setObjectName(QStringLiteral("DBGrid_frame"));
  grid_->view()->setObjectName(QStringLiteral("DBGrid"));
  grid_->view()->setAccessibleName(Q("Registros de la tabla"));
  // With this filter, the grid's keys reach eventFilter before the grid can act on them.
  grid_->view()->installEventFilter(this);
  // Clicks and the scroll bar move the table as the viewer's moves do.
  grid_->navigate = [this](DatasetGrid::Move move, int rows) {
    switch (move) {
      case DatasetGrid::Move::kBy:
        viewer_.MoveBy(rows);
        break;
      case DatasetGrid::Move::kFirst:
        viewer_.First();
        break;
      case DatasetGrid::Move::kLast:
        viewer_.Last();
        break;
    }
  };
  // After any grid move, the typing focus goes back to the search box.
  connect(grid_, &DatasetGrid::navigated, this, [this] { FocusSearch(); });
  // Activating a grid row closes the dialog accepted.
  connect(grid_, &DatasetGrid::activated, this, [this] { accept(); });
  layout->addWidget(grid_, 1);

  buscar_ = new QGroupBox(Q("  Buscar"), this);
  buscar_->setObjectName(QStringLiteral("GroupBox1"));
  auto* search_layout = new QHBoxLayout(buscar_);
  ebuscar_ = new QLineEdit(buscar_);
  ebuscar_->setObjectName(QStringLiteral("ebuscar"));
  // With no context menu and no drag and drop, text can only enter by keys, input methods and the
  // paste shortcut, and eventFilter routes all of these through Type.
  ebuscar_->setContextMenuPolicy(Qt::NoContextMenu);
  ebuscar_->setDragEnabled(false);
  ebuscar_->setAcceptDrops(false);
  ebuscar_->installEventFilter(this);
  ebuscar_->setMinimumWidth(220);
  search_layout->addWidget(ebuscar_);
  layout->addWidget(buscar_);
  connect(ebuscar_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Whatever way text came in (an input method, a paste), the box holds only what the search
    // column takes, in upper case.
    const QString allowed = Q(
        shell::SearchInput(viewer_.ActiveType(), Utf8(text), viewer_.engine().codepages().ansi()));
    // The box is rewritten under a QSignalBlocker so that setText does not re-enter this slot. The
    // viewer then searches with the filtered text.
    if (allowed != text) {
      const QSignalBlocker block(ebuscar_);
      ebuscar_->setText(allowed);
    }
    viewer_.SearchChanged(Utf8(allowed));
  });

  // Each row gives one picture button: where its pointer is stored, its object name, caption,
  // tooltip, icon name and the viewer key a click sends.
  struct Button {
    QToolButton** slot;
    const char* name;
    const char* caption;
    const char* hint;
    const char* picture;
    ViewerKey key;
  };
  const Button buttons[] = {
      {&btn_inicio_, "btn_inicio", "Inicio", "ir al primer registro", "inicio", ViewerKey::kHome},
      {&btn_anterior_, "btn_anterior", "Re.Pag.", "ir al registro anterior", "anterior",
       ViewerKey::kUp},
      {&btn_siguiente_, "btn_siguiente", "Av.Pag.", "ir al registro siguiente", "siguiente",
       ViewerKey::kDown},
      {&btn_ultimo_, "btn_ultimo", "Fin", "ir al último registro", "fin", ViewerKey::kEnd},
      {&btn_actualiza_, "btn_actualiza", "F9", "Actualiza la búsqueda", "actualiza",
       ViewerKey::kF9},
      {&btn_indice_, "btn_indice", "F10", "Cambiar Indice Activo", "indice", ViewerKey::kF10},
      {&btn_filtrar_, "btn_filtrar", "F11", "Aplicar Filtro", "filtro", ViewerKey::kF11},
      {&btn_filtrado_, "btn_filtrado", "F11", "Anular el filtro establecido", "filtrado",
       ViewerKey::kF11},
      {&btn_salir_, "btn_salir", "Enter", "Salir y Aceptar", "aceptar", ViewerKey::kEnter},
      {&btn_escape_, "btn_escape", "Esc", "Salir y Cancelar", "cancelar", ViewerKey::kEscape},
  };
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(4);
  for (const Button& b : buttons) {
    QToolButton* button = MakePictureButton(this, b.name, b.caption, b.hint, b.picture);
    button->setIconSize(QSize(24, 24));
    button->setMinimumSize(QSize(58, 52));
    // Every button has its key; the focus stays in the search box.
    button->setFocusPolicy(Qt::NoFocus);
    // The key is copied out of the row so the click lambda holds its own value, not a reference
    // into the loop.
    const ViewerKey key = b.key;
    connect(button, &QToolButton::clicked, this, [this, key] { HandleKey(key); });
    *b.slot = button;
    bottom->addWidget(button);
    // Accepting and leaving stand apart from the moves.
    if (b.key == ViewerKey::kF11 && b.slot == &btn_filtrado_) bottom->addStretch(1);
  }
  // btn_filtrado_ starts hidden. ShowState swaps it with btn_filtrar_ while the viewer is
  // filtered; both buttons send F11.
  btn_filtrado_->hide();
  layout->addLayout(bottom);

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("estado"));
  status->setSizeGripEnabled(false);
  estado_panel0_ = new QLabel(status);
  estado_panel0_->setObjectName(QStringLiteral("estado_panel0"));
  estado_panel1_ = new QLabel(status);
  estado_panel1_->setObjectName(QStringLiteral("estado_panel1"));
  estado_panel2_ = new QLabel(status);
  estado_panel2_->setObjectName(QStringLiteral("estado_panel2"));
  estado_panel0_->setMinimumWidth(200);
  estado_panel1_->setMinimumWidth(260);
  // Panel 2 shows the filter status in dark red and takes the status bar's stretch.
  QPalette red = estado_panel2_->palette();
  red.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
  estado_panel2_->setPalette(red);
  status->addWidget(estado_panel0_);
  status->addWidget(estado_panel1_);
  status->addWidget(estado_panel2_, 1);
  layout->addWidget(status);

  // The record-number label is never shown. It only formats the record number that
  // ShowRecordStatus copies into panel 0.
  RecNoLabel1_ = new TRecNoLabel(this);
  RecNoLabel1_->setObjectName(QStringLiteral("RecNoLabel1"));
  RecNoLabel1_->SetFormatStr(std::string(shell::kRecNoFormat));
  RecNoLabel1_->hide();
}

void TfrmVisor1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Later showings (after a message box of its own) change nothing.
  if (!viewer_.set_up()) SetUp();
}

void TfrmVisor1::SetUp() {
  setWindowTitle(Q(viewer_.Caption));
  // The viewer's set-up must run first, because grid_columns, titles and Query1's state are read
  // only after it.
  viewer_.SetUp();
  // The grid's columns as far as the set-up went.
  const QFontMetrics metrics(grid_->view()->horizontalHeader()->font());
  std::vector<DatasetModel::Column> columns;
  const auto& grid_columns = viewer_.grid_columns();
  for (size_t i = 0; i < grid_columns.size(); ++i) {
    columns.push_back({grid_columns[i].field, Q(viewer_.ColumnTitle(static_cast<int>(i))),
                       viewer_.ColumnUnderlined(static_cast<int>(i))});
  }
  grid_->model().SetColumns(columns);
  // total adds up the column widths, and that sum sizes the window below.
  int total = 0;
  for (size_t i = 0; i < grid_columns.size(); ++i) {
    // Fields are looked up only while Query1 is open. A configured width of zero or more is used
    // as given; only a negative width takes DefaultWidth.
    const dataset::TField* field =
        viewer_.Query1.Active() ? viewer_.Query1.FindField(grid_columns[i].field) : nullptr;
    const int width = grid_columns[i].width >= 0 ? grid_columns[i].width
                                                 : DefaultWidth(metrics, field, columns[i].title);
    grid_->view()->setColumnWidth(static_cast<int>(i), width);
    total += width;
  }
  ShowState();
  // Wide enough for the columns and the buttons, within the screen, in its middle.
  const QRect screen = (this->screen() != nullptr ? this->screen() : QApplication::primaryScreen())
                           ->availableGeometry();
  // Example: columns totalling 900 and a size hint of 700 give max(940, 700) = 940. On a
  // 1920-pixel screen the clamp range is 640..1728, so the width stays 940. The height is at least
  // 560, capped at the screen height but never below 480.
  const int width = std::clamp(std::max(total + 40, sizeHint().width()), 640,
                               std::max(640, screen.width() * 9 / 10));
  const int height = std::min(std::max(560, sizeHint().height()), std::max(480, screen.height()));
  resize(width, height);
  // Moves the dialog's centre onto the centre of the available screen area.
  move(screen.center() - rect().center());
  FocusSearch();
}

void TfrmVisor1::ShowState() {
  setWindowTitle(Q(viewer_.Caption));
  // When the viewer refuses the index change, the button is both disabled and hidden. HandleKey
  // checks isEnabled, so the F10 key is ignored as well.
  btn_indice_->setEnabled(viewer_.IndexButtonEnabled());
  btn_indice_->setVisible(viewer_.IndexButtonEnabled());
  btn_actualiza_->setVisible(viewer_.RefreshButtonShown());
  btn_filtrar_->setVisible(!viewer_.filtered());
  btn_filtrado_->setVisible(viewer_.filtered());
  buscar_->setTitle(Q(viewer_.SearchCaption()));
  ebuscar_->setAccessibleName(Q(viewer_.SearchCaption()).trimmed());
  estado_panel1_->setText(Q(viewer_.IndexStatus()));
  estado_panel2_->setText(Q(viewer_.FilterStatus()));
  DatasetModel& model = grid_->model();
  // Titles are rewritten on every call, so changes to the viewer's titles or underlines show
  // without rebuilding the columns.
  for (int i = 0; i < model.ColumnCount(); ++i) {
    model.SetColumnTitle(i, Q(viewer_.ColumnTitle(i)), viewer_.ColumnUnderlined(i));
  }
  // The grid's selected column moves only after set-up, and only when columna_activa differs from
  // the column last shown. shown_column_ starts at -1, so the first call after set-up moves it
  // unless columna_activa is also -1.
  if (viewer_.set_up() && shown_column_ != viewer_.columna_activa()) {
    shown_column_ = viewer_.columna_activa();
    grid_->SetSelectedColumn(shown_column_);
  }
}

void TfrmVisor1::ShowRecordStatus() {
  estado_panel0_->setText(QStringLiteral("Registro : ") + RecNoLabel1_->text());
}

QString TfrmVisor1::SearchText() const {
  return ebuscar_->text();
}

void TfrmVisor1::FocusSearch() {
  ebuscar_->setFocus(Qt::OtherFocusReason);
}

bool TfrmVisor1::HandleKey(ViewerKey key) {
  if (key == ViewerKey::kOther) return false;
  // F10 with the index button disabled is swallowed (true) without reaching the viewer.
  if (key == ViewerKey::kF10 && !btn_indice_->isEnabled()) return true;
  // The viewer gets the key together with the box's current text.
  const shell::ViewerOutcome outcome = viewer_.Key(key, Utf8(SearchText()));
  switch (outcome) {
    case shell::ViewerOutcome::kAccept:
      accept();
      return true;
    case shell::ViewerOutcome::kCancel:
      reject();
      return true;
    case shell::ViewerOutcome::kStayClearSearch:
      ShowState();
      // Clearing the box fires textChanged, which also hands an empty search to the viewer.
      ebuscar_->clear();
      break;
    case shell::ViewerOutcome::kStay:
      ShowState();
      break;
  }
  // After F10 the grid takes the focus for a moment before the search box gets it back.
  if (key == ViewerKey::kF10) grid_->view()->setFocus(Qt::OtherFocusReason);
  FocusSearch();
  return true;
}

void TfrmVisor1::Type(const QString& text) {
  // Applies the same filter as the textChanged slot. A result that filters down to nothing inserts
  // nothing; otherwise the text goes in at the caret.
  const QString allowed =
      Q(shell::SearchInput(viewer_.ActiveType(), Utf8(text), viewer_.engine().codepages().ansi()));
  if (!allowed.isEmpty()) ebuscar_->insert(allowed);
}

void TfrmVisor1::keyPressEvent(QKeyEvent* event) {
  // Keys that reach the window itself (no control has the focus).
  if (HandleKey(KeyOf(event->key()))) return;
  if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
    FocusSearch();
    Type(event->text());
  }
}

bool TfrmVisor1::eventFilter(QObject* watched, QEvent* event) {
  if (watched != ebuscar_ && watched != grid_->view()) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::InputMethod && watched == ebuscar_) {
    // Composed characters (dead keys, input methods) go through the same filter as keys.
    auto* input = static_cast<QInputMethodEvent*>(event);
    // Only committed text is typed. Returning true keeps the line edit from ever handling the
    // input method event itself, so pre-edit text never shows.
    if (!input->commitString().isEmpty()) Type(input->commitString());
    return true;
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // The window's keys are never taken as a control's shortcuts.
    if (KeyOf(static_cast<QKeyEvent*>(event)->key()) != ViewerKey::kOther) {
      // Accepting the ShortcutOverride makes Qt deliver the key as a KeyPress instead of a
      // shortcut, so the branch below handles it.
      event->accept();
      return true;
    }
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const ViewerKey viewer_key = KeyOf(key->key());
  if (viewer_key != ViewerKey::kOther) {
    HandleKey(viewer_key);
    return true;
  }
  // Moving the focus with Tab stays possible.
  if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return false;
  if (watched == ebuscar_) {
    // Backspace edits as usual; the textChanged it causes still goes through the filter.
    if (key->key() == Qt::Key_Backspace) return false;
    if (key->matches(QKeySequence::Paste)) {
      // Pasted clipboard text is filtered by Type before it is inserted, rather than pasted by the
      // line edit.
      Type(QApplication::clipboard()->text());
      return true;
    }
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)) return false;
  }
  // No other key acts on a control by its code; characters go into the search box.
  if (!key->text().isEmpty() && key->text().at(0).isPrint() &&
      !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    if (watched != ebuscar_) FocusSearch();
    Type(key->text());
  }
  return true;
}

bool ShowTableViewer(shell::TableViewer& viewer, QWidget* parent) {
  // The dialog lives on the stack only for the modal loop.
  TfrmVisor1 window(viewer, parent);
  return window.exec() == QDialog::Accepted;
}

void UseViewerWindow(shell::TFBusca1& search, QWidget* parent) {
  // Captures parent by pointer, so parent must stay alive for as long as the search component can
  // call ShowViewer.
  search.ShowViewer = [parent](shell::TableViewer& viewer) {
    return ShowTableViewer(viewer, parent);
  };
}

}  // namespace rotu::ui
