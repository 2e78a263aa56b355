#include "shell/table_components.h"

#include "engine/table/engine.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "shell/main_window.h"

namespace rotu::shell {

using dataset::TTzDbf;

TableComponents::TableComponents(engine::Engine& engine, const MainWindowState& state)
    : engine_(engine), state_(state) {
  for (const TableDefinition& definition : PosTables()) {
    auto table = std::make_unique<TTzDbf>(engine, definition.component);
    table->SetDbfFields(definition.fields);
    table->SetIndexList(definition.index_list);
    table->SetAutoFixRecCount(definition.auto_fix_rec_count);
    table->SetShowProgress(definition.show_progress);
    table->SetTableLanguage(dataset::TTableLanguage::tlOem);
    table->SetExclusive(false);
    table->SetReadOnly(false);
    table->SetHideDeletedRecs(false);
    table->SetCreateIndex(dataset::TCreateIndex::ciNotFound);
    table->SetCreateIfNotFound(true);
    const TableDefinition* bound = &definition;
    table->BeforeOpen = [this, bound](TTzDbf& sender) { Bind(sender, *bound); };
    tables_.push_back(std::move(table));
  }
}

TTzDbf* TableComponents::Find(std::string_view component) const {
  for (const auto& table : tables_) {
    if (platform::EqualsIgnoreCase(table->Name(), component)) return table.get();
  }
  return nullptr;
}

TTzDbf& TableComponents::Get(std::string_view component) const {
  TTzDbf* table = Find(component);
  if (table == nullptr) {
    throw std::logic_error("no table component " + std::string(component));
  }
  return *table;
}

void TableComponents::OpenForReading(std::string_view component) {
  TTzDbf& table = Get(component);
  if (table.Active()) return;
  reading_ = true;
  try {
    table.Open();
  } catch (...) {
    reading_ = false;
    throw;
  }
  reading_ = false;
}

void TableComponents::CloseAll() {
  for (std::string_view name : {kCustomers, kSuppliers, kArticles, kReferences, kArticleLabels,
                                kCustomerLabels, kSupplierLabels, kIndependentFile}) {
    Get(name).Close();
  }
}

void TableComponents::Bind(TTzDbf& table, const TableDefinition& definition) {
  if (definition.is_work_table()) {
    if (reading_) {
      const std::string file =
          platform::ResolveExistingPath(platform::JoinPath(state_.carpeta_datos, definition.file));
      if (!platform::FileExists(file)) {
        throw dataset::EDatasetError("Dataset error: no labels have been selected into " + file);
      }
      table.SetDbfFileName(file);
      return;
    }
    RecreateWorkTable(table, definition);
    return;
  }
  if (!definition.file.empty()) {
    table.SetDbfFileName(platform::JoinPath(state_.carpeta_datos, definition.file));
    return;
  }
  // The independent file. The purchase-module link always prints from its reports file; the
  // other links from the configured file of the linked independent table.
  if (state_.enlace_compras) {
    table.SetDbfFileName(platform::JoinPath(state_.application_folder, "Reportes/reportes.dbf"));
  } else if (state_.tabla_actual >= 4 && state_.tabla_actual <= 11) {
    table.SetDbfFileName(state_.ubicacion_externa[static_cast<size_t>(state_.tabla_actual - 4)]);
  }
}

void TableComponents::RecreateWorkTable(TTzDbf& table, const TableDefinition& definition) {
  const std::string& folder = state_.carpeta_datos;
  // Old files of the work table, whatever the case of their names (one file on the POS
  // stations' file systems, possibly several here). A file that cannot be deleted is left;
  // the structure copy then decides.
  std::vector<std::string> names;
  platform::ListFiles(folder.empty() ? "." : folder, &names);
  for (const char* extension : {"dbf", "dbt", "mdx"}) {
    const std::string stale = definition.stale_base + "." + extension;
    for (const std::string& name : names) {
      if (platform::EqualsIgnoreCase(name, stale)) {
        platform::DeleteFile(platform::JoinPath(folder, name));
      }
    }
  }
  // The copy is named with the work table's own file name, so the table, its memo file and
  // its index keep one spelling.
  const std::string file = platform::JoinPath(folder, definition.file);
  Get(definition.work_source).CopyStruTo(file);
  table.SetDbfFileName(file);
}

}  // namespace rotu::shell
