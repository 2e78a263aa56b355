#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "engine/table/messages.h"

class QFrame;
class QLabel;

namespace rotu::ui {

// The small yellow message window the engine shows during long work: borderless and on top,
// or with a dialog border when it has a caption. It grows to fit its text (never shrinks),
// centred over the window that was active when it was created, and repaints at once so it stays
// current while the work goes on.
class TTzMsg : public QWidget {
 public:
  explicit TTzMsg(QWidget* owner, const QString& caption = QString());

  void ShowText(const QString& text);
  const QString& text() const { return text_; }
  QLabel* text_panel() const { return text_panel_; }

 private:
  QWidget* remembered_;  // the active window when this one was created
  QFrame* outer_;
  QLabel* text_panel_;
  QString text_;
  QSize size_{0, 0};  // the form's size as the rules compute it (title bar included)
  bool bordered_ = false;
  bool shown_once_ = false;
};

// A TTzMsg showing a bar of 100 "|" that loses one character each Step and is filled again once
// empty: the "Indexing <file>..." window and the progress of other long work.
class TTzProgress100 : public TTzMsg {
 public:
  explicit TTzProgress100(QWidget* owner, const QString& caption = QStringLiteral("Progress"));
  void Step();
  const std::string& bar() const { return progress_.bar(); }

 private:
  engine::Progress100 progress_;
};

}  // namespace rotu::ui
