#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dataset/tzdbf.h"
#include "shell/pos_tables.h"

namespace rotu::engine {
class Engine;
}

namespace rotu::shell {

struct MainWindowState;

// The main window's table components (TB_ARTICULOS, TB_REFERENCIAS, TB_CLIENTES,
// TB_PROVEEDORES, the label work tables TB_REPORTES_ART, TB_REPORTES_CLI, TB_REPORTES_PRV and
// FICHERO_INDEPENDIENTE), each a dataset configured from its definition, found by component
// name: the selection logic, the windows and the report engine (whose layouts name their tables
// by component) all look them up here.
//
// Every table binds itself to its file when it goes from closed to open (its BeforeOpen event),
// from the main window's state at that moment:
//   - a POS table to carpeta_datos + its file ("datos_a.dbf", ...);
//   - a label work table is first re-created: its old .dbf, .dbt and .mdx files (any case of
//     the name) are deleted, its source table's structure is copied to carpeta_datos +
//     "repor_art.dbf" (the source must be open), and the open then builds the work table's
//     index tags, since the copy has no production index. So a work table opened while it
//     was closed is always empty, with the source file's fields in the source's order;
//   - FICHERO_INDEPENDIENTE to "Reportes/reportes.dbf" under the application folder in the
//     purchase-module link, otherwise to ubicacion_externa[tabla_actual - 4] for tabla_actual
//     4 to 11 (other values leave its file name as it was).
// Opening an open table does nothing, so nothing is re-bound or re-created then.
class TableComponents {
 public:
  // REQUIRES: `engine` and `state` outlive the components.
  TableComponents(engine::Engine& engine, const MainWindowState& state);
  TableComponents(const TableComponents&) = delete;
  TableComponents& operator=(const TableComponents&) = delete;

  // The component of that name (case-insensitive), or nullptr.
  dataset::TTzDbf* Find(std::string_view component) const;
  // The component of that name; REQUIRES it is one of the main window's components.
  dataset::TTzDbf& Get(std::string_view component) const;
  // Every component, in the order of their definitions.
  const std::vector<std::unique_ptr<dataset::TTzDbf>>& all() const { return tables_; }

  // Opens a table to read it (the report's tables): like Open, except that a closed label work
  // table is opened as it stands in the data folder instead of being re-created empty. Raises
  // the dataset's exception when it cannot be opened (a work table whose file does not exist
  // has no labels to read). Opening an open table does nothing.
  void OpenForReading(std::string_view component);

  // Closes every table, in the order the table selection dialog closes them: TB_CLIENTES,
  // TB_PROVEEDORES, TB_ARTICULOS, TB_REFERENCIAS, TB_REPORTES_ART, TB_REPORTES_CLI,
  // TB_REPORTES_PRV, FICHERO_INDEPENDIENTE.
  void CloseAll();

  engine::Engine& engine() const { return engine_; }

 private:
  void Bind(dataset::TTzDbf& table, const TableDefinition& definition);
  void RecreateWorkTable(dataset::TTzDbf& table, const TableDefinition& definition);

  engine::Engine& engine_;
  const MainWindowState& state_;
  bool reading_ = false;  // OpenForReading is opening a table
  std::vector<std::unique_ptr<dataset::TTzDbf>> tables_;
};

}  // namespace rotu::shell
