#pragma once

#include "engine/table/engine.h"

namespace rotu::shell {

// The engine's error reporting off for a scope, as it was afterwards: a failure becomes the
// dataset layer's exception (or a failed result) for the window to show, and never ends the
// program.
class ReportingOff {
 public:
  explicit ReportingOff(engine::Engine& engine)
      : engine_(engine), was_reporting_(engine.SetErrorReporting(false)) {}
  ~ReportingOff() { engine_.SetErrorReporting(was_reporting_); }
  ReportingOff(const ReportingOff&) = delete;
  ReportingOff& operator=(const ReportingOff&) = delete;

 private:
  engine::Engine& engine_;
  bool was_reporting_;
};

}  // namespace rotu::shell
