// Table viewer benchmark: the viewer as the article search opens it (by description) on a
// generated article table of the POS structure (51 fields) with its five index tags, offscreen:
//   - open: from creating the viewer and opening the table to the grid's first paint
//   - End: the key to the last record, the grid repainted
//   - a keystroke of incremental search on the description tag, the grid repainted
//   - resident memory with the viewer open, against the same viewer on an empty table
// Each table is measured in a process of its own. Medians.
//   bench_viewer [--folder DIR] [--records N] [--runs R]
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/dataset/tzdbf.h"
#include "engine/table/engine.h"
#include "engine/table/messages.h"
#include "shell/pos_tables.h"
#include "shell/startup.h"
#include "shell/table_viewer.h"
#include "table_gen.h"
#include "ui/dataset_grid.h"
#include "ui/table_viewer_dialog.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace rotu;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The processor time the process has used, in ms: on a loaded machine the wall clock also
// counts the time other processes had the processor.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// What the keystroke measure types.
const char* const kWords[] = {"QUESO", "JAMON", "VINO",  "ACEITE", "TURRON",
                              "MIEL",  "CAFE",  "ARROZ", "LECHE",  "ZZZ"};

// The article table of `records` records in `folder`, with its production index; made once.
bool MakeTable(const fs::path& folder, int32_t records) {
  const fs::path table = folder / "datos_a.dbf";
  if (fs::exists(table) && fs::exists(folder / "datos_a.mdx")) return true;
  fs::create_directories(folder);
  std::fprintf(stderr, "generating %d articles in %s...\n", records, folder.c_str());
  if (!bench::GenerateArticles(table.string(), bench::ArticleFields(), records)) return false;
  bench::PrintedMessages messages;
  engine::Engine e;
  shell::StartEngine(e);
  e.SetMessageService(&messages);
  e.ErrorReportingOff();
  dataset::TTzDbf articles(e, "TB_ARTICULOS");
  articles.SetDbfFileName(table.string());
  articles.SetIndexList(shell::FindTable(shell::kArticles)->index_list);
  articles.SetShowProgress(false);
  try {
    articles.Open();  // builds the five tags
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return false;
  }
  return fs::exists(folder / "datos_a.mdx");
}

// Marks the first paint of a widget.
class PaintWatch : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return QObject::eventFilter(watched, event);
  }
  bool painted = false;
};

void Press(QWidget* widget, Qt::Key key, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
}

// The child: measures the viewer on the table in `folder`, prints
// "OPEN_MS END_MS KEY_MS RESIDENT_KB OPEN_CPU_MS END_CPU_MS KEY_CPU_MS".
int Measure(int argc, char** argv, const std::string& folder, int runs) {
  QApplication application(argc, argv);
  bench::PrintedMessages messages;
  engine::Engine e;
  shell::StartEngine(e);
  e.SetMessageService(&messages);
  // The article search by description (the article window's mode 1).
  shell::SearchColumns columns;
  columns.Campos = {"Descripcio", "Codigo", "Referencia", "Familia"};
  columns.Columnas = {"Descripción", "Código", "Referencia", "Familia"};
  columns.LongCol = {"", "", "", ""};
  columns.Tipos = {"C", "N", "C", "N"};
  columns.Indices = {"Datos_a2", "Datos_a1", "Datos_a4", "Datos_a3"};

  std::vector<double> open;
  std::vector<double> end;
  std::vector<double> key;
  std::vector<double> open_cpu;
  std::vector<double> end_cpu;
  std::vector<double> key_cpu;
  long resident = 0;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    const double start_cpu = CpuMs();
    shell::TableViewer viewer(e);
    viewer.SetColumns(columns);
    viewer.Query1.SetDbfFileName(folder + "/DATOS_A.DBF");
    viewer.Query1.SetHideDeletedRecs(true);
    viewer.Query1.Open();
    if (viewer.Query1.SetIndexTo(folder + "/DATOS_A.MDX") != 0) return 1;
    ui::TfrmVisor1 window(viewer);
    PaintWatch watch;
    QWidget* grid = window.grid()->view()->viewport();
    grid->installEventFilter(&watch);
    window.show();
    while (!watch.painted && Ms(start) < 60000)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!watch.painted) return 1;
    open.push_back(Ms(start));
    open_cpu.push_back(CpuMs() - start_cpu);
    if (run + 1 < runs) continue;

    // The last run stays open for the keys.
    auto* search = window.findChild<QLineEdit*>(QStringLiteral("ebuscar"));
    for (int i = 0; i < 21; ++i) {
      const Clock::time_point at = Clock::now();
      const double at_cpu = CpuMs();
      Press(search, Qt::Key_End);
      grid->repaint();
      end.push_back(Ms(at));
      end_cpu.push_back(CpuMs() - at_cpu);
      Press(search, Qt::Key_Home);
      grid->repaint();
    }
    // Words typed letter by letter, each letter a search; the box emptied between words.
    for (const char* word : kWords) {
      search->clear();
      for (const char* c = word; *c != '\0'; ++c) {
        const Clock::time_point at = Clock::now();
        const double at_cpu = CpuMs();
        Press(search, static_cast<Qt::Key>(Qt::Key_A + (*c - 'A')), QString(QLatin1Char(*c)));
        grid->repaint();
        key.push_back(Ms(at));
        key_cpu.push_back(CpuMs() - at_cpu);
      }
    }
    resident = bench::ResidentKb();
  }
  std::printf("%.2f %.3f %.3f %ld %.2f %.3f %.3f\n", Median(open), Median(end), Median(key),
              resident, Median(open_cpu), Median(end_cpu), Median(key_cpu));
  return 0;
}

// Runs the measuring child on a folder; false when it failed.
bool RunChild(const char* self, const std::string& folder, int runs, std::string* line) {
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string runs_text = std::to_string(runs);
  std::string folder_text = folder;
  char measure[] = "--measure";
  char* child_argv[] = {const_cast<char*>(self), measure, folder_text.data(), runs_text.data(),
                        nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, child_argv, environ) != 0) {
    return false;
  }
  close(out[1]);
  char text[256] = {};
  const ssize_t got = read(out[0], text, sizeof text - 1);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  *line = got > 0 ? std::string(text, static_cast<size_t>(got)) : "";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--measure") == 0) {
    return Measure(argc, argv, argv[2], std::atoi(argv[3]));
  }
  std::string folder = (fs::temp_directory_path() / "rotu-bench-viewer").string();
  int32_t records = 1000000;
  int runs = 9;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--folder") == 0) folder = argv[i + 1];
    if (std::strcmp(argv[i], "--records") == 0) records = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  const fs::path big = fs::path(folder) / std::to_string(records);
  const fs::path empty = fs::path(folder) / "0";
  if (!MakeTable(big, records) || !MakeTable(empty, 0)) {
    std::fprintf(stderr, "cannot make the tables in %s\n", folder.c_str());
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  double figures[2][6] = {};
  long resident[2] = {};
  const fs::path folders[2] = {big, empty};
  for (int t = 0; t < 2; ++t) {
    std::string line;
    if (!RunChild(argv[0], folders[t].string(), runs, &line) ||
        std::sscanf(line.c_str(), "%lf %lf %lf %ld %lf %lf %lf", &figures[t][0], &figures[t][1],
                    &figures[t][2], &resident[t], &figures[t][3], &figures[t][4],
                    &figures[t][5]) != 7) {
      std::fprintf(stderr, "the viewer on %s did not measure\n", folders[t].c_str());
      return 1;
    }
  }
  size_t letters = 0;
  for (const char* word : kWords)
    letters += std::strlen(word);
  std::printf("table of %d articles (%s); medians, wall clock (processor time)\n", records,
              big.c_str());
  std::printf("  open to first painted grid: %.1f ms (%.1f ms) over %d opens\n", figures[0][0],
              figures[0][3], runs);
  std::printf("  End to the last record:     %.2f ms (%.2f ms) over 21\n", figures[0][1],
              figures[0][4]);
  std::printf("  one search keystroke:       %.2f ms (%.2f ms) over %zu\n", figures[0][2],
              figures[0][5], letters);
  std::printf("  resident memory:            %.1f MB (empty table: %.1f MB, %+.1f MB)\n",
              resident[0] / 1024.0, resident[1] / 1024.0, (resident[0] - resident[1]) / 1024.0);
  std::printf("empty table: open %.1f ms (%.1f ms), End %.2f ms, keystroke %.2f ms (%.2f ms)\n",
              figures[1][0], figures[1][3], figures[1][1], figures[1][2], figures[1][5]);
  return 0;
}
