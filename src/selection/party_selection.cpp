/*
 * Prepares customer or supplier labels: SettingsOf supplies the party's table ids, tags and texts,
 * and the constructor points the search component at that party's file. FormCreate opens the
 * source table. seleccionClick switches between code and name ranges through ConfigureSearch,
 * which also sets the search columns and the source's index order. BitBtn7Click filters the source
 * by the range and copies each matching record `cantidad` times into the work table through
 * LabelWriter. SearchBound reapplies ConfigureSearch before each search, so it and BitBtn7Click
 * both rely on seleccion_ and on the source that FormCreate opened.
 */
#include "selection/party_selection.h"

#include <algorithm>
#include <stdexcept>

#include "engine/dataset/tzdbf.h"
#include "engine/table/engine.h"
#include "platform/text.h"
#include "selection/label_copy.h"
#include "shell/main_window.h"
#include "shell/pos_tables.h"
#include "shell/reporting_off.h"
#include "shell/user_messages.h"
#include "shell/xbase_text.h"

namespace rotu::selection {

using dataset::TTzDbf;

// Both sets are built once, on the first call. Any party other than kCustomers gets the supplier
// set.
const PartySettings& SettingsOf(Party party) {
  static const PartySettings kCustomers = {
      "Filtrado / Selección de Clientes",
      shell::kCustomers,
      shell::kCustomerLabels,
      "Datos_C1",
      "Datos_C2",
      "Se ha producido un Error al abrir la tabla de Clientes.",
      "El Cliente Inicial no puede ser mayor que el Final",
      "DATOS_C.DBF",
      "DATOS_C.MDX",
      "Busqueda en el Fichero de Clientes",
      "Datos_c1",
      "Datos_c2",
      "Cliente",
      "Tabla de Clientes Vacia :"};
  static const PartySettings kSuppliers = {
      "Filtrado / Selección de Proveedores",
      shell::kSuppliers,
      shell::kSupplierLabels,
      "Datos_p1",
      "Datos_p2",
      "Se ha producido un Error al abrir la tabla de Proveedores.",
      "El Proveedor Inicial no puede ser mayor que el Final",
      "DATOS_P.DBF",
      "DATOS_P.MDX",
      "Busqueda en el Fichero de Proveedores",
      "Datos_p1",
      "Datos_p2",
      "Proveedor",
      "Tabla de Proveedores Vacia :"};
  return party == Party::kCustomers ? kCustomers : kSuppliers;
}

PartySelection::PartySelection(shell::MainWindow& main, Party party)
    : FBusca1(main.engine()), main_(main), settings_(SettingsOf(party)) {
  // As the window stores it: names first, the record's code returned for suppliers.
  FBusca1.Tabla = settings_.search_table;
  FBusca1.Indice = settings_.search_index;
  FBusca1.Titulo = settings_.search_title;
  // Customers get an empty Retorno; ConfigureSearch later sets CODIGO or NOMBRE for both parties.
  FBusca1.Retorno = party == Party::kSuppliers ? "CODIGO" : "";
  FBusca1.columns = {
      {"NOMBRE", "CODIGO"},
      {std::string(settings_.name_title), "Código"},
      {"450", "75"},
      {"C", "N"},
      {std::string(settings_.search_name_tag), std::string(settings_.search_code_tag)}};
}

// Looks the table up by id on every call instead of keeping a reference.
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
  // The code-mode values here match the ones seleccionClick sets for code mode.
  seleccion_ = kPartyByCode;
  edit1.clear();
  edit2.clear();
  edit_max_length = 7;
  edit_width = 87;
  FBusca1.Path = main_.carpeta_datos;
  return true;
}

// Puts the mode's key column first in the search viewer and sets the source order to the mode's
// tag. A tag that cannot be set is reported, but the mode is still stored.
void PartySelection::ConfigureSearch(int mode) {
  const bool by_code = mode == kPartyByCode;
  const std::string code_tag(settings_.search_code_tag);
  const std::string name_tag(settings_.search_name_tag);
  const std::string name_title(settings_.name_title);
  FBusca1.Retorno = by_code ? "CODIGO" : "NOMBRE";
  if (by_code) {
    FBusca1.columns = {{"CODIGO", "NOMBRE"},
                       {"Código", name_title},
                       {"75", "450"},
                       {"N", "C"},
                       {code_tag, name_tag}};
  } else {
    FBusca1.columns = {{"NOMBRE", "CODIGO"},
                       {name_title, "Código"},
                       {"450", "75"},
                       {"C", "N"},
                       {name_tag, code_tag}};
  }
  try {
    source().SetOrderToTag(std::string(by_code ? settings_.code_tag : settings_.name_tag));
  } catch (const std::exception& error) {
    shell::InformError(main_.engine(), error.what());
  }
  seleccion_ = mode;
}

void PartySelection::seleccionClick(int mode) {
  // Any other mode is ignored and changes nothing.
  if (mode != kPartyByCode && mode != kPartyByName) return;
  ConfigureSearch(mode);
  // The old bounds belong to the other key, so both edits are emptied. Code mode allows 7
  // characters and name mode allows 50.
  edit1.clear();
  edit2.clear();
  edit_max_length = mode == kPartyByCode ? 7 : 50;
  edit_width = mode == kPartyByCode ? 87 : 345;
}

bool PartySelection::BitBtn7Click() {
  engine::Engine& engine = main_.engine();
  // The label count is checked before anything changes.
  int cantidad_value = 0;
  // The count is parsed before anything changes; a text that is not an integer only shows a
  // message.
  if (!shell::StrToInt(cantidad, &cantidad_value)) {
    shell::InformError(engine, shell::NotAnIntegerMessage(cantidad));
    return false;
  }
  RangeFilter filter = PartyRangeFilter(seleccion_, {edit1, edit2}, settings_.name_order_message,
                                        engine.codepages().ansi());
  // The edits take the bounds as the filter returns them, even when the range is refused.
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
    // The old filter is cleared first. A failure with no engine text still raises with a
    // placeholder message, so the catch reports it.
    from.SetFilterTo("");
    if (!from.SetFilterTo(filter.expression)) {
      const std::string text = engine.LastErrorText();
      throw std::runtime_error(text.empty() ? "SetFilterTo" : text);
    }
    from.First();
    // The work table opens shared. LabelWriter then chooses between bulk filling and
    // label-by-label appends.
    to.SetExclusive(false);
    to.Open();
    LabelWriter labels(to);
    LabelProgress done;
    for (; !from.Eof(); from.Next()) {
      // A label that could not be posted has had its message from the dataset layer.
      if (!labels.Append(from, cantidad_value)) return false;
      // A count of 0 or less adds no labels, just as Append writes none.
      done.labels += std::max(cantidad_value, 0);
      ++done.done;
      if (progress) progress(done);
    }
    // Thrown so that a Finish failure takes the same catch as the other failures.
    if (!labels.Finish()) {
      const std::string text = engine.LastErrorText();
      throw std::runtime_error(text.empty() ? "Finish" : text);
    }
    // On success the source loses its filter and closes; the work table stays open.
    from.SetFilterTo("");
    from.Close();
  } catch (const std::exception& error) {
    // Cancels a pending insert so the work table is not left in insert state.
    if (to.State() == dataset::DataSetState::kInsert) to.Cancel();
    shell::InformError(engine, error.what());
    return false;
  }
  main_.SetFiltered(true);
  return true;
}

bool PartySelection::SearchBound(std::string* edit) {
  engine::Engine& engine = main_.engine();
  TTzDbf& from = source();
  // A closed or empty source gets a message and no search.
  if (!from.Active() || from.IsEmpty()) {
    shell::Inform(engine, shell::TwoLines(settings_.empty_message, "No hay registros que buscar."));
    return false;
  }
  ConfigureSearch(seleccion_);
  FBusca1.Ejecutar();
  // An empty result or a blank first value means cancelled; the edit keeps its text. Otherwise the
  // first value is stored untrimmed.
  if (FBusca1.Registro.empty() || platform::Trim(FBusca1.Registro.front()).empty()) return false;
  *edit = FBusca1.Registro.front();
  return true;
}

void PartySelection::BitBtn8Click() {
  // Only the work table is closed; the source stays as it was.
  work().Close();
}

}  // namespace rotu::selection
