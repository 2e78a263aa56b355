#pragma once

#include <string>
#include <string_view>

#include "selection/range_filter.h"

namespace rotu::shell {
class MainWindow;
}
namespace rotu::dataset {
class TTzDbf;
}

namespace rotu::selection {

enum class Party { kCustomers, kSuppliers };

// What differs between the customer window (TFCLI) and the supplier window (TFPRV).
struct PartySettings {
  std::string_view caption;
  std::string_view source;      // the POS table component
  std::string_view work_table;  // its label work table component
  std::string_view code_tag;
  std::string_view name_tag;
  std::string_view open_error;
  std::string_view name_order_message;
};
const PartySettings& SettingsOf(Party party);

// The customer or supplier selection window without its widgets: a range over the code or the
// name and a label count, made into the label work table (one record per label, a field-by-
// field copy of the source record). Texts are UTF-8; every message goes through the engine's
// message service.
//
// Unlike the article window it does not empty the work table: while the work table stays open,
// each acceptance appends its labels after the earlier ones.
class PartySelection {
 public:
  // REQUIRES: `main` outlives the selection.
  PartySelection(shell::MainWindow& main, Party party);

  // The window's opening: deleted records hidden and the source opened (its order untouched);
  // mode 0, empty edits. False after the window's open-failure message.
  bool FormCreate();
  // A click on item `mode` (0 codes, 1 names): the source in that order, the edits emptied.
  void seleccionClick(int mode);
  int seleccion() const { return seleccion_; }

  std::string edit1;
  std::string edit2;
  int edit_max_length = 7;
  int edit_width = 87;
  std::string cantidad = "1";  // labels per record (the spin edit's text, 0 to 999)
  std::string focused;         // "edit1" after a refused range

  // "&Aceptar": validates, filters the source, opens the work table (re-created empty only
  // when it was closed), appends `cantidad` labels per record, closes the source unfiltered and
  // shows the main window's filtered-table indicator. False, with the window to stay open,
  // after a message.
  bool BitBtn7Click();
  // "&Cancelar": closes the work table.
  void BitBtn8Click();

  const PartySettings& settings() const { return settings_; }

 private:
  dataset::TTzDbf& source() const;
  dataset::TTzDbf& work() const;

  shell::MainWindow& main_;
  const PartySettings& settings_;
  int seleccion_ = kPartyByCode;
};

}  // namespace rotu::selection
