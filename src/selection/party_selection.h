#pragma once

#include <string>
#include <string_view>

#include "selection/label_progress.h"
#include "selection/range_filter.h"
#include "shell/search_component.h"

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
  // The search component: the table and index files, the viewer's caption, the tags as it
  // names them, the name column's title, and the first line of the empty-table message.
  std::string_view search_table;
  std::string_view search_index;
  std::string_view search_title;
  std::string_view search_code_tag;
  std::string_view search_name_tag;
  std::string_view name_title;
  std::string_view empty_message;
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
  // Told while "&Aceptar" fills the work table, after each record's labels.
  LabelProgressCallback progress;

  // The search component on the source file of the data folder; the program's windows make it
  // show its viewer (ui::UseViewerWindow).
  shell::TFBusca1 FBusca1;
  // The search buttons for `edit1` (SpeedButton1) and `edit2` (SpeedButton2): the search is
  // set up for the current mode (which orders the source by the mode's tag again) and the
  // chosen record's code or name goes into the edit. False, with the edit as it was, when the
  // search was cancelled or refused (the empty-table message for an empty source).
  bool SpeedButton1Click() { return SearchBound(&edit1); }
  bool SpeedButton2Click() { return SearchBound(&edit2); }
  // The search component set up for a mode: Retorno "CODIGO" or "NOMBRE" and the columns with
  // the mode's key first. Also orders the source by the mode's tag and makes it the mode.
  void ConfigureSearch(int mode);

  const PartySettings& settings() const { return settings_; }

 private:
  dataset::TTzDbf& source() const;
  dataset::TTzDbf& work() const;
  bool SearchBound(std::string* edit);

  shell::MainWindow& main_;
  const PartySettings& settings_;
  int seleccion_ = kPartyByCode;
};

}  // namespace rotu::selection
