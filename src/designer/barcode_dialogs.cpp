/*
 * Dialogs that edit the barcode settings of a report control, one for a fixed code and one for a
 * code taken from a data field. The shared base lays out prefix, add-on, type, ratio, character
 * width, sizing, colours, font, a preview, the printed code, warnings and the buttons in a grid
 * below the rows each subclass fills first. Every edit ends in UpdatePreview, which builds an
 * edited copy of the control from a BarcodeForm (the control's own values, overwritten by the
 * widgets and by FillOwn) and paints it. EditBarcodeControl runs the dialog, writes the form back
 * on OK and reports whether the control changed.
 */
#include "designer/barcode_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <memory>

#include "report/control_painter.h"
#include "report/layout_file.h"
#include "shell/user_messages.h"
#include "ui/help_window.h"
#include "ui/widgets.h"

namespace rotu::designer {

using report::Control;
using report::ControlClass;
using ui::Q;
using ui::Utf8;

namespace {

// Window titles; the bound one is followed by the table name when one is known.
constexpr std::string_view kFixedCaption = "Cod.Barras";
constexpr std::string_view kBoundCaption = "Campo datos Cod.Barras";

// The character width takes digits: typed characters above the blank that are not digits are
// left out (control keys and the blank go through; a width that is not a number is refused when
// the dialog is accepted).
class CharWidthFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Returning true swallows the key: '7' passes, 'a' (above 32, not a digit) is dropped, the blank
  // (32) passes, a digit of another script is dropped, and Ctrl or Alt combinations and
  // multi-character text pass untouched.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress &&
        !(static_cast<QKeyEvent*>(event)->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      const QString text = static_cast<QKeyEvent*>(event)->text();
      if (text.size() == 1 && text[0].unicode() > 32 && !text[0].isDigit()) return true;
      if (text.size() == 1 && text[0].isDigit() && (text[0] < u'0' || text[0] > u'9')) {
        return true;  // digits of other scripts
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

QColor ToColor(report::TColor color) {
  return report::ToQColor(color);
}

// Packs red into the low byte, green into the next and blue into the third, dropping alpha:
// QColor(255, 128, 0) gives 0x0080FF.
report::TColor FromColor(const QColor& color) {
  return static_cast<report::TColor>(color.red()) |
         (static_cast<report::TColor>(color.green()) << 8) |
         (static_cast<report::TColor>(color.blue()) << 16);
}

// The buddy makes the caption's & mnemonic move focus to the widget it names.
QLabel* Caption(const char* text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// --- Preview -----------------------------------------------------------------------------------

BarcodePreview::BarcodePreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("vista_previa"));
  setAccessibleName(QStringLiteral("Vista previa del código"));
  setMinimumHeight(110);
}

QSize BarcodePreview::sizeHint() const {
  return QSize(380, 130);
}

// The copy is moved to the origin so it paints at the translated corner; when BarcodeAutoWidth
// yields a width that width replaces the stored one, and the frame is cleared so only the symbol
// shows.
void BarcodePreview::SetControl(const Control& control) {
  control_ = control;
  control_.left = 0;
  control_.top = 0;
  if (const auto width = report::BarcodeAutoWidth(control_)) control_.width = *width;
  control_.frame = report::Frame{};
  update();
}

void BarcodePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A light grey ground, so that a transparent symbol and the control's edges show.
  painter.fillRect(rect(), QColor(0xE4, 0xE8, 0xEE));
  // The control is fitted into the widget minus an 8-unit margin, at most 4 times enlarged, and
  // centred: 200 by 50 in 380 by 130 gives a room of 364 by 114, scale min(1.82, 2.28, 4) = 1.82
  // and a 364 by 91 target.
  const double w = control_.width;
  const double h = control_.height;
  // A control with no positive width or height leaves just the grey ground.
  if (!(w > 0) || !(h > 0)) return;
  const QRectF room = QRectF(rect()).adjusted(8, 8, -8, -8);
  const double scale = std::min({room.width() / w, room.height() / h, 4.0});
  const QRectF target(room.center().x() - w * scale / 2, room.center().y() - h * scale / 2,
                      w * scale, h * scale);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.translate(target.topLeft());
  report::PaintDesignControl(painter, control_, 0, 0, scale, {});
  // The dotted outline is drawn in widget coordinates, around the scaled target.
  painter.resetTransform();
  painter.setPen(QPen(QColor(0x9A, 0xA6, 0xB4), 1, Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(target);
}

// --- The common part -------------------------------------------------------------------------

BarcodeFormBase::BarcodeFormBase(const Control& control, QWidget* parent)
    : QDialog(parent), control_(control) {
  // Subclass constructors put their own rows first and then call BuildCommon with the next free
  // row.
  ui::MakeFixedDialog(this);
  ui::InstallHelp(this);  // the guide's page for the dialog's object name, set by each form
  grid_ = new QGridLayout(this);
  grid_->setHorizontalSpacing(10);
  grid_->setVerticalSpacing(8);
}

// The widgets start from FillBarcodeForm of control_, which the bound form may already have given
// a table. UpdatePreview reads these widgets, so it must not run before this method; the change
// signals are connected only at the end, after every widget has its first value.
void BarcodeFormBase::BuildCommon(int row) {
  const report::BarcodeForm form = report::FillBarcodeForm(control_);

  prefix_ = new QLineEdit(this);
  prefix_->setObjectName(QStringLiteral("PrefixEdit"));
  prefix_->setAccessibleName(QStringLiteral("Prefijo"));
  prefix_->setText(Q(form.prefix));
  addon_ = new QLineEdit(this);
  addon_->setObjectName(QStringLiteral("AddonEdit"));
  addon_->setAccessibleName(QStringLiteral("Suplemento"));
  // At most 5 characters are typed; a longer add-on of a layout is shown whole, so that it is
  // written back unchanged.
  addon_->setMaxLength(std::max(5, static_cast<int>(form.addon.size())));
  addon_->setText(Q(form.addon));
  grid_->addWidget(Caption("P&refijo:", prefix_, this), row, 0);
  grid_->addWidget(prefix_, row, 1);
  grid_->addWidget(Caption("&Suplemento:", addon_, this), row, 2);
  grid_->addWidget(addon_, row, 3);
  ++row;

  type_ = new QComboBox(this);
  type_->setObjectName(QStringLiteral("TypeComboBox"));
  type_->setAccessibleName(QStringLiteral("Tipo de código"));
  // The combo's index is the form's type_item, so items keep the order of BarTypeItems.
  for (const report::BarTypeItem& item : report::BarTypeItems())
    type_->addItem(QString::fromUtf8(item.caption));
  type_->setCurrentIndex(form.type_item);
  ratio_ = new QComboBox(this);
  ratio_->setObjectName(QStringLiteral("RatioComboBox"));
  ratio_->setAccessibleName(QStringLiteral("Proporción de las barras"));
  for (const char* item : report::RatioItems())
    ratio_->addItem(QLatin1String(item));
  ratio_->setCurrentIndex(form.ratio_item);
  grid_->addWidget(Caption("T&ipo:", type_, this), row, 0);
  grid_->addWidget(type_, row, 1);
  grid_->addWidget(Caption("Pr&oporción:", ratio_, this), row, 2);
  grid_->addWidget(ratio_, row, 3);
  ++row;

  char_width_ = new QLineEdit(this);
  char_width_->setObjectName(QStringLiteral("CharWidthEdit"));
  char_width_->setAccessibleName(QStringLiteral("Ancho de carácter"));
  // The filter is parented to the edit and goes with it.
  char_width_->installEventFilter(new CharWidthFilter(char_width_));
  char_width_->setText(Q(form.char_width));
  auto_size_ = new QCheckBox(QStringLiteral("Ajustar a lo ancho"), this);
  auto_size_->setObjectName(QStringLiteral("AutoSizeCheckbox"));
  auto_size_->setChecked(form.auto_width);
  transparent_ = new QCheckBox(QStringLiteral("Transparente"), this);
  transparent_->setObjectName(QStringLiteral("TransparentCheckBox"));
  transparent_->setChecked(form.transparent);
  grid_->addWidget(Caption("&Ancho de carácter:", char_width_, this), row, 0);
  grid_->addWidget(char_width_, row, 1);
  grid_->addWidget(auto_size_, row, 2);
  grid_->addWidget(transparent_, row, 3);
  ++row;

  // Font and colours live in members, not widgets; the picker methods change them and Form reads
  // them.
  font_ = form.font;
  color_ = form.color;
  fg_color_ = form.fg_color;
  auto* looks = new QHBoxLayout;
  font_button_ = ui::MakeButton(this, "FontButton", "&Fuente...",
                                "Elegir la letra de los dígitos bajo las barras", nullptr);
  color_button_ = ui::MakeButton(this, "ColorButton", "Color &fondo...",
                                 "Elegir el color del fondo del código", nullptr);
  fg_color_button_ = ui::MakeButton(this, "FgColorButton", "Color &1er plano...",
                                    "Elegir el color de las barras", nullptr);
  ShowColor(color_button_, color_);
  ShowColor(fg_color_button_, fg_color_);
  // With autoDefault off, Enter in an edit presses OK rather than one of these pickers.
  for (QPushButton* b : {font_button_, color_button_, fg_color_button_}) {
    b->setAutoDefault(false);
    looks->addWidget(b);
  }
  looks->addStretch(1);
  grid_->addLayout(looks, row, 0, 1, 4);
  ++row;

  preview_ = new BarcodePreview(this);
  grid_->addWidget(preview_, row, 0, 1, 4);
  ++row;
  printed_ = new QLabel(this);
  printed_->setObjectName(QStringLiteral("codigo_impreso"));
  printed_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid_->addWidget(printed_, row, 0, 1, 4);
  ++row;
  warnings_ = new QLabel(this);
  warnings_->setObjectName(QStringLiteral("avisos"));
  warnings_->setWordWrap(true);
  warnings_->setStyleSheet(QStringLiteral("color: #a01818;"));
  grid_->addWidget(warnings_, row, 0, 1, 4);
  ++row;

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton* ok =
      ui::MakeButton(this, "OKBtn", "Aceptar", "Guardar estos ajustes en el código", "aceptar");
  QPushButton* cancel =
      ui::MakeButton(this, "CancelBtn", "Cancelar", "Cerrar sin cambiar el código", "cancelar");
  ok->setDefault(true);
  ok->setAutoDefault(true);
  cancel->setAutoDefault(false);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid_->addLayout(buttons, row, 0, 1, 4);
  grid_->setColumnStretch(1, 1);
  grid_->setColumnStretch(3, 1);

  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(font_button_, &QPushButton::clicked, this, [this] { ChooseFont(); });
  connect(color_button_, &QPushButton::clicked, this,
          [this] { ChooseColor(&color_, color_button_, QStringLiteral("Color del fondo")); });
  connect(fg_color_button_, &QPushButton::clicked, this, [this] {
    ChooseColor(&fg_color_, fg_color_button_, QStringLiteral("Color de las barras"));
  });
  // Every change of any shared input rebuilds the preview.
  for (QLineEdit* edit : {prefix_, addon_, char_width_})
    connect(edit, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
  for (QComboBox* combo : {type_, ratio_})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
  for (QCheckBox* box : {auto_size_, transparent_})
    connect(box, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
}

// The 16 by 16 swatch gets a one-pixel border at 0..15 so it stays inside the pixmap.
void BarcodeFormBase::ShowColor(QPushButton* button, report::TColor color) {
  QPixmap swatch(16, 16);
  swatch.fill(ToColor(color));
  {
    QPainter p(&swatch);
    p.setPen(QColor(0x4A, 0x58, 0x68));
    p.drawRect(0, 0, 15, 15);
  }
  button->setIcon(QIcon(swatch));
  button->setIconSize(QSize(16, 16));
}

// Cancel keeps font_ unchanged. A size of 10.5 points rounds to 11 and is held within 1..999; a
// font whose pointSizeF is not positive keeps the old size. Weights from DemiBold up count as
// bold.
void BarcodeFormBase::ChooseFont() {
  QFontDialog dialog(report::ReportFont(font_), this);
  dialog.setObjectName(QStringLiteral("FontDialog"));
  dialog.setWindowTitle(QStringLiteral("Letra de los dígitos"));
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return;
  const QFont font = dialog.selectedFont();
  font_.name = Utf8(font.family());
  const double points = font.pointSizeF();
  if (points > 0) font_.size = std::clamp(static_cast<int>(std::lround(points)), 1, 999);
  font_.bold = font.weight() >= QFont::DemiBold;
  font_.italic = font.italic();
  font_.underline = font.underline();
  UpdatePreview();
}

// Shared by both colour buttons: on OK the member behind the pointer and its swatch are updated
// and the preview refreshed; on Cancel nothing changes.
void BarcodeFormBase::ChooseColor(report::TColor* color, QPushButton* button,
                                  const QString& title) {
  QColorDialog dialog(ToColor(*color), this);
  dialog.setObjectName(QStringLiteral("ColorDialog"));
  dialog.setWindowTitle(title);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return;
  *color = FromColor(dialog.selectedColor());
  ShowColor(button, *color);
  UpdatePreview();
}

// Starting from the control's own form keeps the values this dialog does not show; widget values
// then overwrite, and the subclass adds its own part last. The form is rebuilt on each call from
// the current widgets.
report::BarcodeForm BarcodeFormBase::Form() const {
  report::BarcodeForm form = report::FillBarcodeForm(control_);
  form.auto_width = auto_size_->isChecked();
  form.transparent = transparent_->isChecked();
  form.font = font_;
  form.color = color_;
  form.char_width = Utf8(char_width_->text());
  form.type_item = type_->currentIndex();
  form.addon = Utf8(addon_->text());
  form.prefix = Utf8(prefix_->text());
  form.ratio_item = ratio_->currentIndex();
  form.fg_color = fg_color_;
  FillOwn(&form);
  return form;
}

// Returns WriteBarcodeForm's result, with its message in error when it fails.
bool BarcodeFormBase::WriteBack(Control* control, std::string* error) const {
  return report::WriteBarcodeForm(Form(), control, error);
}

// Builds the control the preview shows, without touching control_. Write errors are ignored here,
// and the character width is held within 0..kMaxCharWidth so a half-typed value never reaches the
// painter out of range.
Control BarcodeFormBase::Edited() const {
  Control edited = control_;
  report::BarcodeForm form = Form();
  // A width being typed that is not a number yet shows the control's own.
  if (!report::ParseCharWidth(form.char_width)) {
    form.char_width = std::to_string(control_.barcode.char_width);
  }
  std::string ignored;
  report::WriteBarcodeForm(form, &edited, &ignored);
  edited.barcode.char_width = std::clamp(edited.barcode.char_width, 0, report::kMaxCharWidth);
  return edited;
}

void BarcodeFormBase::UpdatePreview() {
  const Control edited = Edited();
  preview_->SetControl(edited);
  const std::string code = report::BarcodePrintedCode(edited);
  QString printed;
  // A bound control's code changes with each record, so a sentence naming the field replaces the
  // printed code.
  if (edited.cls == ControlClass::kDBBarcode) {
    printed =
        QStringLiteral("Ejemplo: el código de cada registro sale del campo %1.")
            .arg(edited.data_field.empty() ? QStringLiteral("elegido") : Q(edited.data_field));
  } else {
    printed = QStringLiteral("Se imprime: ") + (code.empty() ? QStringLiteral("(vacío)") : Q(code));
  }
  printed_->setText(printed);
  QStringList warnings;
  for (const std::string& w : report::BarcodeWarnings(edited))
    warnings << Q(w);
  // The warnings label is hidden when there is nothing to warn about, and the preview's accessible
  // description repeats both texts.
  warnings_->setText(warnings.join(QLatin1Char('\n')));
  warnings_->setVisible(!warnings.isEmpty());
  preview_->setAccessibleDescription(printed + QLatin1Char(' ') + warnings.join(QLatin1Char(' ')));
}

// --- The fixed barcode ---------------------------------------------------------------------------

TBarcodePropertyForm::TBarcodePropertyForm(const Control& control, QWidget* parent)
    : BarcodeFormBase(control, parent) {
  setObjectName(QStringLiteral("BarcodePropertyForm"));
  setWindowTitle(Q(kFixedCaption));
  text_ = new QLineEdit(this);
  text_->setObjectName(QStringLiteral("TextEdit"));
  text_->setAccessibleName(QStringLiteral("Código"));
  text_->setText(Q(control.barcode.text));
  // A code the designer locked is shown, not edited.
  text_->setEnabled(!control.barcode.block_change);
  // The code takes row 0 across columns 1..3, so the shared rows start at 1.
  grid_->addWidget(Caption("&Texto:", text_, this), 0, 0);
  grid_->addWidget(text_, 0, 1, 1, 3);
  BuildCommon(1);
  // Connected after BuildCommon, since UpdatePreview needs the shared widgets.
  connect(text_, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
  UpdatePreview();
  text_->setFocus();
}

// The fixed code adds only its text to the form.
void TBarcodePropertyForm::FillOwn(report::BarcodeForm* form) const {
  form->text = Utf8(text_->text());
}

// --- The data-bound barcode ----------------------------------------------------------------------

TDBBarcodePropertyForm::TDBBarcodePropertyForm(const Control& control, report::DesignTables* tables,
                                               QWidget* parent)
    : BarcodeFormBase(control, parent), tables_(tables) {
  setObjectName(QStringLiteral("DBBarcodePropertyForm"));
  // Table names in the order added to the table combo, so a combo index is also an index into this
  // list.
  if (tables_ != nullptr) components_ = tables_->Components();

  // The table and the field side by side; the field alone, wide, when there is no table to
  // choose.
  auto* place = new QWidget(this);
  place->setObjectName(QStringLiteral("campos"));
  datasets_ = new QComboBox(place);
  datasets_->setObjectName(QStringLiteral("DatasetCombobox"));
  datasets_->setAccessibleName(QStringLiteral("Tabla"));
  fields_ = new QComboBox(place);
  fields_->setObjectName(QStringLiteral("DataFieldComboBox"));
  fields_->setAccessibleName(QStringLiteral("Campo"));
  fields_->setEditable(true);
  fields_->setInsertPolicy(QComboBox::NoInsert);
  auto* dataset_caption = Caption("Ta&bla:", datasets_, place);
  auto* field_caption = Caption("&Campo:", fields_, place);
  const int line = std::max(datasets_->sizeHint().height(), fields_->sizeHint().height());
  const int caption = dataset_caption->sizeHint().height();
  // Fixed geometry rather than a layout: two equal halves with a 15-unit gap across
  // kWideFieldWidth, the captions above and the combos 2 units below them.
  constexpr int kHalf = (kWideFieldWidth - 15) / 2;
  dataset_caption->setGeometry(0, 0, kHalf, caption);
  datasets_->setGeometry(0, caption + 2, kHalf, line);
  field_caption->setGeometry(kHalf + 15, 0, kHalf, caption);
  fields_->setGeometry(kHalf + 15, caption + 2, kHalf, line);
  place->setFixedSize(kWideFieldWidth, caption + 2 + line);
  field_error_ = new QLabel(this);
  field_error_->setObjectName(QStringLiteral("error_campos"));
  field_error_->setWordWrap(true);
  field_error_->setVisible(false);

  // With fewer than two tables the table combo is hidden and the field combo takes its place at
  // full width. With exactly one table and none named by the control, that table is taken and
  // set_at_once_ is flagged so FillOwn and EditBarcodeControl carry it.
  if (components_.size() < 2) {
    if (control_.data_set.empty() && components_.size() == 1) {
      control_.data_set = components_.front();
      set_at_once_ = true;
    }
    dataset_caption->hide();
    datasets_->hide();
    field_caption->move(dataset_caption->pos());
    fields_->setGeometry(datasets_->x(), datasets_->y(), kWideFieldWidth, line);
  } else {
    for (const std::string& name : components_)
      datasets_->addItem(Q(name));
    // findText gives -1 for a table not in the list, leaving nothing selected; this runs before
    // the change signal is connected, so it triggers no refill.
    datasets_->setCurrentIndex(datasets_->findText(Q(control_.data_set)));
  }
  UpdateCaption();
  FillFields(control_.data_set);
  // A locked code keeps its table and field.
  if (control_.barcode.block_change) {
    datasets_->setEnabled(false);
    fields_->setEnabled(false);
  }
  grid_->addWidget(place, 0, 0, 1, 4);
  grid_->addWidget(field_error_, 1, 0, 1, 4);
  BuildCommon(2);

  // An index of -1 comes when the combo is cleared and is ignored.
  connect(datasets_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    FillFields(components_[static_cast<size_t>(index)]);
    UpdateCaption();
    UpdatePreview();
  });
  connect(fields_, &QComboBox::currentTextChanged, this, [this] { UpdatePreview(); });
  UpdatePreview();
  (datasets_->isVisible() && datasets_->isEnabled() ? datasets_ : fields_)->setFocus();
}

// The title names the table chosen in the combo when it is shown and has a selection, otherwise
// the control's own.
void TDBBarcodePropertyForm::UpdateCaption() {
  std::string name = control_.data_set;
  if (components_.size() >= 2 && datasets_->currentIndex() >= 0) {
    name = components_[static_cast<size_t>(datasets_->currentIndex())];
  }
  setWindowTitle(Q(kBoundCaption) + (name.empty() ? QString() : QStringLiteral(" ") + Q(name)));
}

// Refills the field list for a table, sorted by name. When the fields cannot be read the reason
// shows under the combos and the list stays empty.
void TDBBarcodePropertyForm::FillFields(const std::string& component) {
  // The control's field as the dialog opens (shown even when its table cannot be read); after
  // another table is chosen, the field chosen when that table has it too.
  const bool opening = fields_->count() == 0 && fields_->currentText().isEmpty();
  const QString keep = opening ? Q(control_.data_field) : fields_->currentText();
  fields_->clear();
  field_error_->setVisible(false);
  std::vector<report::FieldInfo> fields;
  std::string error;
  if (!component.empty() && tables_ != nullptr) {
    if (tables_->Fields(component, &fields, &error)) {
      std::sort(
          fields.begin(), fields.end(),
          [](const report::FieldInfo& a, const report::FieldInfo& b) { return a.name < b.name; });
      for (const report::FieldInfo& f : fields)
        fields_->addItem(Q(f.name));
    } else {
      field_error_->setText(QStringLiteral("No se pueden leer los campos de ") + Q(component) +
                            QStringLiteral(": ") + Q(error));
      field_error_->setVisible(true);
    }
  }
  // When the kept name is not listed: on opening, or with an empty list, the text stays as typed;
  // otherwise it is cleared. Switching to a table without the field "CODIGO" leaves the field
  // empty, while one that has it selects it.
  const int index = fields_->findText(keep);
  fields_->setCurrentIndex(index);
  if (index < 0) fields_->setEditText(opening || fields_->count() == 0 ? keep : QString());
}

// The table comes from the combo when it is shown, or from the one taken at once; otherwise the
// form keeps the control's own. Surrounding blanks of the field text are dropped.
void TDBBarcodePropertyForm::FillOwn(report::BarcodeForm* form) const {
  if (components_.size() >= 2 && datasets_->currentIndex() >= 0) {
    form->data_set = components_[static_cast<size_t>(datasets_->currentIndex())];
  } else if (set_at_once_) {
    form->data_set = control_.data_set;
  }
  // The field whose label is the text chosen (fields are listed by name), or the text typed.
  form->data_field = Utf8(fields_->currentText().trimmed());
}

// --- The editing routine -----------------------------------------------------------------------

bool EditBarcodeControl(engine::Engine& engine, report::DesignTables* tables, Control* control,
                        QWidget* parent) {
  // The snapshot decides the result; a control of neither barcode class opens no dialog and
  // returns false.
  const Control before = *control;
  std::unique_ptr<BarcodeFormBase> dialog;
  TDBBarcodePropertyForm* bound = nullptr;
  if (control->cls == ControlClass::kDBBarcode) {
    auto form = std::make_unique<TDBBarcodePropertyForm>(*control, tables, parent);
    bound = form.get();
    dialog = std::move(form);
  } else if (control->cls == ControlClass::kBarcode) {
    dialog = std::make_unique<TBarcodePropertyForm>(*control, parent);
  } else {
    return false;
  }
  // When SetDataSetAtOnce reports true the control takes data_set() before the dialog runs, so it
  // holds even on Cancel and the call then returns true.
  if (bound != nullptr && bound->SetDataSetAtOnce()) control->data_set = bound->data_set();
  if (dialog->exec() == QDialog::Accepted) {
    std::string error;
    // A failed write is reported to the user through the engine.
    if (!dialog->WriteBack(control, &error)) shell::InformError(engine, error);
  }
  // Compares the whole control with the snapshot, so an OK with no real change returns false.
  return !(*control == before);
}

}  // namespace rotu::designer
