#pragma once

#include <array>
#include <string>
#include <string_view>

namespace rotu::shell {

class MainWindow;

inline constexpr std::string_view kNoLocationMessage =
    "No ha definido la ubicación del fichero seleccionado.";

// The table selection and data locations dialog (TFSELECCION) without its widgets. Texts are
// UTF-8.
class TableSelection {
 public:
  // The dialog's opening: closes the main window's tables, reads "ROTU.INI" (when it exists)
  // into the editors, builds the captions of the independent-file check boxes and fills an
  // empty data-folder editor with "datos" under the application folder.
  explicit TableSelection(MainWindow& main);

  // The path editors: edit[0] the data folder, edit[k] independent file k (1 to 8).
  std::array<std::string, 9> edit{};
  // The captions of check boxes 4 to 11 (independent files 1 to 8), as built at opening.
  std::array<std::string, 8> independent_captions{};
  // The checked box: 0 none, 1 articles, 2 customers, 3 suppliers, 4 to 11 independent file
  // 1 to 8. The boxes exclude each other.
  int checked = 0;

  // "&Aceptar": writes "ROTU.INI", sets the main window's locations and linked table and hides
  // its filtered-table indicator. False, with the dialog to stay open, when "ROTU.INI" cannot
  // be written or the checked independent file has no path (the configuration and the
  // locations have been written by then).
  bool Accept();
  // "&Cancelar" and Esc change nothing.

 private:
  MainWindow& main_;
};

}  // namespace rotu::shell
