#pragma once

#include <map>
#include <memory>
#include <string>

#include "report/data_source.h"

namespace rotu::engine {
class Engine;
}
namespace rotu::dataset {
class TTzDbf;
}

namespace rotu::shell {

class TableComponents;

// The report's tables are the main window's table components, found by the component names the
// layout gives. A component that is closed is opened for reading: a label work table is then
// opened as it stands (never re-created empty, which is what opening it for filling does).
class ComponentTableRegistry : public report::TableRegistry {
 public:
  // REQUIRES: `tables` outlives the registry.
  explicit ComponentTableRegistry(TableComponents& tables);
  ~ComponentTableRegistry() override;

  report::ReportDataSource* Find(const std::string& component, std::string* error) override;

 private:
  TableComponents& tables_;
  std::map<std::string, std::unique_ptr<report::ReportDataSource>> sources_;  // by upper name
};

// The report's tables bound to the files of a data folder by component name, as the main window
// binds its tables (`rotu labels`): each component is a dataset of its own, opened read-only and
// shared so that the POS programs and other stations keep working on the tables, and walked in
// the order of its file (an index it opens with is closed again). Every call leaves the engine
// as it was found: its current area, and its error reporting, off meanwhile so that a failure
// comes back as a result and never ends the program.
class DataFolderRegistry : public report::TableRegistry {
 public:
  // `engine` must have the expression engine installed for expression controls. The registry
  // uses free work areas and closes them when it is destroyed.
  DataFolderRegistry(engine::Engine& engine, std::string data_folder);
  ~DataFolderRegistry() override;
  DataFolderRegistry(const DataFolderRegistry&) = delete;
  DataFolderRegistry& operator=(const DataFolderRegistry&) = delete;

  // The file FICHERO_INDEPENDIENTE prints from.
  void SetIndependentFile(std::string path) { independent_file_ = std::move(path); }
  // Binds a component name to a file of the caller's choosing (tests, other links).
  void Bind(const std::string& component, std::string path);
  // Whether walks skip deleted records; the tables are configured to show them.
  void SetHideDeleted(bool on) { hide_deleted_ = on; }

  // The path a component opens: a binding, the independent file, or its file in the data
  // folder; "" when the component is unknown.
  std::string PathFor(const std::string& component) const;

  report::ReportDataSource* Find(const std::string& component, std::string* error) override;

 private:
  struct Table;

  engine::Engine& engine_;
  std::string data_folder_;
  std::string independent_file_;
  std::map<std::string, std::string> bindings_;  // upper-case component name -> path
  bool hide_deleted_ = false;
  std::map<std::string, std::unique_ptr<Table>> open_;  // by upper-case name
};

}  // namespace rotu::shell
