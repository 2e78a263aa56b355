#include <string>
#include <vector>

#include "app/rotu/cli.h"

int main(int argc, char** argv) {
  rotu::cli::Context context;
  return rotu::cli::Main(std::vector<std::string>(argv + 1, argv + argc), context);
}
