/*
 * Implements the report designer component. The constructor copies the engine's regional settings
 * into `format`. NewReport and EditReport only forward to the plugged-in designer. PreviewReport
 * and PrintReport load the layout through Prepare, and PreviewLayout skips the load. All three go
 * through PrepareJob, which applies the settings and builds a fresh table registry over the
 * owner's tables. PrintReport then drives the printer itself: choose a printer or PDF, check the
 * paper, open the pages, print with progress, and raise PrintFailure on failure.
 */
#include "shell/report_designer.h"

#include <QPrinter>

#include <memory>
#include <stdexcept>

#include "engine/table/engine.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "report/layout_file.h"
#include "report/page_output.h"
#include "report/printing.h"
#include "report/renderer.h"
#include "shell/component_registry.h"
#include "shell/main_window.h"
#include "shell/user_messages.h"

namespace rotu::shell {

ReportDesignerDialog::ReportDesignerDialog(engine::Engine& engine) : engine_(engine) {
  // Copied once; later changes to the engine's settings are not seen by `format`.
  const engine::DateSettings& dates = engine.settings.dates;
  format.decimal_separator = dates.decimal_separator;
  format.thousands_separator = dates.thousands_separator;
  format.date_separator = dates.date_separator;
  format.short_date_format = dates.short_date_format;
}

ReportDesignerDialog::~ReportDesignerDialog() = default;

void ReportDesignerDialog::NewReport(const std::string& name, bool run_new_command) {
  if (!designer) throw std::logic_error("the report designer is not available");
  // The name "precios" becomes DefaultSaveFolder joined with "precios.QRP".
  designer(platform::JoinPath(DefaultSaveFolder, name + DefaultFileExtension), run_new_command);
}

void ReportDesignerDialog::EditReport(const std::string& path) {
  if (!designer) throw std::logic_error("the report designer is not available");
  designer(path, false);
}

bool ReportDesignerDialog::Prepare(const std::string& path, ReportJob* job) {
  if (owner == nullptr) throw std::logic_error("the report designer has no owner for its tables");
  // Cleared so LastError speaks only of this load.
  last_error_.clear();
  job->path = path;
  if (!report::LoadLayoutFile(path, &job->layout, &last_error_)) return false;
  PrepareJob(job);
  return true;
}

void ReportDesignerDialog::PrepareJob(ReportJob* job) {
  job->layout.print_if_empty = PrintIfEmpty;
  job->options.first_label = LabelSettings.FirstLabel;
  job->options.format = format;
  // The time is taken when the job is prepared, not when it prints.
  job->options.now = report::CurrentDateTime();
  job->options.data_folder = owner->carpeta_datos;
  // A registry per report: the data sources hold the fields of the tables as they are open now.
  tables_ = std::make_unique<ComponentTableRegistry>(owner->tables());
  job->tables = tables_.get();
}

void ReportDesignerDialog::PreviewLayout(const report::Layout& layout, const std::string& path) {
  if (!preview) throw std::logic_error("the report preview is not available");
  if (owner == nullptr) throw std::logic_error("the report designer has no owner for its tables");
  last_error_.clear();
  ReportJob job;
  job.path = path;
  job.layout = layout;
  PrepareJob(&job);
  preview(job);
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
  std::string error;
  std::unique_ptr<QPrinter> printer;
  // An empty PrintToFile prints on the named printer; otherwise the output is a high-resolution
  // PDF.
  if (PrintToFile.empty()) {
    printer = report::OpenPrinter(PrinterName, &error);
    if (printer == nullptr) throw PrintFailure(error);
  } else {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(PrintToFile));
  }
  const report::PaperCheck paper = report::CheckPaper(*printer, job.layout.page);
  // Labels on the wrong paper waste a sheet: the user decides. No is no print, not a failure.
  if (!paper.matches && !AskYesNo(engine_, PaperQuestion(job.layout.page, paper, format))) {
    // Declining returns true: the report loaded, and nothing is raised.
    return true;
  }
  report::ReportPages pages(job.layout, *job.tables, job.options);
  if (!pages.Open(&error)) throw PrintFailure(error);
  const auto output = report::MakePrinterOutput(*printer, job.layout.title);
  std::unique_ptr<engine::ProgressView> view;
  // Without a message service, `view` stays null and the callback only returns true, which it does
  // on every call.
  if (engine::MessageService* messages = engine_.message_service()) {
    view = messages->CreateProgress(ToAnsi(engine_, kPrintingCaption));
  }
  const auto progress = [&](const report::PrintProgress& at) {
    if (view != nullptr) view->ShowText(ToAnsi(engine_, ProgressText(at)));
    return true;
  };
  // Any result other than kPrinted raises PrintFailure with the text PrintPages left in `error`.
  if (report::PrintPages(pages, *output, {}, progress, &error) != report::PrintResult::kPrinted) {
    throw PrintFailure(error);
  }
  return true;
}

std::string ProgressText(const report::PrintProgress& at) {
  // While counting, only the total so far shows, such as "Preparando las páginas... 12".
  if (at.counting) return "Preparando las páginas... " + std::to_string(at.total);
  return "Página " + std::to_string(at.done) + " de " + std::to_string(at.total);
}

std::string PaperQuestion(const report::PageSetup& page, const report::PaperCheck& paper,
                          const report::FormatSettings& format) {
  const auto mm = [&](double width, double height) {
    const auto number = [&](double value) {
      std::string text = platform::FixedText(value, 1);
      // One decimal, with a trailing ".0" dropped and the '.' replaced: 210.0 gives "210", and
      // 215.9 with ',' gives "215,9". The size check keeps a bare ".0" intact.
      if (text.size() > 2 && text.ends_with(".0")) text.resize(text.size() - 2);
      for (char& c : text) {
        if (c == '.') c = format.decimal_separator;
      }
      return text;
    };
    return number(width) + " x " + number(height) + " mm";
  };
  return TwoLines("El papel de la impresora " + paper.printer + " (" + paper.paper + ", " +
                      mm(paper.paper_width, paper.paper_height) +
                      ") no es del tamaño de la página del reporte (" +
                      mm(page.width, page.height) + ").",
                  kPrintAnyway);
}

}  // namespace rotu::shell
