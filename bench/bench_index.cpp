// Index benchmark. Usage: bench_index [DIR] [RECORDS] [RUNS]
//   - on the 120-byte six-field table: build a tag on CODIGO and, separately, on DESCRIPCIO;
//     10,000 and 100,000 random Find on the code tag;
//   - on the 572-byte article table: build the five article tags in one index file; 10,000
//     shared appends with the five tags maintained.
// Tables are opened for exclusive use for the builds and searches (no semaphore, no locks).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/index/index_engine.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/file.h"
#include "table_gen.h"

namespace {

using namespace rotu;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs `work` `runs` times and returns the median wall time. A false result from any run ends the
// whole process with code 1.
template <typename Work>
double Time(int runs, Work work) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const double start = bench::Now();
    if (!work()) {
      std::fprintf(stderr, "failed\n");
      std::exit(1);
    }
    times.push_back(bench::Now() - start);
  }
  return Median(times);
}

// An engine with error reporting off and the index engine installed, opened with a USE command; a
// failed open exits. Sessions built inside a timed lambda are destroyed at its end, so each run
// opens the table anew.
struct Session {
  engine::Engine engine;
  explicit Session(const std::string& command) {
    engine.ErrorReportingOff();
    engine::InstallIndexEngine(engine);
    if (!engine::USE(engine, command)) std::exit(1);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp";
  const int32_t records = argc > 2 ? std::atoi(argv[2]) : 1000000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  const std::string short_path = dir + "/bench_short.dbf";
  const std::string article_path = dir + "/bench_articles.dbf";
  if (!bench::GenerateArticles(short_path, bench::ShortArticleFields(), records)) return 1;

  for (const char* field : {"CODIGO", "DESCRIPCIO"}) {
    const double t = Time(runs, [&] {
      Session s(short_path + " EXCLUSIVE");
      // The tag takes its field's name and is keyed on that field.
      return engine::MakeIndex(s.engine, {{field, field, "", false, false}}, "");
    });
    std::printf("build %s tag, %d records of 120 bytes: %.3f s (%.0f keys/s)\n", field, records, t,
                records / t);
  }
  {
    Session s(short_path + " EXCLUSIVE");
    // The code tag is built again in this session so that Find has a tag to search; the result is
    // not checked.
    engine::MakeIndex(s.engine, {{"CODIGO", "CODIGO", "", false, false}}, "");
    // A fixed seed gives the same keys every time the program is run. The keys are drawn before
    // timing, so number-to-text conversion is not timed, and they range over 1 to `records`.
    std::mt19937 random(5);
    for (int searches : {10000, 100000}) {
      std::vector<std::string> keys;
      for (int i = 0; i < searches; ++i) {
        keys.push_back(
            std::to_string(1 + static_cast<int>(random() % static_cast<unsigned>(records))));
      }
      int found = 0;
      const double t = Time(runs, [&] {
        // Reset in every run, so the printed count is the last run's.
        found = 0;
        for (const std::string& key : keys)
          found += engine::Find(s.engine, key) ? 1 : 0;
        return true;
      });
      std::printf("%d random Find on the code tag: %.3f s (%.0f/s, %d found)\n", searches, t,
                  searches / t, found);
    }
  }
  rotu::platform::DeleteFile(short_path);
  // The short table's index file goes with it.
  rotu::platform::DeleteFile(dir + "/bench_short.mdx");

  if (!bench::GenerateArticles(article_path, bench::ArticleFields(), records)) return 1;
  const std::vector<engine::TagDef> tags = {
      {"DATOS_A1", "codigo", "", false, false},
      {"DATOS_A2", "descripcio", "", false, false},
      {"DATOS_A3", "familia", "", false, false},
      {"DATOS_A4", "referencia", "", false, false},
      {"DATOS_A5", "str(familia) + descripcio", "", false, false}};
  const double build = Time(runs, [&] {
    Session s(article_path + " EXCLUSIVE");
    return engine::MakeIndex(s.engine, tags, "");
  });
  std::printf("build the five article tags, %d records of 572 bytes: %.3f s\n", records, build);
  {
    // Opened shared, so each append below takes and releases its own append lock.
    Session s(article_path);
    if (!engine::SetIndexTo(s.engine, "")) return 1;
    engine::WorkArea& area = *engine::CurrentWorkArea(s.engine);
    const double start = bench::Now();
    for (int i = 0; i < 10000; ++i) {
      // A failed lock or append exits with 1. Codes continue after the generated ones: i = 0 gives
      // records + 1.
      if (!engine::ALock(s.engine)) return 1;
      engine::ClearRecord(s.engine);
      area.typed.SetInteger(1, records + i + 1);
      area.typed.SetText(5, "Artículo nuevo " + std::to_string(i), 80);
      // 1 + i % 99 keeps the value in 1 to 99.
      area.typed.SetInteger(6, 1 + i % 99);
      if (!engine::Append(s.engine)) return 1;
      engine::Unlock(s.engine);
    }
    const double t = bench::Now() - start;
    std::printf("10,000 shared appends with the five tags maintained: %.3f s (%.0f/s)\n", t,
                10000 / t);
    const auto faults = engine::CheckIndex(s.engine);
    // Only the first fault found is printed.
    std::printf("index check after the appends: %s\n",
                faults.empty() ? "clean" : faults.front().c_str());
  }
  rotu::platform::DeleteFile(article_path);
  rotu::platform::DeleteFile(dir + "/bench_articles.mdx");
  return 0;
}
