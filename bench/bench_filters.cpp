// Filter benchmark: filtered GoTop/SKIP scans over 1,000,000 records of the POS article table
// (572-byte records) and of the six-field article table (120-byte records), shared and
// exclusive; and the evaluator alone, to separate its share from the scan's, for the filters
// and for index keys built with the function library.
// Usage: bench_filters [DIR] [RECORDS] [RUNS] [--keep] [--evaluator-only] [--tdbf PROGRAM]
//   --keep leaves the generated tables in DIR (and reuses them on the next run).
//   --tdbf runs the independent engine's program (bench/independent/tdbf_count) on the same
//   files in the same run, one of its walks after each of ours, and prints both medians and
//   their ratio.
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
#include "platform/number_text.h"
#include "table_gen.h"

namespace {

using namespace rotu;

struct Filter {
  const char* name;
  const char* xbase;
  const char* tdbf;  // the same filter as TDbf's parser wants it
};
constexpr Filter kFilters[] = {
    {"F1", "CODIGO>=100 .AND. CODIGO<=900000 .AND. EXISTENCIA > 0",
     "(CODIGO>=100) and (CODIGO<=900000) and (EXISTENCIA>0)"},
    {"F2", "DESCRIPCIO>='A' .AND. DESCRIPCIO<='ZZZZ'",
     "(DESCRIPCIO>='A') and (DESCRIPCIO<='ZZZZ')"},
    {"F3", "FAMILIA>=10 .AND. FAMILIA<=20 .AND. EXISTENCIA>0",
     "(FAMILIA>=10) and (FAMILIA<=20) and (EXISTENCIA>0)"},
};

// Index keys of the shapes the POS indexes use, evaluated alone (--evaluator-only) on the
// tables that have their fields.
constexpr const char* kKeys[] = {
    "STR(FAMILIA) + DESCRIPCIO",
    "UPPER(DESCRIPCIO)",
    "DTOS(ULT_C) + STR(CODIGO, 6)",
    "SUBSTR(REFERENCIA, 1, 6) + LEFT(TALLA, 3)",
};

// One walk of the independent engine's program: its count and seconds (false when it failed).
bool RunTdbf(const std::string& program, const std::string& path, bool exclusive,
             const char* filter, long* count, double* seconds) {
  const std::string command = "'" + program + "' '" + path + "' " +
                              (exclusive ? "exclusive" : "shared") + " expression \"" + filter +
                              "\"";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  const int status = pclose(pipe);
  if (!read || status != 0) return false;
  // "COUNT SECONDS", the seconds with a period whatever the locale (FormatFloat in Pascal
  // follows its own settings, which default to the period).
  const std::string text(line);
  const size_t blank = text.find(' ');
  if (blank == std::string::npos) return false;
  *count = std::atol(text.substr(0, blank).c_str());
  *seconds = platform::LeadingNumber(text.substr(blank + 1));
  return true;
}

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

// The filter alone, evaluated as many times as the table has records on records taken in turn
// from its first 1,000 (held in memory as the table layer holds them, translated to ANSI, and
// small enough to stay in the cache), so that neither the disk nor the decoding is timed.
// For a key, the count is the total length of the values. -1 when the table lacks a field.
// `cpu_seconds` is the process's CPU time, steadier than `seconds` when other jobs share the
// machine.
long EvaluateOnly(const std::string& path, const char* filter, bool key, double* seconds,
                  double* cpu_seconds) {
  engine::Engine e;
  e.ErrorReportingOff();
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
  if (expr == nullptr) return -1;
  uint8_t* record = area.dbf.record.data();
  const double start = bench::Now();
  const double cpu_start = bench::CpuNow();
  long visible = 0;
  for (int32_t n = 0; n < count; ++n) {
    std::memcpy(record, records.data() + static_cast<size_t>(n % window) * length, length);
    if (key) {
      visible += static_cast<long>(engine::EvaluateValue(e, expr).text.size());
    } else {
      visible += *static_cast<const int32_t*>(engine::EvaluateExpr(e, expr)) != 0;
    }
  }
  *seconds = bench::Now() - start;
  *cpu_seconds = bench::CpuNow() - cpu_start;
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
  std::string tdbf;
  if (const auto at = std::find(args.begin(), args.end(), "--tdbf"); at != args.end()) {
    if (at + 1 == args.end()) {
      std::fprintf(stderr, "--tdbf needs the program\n");
      return 64;
    }
    tdbf = *(at + 1);
    args.erase(at, at + 2);
  }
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

  if (tdbf.empty()) {
    std::printf("| table | filter | mode | seconds (median of %d) | records/s | passed |\n", runs);
    std::printf("|---|---|---|---|---|---|\n");
  } else {
    std::printf("| table | filter | mode | rotu (median of %d) | TDbf | rotu / TDbf | passed |\n",
                runs);
    std::printf("|---|---|---|---|---|---|---|\n");
  }
  for (const Table& t : tables) {
    for (const Filter& filter : kFilters) {
      for (const bool exclusive : {false, true}) {
        if (evaluator_only) break;
        std::vector<double> times;
        std::vector<double> tdbf_times;
        long passed = 0;
        long tdbf_passed = 0;
        for (int run = 0; run < runs; ++run) {
          double seconds = 0;
          passed = Scan(t.path, filter.xbase, exclusive, &seconds);
          times.push_back(seconds);
          if (tdbf.empty()) continue;
          if (!RunTdbf(tdbf, t.path, exclusive, filter.tdbf, &tdbf_passed, &seconds)) {
            std::fprintf(stderr, "%s failed\n", tdbf.c_str());
            return 1;
          }
          tdbf_times.push_back(seconds);
        }
        const double s = Median(times);
        const char* mode = exclusive ? "exclusive" : "shared";
        if (tdbf.empty()) {
          std::printf("| %s | %s | %s | %.3f | %.0f | %ld |\n", t.name, filter.name, mode, s,
                      records / s, passed);
        } else {
          const double other = Median(tdbf_times);
          std::printf("| %s | %s | %s | %.3f | %.3f | %.2f | %ld / %ld |\n", t.name, filter.name,
                      mode, s, other, s / other, passed, tdbf_passed);
        }
      }
      if (!tdbf.empty()) continue;
      std::vector<double> times;
      std::vector<double> cpu_times;
      long passed = 0;
      for (int run = 0; run < runs; ++run) {
        double seconds = 0;
        double cpu_seconds = 0;
        passed = EvaluateOnly(t.path, filter.xbase, false, &seconds, &cpu_seconds);
        times.push_back(seconds);
        cpu_times.push_back(cpu_seconds);
      }
      const double s = Median(times);
      std::printf("| %s | %s | evaluator only | %.3f | %.0f (%.1f ns each, %.1f ns CPU) | %ld |\n",
                  t.name, filter.name, s, records / s, s * 1e9 / records,
                  Median(cpu_times) * 1e9 / records, passed);
    }
    if (!evaluator_only) continue;
    for (const char* key : kKeys) {
      std::vector<double> times;
      std::vector<double> cpu_times;
      long bytes = 0;
      for (int run = 0; run < runs && bytes >= 0; ++run) {
        double seconds = 0;
        double cpu_seconds = 0;
        bytes = EvaluateOnly(t.path, key, true, &seconds, &cpu_seconds);
        times.push_back(seconds);
        cpu_times.push_back(cpu_seconds);
      }
      if (bytes < 0) continue;  // a field the table does not have
      const double s = Median(times);
      std::printf(
          "| %s | key `%s` | evaluator only | %.3f | %.0f (%.1f ns each, %.1f ns CPU) | %ld bytes "
          "|\n",
          t.name, key, s, records / s, s * 1e9 / records, Median(cpu_times) * 1e9 / records, bytes);
    }
  }
  if (!keep) {
    for (const Table& t : tables)
      platform::DeleteFile(t.path);
  }
  return 0;
}
