/*
 * Answers the report designer's questions about the main window's table components. Source opens a
 * component's table through a ComponentTableRegistry, but only when the table is active or its
 * file exists; otherwise it falls back to the table a work table copies. Fields takes an opened
 * table's fields, or else parses the definition's text field list. CheckExpression compiles an
 * expression against an opened source. FileOf works out the file from the definition, the start
 * argument or the current table's external location.
 */
#include "shell/design_tables.h"

#include <cstdlib>

#include "engine/dataset/tzdbf.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shell/component_registry.h"
#include "shell/main_window.h"
#include "shell/pos_tables.h"
#include "shell/reporting_off.h"

namespace rotu::shell {
namespace {

// "codigo, N, 6, 0" as a field.
bool ParseDefinition(const std::string& text, report::FieldInfo* field) {
  // "codigo, N, 6, 0" gives name CODIGO, type 'N', length 6 and decimals 0. A missing or
  // non-numeric length or decimals reads as 0, and parts after the fourth are ignored. When no
  // comma is left, comma - start exceeds the text, and substr stops at the end.
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(platform::Trim(text.substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() < 2 || parts[0].empty() || parts[1].empty()) return false;
  field->name = platform::UpperAscii(parts[0]);
  field->type = static_cast<char>(platform::UpperAscii(parts[1])[0]);
  field->length = parts.size() > 2 ? std::atoi(parts[2].c_str()) : 0;
  field->decimals = parts.size() > 3 ? std::atoi(parts[3].c_str()) : 0;
  return true;
}

}  // namespace

ComponentDesignTables::ComponentDesignTables(MainWindow& main)
    : main_(main), registry_(std::make_unique<ComponentTableRegistry>(main.tables())) {}

ComponentDesignTables::~ComponentDesignTables() = default;

std::vector<std::string> ComponentDesignTables::Components() {
  std::vector<std::string> names;
  for (const TableDefinition& definition : PosTables())
    names.push_back(definition.component);
  return names;
}

std::string ComponentDesignTables::FileOf(const std::string& component) const {
  const TableDefinition* definition = FindTable(component);
  if (definition == nullptr) return "";
  // A definition with a file of its own always uses it, inside the data folder.
  if (!definition->file.empty()) return platform::JoinPath(main_.carpeta_datos, definition->file);
  if (platform::Trim(main_.argument_mode_code) == "KTB") return main_.PurchaseModuleFile();
  // tabla_actual 4..11 maps to ubicacion_externa[0..7]; for example, 4 picks the first external
  // location.
  if (main_.tabla_actual >= 4 && main_.tabla_actual <= 11) {
    return main_.ubicacion_externa[static_cast<size_t>(main_.tabla_actual - 4)];
  }
  return "";
}

report::ReportDataSource* ComponentDesignTables::Source(const std::string& component,
                                                        std::string* error) {
  const TableDefinition* definition = FindTable(component);
  if (definition == nullptr) {
    *error = "there is no table component named " + component;
    return nullptr;
  }
  dataset::TTzDbf* table = main_.tables().Find(component);
  const std::string file = FileOf(component);
  // The table is opened only when it is active or its file exists, so a look at a missing file
  // never creates it.
  if (table->Active() ||
      (!file.empty() && platform::FileExists(platform::ResolveExistingPath(file)))) {
    ReportingOff quiet(main_.engine());
    if (report::ReportDataSource* source = registry_->Find(definition->component, error)) {
      return source;
    }
  } else {
    *error = file.empty() ? definition->component + " is not bound to a file"
                          : "the file " + file + " does not exist";
  }
  // A label work table has the structure of the table it copies.
  if (definition->is_work_table()) {
    std::string ignored;
    if (report::ReportDataSource* source = Source(definition->work_source, &ignored)) {
      return source;
    }
  }
  return nullptr;
}

bool ComponentDesignTables::Fields(const std::string& component,
                                   std::vector<report::FieldInfo>* fields, std::string* error) {
  // Cleared first, so a false result leaves the list empty.
  fields->clear();
  if (report::ReportDataSource* source = Source(component, error)) {
    *fields = source->Fields();
    return true;
  }
  const TableDefinition* definition = FindTable(component);
  if (definition != nullptr && definition->is_work_table()) {
    definition = FindTable(definition->work_source);
  }
  // On false, *error holds the reason Source gave.
  if (definition == nullptr || definition->fields.empty()) return false;
  for (const std::string& text : definition->fields) {
    report::FieldInfo field;
    // Entries that do not parse are skipped, and the result is still true even if none of them
    // parse.
    if (ParseDefinition(text, &field)) fields->push_back(field);
  }
  return true;
}

report::DesignTables::Check ComponentDesignTables::CheckExpression(const std::string& component,
                                                                   const std::string& expression,
                                                                   std::string* error) {
  report::ReportDataSource* source = Source(component, error);
  // kUnchecked means no table could be opened to judge the expression; kInvalid means the table
  // rejected it.
  if (source == nullptr) return Check::kUnchecked;
  ReportingOff quiet(main_.engine());
  if (source->Compile(expression, error) == nullptr) return Check::kInvalid;
  return Check::kValid;
}

std::string ComponentDesignTables::PictureFolder() {
  return main_.carpeta_datos;
}

}  // namespace rotu::shell
