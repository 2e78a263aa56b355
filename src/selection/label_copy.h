#pragma once

#include <memory>

namespace rotu::dataset {
class TTzDbf;
class TTzBulkAppend;
}  // namespace rotu::dataset

namespace rotu::selection {

// Fills a label work table: one record per label, each a copy of a source record made field by
// field by position (field i receives field i, for every field of the work table that the
// source also has), copies of one record consecutive.
//
// The work table is filled in bulk when this station can hold it for itself (no other station
// has it open, which is the rule for a work table this station has just re-created): the
// records go to the file in blocks without a lock each, and its index tags are built once when
// the filling ends; meanwhile no other station can open it, so they see it as it was or
// complete. When another station has it open, each label is appended on its own (Insert, the
// field copies, Post under the append lock, its keys added at once), as it always may be.
class LabelWriter {
 public:
  // REQUIRES: `work` is open and outlives the writer.
  explicit LabelWriter(dataset::TTzDbf& work);
  ~LabelWriter();
  LabelWriter(const LabelWriter&) = delete;
  LabelWriter& operator=(const LabelWriter&) = delete;

  // Appends `copies` labels of the active record of `source` (none for 0 or less). False when a
  // record could not be posted (its lock could not be had: the dataset layer has shown why);
  // the records before it stay. Raises what setting a field value raises.
  bool Append(dataset::TTzDbf& source, int copies);
  // Ends the filling: the labels appended in bulk reach the file and the index. False after an
  // engine error; the labels of this filling are then gone again. Without Finish (an exception
  // on the way) they are gone too.
  bool Finish();

 private:
  dataset::TTzDbf& work_;
  std::unique_ptr<dataset::TTzBulkAppend> bulk_;  // null when appending label by label
};

}  // namespace rotu::selection
