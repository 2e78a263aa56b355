/*
 * Supplies the report's tables in two ways. ComponentTableRegistry looks a layout's component name
 * up among the main window's table components, opens it for reading and caches a dataset source
 * for it. DataFolderRegistry instead builds its own read-only dataset over a file it finds from a
 * binding, the independent file or the data folder, and caches the dataset together with its
 * source. EngineScope saves the engine's area, error reporting and two settings, and restores them
 * when it ends; ScopedSource wraps a source so that its engine-touching calls each run inside such
 * a scope. A failure comes back as nullptr with a reason and is not cached, so a later Find tries
 * again.
 */
#include "shell/component_registry.h"

#include <exception>
#include <optional>

#include "engine/dataset/tzdbf.h"
#include "engine/table/engine.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "report/dataset_source.h"
#include "shell/pos_tables.h"
#include "shell/table_components.h"

namespace rotu::shell {
namespace {

// The engine as its caller had it, put back when the scope ends: the current area, the error
// reporting (off inside), and the settings a dataset sets as it opens and selects its area. An
// earlier error is forgotten, so that the next one is the scope's.
class EngineScope {
 public:
  // Members are initialized in declaration order, so the current area is read before reporting is
  // switched off. The value SetErrorReporting returns is what the destructor hands back to it.
  explicit EngineScope(engine::Engine& e)
      : engine_(e),
        area_(e.current_area()),
        reporting_(e.SetErrorReporting(false)),
        override_(e.settings.open_mode_override),
        ansi_(e.settings.ansi) {
    e.LastErrorText();
  }
  // Settings are restored first and the area second, while reporting is still off; reporting is
  // turned back on last, so reselecting the area also runs quietly.
  ~EngineScope() {
    engine_.settings.open_mode_override = override_;
    engine_.settings.ansi = ansi_;
    engine_.set_current_area(area_);
    engine_.SetErrorReporting(reporting_);
  }
  // Copying is deleted, since a copy would restore the same saved state a second time.
  EngineScope(const EngineScope&) = delete;
  EngineScope& operator=(const EngineScope&) = delete;

 private:
  engine::Engine& engine_;
  int area_;
  bool reporting_;
  std::optional<uint8_t> override_;
  bool ansi_;
};

// A report source whose every call leaves the engine as it was found.
class ScopedSource : public report::ReportDataSource {
 public:
  ScopedSource(engine::Engine& engine, std::unique_ptr<report::ReportDataSource> source)
      : engine_(engine), source_(std::move(source)) {}

  // First, Next, GoTo, Value and Compile each run inside a scope; the const queries below are
  // forwarded without one.
  bool First() override {
    const EngineScope scope(engine_);
    return source_->First();
  }
  bool Next() override {
    const EngineScope scope(engine_);
    return source_->Next();
  }
  bool GoTo(int32_t recno) override {
    const EngineScope scope(engine_);
    return source_->GoTo(recno);
  }
  bool Eof() const override { return source_->Eof(); }
  int32_t RecNo() const override { return source_->RecNo(); }
  const std::vector<report::FieldInfo>& Fields() const override { return source_->Fields(); }
  int FieldIndex(std::string_view name) const override { return source_->FieldIndex(name); }
  report::FieldValue Value(int index) override {
    const EngineScope scope(engine_);
    return source_->Value(index);
  }
  std::unique_ptr<report::ReportExpression> Compile(const std::string& expression,
                                                    std::string* error) override {
    const EngineScope scope(engine_);
    return source_->Compile(expression, error);
  }
  const std::string& LastError() const override { return source_->LastError(); }

 private:
  engine::Engine& engine_;
  std::unique_ptr<report::ReportDataSource> source_;
};

// A dataset's failure on one line, as the engine words it: without the dataset layer's prefix,
// the error text and its detail joined by ": ".
std::string EngineWords(std::string text) {
  constexpr std::string_view kPrefix = "Dataset error: ";
  if (text.compare(0, kPrefix.size(), kPrefix) == 0) text.erase(0, kPrefix.size());
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
    text.replace(at, 2, ": ");
  return text;
}

}  // namespace

ComponentTableRegistry::ComponentTableRegistry(TableComponents& tables) : tables_(tables) {}

ComponentTableRegistry::~ComponentTableRegistry() = default;

report::ReportDataSource* ComponentTableRegistry::Find(const std::string& component,
                                                       std::string* error) {
  // Trimmed and upper-cased, so " articulos " and "ARTICULOS" share one cache entry. The error
  // message still quotes the name as the caller gave it.
  const std::string name = platform::UpperAscii(platform::Trim(component));
  if (const auto it = sources_.find(name); it != sources_.end()) return it->second.get();
  dataset::TTzDbf* table = tables_.Find(name);
  if (table == nullptr) {
    *error = "there is no table component named " + component;
    return nullptr;
  }
  try {
    // An exception while opening becomes the reason, prefixed with the upper-case name.
    tables_.OpenForReading(name);
  } catch (const std::exception& failure) {
    *error = name + ": " + failure.what();
    return nullptr;
  }
  auto source = report::MakeDatasetSource(*table);
  // The first record is reached before caching. On failure the source is dropped, so the next Find
  // opens the table again.
  if (!source->First()) {
    *error = source->LastError();
    return nullptr;
  }
  return (sources_[name] = std::move(source)).get();
}

// A component's dataset and the report's source over it (destroyed first).
struct DataFolderRegistry::Table {
  std::unique_ptr<dataset::TTzDbf> dataset;
  std::unique_ptr<report::ReportDataSource> source;
};

DataFolderRegistry::DataFolderRegistry(engine::Engine& engine, std::string data_folder)
    : engine_(engine), data_folder_(std::move(data_folder)) {}

// One scope covers the whole teardown, so closing the work areas leaves the caller's area and
// reporting as they were. Each source is reset before the dataset it was made over is closed.
DataFolderRegistry::~DataFolderRegistry() {
  const EngineScope scope(engine_);
  for (auto& [name, table] : open_) {
    table->source.reset();
    try {
      table->dataset->Close();
    } catch (const std::exception&) {
      // A table that cannot be closed cleanly is let go all the same.
    }
  }
  open_.clear();
}

void DataFolderRegistry::Bind(const std::string& component, std::string path) {
  // A later Bind for the same name replaces the earlier path. PathFor checks bindings before
  // anything else.
  bindings_[platform::UpperAscii(component)] = std::move(path);
}

std::string DataFolderRegistry::PathFor(const std::string& component) const {
  const std::string name = platform::UpperAscii(component);
  if (const auto it = bindings_.find(name); it != bindings_.end()) return it->second;
  // Because bindings come first, a binding for kIndependentFile overrides the path given to
  // SetIndependentFile.
  if (name == kIndependentFile) return independent_file_;
  const std::string file = ComponentFileName(name);
  if (file.empty()) return "";
  return platform::JoinPath(data_folder_, file);
}

report::ReportDataSource* DataFolderRegistry::Find(const std::string& component,
                                                   std::string* error) {
  const std::string name = platform::UpperAscii(platform::Trim(component));
  // An open table is returned without a scope, since nothing touches the engine here.
  if (const auto it = open_.find(name); it != open_.end()) return it->second->source.get();
  const std::string path = PathFor(name);
  if (path.empty()) {
    *error = name == kIndependentFile ? "no independent file is linked for FICHERO_INDEPENDIENTE"
                                      : "there is no table component named " + component;
    return nullptr;
  }
  // The scope starts only after the name checks, and it spans both the open and the first
  // positioning.
  const EngineScope scope(engine_);
  auto table = std::make_unique<Table>();
  table->dataset = std::make_unique<dataset::TTzDbf>(engine_, name);
  dataset::TTzDbf& dataset = *table->dataset;
  dataset.SetDbfFileName(path);
  dataset.SetReadOnly(true);
  dataset.SetCreateIfNotFound(false);
  dataset.SetCreateIndex(dataset::TCreateIndex::ciNever);
  dataset.SetShowProgress(false);
  // hide_deleted_ is read only here, so SetHideDeleted affects only tables opened after it is
  // called.
  dataset.SetHideDeletedRecs(hide_deleted_);
  try {
    dataset.Open();
    // This call is inside the try, so a failure here is reported in the same way as a failure to
    // open.
    dataset.SetIndexTo("");
  } catch (const std::exception& failure) {
    *error = name + " (" + path + "): " + EngineWords(failure.what());
    return nullptr;
  }
  table->source = std::make_unique<ScopedSource>(engine_, report::MakeDatasetSource(dataset));
  // If this fails, the Table and its dataset are released when `table` goes out of scope, and
  // nothing is cached.
  if (!table->source->First()) {
    *error = table->source->LastError();
    return nullptr;
  }
  return (open_[name] = std::move(table))->source.get();
}

}  // namespace rotu::shell
