// Index semaphore benchmark: what entering and leaving the read semaphore costs, and how long a
// reader waits while another program holds the write semaphore for a while.
// Usage: bench_semaphore [DIR]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/index/index_engine.h"
#include "engine/index/semaphore.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/clock.h"
#include "table_gen.h"

namespace {

using namespace rotu;

// Each Station is an engine of its own with the index engine installed, error reporting turned off
// first, and the table opened by USE before SetIndexTo is called on it.
struct Station {
  engine::Engine engine;
  explicit Station(const std::string& table) {
    engine.ErrorReportingOff();
    engine::InstallIndexEngine(engine);
    engine::USE(engine, table);
    engine::SetIndexTo(engine, "");
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp";
  const std::string table = dir + "/bench_semaphore.dbf";
  // The 1,000 short-field articles are written first; the CODIGO tag is then built in an engine
  // opened EXCLUSIVE inside a block, so that engine is gone before any Station opens the table.
  if (!bench::GenerateArticles(table, bench::ShortArticleFields(), 1000)) return 1;
  {
    engine::Engine e;
    e.ErrorReportingOff();
    engine::InstallIndexEngine(e);
    engine::USE(e, table + " EXCLUSIVE");
    engine::MakeIndex(e, {{"CODIGO", "CODIGO", "", false, false}}, "");
  }
  {
    Station reader(table);
    // The write semaphore loop runs a quarter of these rounds (5,000), and its per-round figure
    // divides by that count; the elapsed seconds divided by rounds, times 1e6, give microseconds
    // per enter and leave.
    const int rounds = 20000;
    const double start = bench::Now();
    for (int i = 0; i < rounds; ++i) {
      engine::SetReadSemaphoreProc(reader.engine, true);
      engine::SetReadSemaphoreProc(reader.engine, false);
    }
    std::printf("read semaphore enter + leave, no writer: %.1f us\n",
                (bench::Now() - start) / rounds * 1e6);
    const double wstart = bench::Now();
    for (int i = 0; i < rounds / 4; ++i) {
      engine::SetLockSemaphoreProc(reader.engine, true);
      engine::SetLockSemaphoreProc(reader.engine, false);
    }
    std::printf("write semaphore take + release, no reader: %.1f us\n",
                (bench::Now() - wstart) / (rounds / 4) * 1e6);
  }
  // For each hold time a forked writer takes the write semaphore, writes one byte into the pipe,
  // sleeps hold_ms and releases; _exit ends the child without running the parent's destructors.
  for (const int hold_ms : {50, 500, 2000}) {
    int ready[2];
    if (::pipe(ready) != 0) return 1;
    const pid_t writer = ::fork();
    if (writer == 0) {
      Station w(table);
      engine::SetLockSemaphoreProc(w.engine, true);
      [[maybe_unused]] const ssize_t n = ::write(ready[1], "x", 1);
      platform::SleepMs(static_cast<uint32_t>(hold_ms));
      engine::SetLockSemaphoreProc(w.engine, false);
      ::_exit(0);
    }
    Station reader(table);
    char c;
    // This read blocks until the writer holds the semaphore, so the timed wait below never starts
    // before the lock is taken; the reader's Station is built before it, so its set-up does not
    // count.
    [[maybe_unused]] const ssize_t n = ::read(ready[0], &c, 1);
    const double start = bench::Now();
    engine::SetReadSemaphoreProc(reader.engine, true);
    const double waited = bench::Now() - start;
    engine::SetReadSemaphoreProc(reader.engine, false);
    // The writer is reaped and both pipe ends closed before the next hold time forks a new one.
    int status = 0;
    ::waitpid(writer, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    std::printf("reader waiting for a writer holding the semaphore %d ms: %.0f ms\n", hold_ms,
                waited * 1000);
  }
  return 0;
}
