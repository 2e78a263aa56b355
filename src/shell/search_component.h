#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/table_viewer.h"

namespace rotu::engine {
class Engine;
}

namespace rotu::shell {

// The search component's messages: no table named, and lists of unequal length.
inline constexpr std::string_view kNoTableNamedMessage =
    " Debe indicar a que Tabla hacemos referencia";
// The lines of each list, in the message's order (a line feed between the parts).
std::string ListCountsMessage(const SearchColumns& columns);

// The search component (TFBusca1): a window offers a search for one record of a table with a
// few lines of configuration. `Ejecutar` opens the table in a new table viewer, shows it, and
// hands back the chosen record in `Registro`: the value of the field `Retorno`, or the record
// number. Texts are UTF-8.
class TFBusca1 {
 public:
  // REQUIRES: `engine` outlives the component.
  explicit TFBusca1(engine::Engine& engine) : engine_(engine) {}

  // The table's folder, without a trailing separator, and its file name within it.
  std::string Path;
  std::string Tabla;
  // The viewer's caption.
  std::string Titulo = "Búsqueda en el Fichero de ";
  // The index file opened for the table.
  std::string Indice;
  // The field whose value is returned; empty returns the record number.
  std::string Retorno;
  // The columns (Campos, Columnas, LongCol, Tipos, Indices), one entry per column.
  SearchColumns columns;
  // The result of the last accepted search: one line, or none (cancelled, nothing to return).
  std::vector<std::string> Registro;

  // Shows the viewer modally and says whether it closed with OK. The program's windows set it
  // (ui::UseViewerWindow); without it the viewer is not shown and the search is cancelled.
  std::function<bool(TableViewer& viewer)> ShowViewer;

  // Runs one search. Refusals (no table, lists of unequal length or none at all) show their
  // plain message and leave `Registro` as it was; so does a table or index file that cannot be
  // opened, whose error is shown through the application's exception handler without the
  // viewer showing. The table is closed afterwards, whatever happened.
  void Ejecutar();

 private:
  engine::Engine& engine_;
};

}  // namespace rotu::shell
