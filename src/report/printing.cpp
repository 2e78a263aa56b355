/*
 * Drives one print run: lays the whole report out in steps of 20 pages, so that progress can
 * report the total and offer a cancel, then turns the spans into page indexes, paints each one
 * onto the output and finishes the output.
 */
#include "report/printing.h"

#include <algorithm>

namespace rotu::report {

PrintResult PrintPages(ReportPages& pages, PageOutput& output, const std::vector<PageSpan>& spans,
                       const std::function<bool(const PrintProgress&)>& progress,
                       std::string* error) {
  PrintProgress state;
  state.counting = true;
  // The layout is walked in steps, so that a long count can be followed and cancelled.
  constexpr int kStep = 20;
  while (!pages.complete()) {
    if (!pages.LayOut(kStep, error)) return PrintResult::kFailed;
    state.total = pages.page_count();
    if (progress && !progress(state)) return PrintResult::kCancelled;
  }
  const int count = pages.page_count();
  std::vector<int> wanted;
  // An empty span list stands for one default span, 0 to -1, which is the whole report. For
  // example, with 10 pages, span {8, 20} is cut to pages 8 and 9, span {5, 3} adds nothing, and
  // overlapping spans send their shared pages twice.
  for (const PageSpan& span : spans.empty() ? std::vector<PageSpan>{PageSpan{}} : spans) {
    const int last = span.last < 0 ? count - 1 : std::min(span.last, count - 1);
    for (int index = std::max(span.first, 0); index <= last; ++index)
      wanted.push_back(index);
  }
  // From here on, total counts the pages to send rather than the pages laid out.
  state.counting = false;
  state.total = static_cast<int>(wanted.size());
  for (const int index : wanted) {
    if (!pages.PaintPage(index, output, error)) return PrintResult::kFailed;
    ++state.done;
    if (progress && !progress(state)) return PrintResult::kCancelled;
  }
  return output.Finish(error) ? PrintResult::kPrinted : PrintResult::kFailed;
}

}  // namespace rotu::report
