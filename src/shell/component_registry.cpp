#include "shell/component_registry.h"

#include <exception>

#include "engine/dataset/tzdbf.h"
#include "platform/text.h"
#include "report/dataset_source.h"
#include "shell/table_components.h"

namespace rotu::shell {

ComponentTableRegistry::ComponentTableRegistry(TableComponents& tables) : tables_(tables) {}

ComponentTableRegistry::~ComponentTableRegistry() = default;

report::ReportDataSource* ComponentTableRegistry::Find(const std::string& component,
                                                       std::string* error) {
  const std::string name = platform::UpperAscii(platform::Trim(component));
  if (const auto it = sources_.find(name); it != sources_.end()) return it->second.get();
  dataset::TTzDbf* table = tables_.Find(name);
  if (table == nullptr) {
    *error = "there is no table component named " + component;
    return nullptr;
  }
  try {
    tables_.OpenForReading(name);
  } catch (const std::exception& failure) {
    *error = name + ": " + failure.what();
    return nullptr;
  }
  auto source = report::MakeDatasetSource(*table);
  if (!source->First()) {
    *error = source->LastError();
    return nullptr;
  }
  return (sources_[name] = std::move(source)).get();
}

}  // namespace rotu::shell
