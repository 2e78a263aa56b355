/*
 * Keeps a right-aligned label's text in step with a dataset. SetDataSource swaps the observer
 * subscription, and each data event, format change or relink recomputes the caption from
 * Position() and the record count. The destructor unlinks, so the dataset stops calling back into
 * a destroyed label.
 */
#include "ui/rec_no_label.h"

#include "platform/text.h"
#include "shell/dataset_text.h"
#include "ui/widgets.h"

namespace rotu::ui {

TRecNoLabel::TRecNoLabel(QWidget* parent) : QLabel(parent), format_(shell::kRecNoDefaultFormat) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  UpdateCaption();
}

TRecNoLabel::~TRecNoLabel() {
  SetDataSource(nullptr);
}

void TRecNoLabel::SetDataSource(dataset::TTzDbf* dataset) {
  if (dataset_ != nullptr) dataset_->RemoveDataObserver(observer_);
  dataset_ = dataset;
  // Reset before subscribing, so a null source leaves no stale observer id to remove later.
  observer_ = 0;
  if (dataset_ != nullptr) {
    observer_ = dataset_->AddDataObserver(
        [this](dataset::DataEvent, dataset::TField*) { UpdateCaption(); });
  }
  UpdateCaption();
}

int TRecNoLabel::Position() const {
  return Linked() ? dataset_->RecNo() : -1;
}

void TRecNoLabel::SetPosition(int recno) {
  if (Linked()) dataset_->SetRecNo(recno);
}

void TRecNoLabel::SetFormatStr(const std::string& format) {
  format_ = platform::Trim(format).empty() ? std::string(shell::kRecNoDefaultFormat) : format;
  UpdateCaption();
}

void TRecNoLabel::UpdateCaption() {
  const int recno = Position();
  // A linked dataset reporting record -1 still gets a count of 0, so both numbers fall back
  // together.
  const int count = Linked() && recno != -1 ? dataset_->RecordCount() : 0;
  setText(Q(shell::RecNoCaption(format_, Linked(), recno, count)));
}

}  // namespace rotu::ui
