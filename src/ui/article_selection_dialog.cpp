/*
 * Builds the Qt window for filtering or hand-picking articles and keeps every decision in logic_.
 * The widgets forward clicks, typing and keys to it, and ShowState and ShowList redraw from its
 * fields afterwards. A mode change swaps between the range panel and the hand-picked panel, which
 * share one cell. The hand-picked panel searches by code or by reference, adds articles from a
 * grid of the references table and lists the chosen ones. Logic calls that touch tables run
 * through Guarded.
 */
#include "ui/article_selection_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/main_window.h"
#include "shell/pos_tables.h"
#include "ui/dataset_grid.h"
#include "ui/table_viewer_dialog.h"
#include "ui/widgets.h"

namespace rotu::ui {
namespace {

constexpr std::string_view kCaption = "Filtrado / Selección de Artículos";
constexpr std::string_view kModes[] = {"por &Códigos de Artículos", "por &Descripción de Artículos",
                                       "por &Familias de Artículos",
                                       "por &Referencias de Artículos", "por &Selección"};
constexpr std::string_view kStockConditions[] = {"Todos", "con existencias > 0         ",
                                                 "bajo mínimos"};

// Both the main Return key and the keypad Enter count.
bool IsEnter(const QKeyEvent* key) {
  return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

}  // namespace

TFARTI::TFARTI(shell::MainWindow& main, QWidget* parent)
    : SelectionDialog(main.engine(), "TFARTI", kCaption, parent), main_(main), logic_(main) {
  UseViewerWindow(logic_.FBusca1, this);
  // The window's opening: a table that cannot be opened is told, and the window still shows.
  Guarded(engine_, [this] { logic_.FormCreate(); });
  // Widgets are built after FormCreate, and ShowState runs last because it reads the visibility
  // flags and bounds the logic has set.
  BuildWidgets();
  ShowState();
}

TFARTI::~TFARTI() = default;

void TFARTI::BuildWidgets() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(8);

  AddModeGroup(layout, kModes, [this](int mode) { seleccionClick(mode); });

  // The range panel and the hand-picked panel share one area; one shows at a time.
  auto* area = new QWidget(this);
  auto* area_layout = new QGridLayout(area);
  area_layout->setContentsMargins(0, 0, 0, 0);
  pn_datos_ = new QWidget(area);
  pn_datos_->setObjectName(QStringLiteral("pn_rango"));
  auto* range_layout = new QVBoxLayout(pn_datos_);
  range_layout->setContentsMargins(0, 0, 0, 0);
  Seleccion2_ = new QGroupBox(Q(" Imprimir Artículos"), pn_datos_);
  Seleccion2_->setObjectName(QStringLiteral("Seleccion2"));
  Seleccion2_items_ = MakeRadioGroup(Seleccion2_, kStockConditions, 3);
  range_layout->addWidget(Seleccion2_);
  QFrame* range = MakeRangePanel(pn_datos_);
  range_layout->addWidget(range);
  range_layout->addStretch(1);
  pn_selec_ = BuildHandPickedPanel();
  // Both panels go into grid cell (0, 0), stacked; ShowState makes only one of them visible.
  area_layout->addWidget(pn_datos_, 0, 0);
  area_layout->addWidget(pn_selec_, 0, 0);
  layout->addWidget(area, 1);

  auto* count_row = new QHBoxLayout;
  auto* cantidad_label = new QLabel(Q("Nº de Etiquetas a Imprimir :"), this);
  cantidad_label->setBuddy(MakeCantidad(this));
  cantidad_->setAccessibleName(Q("Nº de Etiquetas a Imprimir"));
  bexist_ = new QCheckBox(Q("Imprimir una etiqueta por unidad existente"), this);
  bexist_->setObjectName(QStringLiteral("bexist"));
  count_row->addWidget(cantidad_label);
  count_row->addWidget(cantidad_);
  count_row->addSpacing(24);
  count_row->addWidget(bexist_);
  count_row->addStretch(1);
  layout->addWidget(MakeCountRow(count_row));

  auto* bottom = new QHBoxLayout;
  btn_scanner_ = MakeButton(this, "btn_scanner", "Recogedor",
                            "Aceptamos el filtro-relación seleccionado", "recogedor");
  // Auto-default is off so the button does not become the default on focus and take Enter.
  btn_scanner_->setAutoDefault(false);
  bottom->addWidget(btn_scanner_);
  bottom->addLayout(MakeButtonRow());
  layout->addLayout(bottom);

  connect(SpeedButton1_, &QToolButton::clicked, this, [this] { SearchBoundWith(logic_, true); });
  connect(SpeedButton2_, &QToolButton::clicked, this, [this] { SearchBoundWith(logic_, false); });
  connect(btn_scanner_, &QPushButton::clicked, this, [this] { Scanner(); });
  connect(BitBtn7_, &QPushButton::clicked, this, [this] { Accept(); });
  connect(BitBtn8_, &QPushButton::clicked, this, [this] { CancelWith(logic_); });
}

QWidget* TFARTI::BuildHandPickedPanel() {
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("pn_selec"));
  panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto* layout = new QGridLayout(panel);
  layout->setContentsMargins(8, 8, 8, 8);

  auto* searches = new QHBoxLayout;
  const struct {
    const char* label;
    QLineEdit** edit;
    const char* name;
    const char* accessible;
    const char* allowed;
  } edits[] = {
      // A code takes digits only; a reference any character but W and w.
      {"(F2) Código ->", &b_codigo_, "b_codigo", "Buscar por código", "[0-9]*"},
      {"(F3) Referencia ->", &b_referencia_, "b_referencia", "Buscar por referencia", "[^Ww]*"},
  };
  for (const auto& e : edits) {
    auto* label = new QLabel(Q(e.label), panel);
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(QLatin1String(e.name));
    edit->setAccessibleName(Q(e.accessible));
    // The validator rejects disallowed characters as they are typed, such as a letter in the code
    // edit or a W in the reference edit.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QLatin1String(e.allowed)), edit));
    // The filter routes these edits' FocusIn and Enter to eventFilter below.
    edit->installEventFilter(this);
    label->setBuddy(edit);
    searches->addWidget(label);
    searches->addWidget(edit, 1);
    searches->addSpacing(12);
    *e.edit = edit;
  }
  layout->addLayout(searches, 0, 0, 1, 2);

  DBGrid1_ = new DatasetGrid(main_.tables().Get(shell::kReferences), panel);
  DBGrid1_->setObjectName(QStringLiteral("DBGrid1_frame"));
  QTableView* view = DBGrid1_->view();
  view->setObjectName(QStringLiteral("DBGrid1"));
  view->setAccessibleName(Q("Referencias de los artículos"));
  DBGrid1_->model().SetColumns(
      {{"CODIGO", Q("Código")}, {"REFERENCIA", Q("Referencia")}, {"DESCRIPCIO", Q("Descripción")}});
  const int widths[] = {80, 120, 310};
  for (int i = 0; i < 3; ++i)
    view->setColumnWidth(i, widths[i]);
  // 80 + 120 + 310 = 510 pixels for the three columns, plus both frame edges and 2 more pixels.
  view->setMinimumWidth(80 + 120 + 310 + 2 * view->frameWidth() + 2);
  view->installEventFilter(this);
  // A click on a grid row adds that row's article at once.
  connect(DBGrid1_, &DatasetGrid::clicked, this, [this] { AddCurrent(); });
  layout->addWidget(DBGrid1_, 1, 0);

  auto* picked = new QVBoxLayout;
  pn_seleccionados_ = new QListWidget(panel);
  pn_seleccionados_->setObjectName(QStringLiteral("pn_seleccionados"));
  pn_seleccionados_->setAccessibleName(Q("Artículos seleccionados"));
  pn_seleccionados_->setAccessibleDescription(Q("Un clic o Supr quita el artículo de la lista"));
  pn_seleccionados_->setToolTip(pn_seleccionados_->accessibleDescription());
  pn_seleccionados_->setFixedWidth(120);
  pn_seleccionados_->installEventFilter(this);
  connect(pn_seleccionados_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // A click on an entry removes it from the picked list by its row, and the list is redrawn from
    // the logic.
    logic_.pn_seleccionadosClick(static_cast<size_t>(pn_seleccionados_->row(item)));
    ShowList();
  });
  Ordenado_ = new QCheckBox(Q("  Ordenado"), panel);
  Ordenado_->setObjectName(QStringLiteral("Ordenado"));
  // clicked fires only on user clicks, not on the setChecked in ShowList, so syncing the box does
  // not loop back into the logic.
  connect(Ordenado_, &QCheckBox::clicked, this, [this](bool on) {
    logic_.SetOrdenado(on);
    ShowList();
  });
  picked->addWidget(pn_seleccionados_, 1);
  picked->addWidget(Ordenado_);
  layout->addLayout(picked, 1, 1);
  layout->setRowStretch(1, 1);

  connect(b_codigo_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Each keystroke searches the table through the logic; whether something was found is read
    // later by the Enter handling in eventFilter.
    Guarded(engine_, [&] { logic_.b_codigoChange(Utf8(text)); });
  });
  connect(b_referencia_, &QLineEdit::textChanged, this, [this](const QString& text) {
    Guarded(engine_, [&] { logic_.b_referenciaChange(Utf8(text)); });
  });
  return panel;
}

void TFARTI::seleccionClick(int mode) {
  // The hand-picked mode leaves the edits as they stand.
  PullBounds(logic_);
  Guarded(engine_, [&] { logic_.seleccionClick(mode); });
  ShowState();
}

void TFARTI::ShowState() {
  pn_datos_->setVisible(logic_.pn_datos_visible);
  Seleccion2_->setVisible(logic_.Seleccion2_visible);
  pn_selec_->setVisible(logic_.pn_selec_visible);
  btn_scanner_->setVisible(logic_.btn_scanner_visible);
  bexist_->setVisible(logic_.bexist_visible);
  // Both bound edits take the mode's maximum length and width before the bounds are written into
  // them.
  SetBoundEdit(edit1_, logic_.edit_max_length, logic_.edit_width);
  SetBoundEdit(edit2_, logic_.edit_max_length, logic_.edit_width);
  PushBounds(logic_);
  ShowList();
  // The window fits the panel that shows.
  FitToContents();
}

void TFARTI::ShowList() {
  QStringList entries;
  for (const std::string& entry : logic_.pn_seleccionados())
    entries.push_back(Q(entry));
  // The list is rebuilt in full on each change, so its rows follow the logic's order, sorted or
  // not.
  pn_seleccionados_->clear();
  pn_seleccionados_->addItems(entries);
  Ordenado_->setChecked(logic_.Ordenado());
}

void TFARTI::AddCurrent() {
  Guarded(engine_, [this] { logic_.AddCurrentReference(); });
  ShowList();
}

void TFARTI::Scanner() {
  // focused is cleared first, so only a value set by this scanner click moves the focus below.
  logic_.focused.clear();
  Guarded(engine_, [this] { logic_.btn_scannerClick(); });
  ShowList();
  bexist_->setVisible(logic_.bexist_visible);
  if (logic_.focused == "b_referencia") {
    b_referencia_->clear();
    // OtherFocusReason also passes eventFilter's FocusIn check, which empties the edit again.
    b_referencia_->setFocus(Qt::OtherFocusReason);
  }
}

void TFARTI::Accept() {
  // checkedId is -1 when no radio button is checked; max maps that to option 0.
  logic_.Seleccion2 = std::max(Seleccion2_items_->checkedId(), 0);
  logic_.bexist = bexist_->isChecked();
  AcceptWith(logic_);
}

void TFARTI::keyPressEvent(QKeyEvent* event) {
  // F2 and F3 go to the search edits of the hand-picked list while it shows; in the other
  // modes they do nothing. No control takes these keys for itself.
  if (event->key() == Qt::Key_F2 || event->key() == Qt::Key_F3) {
    if (logic_.pn_selec_visible) {
      (event->key() == Qt::Key_F2 ? b_codigo_ : b_referencia_)->setFocus(Qt::ShortcutFocusReason);
    }
    return;
  }
  SelectionDialog::keyPressEvent(event);
}

bool TFARTI::eventFilter(QObject* watched, QEvent* event) {
  // The base dialog's filter goes first; whatever it consumes never reaches the handling here.
  if (SelectionDialog::eventFilter(watched, event)) return true;
  const bool search_edit = watched == b_codigo_ || watched == b_referencia_;
  if (search_edit && event->type() == QEvent::FocusIn) {
    // Entering a search edit empties it (and the grid goes back to its first row); coming back
    // to the window does not count.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      static_cast<QLineEdit*>(watched)->clear();
    }
    // Returning false lets the edit take the focus as usual after being emptied.
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (search_edit && IsEnter(key)) {
    auto* edit = static_cast<QLineEdit*>(watched);
    if (!logic_.search_found()) {
      // Nothing has that code or reference: nothing is added, and the text stays to be put
      // right.
      QApplication::beep();
      edit->selectAll();
      return true;
    }
    // Enter adds the article found and keeps the focus in the emptied edit.
    Guarded(engine_, [this] { logic_.AddFoundReference(); });
    ShowList();
    edit->clear();
    return true;
  }
  // Enter or Space on the grid adds its current row, as a click does, and is consumed so the view
  // does not handle it too.
  if (watched == DBGrid1_->view() && (IsEnter(key) || key->key() == Qt::Key_Space)) {
    AddCurrent();
    return true;
  }
  if (watched == pn_seleccionados_ && key->key() == Qt::Key_Delete) {
    const int row = pn_seleccionados_->currentRow();
    if (row >= 0) {
      logic_.pn_seleccionadosClick(static_cast<size_t>(row));
      ShowList();
      // After removing row r the selection stays at r or moves to the new last row. With 3
      // entries, deleting row 2 selects row 1; deleting the only entry gives -1, which means no
      // selection.
      pn_seleccionados_->setCurrentRow(std::min(row, pn_seleccionados_->count() - 1));
    }
    // Delete is consumed even when no row is current.
    return true;
  }
  // Every other event goes on to the watched widget.
  return false;
}

}  // namespace rotu::ui
