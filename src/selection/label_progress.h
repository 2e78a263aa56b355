#pragma once

#include <cstdint>
#include <functional>

namespace rotu::selection {

// How far the filling of a label work table has gone.
struct LabelProgress {
  int64_t labels = 0;  // label records appended so far
  int64_t done = 0;    // records (or hand-picked entries) handled so far
  int64_t total = 0;   // how many there are to handle; 0 when not known beforehand (a filter)
};

// Told after each record's labels. It may process window events (paint), but must not use the
// tables the filling works on.
using LabelProgressCallback = std::function<void(const LabelProgress&)>;

}  // namespace rotu::selection
