// The article selection window's "&Aceptar" against `rotu select` on the same data: a demo POS
// folder of 100,000 articles in code order, every article with two copies into the article label
// work table. The window is the program's own (offscreen), its progress painted as in use; the
// time runs from the click to the window closing. `rotu select articles --copies 2` is timed as a
// whole process (linking the tables included). The two alternate, RUNS times each (median).
//   bench_select_window [DIR] [ARTICLES] [RUNS]
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/dataset/tzdbf.h"
#include "engine/table/engine.h"
#include "selection/demo_data.h"
#include "shell/main_window.h"
#include "shell/pos_tables.h"
#include "shell/startup.h"
#include "table_gen.h"
#include "ui/article_selection_dialog.h"

extern char** environ;

namespace {

using namespace rotu;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

std::string SelfFolder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

struct Run {
  double seconds = 0;
  long labels = 0;
};

// "&Aceptar" in the article window of a freshly linked main window.
Run Window(const std::string& app, const std::string& folder) {
  bench::PrintedMessages messages;
  engine::Engine e;
  shell::StartEngine(e);
  e.SetMessageService(&messages);
  shell::MainWindow main(e, app);
  main.carpeta_datos = folder;
  main.tabla_actual = 1;
  main.Relink();
  ui::TFARTI window(main, nullptr);
  window.show();
  // By code, clicked as rotu select sets it: the articles walked in code order (unclicked, the
  // window would walk them in the file's order).
  window.findChild<QRadioButton*>(QStringLiteral("seleccion_0"))->click();
  window.findChild<QSpinBox*>(QStringLiteral("cantidad"))->setValue(2);
  auto* accept = window.findChild<QPushButton*>(QStringLiteral("BitBtn7"));
  const double start = bench::Now();
  accept->click();
  const double seconds = bench::Now() - start;
  if (window.isVisible()) {
    std::fprintf(stderr, "the window did not accept\n");
    std::exit(1);
  }
  return {seconds, main.tables().Get(shell::kArticleLabels).RecordCount()};
}

// `rotu select articles --copies 2` as a process of its own.
Run Rotu(const std::string& rotu, const std::string& folder) {
  int out[2];
  if (pipe(out) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> words = {rotu,   "select",   "articles", "--folder",
                                    folder, "--copies", "2"};
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const double start = bench::Now();
  pid_t pid = 0;
  if (posix_spawn(&pid, rotu.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot run %s\n", rotu.c_str());
    std::exit(1);
  }
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(got));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = bench::Now() - start;
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "rotu select failed: %s\n", text.c_str());
    std::exit(1);
  }
  return {seconds, std::atol(text.c_str())};
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  const std::string dir = argc > 1 ? argv[1] : "/tmp";
  const int articles = argc > 2 ? std::atoi(argv[2]) : 100000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  const std::string app = dir + "/rotu-bench-select-window/";
  const std::string folder = app + "datos";
  const std::string rotu = SelfFolder() + "/../src/app/rotu/rotu";
  std::filesystem::create_directories(folder);
  {
    engine::Engine e;
    shell::StartEngine(e);
    std::string error;
    if (!selection::MakeDemoData(e, folder, articles, &error)) {
      std::fprintf(stderr, "demo data: %s\n", error.c_str());
      return 1;
    }
  }
  std::printf("load average before: %s\n", LoadAverage().c_str());
  std::vector<double> window_seconds;
  std::vector<double> rotu_seconds;
  Run w;
  Run r;
  for (int run = 0; run < runs; ++run) {
    w = Window(app, folder);
    r = Rotu(rotu, folder);
    window_seconds.push_back(w.seconds);
    rotu_seconds.push_back(r.seconds);
    std::printf("run %d: window %.2f s (%ld labels), rotu select %.2f s (%ld labels)\n", run + 1,
                w.seconds, w.labels, r.seconds, r.labels);
    std::fflush(stdout);
  }
  std::printf("load average after: %s\n", LoadAverage().c_str());
  std::printf("window \"&Aceptar\": median %.2f s; rotu select: median %.2f s; %ld labels\n",
              Median(window_seconds), Median(rotu_seconds), w.labels);
  std::filesystem::remove_all(app);
  return w.labels == r.labels ? 0 : 1;
}
