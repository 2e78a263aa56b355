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

// The file a table component is bound to in a data folder ("datos_a.dbf" for TB_ARTICULOS,
// "repor_art.dbf" for TB_REPORTES_ART, ...); "" for the independent file, whose name comes from
// the configuration, and for unknown names. Compared without regard to case.
std::string ComponentFileName(std::string_view component);

// The linked table as the main window numbers it (`tabla_actual`): 0 none, 1 articles,
// 2 customers, 3 suppliers, 4 to 11 the independent files 1 to 8 (4 also in the
// purchase-module link).
inline constexpr int kLinkNone = 0;
inline constexpr int kLinkArticles = 1;
inline constexpr int kLinkCustomers = 2;
inline constexpr int kLinkSuppliers = 3;
inline constexpr int kLinkFirstIndependent = 4;
inline constexpr int kLinkLastIndependent = 11;

// A link to one of the POS tables (1 to 3): the table and its label work table.
struct PosLink {
  int link;
  std::string_view table;
  std::string_view labels;
};
// The POS table of a link, or nullptr for a link to none (0, the independent files).
const PosLink* FindPosLink(int tabla_actual);
// The link that prints a component: 1 to 3 for the POS tables, 4 for the independent file (the
// first one, as the purchase-module link has it); 0 for any other name. Compared without regard
// to case.
int LinkOfComponent(std::string_view component);

}  // namespace rotu::shell
