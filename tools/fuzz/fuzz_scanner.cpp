// Reads arbitrary bytes as the scanner collector's file "Recogedor.sql" (an SQLite database that
// another program writes): the reader must refuse what is not a scanner file with a message and
// never crash; every row it takes gives a sane label count (none for no units, at most a million).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "selection/scanner_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rotu::selection;
  static const std::string path =
      std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/fuzz-recogedor-" +
      std::to_string(::getpid()) + ".sql";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  std::vector<ScannerRow> rows;
  std::string error;
  if (ReadScannerFile(path, &rows, &error)) {
    for (const ScannerRow& row : rows) {
      const int labels = ScannedUnits(row.units);
      if (labels < 0 || labels > 1000000) std::abort();
    }
  } else if (error.empty()) {
    std::abort();
  }
  std::remove(path.c_str());
  return 0;
}
