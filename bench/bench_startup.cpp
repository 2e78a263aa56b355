// Start-up of the program with windows: from starting the process to the main window's first
// paint (offscreen), and the resident memory then, over 10 runs on demo data (median).
//   bench_startup [--runs N]
// The program runs from this benchmark's folder, so its application folder is that folder: a
// demo data folder "datos" (500 articles) is made there first.
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/table/engine.h"
#include "selection/demo_data.h"
#include "shell/startup.h"
#include "table_gen.h"
#include "ui/main_window.h"
#include "ui/program.h"

extern char** environ;

namespace {

// Prints the resident memory at the main window's first paint and ends the program.
class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      std::printf("%ld\n", rotu::bench::ResidentKb());
      std::fflush(stdout);
      QTimer::singleShot(0, [] { std::_Exit(0); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool done_ = false;
};

std::string SelfFolder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
    FirstPaint paint;
    return rotu::ui::RunProgram(
        argc - 1, argv + 1, [&](rotu::ui::TFMenu& window) { window.installEventFilter(&paint); });
  }
  int runs = 10;
  if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) runs = std::atoi(argv[2]);
  {
    rotu::engine::Engine engine;
    rotu::shell::StartEngine(engine);
    std::string error;
    if (!rotu::selection::MakeDemoData(engine, SelfFolder() + "/datos", 500, &error)) {
      std::fprintf(stderr, "demo data: %s\n", error.c_str());
      return 1;
    }
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::vector<double> ms;
  std::vector<long> kb;
  for (int run = 0; run < runs; ++run) {
    int out[2];
    if (pipe(out) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char child[] = "--child";
    char* child_argv[] = {argv[0], child, nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, child_argv, environ) != 0) return 1;
    close(out[1]);
    char text[64] = {};
    const ssize_t got = read(out[0], text, sizeof text - 1);
    const auto painted = std::chrono::steady_clock::now();
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (got <= 0) {
      std::fprintf(stderr, "run %d: the program did not paint\n", run + 1);
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(painted - start).count());
    kb.push_back(std::atol(text));
  }
  std::sort(ms.begin(), ms.end());
  std::sort(kb.begin(), kb.end());
  std::printf("start-up to first paint: median %.0f ms (min %.0f, max %.0f) over %d runs\n",
              ms[ms.size() / 2], ms.front(), ms.back(), runs);
  std::printf("resident memory at first paint: median %.1f MB\n", kb[kb.size() / 2] / 1024.0);
  return 0;
}
