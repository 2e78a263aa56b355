#pragma once

// Sending pages of a report somewhere: the one path every print and export takes (the preview's
// print, PDF and PNG exports, the report list's print, `rotu labels --print`). The report is
// laid out to its end first, so that the progress can say "page 3 of 417"; then each page is
// painted and handed to the output. A run that is cancelled or fails leaves nothing: the output
// is never finished (no file, no print job).

#include <functional>
#include <string>
#include <vector>

#include "report/page_output.h"
#include "report/renderer.h"

namespace rotu::report {

struct PrintProgress {
  int done = 0;   // pages sent so far
  int total = 0;  // pages to send; while the report is still being laid out, the pages known
  bool counting = false;
};

// Pages `first` to `last`, from 0; `last` -1 stands for the report's last page.
struct PageSpan {
  int first = 0;
  int last = -1;
};

enum class PrintResult { kPrinted, kCancelled, kFailed };

// The pages of `spans` (all of them when empty), in that order, onto `output`, then Finish.
// Pages past the report's end are left out. `progress` (optional) is called while the report is
// laid out and after every page; it returns false to cancel. kFailed with a reason in `*error`.
PrintResult PrintPages(ReportPages& pages, PageOutput& output, const std::vector<PageSpan>& spans,
                       const std::function<bool(const PrintProgress&)>& progress,
                       std::string* error);

}  // namespace rotu::report
