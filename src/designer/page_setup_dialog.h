#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "designer/catalogue.h"
#include "designer/document.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;

namespace rotu::designer {

// The page and the label sheet of a layout: paper size and orientation, margins; printing on
// label sheets, chosen from the catalogue of sheets or typed in (label size, columns, rows, gaps,
// order, the first label position and the labels per record). Every box keeps to the ranges a
// layout can hold; OK is refused, with the reason, when the settings would not read back or the
// labels do not fit on the paper.
class PageSetupDialog : public QDialog {
 public:
  // `refuse` shows the reason a setting is refused.
  PageSetupDialog(const ReportHead& head, const std::vector<LabelSheet>& catalogue,
                  std::function<void(const std::string&)> refuse, QWidget* parent);

  // The settings as they stand in the boxes.
  ReportHead Result() const;
  // Puts the sheet of catalogue entry `index` into the boxes (as choosing it in the list does).
  void ChooseSheet(int index);
  // The catalogue entries the list shows now (after the search text), by catalogue index.
  std::vector<int> Shown() const;

  void accept() override;

 private:
  void BuildPage(QWidget* tab);
  void BuildLabels(QWidget* tab);
  void FillCatalogue(const QString& filter);
  void PaperChosen(int index);
  void Orientation(bool landscape);
  QDoubleSpinBox* Millimetres(QWidget* parent, const char* name, double low, double high);

  ReportHead head_;
  const std::vector<LabelSheet>& catalogue_;
  std::function<void(const std::string&)> refuse_;
  QComboBox* paper_ = nullptr;
  QRadioButton* portrait_ = nullptr;
  QRadioButton* landscape_ = nullptr;
  QDoubleSpinBox* width_ = nullptr;
  QDoubleSpinBox* height_ = nullptr;
  QDoubleSpinBox* left_ = nullptr;
  QDoubleSpinBox* top_ = nullptr;
  QDoubleSpinBox* right_ = nullptr;
  QDoubleSpinBox* bottom_ = nullptr;
  QCheckBox* enabled_ = nullptr;
  QLineEdit* search_ = nullptr;
  QListWidget* sheets_ = nullptr;
  QDoubleSpinBox* label_width_ = nullptr;
  QDoubleSpinBox* label_height_ = nullptr;
  QSpinBox* columns_ = nullptr;
  QSpinBox* rows_ = nullptr;
  QDoubleSpinBox* column_gap_ = nullptr;
  QDoubleSpinBox* row_gap_ = nullptr;
  QComboBox* order_ = nullptr;
  QSpinBox* first_label_ = nullptr;
  QSpinBox* label_count_ = nullptr;
};

}  // namespace rotu::designer
