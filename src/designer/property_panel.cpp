/*
 * Shows and edits the properties of whatever is selected in the design document: the controls'
 * shared properties, the selected band's height, or the report's title and table when nothing is
 * selected. A static table of Property entries describes each control property: key, label, editor
 * kind, choices, range, which control classes it applies to, and get/set lambdas over a Control.
 * Rebuild chooses what to show and rebuilds the widgets only when that set changes. ShowValues
 * then fills the editors while updating_ is set, so their own signals do not write back. Editor
 * signals go to Apply or ApplyHead, which hand whole edited copies to the document.
 */
#include "designer/property_panel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "report/control_painter.h"
#include "report/layout_file.h"

namespace rotu::designer {

using report::Control;
using report::ControlClass;
using Kind = Property::Kind;

namespace {

// Converts with the explicit byte count, so the whole std::string is read as UTF-8 rather than
// stopping at the first zero byte.
QString Q(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
// QString::toStdString yields UTF-8, so Q and U round-trip the same text.
std::string U(const QString& text) {
  return text.toStdString();
}

// Copies the classes into the predicate, which answers true when a class is in that list by a
// linear search.
std::function<bool(ControlClass)> Classes(std::initializer_list<ControlClass> classes) {
  std::vector<ControlClass> list(classes);
  return [list](ControlClass c) { return std::find(list.begin(), list.end(), c) != list.end(); };
}

// Predicate for properties every control class has.
bool Any(ControlClass) {
  return true;
}

// Class groups shared by several entries of the property table.
const auto kText = Classes(
    {ControlClass::kLabel, ControlClass::kDBText, ControlClass::kExpr, ControlClass::kSysData});
const auto kBarcodes = Classes({ControlClass::kBarcode, ControlClass::kDBBarcode});
const auto kData =
    Classes({ControlClass::kDBText, ControlClass::kDBImage, ControlClass::kDBBarcode});
const auto kPictures = Classes({ControlClass::kImage, ControlClass::kDBImage});

// Builds a property over a std::string member pointer; there are no choices and the zero range is
// unused by line editors. `kind` lets the expression entry reuse it with Kind::kExpression.
template <typename F>
Property Text(const char* key, const char* label, std::function<bool(ControlClass)> applies,
              F member, Kind kind = Kind::kText) {
  return {key,
          label,
          kind,
          {},
          0,
          0,
          std::move(applies),
          [member](const Control& c) { return QVariant(Q(c.*member)); },
          [member](Control& c, const QVariant& v) { c.*member = U(v.toString()); }};
}

// The accessor takes a non-const Control&, so the getter casts const away and only reads through
// it.
Property Flag(const char* key, const char* label, std::function<bool(ControlClass)> applies,
              std::function<bool&(Control&)> field) {
  return {key,
          label,
          Kind::kBool,
          {},
          0,
          0,
          std::move(applies),
          [field](const Control& c) { return QVariant(field(const_cast<Control&>(c))); },
          [field](Control& c, const QVariant& v) { field(c) = v.toBool(); }};
}

// Colours travel as qulonglong in the QVariant; the setter keeps only the low 24 bits, so
// 0x1FF0000 is stored as 0xFF0000.
Property Colour(const char* key, const char* label, std::function<bool(ControlClass)> applies,
                std::function<report::TColor&(Control&)> field) {
  return {key,
          label,
          Kind::kColor,
          {},
          0,
          0,
          std::move(applies),
          [field](const Control& c) {
            return QVariant(static_cast<qulonglong>(field(const_cast<Control&>(c))));
          },
          [field](Control& c, const QVariant& v) {
            field(c) = static_cast<report::TColor>(v.toULongLong() & 0xFFFFFF);
          }};
}

// The enum travels as its int value, which is also the combo index. The order of `choices` must
// follow the enum's values, because ShowValues selects the item by that int and the activated
// index is cast straight back to E.
template <typename E>
Property Choice(const char* key, const char* label, std::function<bool(ControlClass)> applies,
                std::vector<const char*> choices, std::function<E&(Control&)> field) {
  return {key,
          label,
          Kind::kChoice,
          std::move(choices),
          0,
          0,
          std::move(applies),
          [field](const Control& c) {
            return QVariant(static_cast<int>(field(const_cast<Control&>(c))));
          },
          [field](Control& c, const QVariant& v) { field(c) = static_cast<E>(v.toInt()); }};
}

// The control keeps design units while the editor shows millimetres. The range runs from `low`
// converted to mm up to kMaxCoordinate in mm. Every control class has these properties.
Property Millimetres(const char* key, const char* label, double low,
                     std::function<double&(Control&)> field) {
  return {key,
          label,
          Kind::kMillimetres,
          {},
          report::DesignToMm(low),
          report::DesignToMm(report::kMaxCoordinate),
          Any,
          [field](const Control& c) {
            return QVariant(report::DesignToMm(field(const_cast<Control&>(c))));
          },
          [field](Control& c, const QVariant& v) { field(c) = report::MmToDesign(v.toDouble()); }};
}

// Stored as shown, with no unit conversion, between 0 and kMaxLineWidth.
Property Pixels(const char* key, const char* label, std::function<bool(ControlClass)> applies,
                std::function<double&(Control&)> field) {
  return {key,
          label,
          Kind::kPixels,
          {},
          0,
          report::kMaxLineWidth,
          std::move(applies),
          [field](const Control& c) { return QVariant(field(const_cast<Control&>(c))); },
          [field](Control& c, const QVariant& v) { field(c) = v.toDouble(); }};
}

// The integer bounds are kept as doubles in the Property and cast back to int when the QSpinBox is
// made.
Property Whole(const char* key, const char* label, std::function<bool(ControlClass)> applies,
               int low, int high, std::function<int&(Control&)> field) {
  return {key,
          label,
          Kind::kInteger,
          {},
          static_cast<double>(low),
          static_cast<double>(high),
          std::move(applies),
          [field](const Control& c) { return QVariant(field(const_cast<Control&>(c))); },
          [field](Control& c, const QVariant& v) { field(c) = v.toInt(); }};
}

// Every font-name property shares the same label.
Property Font(const char* key, std::function<bool(ControlClass)> applies,
              std::function<std::string&(Control&)> field) {
  return {key,
          "Fuente",
          Kind::kFont,
          {},
          0,
          0,
          std::move(applies),
          [field](const Control& c) { return QVariant(Q(field(const_cast<Control&>(c)))); },
          [field](Control& c, const QVariant& v) { field(c) = U(v.toString()); }};
}

// Packs red in the low byte, green in the next and blue in the third. For example (255, 0, 0)
// gives 0x0000FF and (0, 0, 255) gives 0xFF0000.
report::TColor ToTColor(const QColor& c) {
  return static_cast<report::TColor>(c.red()) | (static_cast<report::TColor>(c.green()) << 8) |
         (static_cast<report::TColor>(c.blue()) << 16);
}

// QColor::name gives the #rrggbb form shown as the colour button's text.
QString ColorName(report::TColor color) {
  return QColor(barcode::Red(color), barcode::Green(color), barcode::Blue(color)).name();
}

// A 28 by 14 swatch of the colour as the button's icon, with its name beside it.
void ShowColor(QPushButton* button, report::TColor color) {
  QPixmap swatch(28, 14);
  swatch.fill(report::ToQColor(color));
  button->setIcon(QIcon(swatch));
  button->setText(ColorName(color));
}

}  // namespace

// Built once as a function-local static, so the Property addresses never change. The editor
// lambdas in MakeEditor capture `&p` and depend on this. Row order in the panel is the order of
// this table.
const std::vector<Property>& ControlProperties() {
  using C = Control;
  static const std::vector<Property> properties = {
      Text("Name", "Nombre", Any, &C::name),
      Millimetres("Left", "Izquierda", -report::kMaxCoordinate,
                  [](C& c) -> double& { return c.left; }),
      Millimetres("Top", "Arriba", -report::kMaxCoordinate, [](C& c) -> double& { return c.top; }),
      Millimetres("Width", "Ancho", 0, [](C& c) -> double& { return c.width; }),
      Millimetres("Height", "Alto", 0, [](C& c) -> double& { return c.height; }),
      Text("Caption", "Texto", Classes({ControlClass::kLabel}), &C::caption),
      Choice<report::SysData>("Data", "Dato", Classes({ControlClass::kSysData}),
                              {"Fecha", "Hora", "Fecha y hora", "Número de página",
                               "Número de registro", "Título del reporte"},
                              [](C& c) -> report::SysData& { return c.sys_data; }),
      Text("Text", "Texto delante", Classes({ControlClass::kSysData}), &C::caption),
      {"DataSet",
       "Tabla",
       Kind::kTable,
       {},
       0,
       0,
       kData,
       [](const C& c) { return QVariant(Q(c.data_set)); },
       [](C& c, const QVariant& v) { c.data_set = U(v.toString()); }},
      {"DataField",
       "Campo",
       Kind::kField,
       {},
       0,
       0,
       kData,
       [](const C& c) { return QVariant(Q(c.data_field)); },
       [](C& c, const QVariant& v) { c.data_field = U(v.toString()); }},
      Text("Expression", "Expresión", Classes({ControlClass::kExpr}), &C::expression,
           Kind::kExpression),
      Text("DisplayFormat", "Formato", Classes({ControlClass::kDBText, ControlClass::kExpr}),
           &C::display_format),
      Flag("WordWrap", "Varias líneas",
           Classes({ControlClass::kLabel, ControlClass::kDBText, ControlClass::kExpr}),
           [](C& c) -> bool& { return c.word_wrap; }),
      Choice<report::Alignment>("Alignment", "Alineación", kText,
                                {"Izquierda", "Derecha", "Centro"},
                                [](C& c) -> report::Alignment& { return c.alignment; }),
      Font("FontName", kText, [](C& c) -> std::string& { return c.font.name; }),
      Whole("FontSize", "Tamaño", kText, 1, report::kMaxFontSize,
            [](C& c) -> int& { return c.font.size; }),
      Flag("Bold", "Negrita", kText, [](C& c) -> bool& { return c.font.bold; }),
      Flag("Italic", "Cursiva", kText, [](C& c) -> bool& { return c.font.italic; }),
      Flag("Underline", "Subrayado", kText, [](C& c) -> bool& { return c.font.underline; }),
      Colour("FontColor", "Color del texto", kText,
             [](C& c) -> report::TColor& { return c.font.color; }),
      Flag("Transparent", "Transparente", kText, [](C& c) -> bool& { return c.transparent; }),
      Colour("Color", "Color de fondo", kText, [](C& c) -> report::TColor& { return c.color; }),
      Choice<report::ShapeType>("Shape", "Forma", Classes({ControlClass::kShape}),
                                {"Rectángulo", "Elipse", "Línea horizontal", "Línea vertical"},
                                [](C& c) -> report::ShapeType& { return c.shape; }),
      Colour("PenColor", "Color del trazo", Classes({ControlClass::kShape}),
             [](C& c) -> report::TColor& { return c.pen_color; }),
      Pixels("PenWidth", "Grosor del trazo", Classes({ControlClass::kShape}),
             [](C& c) -> double& { return c.pen_width; }),
      Choice<report::BrushStyle>("BrushStyle", "Relleno", Classes({ControlClass::kShape}),
                                 {"Sólido", "Sin relleno"},
                                 [](C& c) -> report::BrushStyle& { return c.brush_style; }),
      Colour("BrushColor", "Color del relleno", Classes({ControlClass::kShape}),
             [](C& c) -> report::TColor& { return c.brush_color; }),
      Text("FileName", "Fichero", Classes({ControlClass::kImage}), &C::file_name),
      Flag("Stretch", "Estirar", kPictures, [](C& c) -> bool& { return c.stretch; }),
      Flag("Center", "Centrar", kPictures, [](C& c) -> bool& { return c.center; }),
      // The barcode controls' published properties, here as well as in their editing dialogs.
      Choice<barcode::TBarType>(
          "BarType", "Tipo de código", kBarcodes,
          {"Code 39", "Code 39 con control", "EAN-13", "EAN-8", "Code 128", "2 de 5 intercalado",
           "2 de 5 intercalado con control", "POSTNET", "UPC-A"},
          [](C& c) -> barcode::TBarType& { return c.barcode.bar_type; }),
      {"BarText",
       "Código",
       Kind::kText,
       {},
       0,
       0,
       Classes({ControlClass::kBarcode}),
       [](const C& c) { return QVariant(Q(c.barcode.text)); },
       [](C& c, const QVariant& v) { c.barcode.text = U(v.toString()); }},
      {"Prefix",
       "Prefijo",
       Kind::kText,
       {},
       0,
       0,
       kBarcodes,
       [](const C& c) { return QVariant(Q(c.barcode.prefix)); },
       [](C& c, const QVariant& v) { c.barcode.prefix = U(v.toString()); }},
      {"AddOn",
       "Suplemento",
       Kind::kText,
       {},
       0,
       0,
       kBarcodes,
       [](const C& c) { return QVariant(Q(c.barcode.addon)); },
       [](C& c, const QVariant& v) { c.barcode.addon = U(v.toString()); }},
      Choice<barcode::TRatio>("Ratio", "Proporción de barras", kBarcodes,
                              {"1 a 2", "1 a 2,5", "1 a 3"},
                              [](C& c) -> barcode::TRatio& { return c.barcode.ratio; }),
      Whole("CharWidth", "Ancho de carácter", kBarcodes, 0, report::kMaxCharWidth,
            [](C& c) -> int& { return c.barcode.char_width; }),
      Flag("AutoWidth", "Ancho automático", kBarcodes,
           [](C& c) -> bool& { return c.barcode.auto_width; }),
      Font("BarFontName", kBarcodes, [](C& c) -> std::string& { return c.barcode.font.name; }),
      Whole("BarFontSize", "Tamaño", kBarcodes, 1, report::kMaxFontSize,
            [](C& c) -> int& { return c.barcode.font.size; }),
      Colour("fgColor", "Color de las barras", kBarcodes,
             [](C& c) -> report::TColor& { return c.barcode.fg_color; }),
      Colour("BarColor", "Color de fondo", kBarcodes,
             [](C& c) -> report::TColor& { return c.barcode.color; }),
      Flag("BarTransparent", "Transparente", kBarcodes,
           [](C& c) -> bool& { return c.barcode.transparent; }),
      // The lock the barcode's editing dialog honours: the code is shown there, not edited.
      Flag("BlockChange", "Bloquear el código en su diálogo", kBarcodes,
           [](C& c) -> bool& { return c.barcode.block_change; }),
      Flag("DrawLeft", "Marco izquierdo", Any, [](C& c) -> bool& { return c.frame.draw_left; }),
      Flag("DrawTop", "Marco superior", Any, [](C& c) -> bool& { return c.frame.draw_top; }),
      Flag("DrawRight", "Marco derecho", Any, [](C& c) -> bool& { return c.frame.draw_right; }),
      Flag("DrawBottom", "Marco inferior", Any, [](C& c) -> bool& { return c.frame.draw_bottom; }),
      Pixels("FrameWidth", "Grosor del marco", Any, [](C& c) -> double& { return c.frame.width; }),
      Colour("FrameColor", "Color del marco", Any,
             [](C& c) -> report::TColor& { return c.frame.color; }),
  };
  return properties;
}

// The panel rebuilds on both selection changes and document changes, and once here so it has
// content before any signal.
PropertyPanel::PropertyPanel(DesignDocument& doc, report::DesignTables* tables, QWidget* parent)
    : QScrollArea(parent), doc_(doc), tables_(tables) {
  setObjectName(QStringLiteral("propiedades"));
  setAccessibleName(QStringLiteral("Propiedades"));
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  connect(&doc_, &DesignDocument::SelectionChanged, this, [this] { Rebuild(); });
  connect(&doc_, &DesignDocument::Changed, this, [this] { Rebuild(); });
  Rebuild();
}

// Editors are found by object name, "prop_" followed by the key. The result is nullptr when the
// body is not built yet or the key is not shown for the current selection.
QWidget* PropertyPanel::Editor(const char* key) const {
  if (body_ == nullptr) return nullptr;
  return body_->findChild<QWidget*>(QStringLiteral("prop_") + QLatin1String(key));
}

// Keys are tried in order of priority, so a label focuses its Caption even though Name is also
// shown. Line edits get their text selected so typing replaces it.
void PropertyPanel::EditMain() {
  for (const char* key :
       {"Caption", "DataField", "Expression", "Data", "BarText", "FileName", "Shape", "Name"}) {
    if (QWidget* editor = Editor(key)) {
      editor->setFocus(Qt::OtherFocusReason);
      if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
      return;
    }
  }
}

// Focuses the first form row that has a field widget, skipping rows whose field role is empty.
void PropertyPanel::FocusFirst() {
  for (int row = 0; form_ != nullptr && row < form_->rowCount(); ++row) {
    QLayoutItem* item = form_->itemAt(row, QFormLayout::FieldRole);
    if (item == nullptr || item->widget() == nullptr) continue;
    QWidget* field = item->widget();
    // An expression's box holds the line and its status.
    if (auto* line = field->findChild<QLineEdit*>()) field = line;
    field->setFocus(Qt::ShortcutFocusReason);
    return;
  }
}

// Gives an empty list when there are no tables, no component, or Fields fails. The error text is
// dropped. Sorting happens only when fields_sorted_ is set.
QStringList PropertyPanel::FieldNames(const std::string& component) const {
  QStringList names;
  std::vector<report::FieldInfo> fields;
  std::string error;
  if (tables_ != nullptr && !component.empty() && tables_->Fields(component, &fields, &error)) {
    for (const report::FieldInfo& f : fields)
      names << Q(f.name);
  }
  if (fields_sorted_) names.sort();
  return names;
}

// Works out which editors are needed and compares them with the current ones by a signature
// string. The widgets are rebuilt only when that signature differs; the values are always
// refreshed.
void PropertyPanel::Rebuild() {
  // Nothing is rebuilt while ShowValues is pushing values into the editors.
  if (updating_) return;
  // What to show: the properties every chosen control has, or the band's, or the report's.
  const auto& selection = doc_.selection();
  // Stays empty for the band and report cases, which have fixed editors of their own.
  std::vector<const Property*> shown;
  QString signature;
  if (!selection.empty()) {
    for (const Property& p : ControlProperties()) {
      // A property is shown only when every selected control's class accepts it. A label selected
      // with a shape shares only the Any entries: the name, position, size and frame properties.
      const bool all = std::all_of(selection.begin(), selection.end(),
                                   [&](ControlRef r) { return p.applies(doc_.control(r).cls); });
      if (all) {
        shown.push_back(&p);
        // Keys joined by spaces. Two selections with the same property set give the same
        // signature, so the existing editors, and the focus inside them, are kept.
        signature += QLatin1String(p.key) + QLatin1Char(' ');
      }
    }
  } else if (doc_.selected_band()) {
    signature = QStringLiteral("band");
  } else {
    signature = QStringLiteral("report");
  }
  // Rebuilds on a new signature, or on the first call when no body exists yet.
  if (signature != signature_ || body_ == nullptr) {
    signature_ = signature;
    shown_ = shown;
    // The focus stays where it was when the same editors come back.
    body_ = new QWidget;
    auto* column = new QVBoxLayout(body_);
    heading_ = new QLabel(body_);
    heading_->setObjectName(QStringLiteral("prop_titulo"));
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    column->addWidget(heading_);
    form_ = new QFormLayout;
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    column->addLayout(form_);
    column->addStretch(1);
    // With nothing selected: the report's title and table, both written through ApplyHead.
    if (signature_ == QLatin1String("report")) {
      auto* title = new QLineEdit(body_);
      title->setObjectName(QStringLiteral("prop_Title"));
      // editingFinished also fires on focus loss; ApplyHead ignores it while updating_ is set.
      connect(title, &QLineEdit::editingFinished, this,
              [this, title] { ApplyHead("Title", title->text()); });
      form_->addRow(QStringLiteral("Título"), title);
      auto* table = new QComboBox(body_);
      table->setObjectName(QStringLiteral("prop_ReportDataSet"));
      // The blank first item lets the report be left without a table.
      table->addItem(QString());
      if (tables_ != nullptr) {
        for (const std::string& name : tables_->Components())
          table->addItem(Q(name));
      }
      // activated fires only on a user choice, so setCurrentIndex in ShowValues does not write
      // back.
      connect(table, &QComboBox::activated, this,
              [this, table] { ApplyHead("DataSet", table->currentText()); });
      form_->addRow(QStringLiteral("Tabla"), table);
    } else if (signature_ == QLatin1String("band")) {
      // The band height editor works in millimetres with two decimals. Its range matches the
      // controls' coordinate limit.
      auto* height = new QDoubleSpinBox(body_);
      height->setObjectName(QStringLiteral("prop_BandHeight"));
      height->setDecimals(2);
      height->setRange(0, report::DesignToMm(report::kMaxCoordinate));
      height->setSuffix(QStringLiteral(" mm"));
      // With keyboard tracking off, valueChanged comes on Enter, focus loss or the arrows, not on
      // each typed digit.
      height->setKeyboardTracking(false);
      connect(height, &QDoubleSpinBox::valueChanged, this, [this](double mm) {
        // Skips programmatic updates, and does nothing once no band is selected.
        if (updating_ || !doc_.selected_band()) return;
        doc_.SetBandHeight(*doc_.selected_band(), report::MmToDesign(mm));
      });
      form_->addRow(QStringLiteral("Alto"), height);
    } else {
      // One labelled row per shown property; the caption is the editor's buddy, so its mnemonic
      // focuses the editor.
      for (const Property* p : shown_) {
        QWidget* editor = MakeEditor(*p);
        auto* caption = new QLabel(QString::fromUtf8(p->label), body_);
        caption->setBuddy(editor);
        // An expression gets a box holding its line and a status label beneath it. The check runs
        // on each keystroke.
        if (p->kind == Kind::kExpression) {
          auto* box = new QWidget(body_);
          auto* lines = new QVBoxLayout(box);
          lines->setContentsMargins(0, 0, 0, 0);
          auto* status = new QLabel(box);
          status->setObjectName(QStringLiteral("prop_ExpressionStatus"));
          status->setWordWrap(true);
          lines->addWidget(editor);
          lines->addWidget(status);
          // MakeEditor makes a QLineEdit for kExpression, which this cast relies on.
          auto* line = static_cast<QLineEdit*>(editor);
          connect(line, &QLineEdit::textEdited, this,
                  [this, line, status] { CheckExpression(line, status); });
          form_->addRow(caption, box);
        } else {
          form_->addRow(caption, editor);
        }
      }
    }
    setWidget(body_);
  }
  // Runs even when the widgets were kept, so a change to the same controls still shows.
  ShowValues();
}

// Builds one editor for a property and wires its signal to Apply. The lambdas keep `&p`, a
// reference into the static property table.
QWidget* PropertyPanel::MakeEditor(const Property& p) {
  const QString name = QStringLiteral("prop_") + QLatin1String(p.key);
  QWidget* editor = nullptr;
  switch (p.kind) {
    case Kind::kText:
    case Kind::kExpression: {
      auto* line = new QLineEdit(body_);
      connect(line, &QLineEdit::editingFinished, this, [this, &p, line] {
        // editingFinished also fires on focus loss or Enter with nothing changed; the modified
        // flag skips those, and is cleared so the next edit is seen again.
        if (!line->isModified()) return;
        line->setModified(false);
        if (p.kind == Kind::kExpression) {
          // Expression is the only kExpression entry in the table, so there is only one status
          // label to find by name.
          auto* status = body_->findChild<QLabel*>(QStringLiteral("prop_ExpressionStatus"));
          CheckExpression(line, status);
          // An expression that does not compile stays in the box, never in the layout.
          if (line->property("invalid").toBool()) return;
        }
        Apply(p, line->text());
      });
      editor = line;
      break;
    }
    case Kind::kMillimetres:
    case Kind::kPixels: {
      auto* spin = new QDoubleSpinBox(body_);
      // Two decimals for millimetres and one for pixels.
      spin->setDecimals(p.kind == Kind::kMillimetres ? 2 : 1);
      spin->setRange(p.low, p.high);
      spin->setSuffix(p.kind == Kind::kMillimetres ? QStringLiteral(" mm") : QStringLiteral(" px"));
      // Off so that typing a number gives one change when committed, not one per digit.
      spin->setKeyboardTracking(false);
      // ShowValues' setValue emits valueChanged as well; updating_ keeps that from being applied.
      connect(spin, &QDoubleSpinBox::valueChanged, this, [this, &p](double v) {
        if (!updating_) Apply(p, v);
      });
      editor = spin;
      break;
    }
    case Kind::kInteger: {
      auto* spin = new QSpinBox(body_);
      spin->setRange(static_cast<int>(p.low), static_cast<int>(p.high));
      spin->setKeyboardTracking(false);
      connect(spin, &QSpinBox::valueChanged, this, [this, &p](int v) {
        if (!updating_) Apply(p, v);
      });
      editor = spin;
      break;
    }
    case Kind::kBool: {
      auto* check = new QCheckBox(body_);
      connect(check, &QCheckBox::toggled, this, [this, &p](bool on) {
        if (!updating_) Apply(p, on);
      });
      editor = check;
      break;
    }
    case Kind::kChoice: {
      auto* combo = new QComboBox(body_);
      for (const char* choice : p.choices)
        combo->addItem(QString::fromUtf8(choice));
      // The activated index is the enum value, which Choice's setter casts back.
      connect(combo, &QComboBox::activated, this, [this, &p](int index) { Apply(p, index); });
      editor = combo;
      break;
    }
    case Kind::kColor: {
      auto* button = new QPushButton(body_);
      // Starts from the colour of the first selected control. An accepted colour is packed and
      // applied to every selected control; cancelling leaves them as they are.
      connect(button, &QPushButton::clicked, this, [this, &p, button] {
        const report::TColor now = static_cast<report::TColor>(
            p.get(doc_.control(doc_.selection().front())).toULongLong());
        QColorDialog dialog(report::ToQColor(now), this);
        dialog.setObjectName(QStringLiteral("dialogo_color"));
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        if (dialog.exec() != QDialog::Accepted) return;
        const QColor c = dialog.selectedColor();
        Apply(p, static_cast<qulonglong>(ToTColor(c)));
      });
      editor = button;
      break;
    }
    case Kind::kFont: {
      auto* combo = new QComboBox(body_);
      combo->setEditable(true);
      combo->addItems({QStringLiteral("Arial"), QStringLiteral("Arial Narrow"),
                       QStringLiteral("Courier New"), QStringLiteral("Times New Roman")});
      // Typed font names are applied when editing ends, trimmed, and only if not blank.
      connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, &p, combo] {
        if (!updating_ && !combo->currentText().trimmed().isEmpty()) {
          Apply(p, combo->currentText().trimmed());
        }
      });
      // A name picked from the list is applied straight away.
      connect(combo, &QComboBox::activated, this,
              [this, &p, combo] { Apply(p, combo->currentText()); });
      editor = combo;
      break;
    }
    case Kind::kTable: {
      auto* combo = new QComboBox(body_);
      // The blank entry lets a control be left without a table.
      combo->addItem(QString());
      if (tables_ != nullptr) {
        for (const std::string& table : tables_->Components())
          combo->addItem(Q(table));
      }
      connect(combo, &QComboBox::activated, this,
              [this, &p, combo] { Apply(p, combo->currentText()); });
      editor = combo;
      break;
    }
    // Editable field combo. Its list is filled in ShowValues from the first control's table, and
    // both picked and typed names are applied.
    case Kind::kField: {
      auto* combo = new QComboBox(body_);
      combo->setEditable(true);
      connect(combo, &QComboBox::activated, this,
              [this, &p, combo] { Apply(p, combo->currentText()); });
      connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, &p, combo] {
        if (!updating_) Apply(p, combo->currentText().trimmed());
      });
      editor = combo;
      break;
    }
  }
  // The object name is what Editor(), EditMain and ShowValues look editors up by.
  editor->setObjectName(name);
  editor->setAccessibleName(QString::fromUtf8(p.label));
  return editor;
}

// Fills the editors from the document. While updating_ is set, every write path (Apply, ApplyHead
// and the band height handler) returns early, so these updates are not taken as edits.
void PropertyPanel::ShowValues() {
  updating_ = true;
  const auto& selection = doc_.selection();
  if (signature_ == QLatin1String("report")) {
    heading_->setText(QStringLiteral("Reporte"));
    if (auto* title = qobject_cast<QLineEdit*>(Editor("Title"))) {
      // A title being typed, focused and modified, is left alone.
      if (!title->hasFocus() || !title->isModified()) title->setText(Q(doc_.layout().title));
    }
    if (auto* table = qobject_cast<QComboBox*>(Editor("ReportDataSet"))) {
      // A report table that is not among the listed components is added at the end and chosen, so
      // it still shows.
      int index = table->findText(Q(doc_.layout().data_set));
      if (index < 0) {
        table->addItem(Q(doc_.layout().data_set));
        index = table->count() - 1;
      }
      table->setCurrentIndex(index);
    }
  } else if (signature_ == QLatin1String("band")) {
    // The "band" signature is set only when a band is selected, and this runs right after Rebuild
    // set it.
    const report::BandType type = *doc_.selected_band();
    heading_->setText(QStringLiteral("Banda: ") + QString::fromUtf8(BandCaption(type)));
    if (auto* height = qobject_cast<QDoubleSpinBox*>(Editor("BandHeight"))) {
      // If the band does not exist, the height box keeps its previous value.
      if (const report::Band* b = doc_.band(type)) height->setValue(report::DesignToMm(b->height));
    }
  } else if (!selection.empty()) {
    const Control& first = doc_.control(selection.front());
    // One control shows its name and class; several show their count.
    heading_->setText(selection.size() == 1
                          ? Q(first.name) + QStringLiteral(" (") +
                                QString::fromUtf8(report::ControlClassName(first.cls)) +
                                QLatin1Char(')')
                          : QStringLiteral("%1 controles").arg(selection.size()));
    for (const Property* p : shown_) {
      QWidget* editor = Editor(p->key);
      // Every editor shows the first selected control's value, even when the selection differs on
      // that property.
      const QVariant value = p->get(first);
      if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // What the user is typing stays (an expression that does not compile yet).
        if (!(line->hasFocus() && line->isModified())) {
          line->setText(value.toString());
          line->setModified(false);
          // A reloaded expression drops any invalid marking, red background and status text from
          // an earlier check.
          if (p->kind == Kind::kExpression) {
            line->setProperty("invalid", false);
            line->setStyleSheet(QString());
            if (auto* status = body_->findChild<QLabel*>(QStringLiteral("prop_ExpressionStatus"))) {
              status->clear();
            }
          }
        }
      } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
        spin->setValue(value.toDouble());
      } else if (auto* whole = qobject_cast<QSpinBox*>(editor)) {
        whole->setValue(value.toInt());
      } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
        check->setChecked(value.toBool());
      } else if (auto* button = qobject_cast<QPushButton*>(editor)) {
        ShowColor(button, static_cast<report::TColor>(value.toULongLong()));
      } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (p->kind == Kind::kChoice) {
          // The enum's int value is the item index.
          combo->setCurrentIndex(value.toInt());
        } else {
          if (p->kind == Kind::kField) {
            // Rebuilt each time from the first control's table, so choosing another table changes
            // the offered fields.
            combo->clear();
            combo->addItems(FieldNames(first.data_set));
          }
          int index = combo->findText(value.toString());
          // An unlisted value is added so it shows. An empty field name that is not listed leaves
          // index -1, so no item is chosen.
          if (index < 0 && !value.toString().isEmpty()) {
            combo->addItem(value.toString());
            index = combo->count() - 1;
          }
          combo->setCurrentIndex(index);
          // Editable combos show the exact stored text, even when it matches no item.
          if (combo->isEditable()) combo->setEditText(value.toString());
        }
      }
    }
  }
  updating_ = false;
}

// Gives one of three results. Empty or all-space text is invalid. Without tables or a report table
// the result is unchecked, which is not marked invalid and can still be applied. Otherwise the
// tables check the text against the report's table. The "invalid" property set here is what
// MakeEditor's handler reads before applying.
void PropertyPanel::CheckExpression(QLineEdit* editor, QLabel* status) {
  std::string error;
  report::DesignTables::Check check = report::DesignTables::Check::kUnchecked;
  const std::string text = U(editor->text());
  if (text.empty() || text.find_first_not_of(' ') == std::string::npos) {
    check = report::DesignTables::Check::kInvalid;
    error = "la expresión está vacía";
  } else if (tables_ == nullptr || doc_.layout().data_set.empty()) {
    error = "el reporte no tiene tabla con la que comprobarla";
  } else {
    check = tables_->CheckExpression(doc_.layout().data_set, text, &error);
  }
  const bool invalid = check == report::DesignTables::Check::kInvalid;
  editor->setProperty("invalid", invalid);
  editor->setStyleSheet(invalid ? QStringLiteral("QLineEdit { background: #FDE2E2; }") : QString());
  // Without a status label only the line's marking changes.
  if (status == nullptr) return;
  switch (check) {
    case report::DesignTables::Check::kValid:
      status->setStyleSheet(QStringLiteral("color: #1B6A30;"));
      status->setText(QStringLiteral("Expresión correcta."));
      break;
    case report::DesignTables::Check::kInvalid:
      status->setStyleSheet(QStringLiteral("color: #B00020;"));
      status->setText(QStringLiteral("Expresión no válida: %1. No se guarda mientras no se "
                                     "corrija.")
                          .arg(Q(error)));
      break;
    case report::DesignTables::Check::kUnchecked:
      status->setStyleSheet(QStringLiteral("color: #6A5A00;"));
      status->setText(QStringLiteral("No se ha podido comprobar: %1.").arg(Q(error)));
      break;
  }
}

// Sets the value on a copy of each selected control. All copies go to the document in one
// ChangeControls call, named by the property's label, so the whole selection changes as one step.
void PropertyPanel::Apply(const Property& property, const QVariant& value) {
  if (updating_) return;
  std::vector<std::pair<ControlRef, Control>> changes;
  for (const ControlRef ref : doc_.selection()) {
    Control c = doc_.control(ref);
    property.set(c, value);
    changes.push_back({ref, std::move(c)});
  }
  doc_.ChangeControls(changes, QString::fromUtf8(property.label));
}

// Edits a copy of the report head. "Title" sets the title and any other `what` sets the table. The
// error SetHead reports is not shown.
void PropertyPanel::ApplyHead(const char* what, const QVariant& value) {
  if (updating_) return;
  ReportHead head = doc_.head();
  if (std::string(what) == "Title") {
    head.title = U(value.toString());
  } else {
    head.data_set = U(value.toString());
  }
  std::string error;
  doc_.SetHead(head, QStringLiteral("Propiedades del reporte"), &error);
}

}  // namespace rotu::designer
