#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "engine/table/messages.h"

class QWidget;

namespace rotu::engine {
class Engine;
}

namespace rotu::ui {

// Message text as a box shows it: the engine's ANSI text decoded, a carriage return (alone or
// before a line feed) as a line break.
QString MessageText(const engine::Engine& engine, const std::string& ansi_text);

// Every message of the program's windows: modal boxes with the application's title over the
// active window (information, plain messages and errors with one OK button, questions with Yes and
// No), the yellow progress window, and the program's exception handler. Installed as the engine's
// message service, so the engine, the dataset layer and the windows' logic all show their messages
// here.
class WindowMessageService : public engine::MessageService {
 public:
  explicit WindowMessageService(const engine::Engine& engine);

  void ShowMessage(const std::string& ansi_text) override;
  void ShowPlainMessage(const std::string& ansi_text) override;
  void ShowError(const std::string& ansi_text) override;
  bool AskYesNo(const std::string& ansi_text) override;
  Answer AskYesNoCancel(const std::string& ansi_text) override;
  std::unique_ptr<engine::ProgressView> CreateProgress(const std::string& caption) override;
  void HandleException(const std::exception& error) override;
  // Closes the program's windows once the current command is over.
  void RequestTermination() override;

 private:
  const engine::Engine& engine_;
};

// What ends the program after an engine error that nobody takes back (error reporting on, raise
// mode off): the error box captioned "Program halted." with the error's text and detail (cut
// to 255 characters), then `exit` with the code: by default every work area is closed and the
// program ends. Tests give their own (an `exit` that returns leaves the engine's caller to take
// its failure path).
void InstallHaltHandler(engine::Engine& engine,
                        std::function<void(const QString& text)> show_box = nullptr,
                        std::function<void(int code)> exit = nullptr);

// The modal "Program halted." error box.
void ShowHaltedBox(const QString& text);

}  // namespace rotu::ui
