/*
 * Shows a report in a modal dialog, lays out its pages in the background and sends them to a
 * printer, a PDF file or PNG images. Open builds the ReportPages and runs one layout step before
 * it builds any widget. A zero-delay single-shot timer then calls LayOutSome again and again until
 * the report is complete, and each call refreshes the view and the page count. Toolbar buttons,
 * window shortcuts and the page spin box all drive the PageView, whose CurrentPageChanged and
 * ZoomChanged signals update the spin box and the zoom label. Print and the two exports go through
 * Run, which stops the background timer and lets PrintPages finish under a progress dialog that
 * can cancel. The export folder and the progress delay are process-wide values shared by every
 * window.
 */
#include "preview/preview_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "preview/page_view.h"
#include "report/page_output.h"
#include "shell/report_list.h"
#include "shell/user_messages.h"
#include "ui/help_window.h"
#include "ui/widgets.h"

namespace rotu::preview {
namespace {

using ui::Q;
using ui::Utf8;

// Page images exported at this resolution, as `rotu labels --png` makes them by default.
constexpr int kPngDpi = 300;

// Folder the save dialogs start in, shared by every preview window of the process. It is empty
// until SetExportFolder or an accepted save dialog sets it. ProposedFile falls back to Documents,
// then home, when it is empty or no longer exists.
QString& ExportFolder() {
  static QString folder;
  return folder;
}

// Milliseconds that Run's progress dialog waits before it shows, shared by every window; 300 until
// SetProgressDelay changes it.
int& ProgressDelay() {
  static int milliseconds = 300;
  return milliseconds;
}

// A flat toolbar button with a 24-pixel picture. The caption shows beside the picture only when it
// is non-empty, so the navigation and zoom buttons are picture-only and rely on their hint.
QToolButton* ToolButton(QWidget* parent, const char* name, std::string_view caption,
                        std::string_view hint, const char* picture) {
  QToolButton* button = ui::MakePictureButton(parent, name, caption, hint, picture);
  button->setIconSize(QSize(24, 24));
  button->setToolButtonStyle(caption.empty() ? Qt::ToolButtonIconOnly
                                             : Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  return button;
}

// A sunken vertical line that splits the toolbar into groups.
QFrame* Separator(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

// A number of millimetres as the user reads it ("99,1").
QString Millimetres(double mm) {
  // Rounds to tenths and drops the decimal when it is zero, in the current locale: 99.06 gives
  // 99.1 with one decimal ("99,1" where the locale uses a comma), and 210.0 gives 210 with none.
  const double tenths = std::round(mm * 10) / 10;
  return QLocale().toString(tenths, 'f', tenths == std::floor(tenths) ? 0 : 1);
}

}  // namespace

PreviewWindow::PreviewWindow(engine::Engine& engine, shell::ReportJob& job, QWidget* parent)
    : QDialog(parent), engine_(engine), job_(job) {
  setObjectName(QStringLiteral("PreviewWindow"));
  ui::InstallHelp(this);
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // Title example: a job path of /x/ventas.rep with an empty layout title gives "Vista previa -
  // ventas.rep"; a non-empty title adds " - " and the title.
  const QString file = QFileInfo(QString::fromStdString(job.path)).fileName();
  const QString title = Q(job.layout.title);
  setWindowTitle(QStringLiteral("Vista previa - ") + file +
                 (title.isEmpty() ? QString() : QStringLiteral(" - ") + title));
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::SetExportFolder(const QString& folder) {
  ExportFolder() = folder;
}

void PreviewWindow::SetProgressDelay(int milliseconds) {
  ProgressDelay() = milliseconds;
}

bool PreviewWindow::Open() {
  // A fresh ReportPages built from job_'s layout, tables and options. One LayOut step must succeed
  // before anything is shown; a failure to open or to lay out shows its reason, and the window is
  // never built.
  pages_ = std::make_unique<report::ReportPages>(job_.layout, *job_.tables, job_.options);
  std::string error;
  if (!pages_->Open(&error) || !pages_->LayOut(1, &error)) {
    shell::InformError(engine_, shell::TwoLines(kPreviewFailed, error));
    return false;
  }
  // A report that laid out no page has nothing to show; the caller then skips exec.
  if (pages_->page_count() == 0) {
    shell::Inform(engine_, kNothingToPreview);
    return false;
  }
  // The widgets are built only after the first layout step, because PageView, the spin box and the
  // status line all read pages_.
  BuildWidgets();
  // The rest of the report is laid out while the first page shows.
  layout_timer_ = new QTimer(this);
  layout_timer_->setSingleShot(true);
  connect(layout_timer_, &QTimer::timeout, this, [this] { LayOutSome(); });
  // A zero-delay start runs LayOutSome once the event loop turns, which happens inside exec. A
  // report that is already complete never starts the timer.
  if (!pages_->complete()) layout_timer_->start(0);
  return true;
}

void PreviewWindow::BuildWidgets() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);

  auto* bar = new QHBoxLayout;
  bar->setSpacing(2);
  QToolButton* print =
      ToolButton(this, "btn_imprimir", "&Imprimir",
                 "Imprimir el reporte en la impresora que elija (Ctrl+P)", "imprimir");
  QToolButton* pdf =
      ToolButton(this, "btn_pdf", "P&DF", "Exportar el reporte a un documento PDF", "pdf");
  QToolButton* png =
      ToolButton(this, "btn_png", "PN&G", "Exportar las páginas del reporte a imágenes PNG", "png");
  QToolButton* first =
      ToolButton(this, "btn_primera", "", "Primera página (Ctrl+Inicio)", "primera");
  QToolButton* prior =
      ToolButton(this, "btn_anterior", "", "Página anterior (Re Pág)", "pagina_anterior");
  // The spin box starts limited to 1; ShowPageCount raises its maximum as pages become known.
  page_number_ = new QSpinBox(this);
  page_number_->setObjectName(QStringLiteral("pagina"));
  page_number_->setAccessibleName(QStringLiteral("Página"));
  page_number_->setToolTip(
      QStringLiteral("Página que se muestra: escriba un número y pulse Intro"));
  // With keyboard tracking off, valueChanged fires on Enter or on focus loss, not at each typed
  // digit, so typing "12" does not first jump to page 1.
  page_number_->setKeyboardTracking(false);
  page_number_->setRange(1, 1);
  page_number_->setFixedWidth(80);
  page_number_->setAlignment(Qt::AlignRight);
  auto* page_label = new QLabel(QStringLiteral("Página"), this);
  page_label->setBuddy(page_number_);
  page_count_ = new QLabel(this);
  page_count_->setObjectName(QStringLiteral("lb_paginas"));
  page_count_->setMinimumWidth(90);
  QToolButton* next =
      ToolButton(this, "btn_siguiente", "", "Página siguiente (Av Pág)", "pagina_siguiente");
  QToolButton* last = ToolButton(this, "btn_ultima", "", "Última página (Ctrl+Fin)", "ultima");
  QToolButton* fit_page =
      ToolButton(this, "btn_pagina_completa", "", "Ver la página completa", "pagina_completa");
  QToolButton* fit_width =
      ToolButton(this, "btn_ancho", "", "Ajustar al ancho de la ventana", "ajustar_ancho");
  QToolButton* actual =
      ToolButton(this, "btn_100", "", "Tamaño real, 100 % (Ctrl+0)", "tamano_real");
  QToolButton* zoom_out = ToolButton(this, "btn_alejar", "", "Alejar (Ctrl+-)", "alejar");
  QToolButton* zoom_in = ToolButton(this, "btn_acercar", "", "Acercar (Ctrl++)", "acercar");
  zoom_ = new QLabel(this);
  zoom_->setObjectName(QStringLiteral("lb_zoom"));
  zoom_->setMinimumWidth(48);
  zoom_->setAlignment(Qt::AlignCenter);
  QToolButton* close =
      ToolButton(this, "btn_cerrar", "&Cerrar", "Cerrar la vista previa (Esc)", "salir");

  // Toolbar order from left to right: output commands, page navigation, then zoom. The stretch
  // pushes help and close to the right edge.
  for (QWidget* w : std::initializer_list<QWidget*>{
           print, pdf, png, Separator(this), first, prior, page_label, page_number_, page_count_,
           next, last, Separator(this), fit_page, fit_width, actual, zoom_out, zoom_, zoom_in}) {
    bar->addWidget(w);
  }
  bar->addStretch(1);
  QToolButton* help = ToolButton(this, "btn_ayuda", "", "Ayuda de la vista previa (F1)", "ayuda");
  connect(help, &QToolButton::clicked, this, [this] { ui::ShowHelp(this); });
  bar->addWidget(help);
  bar->addWidget(close);
  layout->addLayout(bar);

  view_ = new PageView(*pages_, this);
  layout->addWidget(view_, 1);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("lb_estado"));
  layout->addWidget(status_);

  connect(print, &QToolButton::clicked, this, [this] { Print(); });
  connect(pdf, &QToolButton::clicked, this, [this] { ExportPdf(); });
  connect(png, &QToolButton::clicked, this, [this] { ExportPng(); });
  connect(first, &QToolButton::clicked, this, [this] { view_->GoToPage(0); });
  connect(prior, &QToolButton::clicked, this,
          [this] { view_->GoToPage(view_->current_page() - 1); });
  connect(next, &QToolButton::clicked, this,
          [this] { view_->GoToPage(view_->current_page() + 1); });
  // Last passes the largest int rather than a page count, so the call does not read page_count
  // while layout is still going on.
  connect(last, &QToolButton::clicked, this,
          [this] { view_->GoToPage(std::numeric_limits<int>::max()); });
  connect(fit_page, &QToolButton::clicked, this,
          [this] { view_->SetZoom(PageView::Zoom::kFitPage); });
  connect(fit_width, &QToolButton::clicked, this,
          [this] { view_->SetZoom(PageView::Zoom::kFitWidth); });
  connect(actual, &QToolButton::clicked, this,
          [this] { view_->SetZoom(PageView::Zoom::kFactor, 1.0); });
  connect(zoom_in, &QToolButton::clicked, this, [this] { view_->ZoomIn(); });
  connect(zoom_out, &QToolButton::clicked, this, [this] { view_->ZoomOut(); });
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  // Spin box numbers are 1-based and PageView indexes are 0-based. ShowCurrentPage converts back
  // the other way, and its signal blocker keeps the two from calling each other.
  connect(page_number_, &QSpinBox::valueChanged, this,
          [this](int number) { view_->GoToPage(number - 1); });
  connect(view_, &PageView::CurrentPageChanged, this,
          [this](int index) { ShowCurrentPage(index); });
  connect(view_, &PageView::ZoomChanged, this, [this] { ShowZoom(); });
  // failure_shown_ is shared with LayOutSome, so paint failures and background layout failures
  // together bring up one message per window.
  connect(view_, &PageView::PaintFailed, this, [this](const QString& reason) {
    // Said once: the pages that cannot be painted say so on themselves.
    if (failure_shown_) return;
    failure_shown_ = true;
    shell::InformError(engine_, shell::TwoLines(kPreviewFailed, Utf8(reason)));
  });

  // The keys of the view, also while the focus is elsewhere in the window.
  const auto shortcut = [this](QKeySequence keys, auto action) {
    auto* s = new QShortcut(keys, this);
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, action);
  };
  shortcut(QKeySequence(Qt::Key_PageDown), [this] { view_->GoToPage(view_->current_page() + 1); });
  shortcut(QKeySequence(Qt::Key_PageUp), [this] { view_->GoToPage(view_->current_page() - 1); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { view_->GoToPage(0); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_End),
           [this] { view_->GoToPage(std::numeric_limits<int>::max()); });
  shortcut(QKeySequence::ZoomIn, [this] { view_->ZoomIn(); });
  // Ctrl+= is added beside the standard ZoomIn sequence, so zooming in also works without Shift
  // where + shares the = key.
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { view_->ZoomIn(); });
  shortcut(QKeySequence::ZoomOut, [this] { view_->ZoomOut(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_0),
           [this] { view_->SetZoom(PageView::Zoom::kFactor, 1.0); });
  shortcut(QKeySequence::Print, [this] { Print(); });

  // A large window on the screen it opens on, showing a whole page.
  QSize size(1000, 760);
  // Size example: an available area of 1280 x 720 gives a room of 1152 x 648 and a window of 1000
  // x 648. The window never goes below 640 x 480, even on a smaller screen. Without a parent, the
  // primary screen is measured.
  if (const QScreen* screen =
          parentWidget() != nullptr ? parentWidget()->screen() : QApplication::primaryScreen()) {
    const QSize room = screen->availableSize() * 0.9;
    size = size.boundedTo(room).expandedTo(QSize(640, 480));
  }
  resize(size);
  // The zoom is set before ShowZoom runs, so the label shows the fit-page factor the view chose.
  view_->SetZoom(PageView::Zoom::kFitPage);
  ShowPageCount();
  ShowCurrentPage(0);
  ShowZoom();
  view_->setFocus();
}

void PreviewWindow::LayOutSome() {
  // Lays out in batches of LayOut(4) for about 15 ms, then yields to the event loop. The clock has
  // just started when the loop condition is first checked, so each turn makes at least one call.
  QElapsedTimer clock;
  clock.start();
  std::string error;
  while (!pages_->complete() && clock.elapsed() < 15) {
    if (!pages_->LayOut(4, &error)) {
      // The first failure shows its message once. The text left in error also stops the
      // rescheduling below, so background layout ends there.
      if (!failure_shown_) {
        failure_shown_ = true;
        shell::InformError(engine_, shell::TwoLines(kPreviewFailed, error));
      }
      break;
    }
  }
  // The view and the count are refreshed after each slice, whether it finished, stopped on a
  // failure or ran out of time.
  view_->PagesChanged();
  ShowPageCount();
  if (!pages_->complete() && error.empty()) layout_timer_->start(0);
}

void PreviewWindow::ShowPageCount() {
  const int count = pages_->page_count();
  const bool complete = pages_->complete();
  {
    const QSignalBlocker quiet(page_number_);
    // While layout is going on, the maximum is left open so that a page number past those known
    // can be typed. Once the report is complete the maximum is the count, with 1 as a floor so the
    // range never turns empty. The blocker keeps a clamped value from navigating.
    page_number_->setMaximum(complete ? std::max(count, 1) : std::numeric_limits<int>::max());
  }
  // A trailing ellipsis, as in "de 12…", marks a count that is still growing.
  page_count_->setText(complete ? QStringLiteral("de %1").arg(count)
                                : QStringLiteral("de %1…").arg(count));
  page_count_->setToolTip(complete ? QString() : QStringLiteral("Contando las páginas…"));
  const report::Layout& layout = pages_->layout();
  // Status example: a complete 99.06 x 38.1 mm label page with labels enabled, 30 labels and 10
  // records gives "Página de 99,1 x 38,1 mm · 30 etiquetas de 10 registros" in a comma locale.
  QString text = QStringLiteral("Página de %1 x %2 mm")
                     .arg(Millimetres(layout.page.width), Millimetres(layout.page.height));
  if (complete) {
    text += layout.labels.enabled ? QStringLiteral(" · %1 etiquetas de %2 registros")
                                        .arg(pages_->labels())
                                        .arg(pages_->records())
                                  : QStringLiteral(" · %1 registros").arg(pages_->records());
  } else {
    text += QStringLiteral(" · preparando las páginas…");
  }
  SetStatus(text);
}

void PreviewWindow::ShowCurrentPage(int index) {
  // Blocking signals keeps setValue from emitting valueChanged, which would call GoToPage again
  // from inside CurrentPageChanged.
  const QSignalBlocker quiet(page_number_);
  page_number_->setValue(index + 1);
  view_->setAccessibleDescription(QStringLiteral("Página %1").arg(index + 1));
}

void PreviewWindow::ShowZoom() {
  // A factor of 0.754 shows as "75 %"; lround rounds halves away from zero.
  zoom_->setText(QStringLiteral("%1 %").arg(std::lround(view_->factor() * 100)));
}

void PreviewWindow::SetStatus(const QString& text) {
  status_->setText(text);
}

bool PreviewWindow::Run(report::PageOutput& output, const std::vector<report::PageSpan>& spans,
                        const QString& doing, std::string_view failure_title) {
  // The background timer is stopped so that layout is not driven from two places while PrintPages
  // runs. PrintPages can lay out the remaining pages itself and reports that work as counting.
  layout_timer_->stop();
  // A range of 0..0 makes a busy indicator until the first progress report with counting off sets
  // the real range.
  QProgressDialog progress(doing, QStringLiteral("Cancelar"), 0, 0, this);
  progress.setObjectName(QStringLiteral("progreso"));
  progress.setWindowTitle(windowTitle());
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(ProgressDelay());
  // Auto close and auto reset are off, so reaching the maximum neither hides nor clears the
  // dialog. It is closed explicitly after PrintPages returns.
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  progress.setValue(0);  // from now on it shows when the work lasts
  // While counting, the label shows the pages laid out so far. After that the range is the total
  // and the value is the pages done, as in "Imprimiendo… Página 3 de 12". processEvents lets the
  // Cancel button be clicked, and returning false asks PrintPages to stop.
  const auto follow = [&](const report::PrintProgress& at) {
    if (at.counting) {
      progress.setLabelText(QStringLiteral("Preparando las páginas… %1").arg(at.total));
    } else {
      if (progress.maximum() != at.total) progress.setRange(0, at.total);
      progress.setLabelText(doing + QStringLiteral(" Página %1 de %2").arg(at.done).arg(at.total));
      progress.setValue(at.done);
    }
    QApplication::processEvents();
    return !progress.wasCanceled();
  };
  std::string error;
  const report::PrintResult result = report::PrintPages(*pages_, output, spans, follow, &error);
  progress.close();
  // Pages may have been laid out during the run, so the view and the count are refreshed whatever
  // the result.
  view_->PagesChanged();
  ShowPageCount();
  switch (result) {
    case report::PrintResult::kPrinted:
      return true;
    case report::PrintResult::kCancelled:
      SetStatus(QStringLiteral("Cancelado: no se ha enviado nada."));
      return false;
    case report::PrintResult::kFailed:
      shell::InformError(engine_, shell::TwoLines(failure_title, error));
      return false;
  }
  // Reached only for a result outside the three handled above.
  return false;
}

void PreviewWindow::Print() {
  const report::Layout& layout = pages_->layout();
  QPrinter printer(QPrinter::HighResolution);
  // Full-page mode, an exact-match page size in millimetres and zero margins make the paper match
  // the layout's page, so the drawing starts at the paper's edge.
  printer.setFullPage(true);
  printer.setPageLayout(
      QPageLayout(QPageSize(QSizeF(layout.page.width, layout.page.height), QPageSize::Millimeter,
                            QString(), QPageSize::ExactMatch),
                  QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
  printer.setDocName(Q(layout.title));
  // The page range needs the report's length.
  {
    layout_timer_->stop();
    std::string error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The whole report is laid out in batches of 50 under a wait cursor, without returning to the
    // event loop, because setMinMax below needs the final count. A failure ends the loop with
    // error set, and nothing is printed.
    while (!pages_->complete() && pages_->LayOut(50, &error)) {
    }
    QApplication::restoreOverrideCursor();
    view_->PagesChanged();
    ShowPageCount();
    if (!error.empty()) {
      shell::InformError(engine_, shell::TwoLines(shell::kPrintFailed, error));
      return;
    }
  }
  QPrintDialog dialog(&printer, this);
  dialog.setObjectName(QStringLiteral("dialogo_imprimir"));
  dialog.setWindowTitle(QStringLiteral("Imprimir"));
  dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage |
                    QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies |
                    QAbstractPrintDialog::PrintShowPageSize);
  dialog.setMinMax(1, pages_->page_count());
  if (dialog.exec() != QDialog::Accepted) return;

  std::vector<report::PageSpan> spans;
  // Dialog pages are 1-based; spans are 0-based and inclusive, so the ranges 2-3 and 5 become
  // {1,2} and {4,4}. The fromPage/toPage pair is used when the printer gives no range list. Any
  // other choice leaves spans empty, which is what the exports pass too.
  switch (printer.printRange()) {
    case QPrinter::CurrentPage:
      spans.push_back({view_->current_page(), view_->current_page()});
      break;
    case QPrinter::PageRange:
      for (const QPageRanges::Range& range : printer.pageRanges().toRangeList())
        spans.push_back({range.from - 1, range.to - 1});
      if (spans.empty() && printer.fromPage() > 0) {
        spans.push_back({printer.fromPage() - 1, printer.toPage() - 1});
      }
      break;
    default:
      break;
  }
  // When the printer's paper differs from the layout's page, the user is asked, with the job's
  // format in the question; answering no prints nothing.
  const report::PaperCheck paper = report::CheckPaper(printer, layout.page);
  if (!paper.matches &&
      !shell::AskYesNo(engine_, shell::PaperQuestion(layout.page, paper, job_.options.format))) {
    return;
  }
  const auto output = report::MakePrinterOutput(printer, layout.title);
  // When printing to a file, the status names the file; otherwise it names the printer.
  const QString where =
      printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
  if (Run(*output, spans, QStringLiteral("Imprimiendo…"), shell::kPrintFailed)) {
    SetStatus(QStringLiteral("Enviadas %1 páginas a %2.").arg(output->pages()).arg(where));
  }
}

QString PreviewWindow::ProposedFile(const QString& extension) const {
  // The folder is the export folder when it exists, else Documents, else home. The name is the
  // report file's name without its last suffix, so ventas.rep gives ventas.pdf, and an empty name
  // gives reporte.pdf.
  QString folder = ExportFolder();
  if (folder.isEmpty() || !QDir(folder).exists()) {
    folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  }
  QString name = QFileInfo(QString::fromStdString(job_.path)).completeBaseName();
  if (name.isEmpty()) name = QStringLiteral("reporte");
  return QDir(folder).filePath(name + QLatin1Char('.') + extension);
}

QString PreviewWindow::AskFile(const QString& caption, const QString& extension,
                               const QString& filter) {
  QFileDialog dialog(this, caption, ProposedFile(extension), filter);
  dialog.setObjectName(QStringLiteral("dialogo_exportar"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The default suffix is appended when the user types a name without one.
  dialog.setDefaultSuffix(extension);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  const QString path = dialog.selectedFiles().front();
  // The chosen folder becomes the start of every later save dialog in the process.
  ExportFolder() = QFileInfo(path).absolutePath();
  return path;
}

void PreviewWindow::ExportPdf() {
  const QString path = AskFile(QStringLiteral("Exportar a PDF"), QStringLiteral("pdf"),
                               QStringLiteral("Documentos PDF (*.pdf)"));
  if (path.isEmpty()) return;
  const auto output = report::MakePdfOutput(Utf8(path), pages_->layout().title);
  // An export passes empty spans. The status reports the page count the output itself kept.
  if (Run(*output, {}, QStringLiteral("Exportando a PDF…"), kExportFailed)) {
    SetStatus(QStringLiteral("Exportado a %1 (%2 páginas).")
                  .arg(QDir::toNativeSeparators(path))
                  .arg(output->pages()));
  }
}

void PreviewWindow::ExportPng() {
  const QString path = AskFile(QStringLiteral("Exportar a PNG"), QStringLiteral("png"),
                               QStringLiteral("Imágenes PNG (*.png)"));
  if (path.isEmpty()) return;
  // One image per page beside the name chosen: NAME-0001.png, NAME-0002.png, ...
  const QFileInfo chosen(path);
  QString base = chosen.fileName();
  // Only a .png ending, in any case, is removed, so Ventas.PNG gives the prefix "Ventas-". The
  // images go to the chosen folder at kPngDpi.
  if (base.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) base.chop(4);
  const std::string prefix = Utf8(base) + "-";
  const auto output = report::MakePngOutput(Utf8(chosen.absolutePath()), kPngDpi, prefix);
  if (Run(*output, {}, QStringLiteral("Exportando a PNG…"), kExportFailed)) {
    // The status names the first image as PngPageName builds it for page 1 with the same prefix.
    SetStatus(QStringLiteral("Exportadas %1 páginas a %2 (%3 …).")
                  .arg(output->pages())
                  .arg(QDir::toNativeSeparators(chosen.absolutePath()))
                  .arg(Q(report::PngPageName(1, prefix))));
  }
}

void ShowPreview(engine::Engine& engine, shell::ReportJob& job, QWidget* parent) {
  // The window lives on the stack while exec runs. When Open fails it has already told the user
  // why, and exec is skipped.
  PreviewWindow window(engine, job, parent);
  if (window.Open()) window.exec();
}

}  // namespace rotu::preview
