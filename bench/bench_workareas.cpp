// Work-area benchmark: a GoTop/SKIP scan reading every field of the 1,000,000-record article
// table, shared and exclusive, and 100,000 shared appends each under its own append lock.
// Usage: bench_workareas [DIR] [RECORDS] [APPENDS] [RUNS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/file.h"
#include "table_gen.h"

namespace {

using namespace rotu;

// Sorts a copy and takes the element at size / 2, the upper middle for even counts; with the
// default three runs it is the second smallest time.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Walks every record and reads every field's typed value; returns a checksum.
double Scan(engine::Engine& e) {
  double sum = 0;
  engine::WorkArea& area = *engine::CurrentWorkArea(e);
  // Field numbers passed to typed are 1-based while fields is 0-based, hence i - 1 below.
  const auto& fields = area.dbf.fields;
  for (engine::GoTop(e); !engine::dEOF(e); engine::SKIP(e, 1)) {
    for (int i = 1; i <= static_cast<int>(fields.size()); ++i) {
      const engine::FieldDesc& f = fields[static_cast<size_t>(i - 1)];
      // Each field adds to the sum by its type: text length for C and D, the Double or Integer
      // value for N and F depending on decimals, 0 or 1 for L, the Integer value otherwise; the
      // sum is printed, so every read has a use.
      switch (f.type) {
        case 'C':
        case 'D':
          sum += static_cast<double>(area.typed.Text(i).size());
          break;
        case 'N':
        case 'F':
          sum += f.decimals ? area.typed.Double(i) : area.typed.Integer(i);
          break;
        case 'L':
          sum += area.typed.Logical(i);
          break;
        default:
          sum += area.typed.Integer(i);
          break;
      }
    }
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp";
  const int32_t records = argc > 2 ? std::atoi(argv[2]) : 1000000;
  const int appends = argc > 3 ? std::atoi(argv[3]) : 100000;
  const int runs = argc > 4 ? std::atoi(argv[4]) : 3;
  const std::string path = dir + "/bench_articles.dbf";

  double start = bench::Now();
  if (!bench::GenerateArticles(path, bench::ArticleFields(), records)) return 1;
  std::printf("generate %d article records (572 bytes): %.2f s\n", records, bench::Now() - start);

  // The shared scan runs before the exclusive one; each run opens the table in a fresh Engine, and
  // the timing starts only after USE.
  for (const bool exclusive : {false, true}) {
    std::vector<double> times;
    double checksum = 0;
    for (int run = 0; run < runs; ++run) {
      engine::Engine e;
      engine::USE(e, path + (exclusive ? " EXCLUSIVE" : ""));
      start = bench::Now();
      checksum = Scan(e);
      times.push_back(bench::Now() - start);
    }
    const double t = Median(times);
    std::printf("scan %s: %.3f s median of %d (%.0f records/s, checksum %.0f)\n",
                exclusive ? "exclusive" : "shared", t, runs, records / t, checksum);
  }

  {
    engine::Engine e;
    engine::USE(e, path);
    engine::WorkArea& area = *engine::CurrentWorkArea(e);
    start = bench::Now();
    // Each append takes the append lock, clears the record buffer, writes field 1 and appends
    // before unlocking; field 1 continues the generated codes, so with 1,000,000 records the first
    // append writes 1,000,001. A refused lock ends the program with status 1.
    for (int i = 0; i < appends; ++i) {
      if (!engine::ALock(e)) return 1;
      engine::ClearRecord(e);
      area.typed.SetInteger(1, records + i + 1);
      engine::Append(e);
      engine::Unlock(e);
    }
    const double t = bench::Now() - start;
    std::printf("shared appends with ALock each: %d in %.3f s (%.0f appends/s)\n", appends, t,
                appends / t);
  }
  rotu::platform::DeleteFile(path);
  return 0;
}
