#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

#include "report/printing.h"
#include "report/renderer.h"
#include "shell/report_designer.h"

class QLabel;
class QPrinter;
class QSpinBox;
class QTimer;
class QToolButton;

namespace rotu::engine {
class Engine;
}

namespace rotu::preview {

class PageView;

inline constexpr std::string_view kPreviewFailed = "No se puede previsualizar el reporte.";
inline constexpr std::string_view kNothingToPreview =
    "El reporte no tiene páginas: no hay registros que imprimir.";
inline constexpr std::string_view kExportFailed = "No se ha podido exportar el reporte.";

// The modal preview of a report: its pages as they print (painted by the same renderer as the
// printer and the PDF), zoom, page navigation, print through the printer dialog, export to a
// PDF document or to PNG page images, and Esc to close. The window opens on the first page while
// the rest of the report is laid out; the page count fills in as it becomes known.
class PreviewWindow : public QDialog {
 public:
  // REQUIRES: `job` (its tables) outlives the window.
  PreviewWindow(engine::Engine& engine, shell::ReportJob& job, QWidget* parent);
  ~PreviewWindow() override;

  // Opens the report and lays out its first page. False when there is nothing to show: the
  // report could not be opened (a missing table or field: the message says why) or has no
  // pages; the message has been shown.
  bool Open();

  // The commands, as the buttons run them.
  void Print();
  void ExportPdf();
  void ExportPng();

  PageView* view() const { return view_; }
  report::ReportPages& pages() { return *pages_; }
  // Where the file dialogs start: a folder of the user's (the last one used by default).
  static void SetExportFolder(const QString& folder);
  // How long a print or an export runs before its progress shows (300 ms; a fast machine
  // finishes a short report before that, and tests that cancel one show it at once with 0).
  static void SetProgressDelay(int milliseconds);

 private:
  void BuildWidgets();
  // Lays out more pages for a moment, then lets the window work; again until the report is
  // complete.
  void LayOutSome();
  void ShowPageCount();
  void ShowCurrentPage(int index);
  void ShowZoom();
  // Sends pages to `output` with a progress window that can cancel. The message of a failure is
  // shown here; true when the run finished.
  bool Run(report::PageOutput& output, const std::vector<report::PageSpan>& spans,
           const QString& doing, std::string_view failure_title);
  // The file name a save dialog proposes: the layout's name with `extension`.
  QString ProposedFile(const QString& extension) const;
  QString AskFile(const QString& caption, const QString& extension, const QString& filter);
  void SetStatus(const QString& text);

  engine::Engine& engine_;
  shell::ReportJob& job_;
  std::unique_ptr<report::ReportPages> pages_;
  PageView* view_ = nullptr;
  QSpinBox* page_number_ = nullptr;
  QLabel* page_count_ = nullptr;
  QLabel* zoom_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer* layout_timer_ = nullptr;
  bool failure_shown_ = false;
};

// The preview hook of the report designer component: the modal preview of `job`.
void ShowPreview(engine::Engine& engine, shell::ReportJob& job, QWidget* parent);

}  // namespace rotu::preview
