// Generates a benchmark table: bench_gen (articles|short) COUNT OUT.dbf
#include <cstdio>
#include <cstdlib>
#include <string>

#include "table_gen.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_gen (articles|short) COUNT OUT.dbf\n");
    return 64;
  }
  const std::string kind = argv[1];
  // Any kind other than "short" gives the full article fields.
  const auto fields =
      kind == "short" ? rotu::bench::ShortArticleFields() : rotu::bench::ArticleFields();
  const double start = rotu::bench::Now();
  // COUNT is read with atoi, so text that is not a number gives 0 records.
  if (!rotu::bench::GenerateArticles(argv[3], fields, std::atoi(argv[2]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  std::printf("generated %s records in %.2f s\n", argv[2], rotu::bench::Now() - start);
  return 0;
}
