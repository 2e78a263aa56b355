#include "selection/party_selection.h"

#include <stdexcept>

#include "engine/dataset/tzdbf.h"
#include "engine/table/engine.h"
#include "selection/label_copy.h"
#include "shell/main_window.h"
#include "shell/pos_tables.h"
#include "shell/user_messages.h"
#include "shell/xbase_text.h"

namespace rotu::selection {

using dataset::TTzDbf;

const PartySettings& SettingsOf(Party party) {
  static const PartySettings kCustomers = {
      "Filtrado / Selección de Clientes",
      shell::kCustomers,
      shell::kCustomerLabels,
      "Datos_C1",
      "Datos_C2",
      "Se ha producido un Error al abrir la tabla de Clientes.",
      "El Cliente Inicial no puede ser mayor que el Final"};
  static const PartySettings kSuppliers = {
      "Filtrado / Selección de Proveedores",
      shell::kSuppliers,
      shell::kSupplierLabels,
      "Datos_p1",
      "Datos_p2",
      "Se ha producido un Error al abrir la tabla de Proveedores.",
      "El Proveedor Inicial no puede ser mayor que el Final"};
  return party == Party::kCustomers ? kCustomers : kSuppliers;
}

PartySelection::PartySelection(shell::MainWindow& main, Party party)
    : main_(main), settings_(SettingsOf(party)) {}

TTzDbf& PartySelection::source() const {
  return main_.tables().Get(settings_.source);
}
TTzDbf& PartySelection::work() const {
  return main_.tables().Get(settings_.work_table);
}

bool PartySelection::FormCreate() {
  try {
    source().SetHideDeletedRecs(true);
    source().Open();
  } catch (const std::exception&) {
    shell::Inform(main_.engine(), settings_.open_error);
    return false;
  }
  seleccion_ = kPartyByCode;
  edit1.clear();
  edit2.clear();
  edit_max_length = 7;
  edit_width = 87;
  return true;
}

void PartySelection::seleccionClick(int mode) {
  if (mode != kPartyByCode && mode != kPartyByName) return;
  try {
    source().SetOrderToTag(
        std::string(mode == kPartyByCode ? settings_.code_tag : settings_.name_tag));
  } catch (const std::exception& error) {
    shell::InformError(main_.engine(), error.what());
  }
  seleccion_ = mode;
  edit1.clear();
  edit2.clear();
  edit_max_length = mode == kPartyByCode ? 7 : 50;
  edit_width = mode == kPartyByCode ? 87 : 345;
}

bool PartySelection::BitBtn7Click() {
  engine::Engine& engine = main_.engine();
  // The label count is checked before anything changes.
  int cantidad_value = 0;
  if (!shell::StrToInt(cantidad, &cantidad_value)) {
    shell::InformError(engine, shell::NotAnIntegerMessage(cantidad));
    return false;
  }
  RangeFilter filter = PartyRangeFilter(seleccion_, {edit1, edit2}, settings_.name_order_message,
                                        engine.codepages().ansi());
  edit1 = filter.bounds.edit1;
  edit2 = filter.bounds.edit2;
  if (!filter.ok) {
    TellRefusal(engine, filter);
    focused = "edit1";
    return false;
  }
  TTzDbf& from = source();
  TTzDbf& to = work();
  try {
    from.SetFilterTo("");
    if (!from.SetFilterTo(filter.expression)) {
      const std::string text = engine.LastErrorText();
      throw std::runtime_error(text.empty() ? "SetFilterTo" : text);
    }
    from.First();
    to.SetExclusive(false);
    to.Open();
    LabelWriter labels(to);
    for (; !from.Eof(); from.Next()) {
      // A label that could not be posted has had its message from the dataset layer.
      if (!labels.Append(from, cantidad_value)) return false;
    }
    if (!labels.Finish()) {
      const std::string text = engine.LastErrorText();
      throw std::runtime_error(text.empty() ? "Finish" : text);
    }
    from.SetFilterTo("");
    from.Close();
  } catch (const std::exception& error) {
    if (to.State() == dataset::DataSetState::kInsert) to.Cancel();
    shell::InformError(engine, error.what());
    return false;
  }
  main_.SetFiltered(true);
  return true;
}

void PartySelection::BitBtn8Click() {
  work().Close();
}

}  // namespace rotu::selection
