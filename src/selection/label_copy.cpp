#include "selection/label_copy.h"

#include <algorithm>

#include "engine/dataset/tzdbf.h"

namespace rotu::selection {

LabelWriter::LabelWriter(dataset::TTzDbf& work)
    : work_(work), bulk_(std::make_unique<dataset::TTzBulkAppend>(work)) {
  if (!bulk_->Begin()) bulk_.reset();
}

LabelWriter::~LabelWriter() = default;

bool LabelWriter::Append(dataset::TTzDbf& source, int copies) {
  for (int copy = 0; copy < copies; ++copy) {
    if (bulk_) {
      bulk_->AppendCopyOf(source);
      continue;
    }
    work_.Insert();
    // The work table normally has the source's structure; one created from its own field list
    // may have more fields, which stay empty.
    const size_t count = std::min({static_cast<size_t>(std::max(work_.FieldCount(), 0)),
                                   work_.Fields().size(), source.Fields().size()});
    for (size_t i = 0; i < count; ++i)
      work_.Fields()[i]->SetValue(source.Fields()[i]->Value());
    if (!work_.Post()) return false;
  }
  return true;
}

bool LabelWriter::Finish() {
  if (!bulk_) return true;
  const bool finished = bulk_->Finish();
  bulk_.reset();
  return finished;
}

}  // namespace rotu::selection
