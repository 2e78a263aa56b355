// `rotu` run in the tests' own process, for the command-line tool's tests: what it prints is
// caught in memory.
#include <cstdio>
#include <cstdlib>

#include "app/rotu/cli.h"
#include "support/rotu_run.h"

namespace rotu::testing {

RotuResult RunRotu(const std::vector<std::string>& args) {
  char* out_buf = nullptr;
  size_t out_size = 0;
  char* err_buf = nullptr;
  size_t err_size = 0;
  RotuResult result{};
  {
    cli::Context context;
    context.out = open_memstream(&out_buf, &out_size);
    context.err = open_memstream(&err_buf, &err_size);
    result.status = cli::Main(args, context);
    std::fclose(context.out);
    std::fclose(context.err);
  }
  result.out.assign(out_buf, out_size);
  result.err.assign(err_buf, err_size);
  std::free(out_buf);
  std::free(err_buf);
  return result;
}

}  // namespace rotu::testing
