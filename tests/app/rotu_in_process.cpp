// `rotu` run in the tests' own process, for the command-line tool's tests: what it prints is
// caught in anonymous temporary files (memory streams are not portable, and the output may be
// large).
#include <cstdio>

#include "app/rotu/cli.h"
#include "support/rotu_run.h"

namespace rotu::testing {
namespace {

// The whole contents of a stream written from its start.
std::string Contents(std::FILE* stream) {
  std::string text;
  std::fflush(stream);
  std::rewind(stream);
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, stream)) > 0;)
    text.append(chunk, n);
  return text;
}

}  // namespace

RotuResult RunRotu(const std::vector<std::string>& args) {
  RotuResult result{};
  cli::Context context;
  context.out = std::tmpfile();
  context.err = std::tmpfile();
  result.status = cli::Main(args, context);
  result.out = Contents(context.out);
  result.err = Contents(context.err);
  std::fclose(context.out);
  std::fclose(context.err);
  return result;
}

}  // namespace rotu::testing
