#pragma once

#include <cstdio>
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

// The whole contents of a stream written from its start.
inline std::string Contents(std::FILE* stream) {
  std::string text;
  std::fflush(stream);
  std::rewind(stream);
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, stream)) > 0;)
    text.append(chunk, n);
  return text;
}

inline RotuResult RunRotu(const std::vector<std::string>& args) {
  RotuResult result{};
  cli::Context context;
  // Anonymous temporary files: memory streams are not portable, and the output may be large.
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
