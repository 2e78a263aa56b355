#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/table/messages.h"
#include "platform/codepage.h"

namespace rotu::testing {

// Every message the application shows, as UTF-8 "kind: text" lines in order (kinds "info",
// "plain", "error", "ask"); questions get `answer`. Nothing is shown, so no test waits on a modal
// box.
class RecordingMessages : public engine::MessageService {
 public:
  void ShowMessage(const std::string& ansi_text) override { Record("info", ansi_text); }
  void ShowPlainMessage(const std::string& ansi_text) override { Record("plain", ansi_text); }
  void ShowError(const std::string& ansi_text) override { Record("error", ansi_text); }
  bool AskYesNo(const std::string& ansi_text) override {
    Record("ask", ansi_text);
    return answer;
  }
  Answer AskYesNoCancel(const std::string& ansi_text) override {
    Record("ask3", ansi_text);
    return three_way;
  }
  std::unique_ptr<engine::ProgressView> CreateProgress(const std::string&) override {
    return nullptr;
  }
  void HandleException(const std::exception& error) override { Record("exception", error.what()); }

  void Record(const char* kind, const std::string& ansi_text) {
    shown.push_back(std::string(kind) + ": " + platform::ToUtf8(1252, ansi_text));
  }

  std::vector<std::string> shown;
  bool answer = true;
  Answer three_way = Answer::kYes;
};

}  // namespace rotu::testing
