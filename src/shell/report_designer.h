#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "report/data_source.h"
#include "report/format.h"
#include "report/layout.h"
#include "report/page_output.h"
#include "report/printing.h"
#include "report/renderer.h"

namespace rotu::engine {
class Engine;
}

namespace rotu::shell {

class MainWindow;

// A report that loaded but could not be printed (no such printer, a job that failed).
class PrintFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The label settings the report list and "&Nuevo" set before each use.
struct DesignerLabelSettings {
  int FirstLabel = 1;
  int LabelCount = 1;
};

// How the designer window edits: undo and redo, a control's properties edited right after it
// is inserted, the field list of the report's table shown, and its fields sorted by name.
struct DesignerEditorSettings {
  bool UndoEnabled = true;
  bool AutoEditAfterInsert = true;
  bool ShowDatafieldListbox = true;
  bool DatafieldsSorted = true;
};

// Everything a preview needs: the layout as loaded (with the designer's settings applied), the
// tables it prints from, and how to print.
struct ReportJob {
  std::string path;
  report::Layout layout;
  report::TableRegistry* tables = nullptr;
  report::RenderOptions options;
};

inline constexpr std::string_view kPrintingCaption = "Imprimiendo";
inline constexpr std::string_view kPrintAnyway = "¿Desea imprimir de todos modos?";

// The question asked before labels go onto paper of another size than the layout's page; the
// millimetres with the regional decimal separator.
std::string PaperQuestion(const report::PageSetup& page, const report::PaperCheck& paper,
                          const report::FormatSettings& format);
// "Página 3 de 417", the progress of a print or an export.
std::string ProgressText(const report::PrintProgress& at);

// The main window's report designer component (ReportDesignerDialog1): the settings it is
// configured with and the four operations the program asks of it — a new report, editing,
// previewing and printing a layout file. Printing is done here; the designer and the preview
// are windows, which the program plugs in (`designer`, `preview`). An operation whose window
// is not plugged in raises std::logic_error.
class ReportDesignerDialog {
 public:
  explicit ReportDesignerDialog(engine::Engine& engine);
  ~ReportDesignerDialog();
  ReportDesignerDialog(const ReportDesignerDialog&) = delete;
  ReportDesignerDialog& operator=(const ReportDesignerDialog&) = delete;

  // --- Settings ------------------------------------------------------------------------------
  DesignerLabelSettings LabelSettings;
  DesignerEditorSettings EditorSettings;
  // The component that owns the report's tables: they are looked up by component name among
  // its tables.
  MainWindow* owner = nullptr;
  std::string DefaultSaveFolder;
  std::string DefaultOpenFolder;
  bool PrepareAutomatically = true;
  bool PrintIfEmpty = false;
  bool ShowFilterBeforePrint = false;
  bool UseModalPreview = true;
  std::string DefaultFileExtension = ".QRP";
  std::string DefaultFileFilter = "Reports|*.QRP";
  // The designer's page of the user guide, opened by F1 in the designer (a page of the guide
  // by name, or a file).
  std::string HelpFile = "disenador.md";
  // The printer of PrinterSettings ("" the standard printer); one copy.
  std::string PrinterName;
  // When set, print jobs go to this PDF file instead of a printer (printing to a file).
  std::string PrintToFile;
  // Display formats (separators, short date) and the date and time system-data controls print.
  report::FormatSettings format;

  // --- The windows the program plugs in ------------------------------------------------------
  // The designer, modal, on a file (`new_command`: a new report under that name, running the
  // designer's own New command once its window is active).
  std::function<void(const std::string& path, bool new_command)> designer;
  // The modal preview of a loaded report.
  std::function<void(ReportJob& job)> preview;

  bool CanEdit() const { return static_cast<bool>(designer); }
  bool CanPreview() const { return static_cast<bool>(preview); }

  // --- Operations ----------------------------------------------------------------------------
  // A new report named `name` in the designer.
  void NewReport(const std::string& name, bool run_new_command);
  // The designer on a layout file (a file that does not exist starts a new report by that name).
  void EditReport(const std::string& path);
  // Loads the layout and, when it loads, shows the modal preview. False when it did not load.
  bool PreviewReport(const std::string& path);
  // The modal preview of a layout being designed (`path` names it), over the tables of the
  // owner, with the settings applied (the preview says when its tables cannot be had).
  void PreviewLayout(const report::Layout& layout, const std::string& path);
  // Loads the layout and, when it loads, opens its table and prints it without preview, one
  // copy on the printer of the settings, the progress in the engine's progress window. When the
  // printer's paper is not of the page's size the user is asked first (No prints nothing).
  // False when it did not load; a failure to print raises PrintFailure with the reason.
  bool PrintReport(const std::string& path);

  // The reason the last PreviewReport or PrintReport did not load its layout.
  const std::string& LastError() const { return last_error_; }

 private:
  // Loads the layout with the settings applied and the tables to print from; false when it
  // does not load.
  bool Prepare(const std::string& path, ReportJob* job);
  // The settings applied to a loaded layout and the tables to print from.
  void PrepareJob(ReportJob* job);

  engine::Engine& engine_;
  std::unique_ptr<report::TableRegistry> tables_;
  std::string last_error_;
};

}  // namespace rotu::shell
