#include "shell/report_designer.h"

#include <stdexcept>

#include "engine/table/engine.h"
#include "platform/paths.h"
#include "report/layout_file.h"
#include "report/page_output.h"
#include "report/renderer.h"
#include "shell/component_registry.h"
#include "shell/main_window.h"

namespace rotu::shell {

ReportDesignerDialog::ReportDesignerDialog(engine::Engine& engine) : engine_(engine) {
  const engine::DateSettings& dates = engine.settings.dates;
  format.decimal_separator = dates.decimal_separator;
  format.thousands_separator = dates.thousands_separator;
  format.date_separator = dates.date_separator;
  format.short_date_format = dates.short_date_format;
}

ReportDesignerDialog::~ReportDesignerDialog() = default;

void ReportDesignerDialog::NewReport(const std::string& name, bool run_new_command) {
  if (!designer) throw std::logic_error("the report designer is not available");
  designer(platform::JoinPath(DefaultSaveFolder, name + DefaultFileExtension), run_new_command);
}

void ReportDesignerDialog::EditReport(const std::string& path) {
  if (!designer) throw std::logic_error("the report designer is not available");
  designer(path, false);
}

bool ReportDesignerDialog::Prepare(const std::string& path, ReportJob* job) {
  if (owner == nullptr) throw std::logic_error("the report designer has no owner for its tables");
  last_error_.clear();
  job->path = path;
  if (!report::LoadLayoutFile(path, &job->layout, &last_error_)) return false;
  job->layout.print_if_empty = PrintIfEmpty;
  job->options.first_label = LabelSettings.FirstLabel;
  job->options.format = format;
  job->options.now = report::CurrentDateTime();
  job->options.data_folder = owner->carpeta_datos;
  // A registry per report: the data sources hold the fields of the tables as they are open now.
  tables_ = std::make_unique<ComponentTableRegistry>(owner->tables());
  job->tables = tables_.get();
  return true;
}

bool ReportDesignerDialog::PreviewReport(const std::string& path) {
  if (!preview) throw std::logic_error("the report preview is not available");
  ReportJob job;
  if (!Prepare(path, &job)) return false;
  preview(job);
  return true;
}

bool ReportDesignerDialog::PrintReport(const std::string& path) {
  ReportJob job;
  if (!Prepare(path, &job)) return false;
  const auto output = report::MakePrinterOutput(PrinterName, job.layout.title, PrintToFile);
  report::RenderStats stats;
  std::string error;
  if (!report::RenderReport(job.layout, *job.tables, *output, job.options, &stats, &error)) {
    throw PrintFailure(error);
  }
  return true;
}

}  // namespace rotu::shell
