// Filter benchmark: filtered GoTop/SKIP scans over 1,000,000 records of the POS article table
// (572-byte records) and of the six-field article table (120-byte records, comparable with
// other engines), shared and exclusive; a projection of the exclusive scan with block reads and
// decoding of visible records only; and the evaluator alone, to separate its share from the
// scan's.
// Usage: bench_filters [DIR] [RECORDS] [RUNS] [--keep] [--evaluator-only]
//   --keep leaves the generated tables in DIR (and reuses them on the next run), for the
//   independent engine's program in bench/independent/.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/index/expression.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/file.h"
#include "table_gen.h"

namespace {

using namespace rotu;

constexpr const char* kFilters[] = {
    "CODIGO>=100 .AND. CODIGO<=900000 .AND. EXISTENCIA > 0",
    "DESCRIPCIO>='A' .AND. DESCRIPCIO<='ZZZZ'",
    "FAMILIA>=10 .AND. FAMILIA<=20 .AND. EXISTENCIA>0",
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Records a GoTop/SKIP walk visits with the filter set.
long Scan(const std::string& path, const char* filter, bool exclusive, double* seconds) {
  engine::Engine e;
  engine::InstallExpressionEngine(e);
  engine::USE(e, path + (exclusive ? " EXCLUSIVE" : ""));
  engine::Set_Filter_To(e, filter);
  const double start = bench::Now();
  long count = 0;
  for (engine::GoTop(e); !engine::dEOF(e); engine::SKIP(e, 1))
    ++count;
  *seconds = bench::Now() - start;
  return count;
}

// What a scan could cost with the read-ahead of exclusive tables and decoding of visible
// records only (not the work areas' code: the same steps written out here): the table is read
// in 64 KiB blocks; each record is copied into the area's raw buffer, translated, tested by the
// filter through the hook, and decoded only when it passes.
long ProjectedScan(const std::string& path, const char* filter, double* seconds) {
  engine::Engine e;
  engine::InstallExpressionEngine(e);
  engine::USE(e, path + " EXCLUSIVE");
  engine::Set_Filter_To(e, filter);
  engine::WorkArea& area = *engine::CurrentWorkArea(e);
  engine::DbfFile& dbf = area.dbf;
  const size_t length = dbf.record_length;
  const int32_t per_block = static_cast<int32_t>(std::max<size_t>(65536 / length, 1));
  std::vector<uint8_t> block(static_cast<size_t>(per_block) * length);
  const double start = bench::Now();
  long visible = 0;
  for (int32_t first = 1; first <= dbf.record_count; first += per_block) {
    const int32_t n = std::min(per_block, dbf.record_count - first + 1);
    size_t got = 0;
    dbf.handle.Read(dbf.RecordOffset(first), block.data(), static_cast<size_t>(n) * length, &got);
    for (int32_t j = 0; j < n; ++j) {
      std::memcpy(dbf.record.data(), block.data() + static_cast<size_t>(j) * length, length);
      engine::TranslateRecord(e, dbf, engine::TranslateDirection::kFromFile, dbf.record.data());
      dbf.current_record = first + j;
      if (e.expr_hooks.evaluate(e, area.filter)) {
        engine::RawToTyped(e, area);
        ++visible;
      }
    }
  }
  *seconds = bench::Now() - start;
  return visible;
}

// The filter alone, evaluated as many times as the table has records on records taken in turn
// from its first 1,000 (held in memory as the table layer holds them, translated to ANSI, and
// small enough to stay in the cache), so that neither the disk nor the decoding is timed.
long EvaluateOnly(const std::string& path, const char* filter, double* seconds) {
  engine::Engine e;
  engine::InstallExpressionEngine(e);
  engine::USE(e, path + " EXCLUSIVE");
  engine::WorkArea& area = *engine::CurrentWorkArea(e);
  const int32_t count = area.dbf.record_count;
  const int32_t window = std::min<int32_t>(count, 1000);
  const size_t length = area.dbf.record_length;
  std::vector<uint8_t> records(static_cast<size_t>(window) * length);
  for (int32_t n = 1; n <= window; ++n) {
    engine::Dbf4RawGo(e, n);
    std::memcpy(records.data() + static_cast<size_t>(n - 1) * length, area.dbf.record.data(),
                length);
  }
  engine::CompiledExpr* expr = engine::AssignExpr(e, filter);
  uint8_t* record = area.dbf.record.data();
  const double start = bench::Now();
  long visible = 0;
  for (int32_t n = 0; n < count; ++n) {
    std::memcpy(record, records.data() + static_cast<size_t>(n % window) * length, length);
    visible += *static_cast<const int32_t*>(engine::EvaluateExpr(e, expr)) != 0;
  }
  *seconds = bench::Now() - start;
  engine::FreeExpr(e, expr);
  return visible;
}

bool HasRecords(const std::string& path, int32_t records) {
  engine::Engine e;
  e.ErrorReportingOff();
  return engine::USE(e, path) && engine::RecCount(e) == records;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool keep = std::find(args.begin(), args.end(), "--keep") != args.end();
  const bool evaluator_only = std::find(args.begin(), args.end(), "--evaluator-only") != args.end();
  args.erase(std::remove(args.begin(), args.end(), "--keep"), args.end());
  args.erase(std::remove(args.begin(), args.end(), "--evaluator-only"), args.end());
  const std::string dir = args.size() > 0 ? args[0] : "/tmp";
  const int32_t records = args.size() > 1 ? std::atoi(args[1].c_str()) : 1000000;
  const int runs = args.size() > 2 ? std::atoi(args[2].c_str()) : 5;

  struct Table {
    const char* name;
    std::string path;
    std::vector<engine::FieldDef> fields;
  } tables[] = {{"articles (572 B)", dir + "/bench_articles.dbf", bench::ArticleFields()},
                {"short (120 B)", dir + "/bench_short.dbf", bench::ShortArticleFields()}};
  for (const Table& t : tables) {
    if (keep && HasRecords(t.path, records)) continue;
    const double start = bench::Now();
    if (!bench::GenerateArticles(t.path, t.fields, records)) return 1;
    std::printf("generated %s: %d records in %.2f s\n", t.name, records, bench::Now() - start);
  }

  std::printf("| table | filter | mode | seconds (median of %d) | records/s | passed |\n", runs);
  std::printf("|---|---|---|---|---|---|\n");
  for (const Table& t : tables) {
    for (const char* filter : kFilters) {
      for (const bool exclusive : {false, true}) {
        if (evaluator_only) break;
        std::vector<double> times;
        long passed = 0;
        for (int run = 0; run < runs; ++run) {
          double seconds = 0;
          passed = Scan(t.path, filter, exclusive, &seconds);
          times.push_back(seconds);
        }
        const double s = Median(times);
        std::printf("| %s | `%s` | %s | %.3f | %.0f | %ld |\n", t.name, filter,
                    exclusive ? "exclusive" : "shared", s, records / s, passed);
      }
      std::vector<double> times;
      long passed = 0;
      if (!evaluator_only) {
        for (int run = 0; run < runs; ++run) {
          double seconds = 0;
          passed = ProjectedScan(t.path, filter, &seconds);
          times.push_back(seconds);
        }
        const double s = Median(times);
        std::printf("| %s | `%s` | exclusive, block read (projection) | %.3f | %.0f | %ld |\n",
                    t.name, filter, s, records / s, passed);
        times.clear();
      }
      for (int run = 0; run < runs; ++run) {
        double seconds = 0;
        passed = EvaluateOnly(t.path, filter, &seconds);
        times.push_back(seconds);
      }
      const double s = Median(times);
      std::printf("| %s | `%s` | evaluator only | %.3f | %.0f (%.1f ns each) | %ld |\n", t.name,
                  filter, s, records / s, s * 1e9 / records, passed);
    }
  }
  if (!keep) {
    for (const Table& t : tables)
      platform::DeleteFile(t.path);
  }
  return 0;
}
