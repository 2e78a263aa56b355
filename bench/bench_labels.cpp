// Label benchmark. Usage: bench_labels DIR COUNT [RUNS] [LAYOUT]
// Writes DIR/datos_a.dbf with COUNT generated articles (the POS article fields, valid EAN-13
// references), then prints the shelf-label layout (ESTANTERIA.QRP: description, price and a
// data-bound EAN-13 on a 3 x 8 A4 sheet) over it to DIR/labels.pdf, RUNS times. Reports the
// median time of a whole print (opening the table, laying out, painting, writing the PDF) and
// the process's peak resident memory. Run each COUNT in a process of its own: the peak is the
// process's.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "barcode/qt/png_writer.h"
#include "engine/index/expression.h"
#include "engine/index/index_engine.h"
#include "engine/table/engine.h"
#include "report/layout_file.h"
#include "report/page_output.h"
#include "report/renderer.h"
#include "shell/component_registry.h"
#include "table_gen.h"

namespace {

using namespace rotu;

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_labels DIR COUNT [RUNS] [LAYOUT]\n");
    return 64;
  }
  const std::string dir = argv[1];
  const int32_t count = std::atoi(argv[2]);
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  const std::string layout_path =
      argc > 4 ? argv[4] : std::string(ROTU_SOURCE_DIR) + "/layouts/ESTANTERIA.QRP";
  const std::string table = dir + "/datos_a.dbf";
  const std::string pdf = dir + "/labels.pdf";
  if (!bench::GenerateArticles(table, bench::ArticleFields(), count)) {
    std::fprintf(stderr, "cannot write %s\n", table.c_str());
    return 1;
  }
  report::Layout layout;
  std::string error;
  if (!report::LoadLayoutFile(layout_path, &layout, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  barcode::GuiScope gui;
  const long before = PeakKilobytes();

  std::vector<double> times;
  report::RenderStats stats;
  for (int run = 0; run < runs; ++run) {
    engine::Engine engine;
    engine::InstallExpressionEngine(engine);
    engine::InstallIndexEngine(engine);
    const double start = bench::Now();
    {
      shell::DataFolderRegistry tables(engine, dir);
      auto output = report::MakePdfOutput(pdf, layout.title);
      report::RenderOptions options;
      options.data_folder = dir;
      if (!report::RenderReport(layout, tables, *output, options, &stats, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
    }
    times.push_back(bench::Now() - start);
  }
  std::sort(times.begin(), times.end());
  struct stat st {};
  stat(pdf.c_str(), &st);
  std::printf(
      "%d labels, %d pages, PDF %.1f MB: median %.3f s of %d runs (min %.3f, max %.3f); "
      "peak RSS %.1f MB (%.1f MB before the first print)\n",
      static_cast<int>(stats.labels), stats.pages, st.st_size / 1048576.0, times[times.size() / 2],
      runs, times.front(), times.back(), PeakKilobytes() / 1024.0, before / 1024.0);
  return 0;
}
