/*
 * Builds a customer or supplier selection window around a selection::PartySelection: the
 * constructor names the window TFCLI or TFPRV by party, lets the logic open its source table, lays
 * out the widgets and then shows the logic's state. Every user action goes to logic_ first and the
 * widgets follow from it afterwards; a mode click, for example, runs the logic's seleccionClick
 * and then ShowState.
 */
#include "ui/party_selection_dialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/main_window.h"
#include "ui/table_viewer_dialog.h"
#include "ui/widgets.h"

namespace rotu::ui {
namespace {

// The captions of the mode group, code range first and name range second.
constexpr std::string_view kModes[] = {"por &Códigos ", "por &Nombres "};

}  // namespace

PartySelectionDialog::PartySelectionDialog(shell::MainWindow& main, selection::Party party,
                                           QWidget* parent)
    : SelectionDialog(main.engine(), party == selection::Party::kCustomers ? "TFCLI" : "TFPRV",
                      selection::SettingsOf(party).caption, parent),
      logic_(main, party) {
  UseViewerWindow(logic_.FBusca1, this);
  // FormCreate runs before the widgets exist, so the first ShowState already reflects the opened
  // table.
  Guarded(engine_, [this] { logic_.FormCreate(); });
  BuildWidgets();
  ShowState();
}

void PartySelectionDialog::BuildWidgets() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(8);

  AddModeGroup(layout, kModes, [this](int mode) { seleccionClick(mode); });
  layout->addWidget(MakeRangePanel(this));

  auto* count_row = new QHBoxLayout;
  auto* cantidad_label = new QLabel(Q("Nº Etiq. :"), this);
  cantidad_label->setBuddy(MakeCantidad(this));
  cantidad_->setAccessibleName(Q("Nº de Etiquetas"));
  count_row->addWidget(cantidad_label);
  count_row->addWidget(cantidad_);
  count_row->addStretch(1);
  layout->addWidget(MakeCountRow(count_row));
  layout->addLayout(MakeButtonRow());

  connect(SpeedButton1_, &QToolButton::clicked, this, [this] { SearchBoundWith(logic_, true); });
  connect(SpeedButton2_, &QToolButton::clicked, this, [this] { SearchBoundWith(logic_, false); });
  connect(BitBtn7_, &QPushButton::clicked, this, [this] { AcceptWith(logic_); });
  connect(BitBtn8_, &QPushButton::clicked, this, [this] { CancelWith(logic_); });

  // Wide enough for the name edits, so that switching modes never moves the buttons.
  SetBoundEdit(edit1_, 50, 345);
  SetBoundEdit(edit2_, 50, 345);
  FitToContents();
  // Recorded while both edits are at their widest, before ShowState narrows them to the logic's
  // sizes.
  least_size_ = size();
}

void PartySelectionDialog::seleccionClick(int mode) {
  Guarded(engine_, [&] { logic_.seleccionClick(mode); });
  ShowState();
}

void PartySelectionDialog::ShowState() {
  // Length and width come from the logic, so both edits follow the mode chosen.
  SetBoundEdit(edit1_, logic_.edit_max_length, logic_.edit_width);
  SetBoundEdit(edit2_, logic_.edit_max_length, logic_.edit_width);
  PushBounds(logic_);
  FitToContents();
}

}  // namespace rotu::ui
