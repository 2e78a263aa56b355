#pragma once

#include <string>

#include "support/child.h"

namespace rotu::engine::testing {

// Another station working on a table through its own engine in a child process. Requests are
// lines: "use COMMAND", "go N", "rlock", "alock", "unlock", "append CODE", "replace CODE" (the
// current record's first field), "count"; answers "ok", "fail" or a number.
class Station {
 public:
  Station() : child_("engine-station", {}) {}
  std::string Do(const std::string& request) { return child_.Request(request); }

 private:
  ::rotu::testing::ChildProcess child_;
};

}  // namespace rotu::engine::testing
