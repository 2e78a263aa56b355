/*
 * Turns the engine's message requests into Qt boxes: each Show and Ask method decodes the engine's
 * ANSI text with MessageText and hands it to Box, which runs a modal QMessageBox over the active
 * modal window or else the active window and returns the button pressed. Progress is a TTzMsg
 * window owned by the ProgressView the engine receives, and termination is queued on the event
 * loop. InstallHaltHandler registers with the engine a function that shows the halt box and then
 * calls exit with the error's code.
 */
#include "ui/message_service.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>

#include "engine/table/engine.h"
#include "engine/table/errors.h"
#include "platform/codepage.h"
#include "ui/tzmsg.h"
#include "ui/widgets.h"

namespace rotu::ui {
namespace {

QWidget* BoxOwner() {
  // A box opened while a dialog is modal belongs to that dialog and stacks above it; with no
  // active window at all the box has no owner.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

int Box(QMessageBox::Icon icon, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) {
  QMessageBox box(icon, title, text, buttons, BoxOwner());
  box.setObjectName(QStringLiteral("MD"));
  box.setDefaultButton(default_button);
  // exec blocks in a nested event loop and returns the StandardButton pressed, which the Ask
  // methods compare.
  return box.exec();
}

// The engine's progress bar in a yellow window of its own.
class ProgressWindow : public engine::ProgressView {
 public:
  explicit ProgressWindow(const QString& caption)
      : window_(std::make_unique<TTzMsg>(nullptr, caption)) {}
  // The TTzMsg window is destroyed together with this view when the engine drops it.
  void ShowText(const std::string& text) override { window_->ShowText(Q(text)); }

 private:
  std::unique_ptr<TTzMsg> window_;
};

}  // namespace

QString MessageText(const engine::Engine& engine, const std::string& ansi_text) {
  QString text = Q(platform::ToUtf8(engine.codepages().ansi(), ansi_text));
  // "\r\n" goes first: replacing lone "\r" first would turn "A\r\nB" into two line breaks.
  // "A\r\nB\rC" becomes "A\nB\nC".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

WindowMessageService::WindowMessageService(const engine::Engine& engine) : engine_(engine) {}

void WindowMessageService::ShowMessage(const std::string& ansi_text) {
  Box(QMessageBox::Information, Q(kApplicationTitle), MessageText(engine_, ansi_text),
      QMessageBox::Ok, QMessageBox::Ok);
}

void WindowMessageService::ShowPlainMessage(const std::string& ansi_text) {
  Box(QMessageBox::NoIcon, Q(kApplicationTitle), MessageText(engine_, ansi_text), QMessageBox::Ok,
      QMessageBox::Ok);
}

void WindowMessageService::ShowError(const std::string& ansi_text) {
  Box(QMessageBox::Critical, Q(kApplicationTitle), MessageText(engine_, ansi_text), QMessageBox::Ok,
      QMessageBox::Ok);
}

bool WindowMessageService::AskYesNo(const std::string& ansi_text) {
  return Box(QMessageBox::Question, Q(kApplicationTitle), MessageText(engine_, ansi_text),
             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

engine::MessageService::Answer WindowMessageService::AskYesNoCancel(const std::string& ansi_text) {
  // Esc is Cancel: a question closed without an answer changes nothing.
  switch (Box(QMessageBox::Question, Q(kApplicationTitle), MessageText(engine_, ansi_text),
              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes:
      return Answer::kYes;
    case QMessageBox::No:
      return Answer::kNo;
    default:
      return Answer::kCancel;
  }
}

std::unique_ptr<engine::ProgressView> WindowMessageService::CreateProgress(
    const std::string& caption) {
  return std::make_unique<ProgressWindow>(MessageText(engine_, caption));
}

void WindowMessageService::HandleException(const std::exception& error) {
  // what() is treated as engine ANSI text and decoded like any other message.
  ShowError(error.what());
}

void WindowMessageService::RequestTermination() {
  // A zero delay queues the call, so windows close only once control is back in the event loop.
  QTimer::singleShot(0, qApp, [] { QApplication::closeAllWindows(); });
}

void ShowHaltedBox(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Program halted."), text, QMessageBox::Ok,
                  BoxOwner());
  box.setObjectName(QStringLiteral("ProgramHalted"));
  box.exec();
}

void InstallHaltHandler(engine::Engine& engine, std::function<void(const QString& text)> show_box,
                        std::function<void(int code)> exit) {
  if (!show_box) show_box = ShowHaltedBox;
  if (!exit) {
    // Captures engine by reference, so the engine must outlive the handler.
    exit = [&engine](int code) {
      // The normal end of the engine: every work area closed; reports made meanwhile are
      // ignored.
      engine.Shutdown();
      std::exit(code);
    };
  }
  // The handler keeps its own copies of show_box and exit; the box text is decoded like every
  // message before exit receives the code.
  engine.SetHaltHandler(
      [&engine, show_box, exit](uint16_t code, const std::string& text, const std::string& detail) {
        show_box(MessageText(engine, engine::HaltBoxText(text, detail)));
        exit(code);
      });
}

}  // namespace rotu::ui
