#include "selection/label_copy.h"

#include <algorithm>

#include "engine/dataset/tzdbf.h"

namespace rotu::selection {

bool AppendLabelCopies(dataset::TTzDbf& source, dataset::TTzDbf& work, int copies) {
  for (int copy = 0; copy < copies; ++copy) {
    work.Insert();
    // The work table normally has the source's structure; one created from its own field list
    // may have more fields, which stay empty.
    const size_t count = std::min({static_cast<size_t>(std::max(work.FieldCount(), 0)),
                                   work.Fields().size(), source.Fields().size()});
    for (size_t i = 0; i < count; ++i)
      work.Fields()[i]->SetValue(source.Fields()[i]->Value());
    if (!work.Post()) return false;
  }
  return true;
}

}  // namespace rotu::selection
