// Prints the generated code-page tables (see tools/gen-codepages.sh).
#include <cstdio>

#include "codepage_gen.h"

int main() {
  const std::string text = rotu::tools::RenderCodepageTables();
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
