#pragma once

// Report data straight from the engine's work areas: each component name is bound to its file
// in the data folder, the way the main window binds its tables, and opened read-only and shared
// in a work area of its own.

#include <map>
#include <memory>
#include <string>

#include "report/data_source.h"

namespace rotu::engine {
class Engine;
}

namespace rotu::report {

// The file a table component is bound to in a data folder ("datos_a.dbf" for TB_ARTICULOS,
// "repor_art.dbf" for TB_REPORTES_ART, ...); "" for a component with no fixed file
// (FICHERO_INDEPENDIENTE) and for unknown names. Compared without regard to case.
std::string ComponentFileName(const std::string& component);

class DbfTableRegistry : public TableRegistry {
 public:
  // `engine` must have the expression engine installed for expression controls. The registry
  // uses free work areas and closes them when it is destroyed.
  DbfTableRegistry(engine::Engine& engine, std::string data_folder);
  ~DbfTableRegistry() override;
  DbfTableRegistry(const DbfTableRegistry&) = delete;
  DbfTableRegistry& operator=(const DbfTableRegistry&) = delete;

  // The file FICHERO_INDEPENDIENTE prints from.
  void SetIndependentFile(std::string path) { independent_file_ = std::move(path); }
  // Binds a component name to a file of the caller's choosing (tests, other links).
  void Bind(const std::string& component, std::string path);
  // Whether walks skip deleted records; the tables are configured to show them.
  void SetHideDeleted(bool on) { hide_deleted_ = on; }

  // The path a component opens: a binding, the independent file, or its file in the data
  // folder; "" when the component is unknown.
  std::string PathFor(const std::string& component) const;

  ReportDataSource* Find(const std::string& component, std::string* error) override;

 private:
  engine::Engine& engine_;
  std::string data_folder_;
  std::string independent_file_;
  std::map<std::string, std::string> bindings_;  // upper-case component name -> path
  bool hide_deleted_ = false;
  std::map<std::string, std::unique_ptr<ReportDataSource>> open_;  // by upper-case name
};

}  // namespace rotu::report
