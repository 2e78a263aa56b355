#pragma once

#include <QDialog>
#include <QSpinBox>
#include <string>

#include "shell/report_list.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace rotu::ui {

// The first-label position: 1 to 99, two digits at most; a cleared box or 0 reads 1 (where a
// plain spin box would go back to its previous value).
class FirstLabelSpinBox : public QSpinBox {
 public:
  explicit FirstLabelSpinBox(QWidget* parent);
  // Takes the typed text as the value: a cleared box or 0 becomes 1.
  void TakeTypedValue();

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
  int valueFromText(const QString& text) const override;
};

// The report list (TFREPORT): the layouts of "Reportes", the first-label position, and a click on
// a layout that rewrites it for the linked table, edits, previews or prints it, and closes.
class TFREPORT : public QDialog {
 public:
  // `modo` 1 edit, 2 preview or print (`imprimir` true prints without preview).
  TFREPORT(shell::MainWindow& main, shell::ReportDesignerDialog& designer, int modo, bool imprimir,
           QWidget* parent);

  shell::ReportList& logic() { return list_; }
  // Why the last action ended early ("" when it ran), for the log.
  const std::string& last_failure() const { return last_failure_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void Choose(QListWidgetItem* item);

  shell::ReportList list_;
  QListWidget* FileListBox1_ = nullptr;
  FirstLabelSpinBox* p_eti_ = nullptr;
  std::string last_failure_;
  bool chosen_ = false;
};

}  // namespace rotu::ui
