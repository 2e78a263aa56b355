#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rotu::shell {

// The tables of the system, by component name: the POS program's own tables in the data
// folder, the three label work tables that copy a POS table's structure, and the independent
// file. Layouts name tables by these component names.
struct TableDefinition {
  std::string component;  // "TB_ARTICULOS"
  // The file in the data folder ("datos_a.dbf"); empty for the independent file, whose name
  // comes from the configuration.
  std::string file;
  // Field definitions as the dataset layer takes them ("codigo, N, 6, 0"), used only when the
  // file is missing and is created from them.
  std::vector<std::string> fields;
  // The production-index tags, two lines per tag ("DATOS_A1,F,F,codigo" and its FOR line).
  std::vector<std::string> index_list;
  bool auto_fix_rec_count = false;
  bool show_progress = false;
  // Label work tables: the component whose structure they copy, the base name whose old files
  // are deleted before the copy ("repor_ART": .dbf, .dbt, .mdx), and the copy's target without
  // extension ("repor_art").
  std::string work_source;
  std::string stale_base;
  std::string copy_target;

  bool is_work_table() const { return !work_source.empty(); }
};

// Every table component of the main window, in the order of their definitions.
const std::vector<TableDefinition>& PosTables();
// The definition of a component (names compared without regard to case), or nullptr.
const TableDefinition* FindTable(std::string_view component);

// Component names.
inline constexpr std::string_view kArticles = "TB_ARTICULOS";
inline constexpr std::string_view kReferences = "TB_REFERENCIAS";
inline constexpr std::string_view kCustomers = "TB_CLIENTES";
inline constexpr std::string_view kSuppliers = "TB_PROVEEDORES";
inline constexpr std::string_view kArticleLabels = "TB_REPORTES_ART";
inline constexpr std::string_view kCustomerLabels = "TB_REPORTES_CLI";
inline constexpr std::string_view kSupplierLabels = "TB_REPORTES_PRV";
inline constexpr std::string_view kIndependentFile = "FICHERO_INDEPENDIENTE";

}  // namespace rotu::shell
