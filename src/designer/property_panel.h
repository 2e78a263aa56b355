#pragma once

#include <QScrollArea>
#include <QString>
#include <QVariant>

#include <functional>
#include <string>
#include <vector>

#include "designer/document.h"
#include "report/design_tables.h"

class QFormLayout;
class QLabel;
class QLineEdit;

namespace rotu::designer {

// One property of a control as the panel edits it.
struct Property {
  enum class Kind {
    kText,
    kExpression,
    kMillimetres,
    kPixels,
    kInteger,
    kBool,
    kChoice,
    kColor,
    kFont,
    kTable,
    kField
  };
  const char* key;    // the editor's object name is "prop_" + key
  const char* label;  // the caption beside it
  Kind kind;
  std::vector<const char*> choices;  // kChoice: the captions, by the enumeration's order
  double low = 0;                    // kInteger, kPixels, kMillimetres
  double high = 0;
  std::function<bool(report::ControlClass)> applies;
  std::function<QVariant(const report::Control&)> get;
  std::function<void(report::Control&, const QVariant&)> set;
};

// Every property the panel knows, in the order it shows them.
const std::vector<Property>& ControlProperties();

// The properties of the chosen controls (those all of them have; the first one's values shown,
// a change goes to all of them), of the chosen band, or of the report when nothing is chosen.
// A change is one step of the undo stack. An expression is compiled as it is typed; the panel
// says what is wrong with it, and one that does not compile is never put into the layout.
class PropertyPanel : public QScrollArea {
  Q_OBJECT

 public:
  PropertyPanel(DesignDocument& doc, report::DesignTables* tables, QWidget* parent);

  // The editor of a property ("Caption", "Left", ...), or nullptr when it is not shown.
  QWidget* Editor(const char* key) const;
  // Puts the keyboard on the main property of the chosen control (its text, field or
  // expression), for editing right after it is inserted.
  void EditMain();
  // Puts the keyboard on the first property shown.
  void FocusFirst();
  // The fields of a table, sorted by name when `sorted` (for the field editors).
  void SetFieldsSorted(bool sorted) { fields_sorted_ = sorted; }

 private:
  void Rebuild();
  void ShowValues();
  void Apply(const Property& property, const QVariant& value);
  void ApplyHead(const char* what, const QVariant& value);
  QWidget* MakeEditor(const Property& property);
  void CheckExpression(QLineEdit* editor, QLabel* status);
  QStringList FieldNames(const std::string& component) const;

  DesignDocument& doc_;
  report::DesignTables* tables_;
  bool fields_sorted_ = true;
  QWidget* body_ = nullptr;
  QFormLayout* form_ = nullptr;
  QLabel* heading_ = nullptr;
  // What the form shows now: the properties' keys, or "band"/"report".
  std::vector<const Property*> shown_;
  QString signature_;
  bool updating_ = false;
};

}  // namespace rotu::designer
