#pragma once

namespace rotu::dataset {
class TTzDbf;
}

namespace rotu::selection {

// Appends `copies` label records to `work`, each a copy of the active record of `source` made
// field by field by position (field i receives field i, for every field of the work table
// that the source also has). False when a record could not be posted (its lock could not be
// had: the dataset layer has shown why); the records before it stay.
bool AppendLabelCopies(dataset::TTzDbf& source, dataset::TTzDbf& work, int copies);

}  // namespace rotu::selection
