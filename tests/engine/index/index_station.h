#pragma once

#include <string>

#include "support/child.h"

namespace rotu::engine::testing {

// Another program using a table and its index from a child process. Requests are lines:
// "use COMMAND", "setindex [NAME]", "order TAG", "append CODE NAME", "replace RECNO NAME",
// "find VALUE", "read" / "unread" (enter or leave the read semaphore), "write" / "unwrite" (the
// write semaphore), "close", "check". Answers "ok", "fail", a number or a message.
// "churn read|write MS" takes that semaphore, holds it MS milliseconds and lets it go, over and
// over: it answers "churning" once it has taken it the first time, and after the next request
// line (which ends the loop and is otherwise ignored) "ok" and how many times it took it.
class IndexStation {
 public:
  IndexStation() : child_("index-station", {}) {}
  std::string Do(const std::string& request) { return child_.Request(request); }
  ::rotu::testing::ChildProcess& child() { return child_; }

 private:
  ::rotu::testing::ChildProcess child_;
};

}  // namespace rotu::engine::testing
