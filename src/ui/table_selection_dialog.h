#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>

#include "shell/table_selection.h"

class QCheckBox;
class QLineEdit;
class QTabWidget;

namespace rotu::ui {

// The table selection and data locations dialog (TFSELECCION): which table the reports print
// from, the POS data folder and the eight independent files. Opening it closes the main
// window's tables; "&Aceptar" writes "ROTU.INI" and the main window's locations.
class TFSELECCION : public QDialog {
 public:
  TFSELECCION(shell::MainWindow& main, QWidget* parent);

  shell::TableSelection& logic() { return selection_; }

  // The browse dialogs: a folder for the data folder, a file for an independent file. They
  // return the chosen path, or "" when cancelled (tests give their own).
  std::function<QString(QWidget* parent, const QString& current)> choose_folder;
  std::function<QString(QWidget* parent, const QString& current)> choose_file;

 private:
  void Check(int box, bool on);
  void Accept();

  shell::TableSelection selection_;
  std::array<QCheckBox*, 11> boxes_{};
  std::array<QLineEdit*, 9> edits_{};
};

}  // namespace rotu::ui
