// rotu demo-data: a realistic POS data folder.
#include <cstdio>

#include "app/rotu/cli.h"
#include "selection/demo_data.h"
#include "selection/scanner_file.h"

namespace rotu::cli {

int RunDemoData(const std::vector<std::string>& words, Context& context) {
  const Args args(words, {});
  args.Allow({"articles"});
  const std::string folder = args.Positional(0, "DIR");
  // Without --articles, 200 articles are made; other values must be from 1 to 999999.
  int articles = 200;
  if (const auto n = args.Option("articles")) {
    const long long value = ParseInt(*n, "--articles");
    if (value < 1 || value > 999999) throw UsageError("--articles must be 1 to 999999");
    articles = static_cast<int>(value);
  }
  std::string error;
  if (!selection::MakeDemoData(context.engine, folder, articles, &error)) {
    std::fprintf(context.err, "rotu: %s\n", error.c_str());
    return 1;
  }
  // An empty result means the scanner files are available; otherwise it holds the reason.
  const std::string no_scanner = selection::ScannerFilesUnavailable();
  std::fprintf(context.out, "demo data in %s: %d articles, 40 customers, 6 suppliers, %s\n",
               folder.c_str(), articles, no_scanner.empty() ? "Recogedor.sql" : "no Recogedor.sql");
  // A missing scanner file is only a warning: the data is still made and the exit code stays 0.
  if (!no_scanner.empty())
    std::fprintf(context.err, "rotu: no scanner file: %s\n", no_scanner.c_str());
  return 0;
}

}  // namespace rotu::cli
