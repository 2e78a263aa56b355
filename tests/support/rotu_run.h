#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/rotu/cli.h"

namespace rotu::testing {

// What a rotu command line printed and returned, run in this process.
struct RotuResult {
  int status;
  std::string out;
  std::string err;
};

inline RotuResult RunRotu(const std::vector<std::string>& args) {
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
