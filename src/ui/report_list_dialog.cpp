/*
 * Declares two classes: a spin box for the first-label position that turns blank or zero input
 * into 1, and the report list dialog. The dialog fills its list with layout names taken from
 * shell::ReportList. On the first chosen item, it hands the name and the spin box value to that
 * logic, keeps any failure text and accepts. `modo` and `imprimir` go into the logic before any
 * widget is built, because `list_` also supplies the table caption, the file names and whether the
 * hint shows. The exit button and a background click reject without running anything.
 */
#include "ui/report_list_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/help_window.h"
#include "ui/widgets.h"

namespace rotu::ui {

FirstLabelSpinBox::FirstLabelSpinBox(QWidget* parent) : QSpinBox(parent) {
  setRange(1, 99);
  setSingleStep(1);
  setValue(1);
  // Two characters match the upper bound of 99, so a third digit cannot be typed at all.
  lineEdit()->setMaxLength(2);
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

void FirstLabelSpinBox::TakeTypedValue() {
  bool ok = false;
  const int typed = lineEdit()->text().trimmed().toInt(&ok);
  // Text that does not parse or is below 1 (for example "" or "0") forces both the value and the
  // visible text to 1. The later interpretText then reads 1 instead of falling back to the
  // previous value.
  if (!ok || typed < 1) {
    setValue(1);
    lineEdit()->setText(textFromValue(1));
  }
  interpretText();
}

void FirstLabelSpinBox::focusOutEvent(QFocusEvent* event) {
  TakeTypedValue();
  QSpinBox::focusOutEvent(event);
}

void FirstLabelSpinBox::keyPressEvent(QKeyEvent* event) {
  // The typed value is committed before the base class sees Enter, so any handler reacting to the
  // key reads the new value.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) TakeTypedValue();
  QSpinBox::keyPressEvent(event);
}

QValidator::State FirstLabelSpinBox::validate(QString& input, int& pos) const {
  // An empty box and 0 are allowed while typing; leaving the box makes them 1.
  const QString text = input.trimmed();
  // "00" is listed because the two-digit limit lets it be typed.
  if (text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("00")) {
    return QValidator::Intermediate;
  }
  return QSpinBox::validate(input, pos);
}

void FirstLabelSpinBox::fixup(QString& input) const {
  bool ok = false;
  const int value = input.trimmed().toInt(&ok);
  // Unparseable or sub-1 text becomes "1" here too, so focus-out correction agrees with
  // TakeTypedValue.
  if (!ok || value < 1) {
    input = QStringLiteral("1");
    return;
  }
  QSpinBox::fixup(input);
}

int FirstLabelSpinBox::valueFromText(const QString& text) const {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  // Parsed text is clamped by the report list's own rule; text that does not parse reads as 1.
  return ok ? shell::ReportList::ClampFirstLabel(value) : 1;
}

TFREPORT::TFREPORT(shell::MainWindow& main, shell::ReportDesignerDialog& designer, int modo,
                   bool imprimir, QWidget* parent)
    : QDialog(parent), list_(main, designer) {
  setObjectName(QStringLiteral("TFREPORT"));
  InstallHelp(this);
  setWindowTitle(Q(shell::kReportListCaption));
  MakeFixedDialog(this);
  list_.modo = modo;
  list_.imprimir = imprimir;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->setSpacing(8);

  auto* lb_tabla = new QLabel(Q(list_.lb_tabla), this);
  lb_tabla->setObjectName(QStringLiteral("lb_tabla"));
  lb_tabla->setAlignment(Qt::AlignCenter);
  QFont bold = lb_tabla->font();
  bold.setBold(true);
  // The table caption is bold and 15% larger than the dialog's font.
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  lb_tabla->setFont(bold);
  layout->addWidget(lb_tabla);

  FileListBox1_ = new QListWidget(this);
  FileListBox1_->setObjectName(QStringLiteral("FileListBox1"));
  FileListBox1_->setSelectionMode(QAbstractItemView::SingleSelection);
  FileListBox1_->setAccessibleName(QStringLiteral("Reportes"));
  FileListBox1_->setMinimumSize(380, 220);
  for (const std::string& name : list_.Files()) {
    auto* item = new QListWidgetItem(Picture("reporte"), Q(name), FileListBox1_);
    item->setToolTip(Q(name));
  }
  // With a row current from the start, Enter activates the first layout without any click first.
  if (FileListBox1_->count() > 0) FileListBox1_->setCurrentRow(0);
  layout->addWidget(FileListBox1_, 1);

  auto* position = new QHBoxLayout;
  auto* Label5 = new QLabel(Q(shell::kFirstLabelLabel), this);
  Label5->setObjectName(QStringLiteral("Label5"));
  p_eti_ = new FirstLabelSpinBox(this);
  p_eti_->setObjectName(QStringLiteral("p_eti"));
  p_eti_->setAccessibleName(WithoutAccelerator(Q(shell::kFirstLabelLabel)));
  Label5->setBuddy(p_eti_);
  position->addWidget(Label5);
  position->addWidget(p_eti_);
  position->addStretch(1);
  auto* BitBtn5 = MakePictureButton(this, "BitBtn5", "", "Abandonar la Aplicación", "salir");
  BitBtn5->setIconSize(QSize(28, 28));
  position->addWidget(BitBtn5);
  layout->addLayout(position);

  auto* hint = new QLabel(this);
  hint->setObjectName(QStringLiteral("bsSkinTextLabel1"));
  hint->setText(
      Q("Si desea establecer un filtro [rango de selección]  a la hora de \n"
        "imprimir el fichero seleccionado vaya al menu principal y pulse\n"
        "sobre el botón de filtro."));
  hint->setVisible(list_.HintVisible());
  layout->addWidget(hint);

  connect(BitBtn5, &QToolButton::clicked, this, &QDialog::reject);
  // A click on a file runs the action; so does Enter on the current file, for the keyboard.
  connect(FileListBox1_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { Choose(item); });
  connect(FileListBox1_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { Choose(item); });
  FileListBox1_->setFocus();
  // The size is fixed only after every widget is added, so the hint covers the hint label when it
  // is visible.
  setFixedSize(sizeHint());
}

void TFREPORT::Choose(QListWidgetItem* item) {
  // A double click emits itemClicked as well as itemActivated, and on some platforms a single
  // click activates too. `chosen_` lets only the first of these run the action.
  if (item == nullptr || chosen_) return;
  chosen_ = true;
  // The value as typed, even when the box still has the focus.
  p_eti_->TakeTypedValue();
  // The failure text is stored before accept(), so the caller can read it once exec() returns.
  last_failure_ = list_.Choose(Utf8(item->text()), p_eti_->value());
  accept();
}

void TFREPORT::mousePressEvent(QMouseEvent* event) {
  // A click on the window's own background closes it.
  if (childAt(event->position().toPoint()) == nullptr) {
    reject();
    return;
  }
  QDialog::mousePressEvent(event);
}

}  // namespace rotu::ui
