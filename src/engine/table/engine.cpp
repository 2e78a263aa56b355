#include "engine/table/engine.h"

#include <utility>

#include "engine/table/memo.h"
#include "engine/table/workarea.h"

namespace rotu::engine {

// Starting an engine starts its layers: the work areas with empty hook tables, then the memo
// layer, which installs its text reader. The expression and index engines fill theirs when they
// start on this engine.
Engine::Engine() {
  InstallMemoTextReader(*this);
}

Engine::~Engine() {
  Shutdown();
}

void Engine::Shutdown() {
  const bool was_reporting = SetErrorReporting(false);
  for (int n = 1; n <= kWorkAreaSlots; ++n) {
    if (!areas_[static_cast<size_t>(n)]) continue;
    current_area_ = n;
    try {
      USE(*this, "");
    } catch (...) {
      // The program is ending: a failure to close one table must not keep the others open.
      areas_[static_cast<size_t>(n)].reset();
    }
  }
  current_area_ = 1;
  SetErrorReporting(was_reporting);
}

void Engine::RecordError(uint32_t code, std::string detail) {
  errors_.current = static_cast<uint16_t>(code);
  errors_.last_reported = static_cast<uint16_t>(code);
  errors_.last_detail = std::move(detail);
}

void Engine::ReportError(uint32_t code, std::string detail) {
  RecordError(code, std::move(detail));
  if (errors_.reporting) HandleError();
}

void Engine::HandleError() {
  if (errors_.halted) return;
  errors_.last_reported = errors_.current;
  const uint16_t code = errors_.last_reported;
  if (code == 0) return;
  const std::string text = ErrorText(code);
  const std::string detail = std::exchange(errors_.last_detail, std::string());
  errors_.last_reported = 0;
  if (errors_.raise || !halt_handler_) throw EVerorError(text + "\r\n" + detail);
  errors_.halted = true;
  halt_handler_(code, text, detail);
}

std::string Engine::LastErrorText() {
  if (errors_.last_reported == 0) return "";
  std::string text = ErrorText(errors_.last_reported) + "\r\n" + errors_.last_detail;
  errors_.last_detail.clear();
  errors_.last_reported = 0;
  return text;
}

bool Engine::SetErrorReporting(bool on) {
  return std::exchange(errors_.reporting, on);
}

bool Engine::SetRaiseMode(bool on) {
  return std::exchange(errors_.raise, on);
}

bool Engine::SetCodepages(int oem, int ansi) {
  const platform::OemAnsiTables* tables = platform::OemAnsiTables::Find(oem, ansi);
  if (tables == nullptr) return false;
  codepages_ = tables;
  return true;
}

void Engine::ShowEngineMessage(const std::string& oem_text) {
  if (messages_ == nullptr) return;
  std::string ansi = oem_text;
  codepages_->OemToAnsi(reinterpret_cast<uint8_t*>(ansi.data()), ansi.size());
  messages_->ShowMessage(ansi);
}

void Engine::ShowEngineMessage(std::string_view format, const std::vector<FormatArg>& args) {
  ShowEngineMessage(FormatMessage(format, args));
}

}  // namespace rotu::engine
