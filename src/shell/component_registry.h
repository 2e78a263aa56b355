#pragma once

#include <map>
#include <memory>
#include <string>

#include "report/data_source.h"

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

}  // namespace rotu::shell
