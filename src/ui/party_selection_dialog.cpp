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

constexpr std::string_view kModes[] = {"por &Códigos ", "por &Nombres "};

}  // namespace

PartySelectionDialog::PartySelectionDialog(shell::MainWindow& main, selection::Party party,
                                           QWidget* parent)
    : SelectionDialog(main.engine(), party == selection::Party::kCustomers ? "TFCLI" : "TFPRV",
                      selection::SettingsOf(party).caption, parent),
      logic_(main, party) {
  UseViewerWindow(logic_.FBusca1, this);
  Guarded(engine_, [this] { logic_.FormCreate(); });
  BuildWidgets();
  ShowState();
}

void PartySelectionDialog::BuildWidgets() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(8);

  seleccion_ = new QGroupBox(Q("Seleccion"), this);
  seleccion_->setObjectName(QStringLiteral("seleccion"));
  seleccion_items_ = MakeRadioGroup(seleccion_, kModes, 2);
  connect(seleccion_items_, &QButtonGroup::idClicked, this, [this](int id) { seleccionClick(id); });
  layout->addWidget(seleccion_);
  layout->addWidget(MakeRangePanel(this));

  auto* count_row = new QHBoxLayout;
  auto* cantidad_label = new QLabel(Q("Nº Etiq. :"), this);
  cantidad_ = MakeCantidad(this);
  cantidad_label->setBuddy(cantidad_);
  cantidad_->setAccessibleName(Q("Nº de Etiquetas"));
  count_row->addWidget(cantidad_label);
  count_row->addWidget(cantidad_);
  count_row->addStretch(1);
  layout->addWidget(MakeCountRow(count_row));
  layout->addLayout(MakeButtonRow());

  connect(SpeedButton1_, &QToolButton::clicked, this, [this] { SearchBound(true); });
  connect(SpeedButton2_, &QToolButton::clicked, this, [this] { SearchBound(false); });
  connect(BitBtn7_, &QPushButton::clicked, this, [this] { Accept(); });
  connect(BitBtn8_, &QPushButton::clicked, this, [this] { Cancel(); });

  // Wide enough for the name edits, so that switching modes never moves the buttons.
  SetBoundEdit(edit1_, 50, 345);
  SetBoundEdit(edit2_, 50, 345);
  FitToContents();
  least_size_ = size();
}

void PartySelectionDialog::seleccionClick(int mode) {
  Guarded(engine_, [&] { logic_.seleccionClick(mode); });
  ShowState();
}

void PartySelectionDialog::ShowState() {
  SetBoundEdit(edit1_, logic_.edit_max_length, logic_.edit_width);
  SetBoundEdit(edit2_, logic_.edit_max_length, logic_.edit_width);
  edit1_->setText(Q(logic_.edit1));
  edit2_->setText(Q(logic_.edit2));
  FitToContents();
}

void PartySelectionDialog::SearchBound(bool lower) {
  logic_.edit1 = Utf8(edit1_->text());
  logic_.edit2 = Utf8(edit2_->text());
  const bool chosen = lower ? logic_.SpeedButton1Click() : logic_.SpeedButton2Click();
  if (!chosen) return;
  QLineEdit* edit = lower ? edit1_ : edit2_;
  edit->setText(Q(lower ? logic_.edit1 : logic_.edit2));
  edit->repaint();
}

void PartySelectionDialog::Accept() {
  logic_.edit1 = Utf8(edit1_->text());
  logic_.edit2 = Utf8(edit2_->text());
  cantidad_->interpretText();
  logic_.cantidad = std::to_string(cantidad_->value());
  logic_.focused.clear();
  const bool accepted = Fill([this](const selection::LabelProgressCallback& tell) {
    logic_.progress = tell;
    bool done = false;
    Guarded(engine_, [&] { done = logic_.BitBtn7Click(); });
    logic_.progress = nullptr;
    return done;
  });
  edit1_->setText(Q(logic_.edit1));
  edit2_->setText(Q(logic_.edit2));
  if (accepted) {
    accept();
    return;
  }
  if (logic_.focused == "edit1") edit1_->setFocus(Qt::OtherFocusReason);
}

void PartySelectionDialog::Cancel() {
  Guarded(engine_, [this] { logic_.BitBtn8Click(); });
  reject();
}

}  // namespace rotu::ui
