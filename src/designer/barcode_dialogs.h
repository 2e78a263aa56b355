#pragma once

// The editing dialogs of the two barcode controls: TBarcodePropertyForm for a barcode whose code
// is typed into the layout, TDBBarcodePropertyForm for one that prints a field of the report's
// table. Each shows the control's settings, a preview of the symbol as it prints with them and
// what the symbology cannot carry of the code, and writes the settings back when accepted.

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

#include "report/barcode_form.h"
#include "report/design_tables.h"
#include "report/layout.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace rotu::engine {
class Engine;
}

namespace rotu::designer {

// The symbol as the control prints it, fitted into the widget.
class BarcodePreview : public QWidget {
 public:
  explicit BarcodePreview(QWidget* parent);
  void SetControl(const report::Control& control);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  report::Control control_;
};

// What the two dialogs share: the look of the symbol (symbology, ratio, character width,
// automatic width, add-on, prefix, font and colours), the preview and the buttons.
class BarcodeFormBase : public QDialog {
 public:
  // The settings as they stand in the dialog.
  report::BarcodeForm Form() const;
  // Writes the settings back to `control` in their order; false with the reason when the
  // character width is not a whole number (what came before it is written, the rest not).
  bool WriteBack(report::Control* control, std::string* error) const;
  // The control as it would be with the settings in the dialog (for the preview).
  report::Control Edited() const;

 protected:
  BarcodeFormBase(const report::Control& control, QWidget* parent);
  // Builds the common widgets below the rows the subclass put in `grid` before `row`.
  void BuildCommon(int row);
  // Called by the subclass once its own widgets are filled.
  void UpdatePreview();
  virtual void FillOwn(report::BarcodeForm* form) const = 0;

  report::Control control_;
  QGridLayout* grid_ = nullptr;

 private:
  void ChooseFont();
  void ChooseColor(report::TColor* color, QPushButton* button, const QString& title);
  static void ShowColor(QPushButton* button, report::TColor color);

  report::FontStyle font_;
  report::TColor color_ = 0;
  report::TColor fg_color_ = 0;
  QCheckBox* auto_size_ = nullptr;
  QCheckBox* transparent_ = nullptr;
  QLineEdit* char_width_ = nullptr;
  QComboBox* type_ = nullptr;
  QLineEdit* addon_ = nullptr;
  QLineEdit* prefix_ = nullptr;
  QComboBox* ratio_ = nullptr;
  QPushButton* font_button_ = nullptr;
  QPushButton* color_button_ = nullptr;
  QPushButton* fg_color_button_ = nullptr;
  BarcodePreview* preview_ = nullptr;
  QLabel* printed_ = nullptr;
  QLabel* warnings_ = nullptr;
};

// "Cod.Barras": the fixed barcode.
class TBarcodePropertyForm : public BarcodeFormBase {
 public:
  TBarcodePropertyForm(const report::Control& control, QWidget* parent);

 protected:
  void FillOwn(report::BarcodeForm* form) const override;

 private:
  QLineEdit* text_ = nullptr;
};

// "Campo datos Cod.Barras": the data-bound barcode, over the tables a layout can name.
class TDBBarcodePropertyForm : public BarcodeFormBase {
 public:
  // The field combo box's width when it stands alone.
  static constexpr int kWideFieldWidth = 385;

  TDBBarcodePropertyForm(const report::Control& control, report::DesignTables* tables,
                         QWidget* parent);
  // With fewer than two tables to choose from, a control without a table is given the one there
  // is as the dialog opens, whether or not the dialog is accepted.
  bool SetDataSetAtOnce() const { return set_at_once_; }
  const std::string& data_set() const { return control_.data_set; }

 protected:
  void FillOwn(report::BarcodeForm* form) const override;

 private:
  void FillFields(const std::string& component);
  void UpdateCaption();

  report::DesignTables* tables_;
  std::vector<std::string> components_;
  bool set_at_once_ = false;
  QComboBox* datasets_ = nullptr;
  QComboBox* fields_ = nullptr;
  QLabel* field_error_ = nullptr;
};

// The editing routine of both barcode controls: the dialog of the control's class, modal. True
// when it changed the control: accepted, or a data-bound control given the only table at once.
// A character width that is not a whole number is said through the engine's message service
// after the settings before it were written.
bool EditBarcodeControl(engine::Engine& engine, report::DesignTables* tables,
                        report::Control* control, QWidget* parent);

}  // namespace rotu::designer
