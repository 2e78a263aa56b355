#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rotu::engine {

// A progress window showing a bar of "|" characters (the index build's "Indexing ..." window).
// The program implements it with a small window, `rotu` and the tests with something simpler.
class ProgressView {
 public:
  virtual ~ProgressView() = default;
  // Shows `text` at once (the view stays current during a long operation).
  virtual void ShowText(const std::string& text) = 0;
};

// The user-visible messages of the engine besides errors: the dataset layer's message box and
// the progress window. The program shows a modal box, `rotu` writes to stderr, tests record.
class MessageService {
 public:
  virtual ~MessageService() = default;
  // Shows a message (ANSI text) with one OK button.
  virtual void ShowMessage(const std::string& ansi_text) = 0;
  // Shows a plain message box, without an icon (ANSI text), with one OK button; by default as a
  // message.
  virtual void ShowPlainMessage(const std::string& ansi_text) { ShowMessage(ansi_text); }
  // Shows an error box (ANSI text) with one OK button; by default as a plain message.
  virtual void ShowError(const std::string& ansi_text) { ShowMessage(ansi_text); }
  // Asks a question (ANSI text) with the buttons Yes and No; true for Yes. Where nobody can
  // answer, the answer is No, which leaves everything as it was.
  virtual bool AskYesNo(const std::string& /*ansi_text*/) { return false; }
  // Asks a question (ANSI text) with the buttons Yes, No and Cancel. Where nobody can answer,
  // the answer is Cancel, which leaves everything as it was.
  enum class Answer { kYes, kNo, kCancel };
  virtual Answer AskYesNoCancel(const std::string& /*ansi_text*/) { return Answer::kCancel; }
  // Creates a progress window with a caption ("Progress" by default); may return nullptr.
  virtual std::unique_ptr<ProgressView> CreateProgress(const std::string& caption) = 0;
  // The application's exception handler, for an exception that has nowhere to go (a data
  // event handler throwing while a blob stream completes as it is destroyed). By default the
  // exception's text is shown as a message.
  virtual void HandleException(const std::exception& error) { ShowMessage(error.what()); }
  // Asks the application to end once the current command is over: an operation needed a table
  // that is not open (error 1103). The program closes its main window; by default nothing
  // happens, and the operation fails with its exception all the same.
  virtual void RequestTermination() {}
};

// The 100-step bar: `Step` removes one "|" and, once the bar is empty, fills it again with 100,
// then shows it.
class Progress100 {
 public:
  // The bar starts full; creating it shows nothing yet.
  explicit Progress100(std::unique_ptr<ProgressView> view);
  void Step();
  const std::string& bar() const { return bar_; }

 private:
  std::unique_ptr<ProgressView> view_;
  std::string bar_;
};

// One argument of a formatted message.
using FormatArg = std::variant<std::string, int64_t>;

// Fills a format string the usual way: %s takes a text, %d a number, %% is a percent sign.
// A placeholder without its argument is left as it stands.
std::string FormatMessage(std::string_view format, const std::vector<FormatArg>& args);

}  // namespace rotu::engine
