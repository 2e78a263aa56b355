// Label selection benchmark: on a demo POS folder of 100,000 articles, every article with one
// copy into the article label work table (filled in bulk while this station holds it, its five
// index tags built at the end), and a hand-picked list of 1,000 codes with two copies each; and
// every article with no copies (the walk alone). The work is the article window's acceptance,
// as `rotu select` runs it; the figures are wall-clock seconds, with the process's processor
// time beside them (a loaded machine stretches the first).
// Usage: bench_select [DIR] [ARTICLES] [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "engine/index/expression.h"
#include "engine/index/index_engine.h"
#include "engine/table/engine.h"
#include "selection/article_selection.h"
#include "selection/demo_data.h"
#include "shell/main_window.h"
#include "shell/pos_tables.h"
#include "table_gen.h"

namespace {

using namespace rotu;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Run {
  double seconds;
  double cpu_seconds;  // user and system time of the process meanwhile
  int32_t labels;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One acceptance of the article window on a freshly linked main window.
Run Select(const std::string& folder, const std::string& app, int mode,
           const std::vector<std::string>& codes, const char* cantidad) {
  bench::PrintedMessages messages;
  engine::Engine e;
  engine::InstallExpressionEngine(e);
  engine::InstallIndexEngine(e);
  e.SetMessageService(&messages);
  shell::MainWindow main(e, app);
  main.carpeta_datos = folder;
  main.tabla_actual = 1;
  main.Relink();
  selection::ArticleSelection window(main);
  if (!window.FormCreate()) std::exit(1);
  window.seleccionClick(mode);
  for (const std::string& code : codes)
    window.AddCode(code);
  window.cantidad = cantidad;
  const Clock::time_point start = Clock::now();
  const double cpu = CpuSeconds();
  if (!window.BitBtn7Click()) std::exit(1);
  const double seconds = Seconds(start);
  return {seconds, CpuSeconds() - cpu, main.tables().Get(shell::kArticleLabels).RecordCount()};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp";
  const int articles = argc > 2 ? std::atoi(argv[2]) : 100000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  const std::string app = dir + "/rotu-bench-select/";
  const std::string folder = app + "datos";
  std::filesystem::create_directories(folder);

  {
    engine::Engine e;
    engine::InstallExpressionEngine(e);
    engine::InstallIndexEngine(e);
    std::string error;
    const Clock::time_point start = Clock::now();
    if (!selection::MakeDemoData(e, folder, articles, &error)) {
      std::fprintf(stderr, "demo data: %s\n", error.c_str());
      return 1;
    }
    std::printf("demo folder of %d articles: %.2f s\n", articles, Seconds(start));
  }

  // 1,000 codes spread over the article file.
  std::vector<std::string> codes;
  const int step = std::max(1, articles / 1000);
  for (int code = 1; code <= articles && codes.size() < 1000; code += step)
    codes.push_back(std::to_string(code));

  std::vector<double> all;
  std::vector<double> all_cpu;
  std::vector<double> walk;
  std::vector<double> list;
  int32_t all_labels = 0;
  int32_t list_labels = 0;
  for (int run = 0; run < runs; ++run) {
    const Run a = Select(folder, app, selection::kByCode, {}, "1");
    all.push_back(a.seconds);
    all_cpu.push_back(a.cpu_seconds);
    all_labels = a.labels;
    const Run w = Select(folder, app, selection::kByCode, {}, "0");
    walk.push_back(w.seconds);
    const Run l = Select(folder, app, selection::kByList, codes, "2");
    list.push_back(l.seconds);
    list_labels = l.labels;
    std::printf("run %d: all %.2f s (cpu %.2f s), walk only %.2f s, list %.3f s\n", run + 1,
                a.seconds, a.cpu_seconds, w.seconds, l.seconds);
  }
  std::printf("every article, 1 copy: %d labels, median %.2f s (%.0f labels/s), cpu %.2f s\n",
              all_labels, Median(all), all_labels / Median(all), Median(all_cpu));
  std::printf("every article, no copies (the walk): median %.2f s\n", Median(walk));
  std::printf("%zu hand-picked codes, 2 copies: %d labels, median %.3f s\n", codes.size(),
              list_labels, Median(list));
  std::filesystem::remove_all(app);
  return 0;
}
