#pragma once

#include <string>
#include <vector>

namespace rotu::testing {

// What a rotu command line printed and returned.
struct RotuResult {
  int status;
  std::string out;
  std::string err;
};

// Runs `rotu` with its arguments (without the program name). The command-line tool's own tests
// run it in their process (tests/app/rotu_in_process.cpp); every other test runs the built
// program (rotu_program.cpp), so that a layer's tests link nothing above the layer.
RotuResult RunRotu(const std::vector<std::string>& args);

}  // namespace rotu::testing
