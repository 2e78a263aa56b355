#pragma once

#include "selection/party_selection.h"
#include "ui/selection_dialog.h"

namespace rotu::shell {
class MainWindow;
}

namespace rotu::ui {

// The customer and supplier selection windows (TFCLI, TFPRV): a range over the code or the
// name and a label count; "&Aceptar" appends the labels to the label work table and shows the
// main window's filtered-table indicator. Their state and decisions are
// selection::PartySelection's; this window shows them.
class PartySelectionDialog : public SelectionDialog {
 public:
  // Opens the source table (a failure is told, and the window still shows).
  PartySelectionDialog(shell::MainWindow& main, selection::Party party, QWidget* parent);

  selection::PartySelection& logic() { return logic_; }

 private:
  void BuildWidgets();
  void seleccionClick(int mode);
  void ShowState();

  selection::PartySelection logic_;
};

// The customer selection window.
class TFCLI : public PartySelectionDialog {
 public:
  TFCLI(shell::MainWindow& main, QWidget* parent)
      : PartySelectionDialog(main, selection::Party::kCustomers, parent) {}
};

// The supplier selection window.
class TFPRV : public PartySelectionDialog {
 public:
  TFPRV(shell::MainWindow& main, QWidget* parent)
      : PartySelectionDialog(main, selection::Party::kSuppliers, parent) {}
};

}  // namespace rotu::ui
