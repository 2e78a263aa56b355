// The preview and the print of many shelf labels, through the program's windows (offscreen):
//   bench_preview DIR [COUNT] [RUNS]
// Makes an application folder DIR/app with the shelf-label layout (ESTANTERIA.QRP) and the POS
// article file of COUNT generated articles (10,000 by default) in its data folder, starts the
// main window linked to it and, RUNS times (3 by default), previews the layout as the report
// list does:
//   - from asking for the preview to the first page painted;
//   - right away, page 400 (the page box): the pages before it are laid out first;
//   - until the page count is complete; then page 300;
//   - then from page 100 the next 30 pages one at a time, each painted: median and slowest;
//   - the resident memory then, and the process's peak.
// Then, when it runs as root, it prints every page to the PDF printer of a CUPS server of its
// own: the time until the job is handed to CUPS, and until the printer's PDF is out.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/table/engine.h"
#include "preview/page_view.h"
#include "preview/preview_window.h"
#include "print/private_cups.h"
#include "report/page_output.h"
#include "report/printing.h"
#include "report/renderer.h"
#include "shell/pos_tables.h"
#include "shell/startup.h"
#include "table_gen.h"
#include "ui/main_window.h"

namespace {

namespace fs = std::filesystem;
using namespace rotu;

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Run {
  double first_page = 0;
  double page_400 = 0;
  double page_300 = 0;
  double count_all = 0;
  double complete = 0;
  double next_median = 0;
  double next_slowest = 0;
  int pages = 0;
  long labels = 0;
  long resident_kb = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_preview DIR [COUNT] [RUNS]\n");
    return 64;
  }
  const fs::path dir = argv[1];
  const int count = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  // The CUPS server first: the client library keeps the first server it is told of.
  testing::PrivateCups cups;
  std::string no_cups;
  const bool have_cups = cups.Start("ROTULAN_PDF", &no_cups);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));

  const fs::path app = dir / "app";
  fs::create_directories(app / "Reportes");
  fs::create_directories(app / "datos");
  fs::copy_file(fs::path(ROTU_SOURCE_DIR) / "layouts" / "ESTANTERIA.QRP",
                app / "Reportes" / "ESTANTERIA.QRP", fs::copy_options::overwrite_existing);
  if (!bench::GenerateArticles((app / "datos" / "datos_a.dbf").string(), bench::ArticleFields(),
                               count)) {
    std::fprintf(stderr, "cannot write the article file in %s\n", app.c_str());
    return 1;
  }
  engine::Engine engine;
  shell::StartEngine(engine);
  const std::string layout = (app / "Reportes" / "ESTANTERIA.QRP").string();

  std::vector<Run> results;
  for (int n = 0; n < runs; ++n) {
    ui::TFMenu menu(engine, app.string() + "/", {});
    Run run;
    QElapsedTimer clock;
    menu.designer().preview = [&](shell::ReportJob& job) {
      preview::PreviewWindow window(engine, job, &menu);
      if (!window.Open()) return;
      window.resize(1000, 760);
      window.show();
      preview::PageView* view = window.view();
      while (view->kept_pages() == 0)
        QApplication::processEvents();
      run.first_page = clock.nsecsElapsed() / 1e6;
      clock.restart();
      view->GoToPage(399);
      view->viewport()->repaint();
      run.page_400 = clock.nsecsElapsed() / 1e6;
      clock.restart();
      while (!window.pages().complete())
        QApplication::processEvents();
      run.complete = clock.nsecsElapsed() / 1e6;
      clock.restart();
      view->GoToPage(299);
      view->viewport()->repaint();
      run.page_300 = clock.nsecsElapsed() / 1e6;
      // The whole count again, alone.
      {
        report::ReportPages all(job.layout, *job.tables, job.options);
        std::string error;
        clock.restart();
        if (all.Open(&error)) {
          while (!all.complete() && all.LayOut(50, &error)) {
          }
        }
        run.count_all = clock.nsecsElapsed() / 1e6;
      }
      std::vector<double> next;
      view->GoToPage(99);
      for (int i = 0; i < 30; ++i) {
        clock.restart();
        view->GoToPage(view->current_page() + 1);
        view->viewport()->repaint();
        next.push_back(clock.nsecsElapsed() / 1e6);
      }
      run.next_median = Median(next);
      run.next_slowest = *std::max_element(next.begin(), next.end());
      run.pages = window.pages().page_count();
      run.labels = static_cast<long>(window.pages().labels());
      run.resident_kb = bench::ResidentKb();
    };
    clock.start();
    if (!menu.designer().PreviewReport(layout) || run.pages == 0) {
      std::fprintf(stderr, "the preview did not open: %s\n", menu.designer().LastError().c_str());
      return 1;
    }
    results.push_back(run);
    std::printf(
        "run %d: %ld labels, %d pages; first page %.0f ms, page 400 %.0f ms, count complete "
        "%.0f ms later, then page 300 %.1f ms, next page %.1f ms (slowest %.1f); counting "
        "every page alone %.0f ms; resident %.1f MB\n",
        n + 1, run.labels, run.pages, run.first_page, run.page_400, run.complete, run.page_300,
        run.next_median, run.next_slowest, run.count_all, run.resident_kb / 1024.0);
  }
  std::vector<double> first;
  std::vector<double> p400;
  std::vector<double> again;
  std::vector<double> next;
  for (const Run& r : results) {
    first.push_back(r.first_page);
    p400.push_back(r.page_400);
    again.push_back(r.page_300);
    next.push_back(r.next_median);
  }
  std::printf(
      "median of %d: first page %.0f ms, page 400 %.0f ms, page 300 once counted %.1f ms, next "
      "page %.1f ms; "
      "peak %.1f MB\n",
      runs, Median(first), Median(p400), Median(again), Median(next), PeakKb() / 1024.0);

  if (!have_cups) {
    std::printf("printing skipped: %s\n", no_cups.c_str());
    return 0;
  }
  // Every page to the PDF printer, as the preview's print sends them.
  ui::TFMenu menu(engine, app.string() + "/", {});
  menu.designer().preview = [&](shell::ReportJob& job) {
    std::string error;
    const auto printer = report::OpenPrinter(cups.printer(), &error);
    report::ReportPages pages(job.layout, *job.tables, job.options);
    if (printer == nullptr || !pages.Open(&error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return;
    }
    QElapsedTimer clock;
    clock.start();
    const auto output = report::MakePrinterOutput(*printer, job.layout.title);
    if (report::PrintPages(pages, *output, {}, nullptr, &error) != report::PrintResult::kPrinted) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return;
    }
    const double handed = clock.nsecsElapsed() / 1e9;
    const std::vector<std::string> out = cups.WaitForOutput(1, 1200);
    const double done = clock.nsecsElapsed() / 1e9;
    std::printf(
        "printed %d pages: job handed to CUPS after %.2f s, the printer's PDF out after "
        "%.2f s (%.1f MB)\n",
        output->pages(), handed, done,
        out.empty() ? 0.0 : static_cast<double>(fs::file_size(out.front())) / 1048576.0);
  };
  menu.designer().PreviewReport(layout);
  return 0;
}
