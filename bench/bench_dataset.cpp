// Dataset-layer benchmark: a First/Next walk of the 1,000,000-record article table reading every
// field's typed value through TTzDbf (as the report engine reads tables), shared and exclusive,
// and appends through Append/Post, each under its own append lock. The same work through the
// work areas is bench_workareas.
// Usage: bench_dataset [DIR] [RECORDS] [APPENDS] [RUNS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/dataset/tzdbf.h"
#include "engine/index/expression.h"
#include "engine/index/index_engine.h"
#include "engine/table/engine.h"
#include "platform/file.h"
#include "table_gen.h"

namespace {

using namespace rotu;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Walks every record and reads every field's value (memo fields hold none here); a checksum.
double Walk(dataset::TTzDbf& table) {
  double sum = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    for (const auto& field : table.Fields()) {
      const dataset::FieldValue value = field->Value();
      switch (value.kind()) {
        case dataset::FieldValue::Kind::kText:
          sum += static_cast<double>(value.text().size());
          break;
        case dataset::FieldValue::Kind::kNull:
          break;
        default:
          sum += value.ToDouble();
          break;
      }
    }
  }
  return sum;
}

void Start(engine::Engine& e) {
  engine::InstallExpressionEngine(e);
  engine::InstallIndexEngine(e);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp";
  const int32_t records = argc > 2 ? std::atoi(argv[2]) : 1000000;
  const int appends = argc > 3 ? std::atoi(argv[3]) : 100000;
  const int runs = argc > 4 ? std::atoi(argv[4]) : 3;
  const std::string path = dir + "/bench_dataset.dbf";

  double start = bench::Now();
  if (!bench::GenerateArticles(path, bench::ArticleFields(), records)) return 1;
  std::printf("generate %d article records (572 bytes): %.2f s\n", records, bench::Now() - start);

  for (const bool exclusive : {false, true}) {
    std::vector<double> times;
    double checksum = 0;
    for (int run = 0; run < runs; ++run) {
      engine::Engine e;
      Start(e);
      dataset::TTzDbf table(e, "TB_ARTICULOS");
      table.SetDbfFileName(path);
      table.SetExclusive(exclusive);
      table.Open();
      start = bench::Now();
      checksum = Walk(table);
      times.push_back(bench::Now() - start);
    }
    const double t = Median(times);
    std::printf("walk %s: %.3f s median of %d (%.0f records/s, checksum %.0f)\n",
                exclusive ? "exclusive" : "shared", t, runs, records / t, checksum);
  }

  {
    engine::Engine e;
    Start(e);
    dataset::TTzDbf table(e, "TB_ARTICULOS");
    table.SetDbfFileName(path);
    table.Open();
    dataset::TField& code = table.FieldByName("CODIGO");
    start = bench::Now();
    for (int i = 0; i < appends; ++i) {
      table.Append();
      code.SetAsInteger(records + i + 1);
      if (!table.Post()) return 1;
    }
    const double t = bench::Now() - start;
    std::printf("shared Append/Post: %d in %.3f s (%.0f appends/s)\n", appends, t, appends / t);
  }
  rotu::platform::DeleteFile(path);
  return 0;
}
