#pragma once

#include <QLabel>
#include <string>

#include "engine/dataset/tzdbf.h"

namespace rotu::ui {

// A label that shows the record number of a dataset and its record count (TRecNoLabel): its
// caption is `FormatStr` filled with both ("%d : %d" by default) while it follows an open
// dataset showing a record, and with 0 and 0 otherwise. It recomputes the caption on every data
// event of the dataset (a move, a change, opening and closing). Right-aligned by default.
class TRecNoLabel : public QLabel {
 public:
  explicit TRecNoLabel(QWidget* parent = nullptr);
  ~TRecNoLabel() override;

  // The dataset followed (nullptr for none). REQUIRES: it outlives the label or is unset first.
  void SetDataSource(dataset::TTzDbf* dataset);
  dataset::TTzDbf* DataSource() const { return dataset_; }

  // The current record number of the dataset; -1 while the label follows no open dataset.
  // Setting it moves the dataset to that record (nothing while it follows none).
  int Position() const;
  void SetPosition(int recno);

  // A blank format restores the default.
  const std::string& FormatStr() const { return format_; }
  void SetFormatStr(const std::string& format);

  // Computes the caption again.
  void UpdateCaption();

 private:
  bool Linked() const { return dataset_ != nullptr && dataset_->Active(); }

  dataset::TTzDbf* dataset_ = nullptr;
  int observer_ = 0;
  std::string format_;
};

}  // namespace rotu::ui
