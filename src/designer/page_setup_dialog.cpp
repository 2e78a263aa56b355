/*
 * Edits the page size, margins and label-sheet settings of a ReportHead in a dialog with two tabs.
 * The constructor builds both tabs from the head it is given and keeps a copy in head_. Paper
 * presets and the orientation buttons keep width and height consistent with each other. Choosing a
 * catalogue sheet runs ApplySheet on a scratch layout and writes the page and grid it gives back
 * into the widgets. Result reads every widget into a copy of head_. accept checks that the margins
 * and the label grid fit the paper, and on failure hands the reason to the `refuse` callback
 * instead of closing.
 */
#include "designer/page_setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

#include "report/layout_file.h"
#include "ui/help_window.h"

namespace rotu::designer {
namespace {

// A preset paper size in millimetres, always given in portrait form (width not above height).
struct Paper {
  const char* name;
  double width;
  double height;
};
// The order matters: the last entry is the fallback index when no preset matches, and its zero
// width makes PaperChosen leave the typed sizes alone.
constexpr Paper kPapers[] = {
    {"A4", 210, 297},        {"A5", 148, 210},        {"A3", 297, 420},       {"A6", 105, 148},
    {"Carta", 215.9, 279.4}, {"Legal", 215.9, 355.6}, {"Personalizado", 0, 0}};

// Sizes count as equal within 0.05 mm, so a page of 209.97 x 297.02 still shows as A4.
bool Same(double a, double b) {
  return std::fabs(a - b) < 0.05;
}

}  // namespace

// `head` is copied into head_, which is the base Result starts from. `refuse` receives the reason
// whenever accept turns the values down.
PageSetupDialog::PageSetupDialog(const ReportHead& head, const std::vector<LabelSheet>& catalogue,
                                 std::function<void(const std::string&)> refuse, QWidget* parent)
    : QDialog(parent), head_(head), catalogue_(catalogue), refuse_(std::move(refuse)) {
  setObjectName(QStringLiteral("configurar_pagina"));
  ui::InstallHelp(this);
  setWindowTitle(QStringLiteral("Página y etiquetas"));
  auto* column = new QVBoxLayout(this);
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("pestanas"));
  auto* page = new QWidget(tabs);
  auto* labels = new QWidget(tabs);
  BuildPage(page);
  BuildLabels(labels);
  tabs->addTab(page, QStringLiteral("&Página"));
  tabs->addTab(labels, QStringLiteral("&Etiquetas"));
  column->addWidget(tabs);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("botones"));
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("aceptar"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelar"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  // The labels tab was added second, so index 1 opens the dialog on it when the layout already
  // prints labels.
  if (head.labels.enabled) tabs->setCurrentIndex(1);
  resize(680, 760);
}

// A two-decimal millimetre spin box. Any value set later outside [low, high] is clamped to that
// range by QDoubleSpinBox.
QDoubleSpinBox* PageSetupDialog::Millimetres(QWidget* parent, const char* name, double low,
                                             double high) {
  auto* spin = new QDoubleSpinBox(parent);
  spin->setObjectName(QLatin1String(name));
  spin->setDecimals(2);
  spin->setRange(low, high);
  spin->setSuffix(QStringLiteral(" mm"));
  return spin;
}

namespace {

// A count from 1 to `high` (columns, rows, the first label, labels per record).
QSpinBox* Count(QWidget* parent, const char* name, int high) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QLatin1String(name));
  spin->setRange(1, high);
  return spin;
}

}  // namespace

void PageSetupDialog::BuildPage(QWidget* tab) {
  auto* form = new QFormLayout(tab);
  paper_ = new QComboBox(tab);
  paper_->setObjectName(QStringLiteral("papel"));
  for (const Paper& p : kPapers) {
    // Presets show their size in the locale's number format, so a Spanish locale gives "Carta
    // (215,9 x 279,4 mm)". The custom entry shows its name only.
    paper_->addItem(p.width > 0 ? QStringLiteral("%1 (%2 x %3 mm)")
                                      .arg(QString::fromUtf8(p.name))
                                      .arg(QLocale().toString(p.width))
                                      .arg(QLocale().toString(p.height))
                                : QString::fromUtf8(p.name));
  }
  form->addRow(QStringLiteral("Pa&pel"), paper_);
  auto* orientation = new QWidget(tab);
  auto* row = new QHBoxLayout(orientation);
  row->setContentsMargins(0, 0, 0, 0);
  portrait_ = new QRadioButton(QStringLiteral("&Vertical"), orientation);
  portrait_->setObjectName(QStringLiteral("vertical"));
  landscape_ = new QRadioButton(QStringLiteral("&Horizontal"), orientation);
  landscape_->setObjectName(QStringLiteral("horizontal"));
  row->addWidget(portrait_);
  row->addWidget(landscape_);
  row->addStretch(1);
  form->addRow(QStringLiteral("Orientación"), orientation);
  width_ = Millimetres(tab, "ancho_papel", report::kMinPageMm, report::kMaxPageMm);
  height_ = Millimetres(tab, "alto_papel", report::kMinPageMm, report::kMaxPageMm);
  form->addRow(QStringLiteral("&Ancho"), width_);
  form->addRow(QStringLiteral("A&lto"), height_);
  left_ = Millimetres(tab, "margen_izquierdo", 0, report::kMaxPageMm);
  top_ = Millimetres(tab, "margen_superior", 0, report::kMaxPageMm);
  right_ = Millimetres(tab, "margen_derecho", 0, report::kMaxPageMm);
  bottom_ = Millimetres(tab, "margen_inferior", 0, report::kMaxPageMm);
  form->addRow(QStringLiteral("Margen &izquierdo"), left_);
  form->addRow(QStringLiteral("Margen &superior"), top_);
  form->addRow(QStringLiteral("Margen &derecho"), right_);
  form->addRow(QStringLiteral("Margen i&nferior"), bottom_);
  auto* note = new QLabel(
      QStringLiteral("En una hoja de etiquetas, los márgenes izquierdo y superior son la posición "
                     "de la primera etiqueta."),
      tab);
  note->setWordWrap(true);
  form->addRow(note);

  // The widgets are filled before the signals below are connected, so loading them does not run
  // PaperChosen or Orientation.
  const report::PageSetup& page = head_.page;
  width_->setValue(page.width);
  height_->setValue(page.height);
  left_->setValue(page.left_margin);
  top_->setValue(page.top_margin);
  right_->setValue(page.right_margin);
  bottom_->setValue(page.bottom_margin);
  (page.width > page.height ? landscape_ : portrait_)->setChecked(true);
  // The search starts at the last (custom) entry, and a preset matches in either orientation: 297
  // x 210 is found as A4. The orientation button checked just above comes from the sizes, and a
  // square page counts as portrait.
  int found = static_cast<int>(std::size(kPapers)) - 1;
  for (int i = 0; i + 1 < static_cast<int>(std::size(kPapers)); ++i) {
    const Paper& p = kPapers[i];
    if ((Same(p.width, page.width) && Same(p.height, page.height)) ||
        (Same(p.height, page.width) && Same(p.width, page.height))) {
      found = i;
    }
  }
  paper_->setCurrentIndex(found);
  // activated fires only on a user's choice, not on setCurrentIndex, so selecting the matching
  // preset above does not rewrite the sizes.
  connect(paper_, &QComboBox::activated, this, [this](int index) { PaperChosen(index); });
  // Both buttons share one parent and are mutually exclusive, so watching the landscape button
  // alone catches every switch in either direction.
  connect(landscape_, &QRadioButton::toggled, this, [this](bool on) { Orientation(on); });
}

// Writes the preset in the current orientation: A5 with landscape checked gives width 210 and
// height 148.
void PageSetupDialog::PaperChosen(int index) {
  const Paper& p = kPapers[index];
  if (p.width <= 0) return;
  const bool landscape = landscape_->isChecked();
  width_->setValue(landscape ? p.height : p.width);
  height_->setValue(landscape ? p.width : p.height);
}

// Swaps only when the sizes disagree with the requested orientation. A square page is therefore
// never swapped, and re-checking an orientation the sizes already fit changes nothing.
void PageSetupDialog::Orientation(bool landscape) {
  const double w = width_->value();
  const double h = height_->value();
  if ((landscape && w < h) || (!landscape && w > h)) {
    width_->setValue(h);
    height_->setValue(w);
  }
}

void PageSetupDialog::BuildLabels(QWidget* tab) {
  auto* column = new QVBoxLayout(tab);
  enabled_ = new QCheckBox(QStringLiteral("Imprimir en &hojas de etiquetas"), tab);
  enabled_->setObjectName(QStringLiteral("etiquetas"));
  column->addWidget(enabled_);
  auto* catalogue = new QGroupBox(QStringLiteral("Catálogo de hojas de etiquetas"), tab);
  auto* list_column = new QVBoxLayout(catalogue);
  search_ = new QLineEdit(catalogue);
  search_->setObjectName(QStringLiteral("buscar_hoja"));
  search_->setPlaceholderText(QStringLiteral("Buscar por fabricante, referencia o medida"));
  search_->setAccessibleName(QStringLiteral("Buscar hoja de etiquetas"));
  sheets_ = new QListWidget(catalogue);
  sheets_->setObjectName(QStringLiteral("hojas"));
  sheets_->setAccessibleName(QStringLiteral("Hojas de etiquetas"));
  sheets_->setMinimumHeight(200);
  list_column->addWidget(search_);
  list_column->addWidget(sheets_);
  column->addWidget(catalogue, 1);

  auto* grid = new QWidget(tab);
  auto* form = new QFormLayout(grid);
  // Label sizes run from kMinLabelMm up to the largest page size; the counts run from 1 to their
  // maximum.
  label_width_ = Millimetres(grid, "ancho_etiqueta", report::kMinLabelMm, report::kMaxPageMm);
  label_height_ = Millimetres(grid, "alto_etiqueta", report::kMinLabelMm, report::kMaxPageMm);
  columns_ = Count(grid, "columnas", report::kMaxGrid);
  rows_ = Count(grid, "filas", report::kMaxGrid);
  column_gap_ = Millimetres(grid, "separacion_columnas", 0, report::kMaxPageMm);
  row_gap_ = Millimetres(grid, "separacion_filas", 0, report::kMaxPageMm);
  order_ = new QComboBox(grid);
  order_->setObjectName(QStringLiteral("orden"));
  order_->addItems({QStringLiteral("A lo ancho y después hacia abajo"),
                    QStringLiteral("Hacia abajo y después a lo ancho")});
  first_label_ = Count(grid, "primera_etiqueta", report::kMaxFirstLabel);
  label_count_ = Count(grid, "etiquetas_por_registro", report::kMaxLabelCount);
  form->addRow(QStringLiteral("An&cho de la etiqueta"), label_width_);
  form->addRow(QStringLiteral("Al&to de la etiqueta"), label_height_);
  form->addRow(QStringLiteral("Col&umnas"), columns_);
  form->addRow(QStringLiteral("&Filas"), rows_);
  form->addRow(QStringLiteral("Separación entre co&lumnas"), column_gap_);
  form->addRow(QStringLiteral("Separación entre fila&s"), row_gap_);
  form->addRow(QStringLiteral("&Orden"), order_);
  form->addRow(QStringLiteral("Posición de la &primera etiqueta"), first_label_);
  form->addRow(QStringLiteral("Etiquetas por &registro"), label_count_);
  column->addWidget(grid);

  // The order combo's index is converted to and from LabelOrder both here and in Result. The two
  // items must therefore stay in the enum's order.
  const report::LabelSettings& l = head_.labels;
  enabled_->setChecked(l.enabled);
  label_width_->setValue(l.label_width);
  label_height_->setValue(l.label_height);
  columns_->setValue(l.columns);
  rows_->setValue(l.rows);
  column_gap_->setValue(l.column_gap);
  row_gap_->setValue(l.row_gap);
  order_->setCurrentIndex(static_cast<int>(l.order));
  first_label_->setValue(l.first_label);
  label_count_->setValue(l.label_count);

  // Shows the whole catalogue, then selects and centres the row whose stored index equals the
  // sheet FindSheet matches to the current page and labels. When no row carries that index,
  // nothing is selected.
  FillCatalogue(QString());
  report::Layout probe;
  probe.page = head_.page;
  probe.labels = head_.labels;
  const int current = FindSheet(catalogue_, probe);
  for (int row = 0; row < sheets_->count(); ++row) {
    if (sheets_->item(row)->data(Qt::UserRole).toInt() == current) {
      sheets_->setCurrentRow(row);
      sheets_->scrollToItem(sheets_->item(row), QAbstractItemView::PositionAtCenter);
    }
  }
  connect(search_, &QLineEdit::textChanged, this,
          [this](const QString& text) { FillCatalogue(text); });
  // A single click applies a sheet as well as activation does, so clicking a row immediately
  // overwrites the page and grid fields.
  connect(sheets_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { ChooseSheet(item->data(Qt::UserRole).toInt()); });
  connect(sheets_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ChooseSheet(item->data(Qt::UserRole).toInt()); });
}

// Each row stores its index into catalogue_ under Qt::UserRole, so rows still map back to their
// sheets after filtering. The filter is trimmed and matched case-insensitively anywhere in the
// title and description; a blank filter shows everything.
void PageSetupDialog::FillCatalogue(const QString& filter) {
  sheets_->clear();
  // Titles use the locale's decimal separator. When that character has no Latin-1 form, toLatin1
  // gives 0 and a comma is used instead.
  const char separator = QLocale().decimalPoint().at(0).toLatin1();
  for (size_t i = 0; i < catalogue_.size(); ++i) {
    const LabelSheet& sheet = catalogue_[i];
    const QString title = QString::fromUtf8(sheet.Title(separator ? separator : ','));
    const QString text = title + QStringLiteral(" — ") + QString::fromUtf8(sheet.description);
    if (!filter.trimmed().isEmpty() && !text.contains(filter.trimmed(), Qt::CaseInsensitive)) {
      continue;
    }
    auto* item = new QListWidgetItem(text, sheets_);
    item->setData(Qt::UserRole, static_cast<int>(i));
    if (!sheet.source.empty()) item->setToolTip(QString::fromStdString(sheet.source));
  }
}

// The catalogue indices of the rows currently listed, from top to bottom.
std::vector<int> PageSetupDialog::Shown() const {
  std::vector<int> shown;
  for (int row = 0; row < sheets_->count(); ++row)
    shown.push_back(sheets_->item(row)->data(Qt::UserRole).toInt());
  return shown;
}

// Out-of-range indices are ignored. The scratch layout starts from head_.page (the page as the
// dialog opened) and the labels currently in the widgets. Only the page, the label sizes, counts
// and gaps it ends with are written back, plus labels being enabled. The order, the first label
// and the labels per record keep their fields.
void PageSetupDialog::ChooseSheet(int index) {
  if (index < 0 || static_cast<size_t>(index) >= catalogue_.size()) return;
  report::Layout layout;
  layout.page = head_.page;
  layout.labels = Result().labels;
  ApplySheet(catalogue_[static_cast<size_t>(index)], &layout);
  const report::PageSetup& page = layout.page;
  // The sizes are written before the orientation button is checked. The Orientation slot that
  // checking triggers then finds them already matching and does not swap them.
  width_->setValue(page.width);
  height_->setValue(page.height);
  (page.width > page.height ? landscape_ : portrait_)->setChecked(true);
  left_->setValue(page.left_margin);
  top_->setValue(page.top_margin);
  right_->setValue(page.right_margin);
  bottom_->setValue(page.bottom_margin);
  const report::LabelSettings& l = layout.labels;
  enabled_->setChecked(true);
  label_width_->setValue(l.label_width);
  label_height_->setValue(l.label_height);
  columns_->setValue(l.columns);
  rows_->setValue(l.rows);
  column_gap_->setValue(l.column_gap);
  row_gap_->setValue(l.row_gap);
  // The preset is matched on the shorter side as width and the longer side as height; otherwise
  // the custom entry is shown.
  int found = static_cast<int>(std::size(kPapers)) - 1;
  for (int i = 0; i + 1 < static_cast<int>(std::size(kPapers)); ++i) {
    if (Same(kPapers[i].width, std::min(page.width, page.height)) &&
        Same(kPapers[i].height, std::max(page.width, page.height))) {
      found = i;
    }
  }
  paper_->setCurrentIndex(found);
}

// Starts from head_, so the title, data set, print-if-empty flag and any page or label field the
// dialog does not show keep their values.
ReportHead PageSetupDialog::Result() const {
  ReportHead head = head_;
  head.page.width = width_->value();
  head.page.height = height_->value();
  head.page.left_margin = left_->value();
  head.page.top_margin = top_->value();
  head.page.right_margin = right_->value();
  head.page.bottom_margin = bottom_->value();
  report::LabelSettings& l = head.labels;
  l.enabled = enabled_->isChecked();
  l.label_width = label_width_->value();
  l.label_height = label_height_->value();
  l.columns = columns_->value();
  l.rows = rows_->value();
  l.column_gap = column_gap_->value();
  l.row_gap = row_gap_->value();
  l.order = static_cast<report::LabelOrder>(order_->currentIndex());
  l.first_label = first_label_->value();
  l.label_count = label_count_->value();
  return head;
}

// On a refusal the reason goes to refuse_ and the dialog stays open; it closes only when both
// checks pass.
void PageSetupDialog::accept() {
  const ReportHead head = Result();
  const report::PageSetup& page = head.page;
  // For example, a 210 mm wide page with 105 mm left and right margins is refused, because it
  // leaves no width to print on.
  if (page.left_margin + page.right_margin >= page.width ||
      page.top_margin + page.bottom_margin >= page.height) {
    refuse_("Los márgenes no dejan sitio para imprimir en la página.");
    return;
  }
  if (head.labels.enabled) {
    const report::LabelSettings& l = head.labels;
    // The far edge of the last column: three 70 mm columns with no gap and a 0 mm left margin
    // reach 210, which fits A4. A 1 mm margin reaches 211, beyond the 210.5 tolerance, and is
    // refused.
    const double right =
        page.left_margin + l.columns * l.label_width + (l.columns - 1) * l.column_gap;
    const double bottom = page.top_margin + l.rows * l.label_height + (l.rows - 1) * l.row_gap;
    // Half a millimetre of tolerance for sizes rounded in the makers' tables.
    if (right > page.width + 0.5 || bottom > page.height + 0.5) {
      refuse_("Las etiquetas no caben en el papel: las columnas llegan a " +
              QLocale().toString(right, 'f', 1).toStdString() + " mm y las filas a " +
              QLocale().toString(bottom, 'f', 1).toStdString() + " mm.");
      return;
    }
  }
  QDialog::accept();
}

}  // namespace rotu::designer
