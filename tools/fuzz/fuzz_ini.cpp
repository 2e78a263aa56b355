// Reads arbitrary bytes as "ROTU.INI" (the file users and other programs edit by hand): the reader
// must take what it can and never crash; writing the nine keys back and reading again must give
// the values written, trimmed, whatever else the file holds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text.h"
#include "shell/config.h"

namespace {

std::string ScratchFile() {
  const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(folder) + "/fuzz-rotu-ini-" + std::to_string(::getpid()) + ".ini";
}

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rotu::shell;
  static const std::string path = ScratchFile();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  const RotuIni read = ReadRotuIni(path);
  // New values: the keys' own, with blanks around (the writer trims them).
  RotuIni wanted;
  wanted.data_folder = "  " + read.data_folder + " ";
  for (size_t k = 0; k < 8; ++k)
    wanted.external[k] = read.external[(k + 1) % 8] + "\t";
  if (WriteRotuIni(path, wanted)) {
    const RotuIni again = ReadRotuIni(path);
    // A value holding a line break cannot survive as one line; everything else must.
    if (!HasLineBreak(read.data_folder) &&
        again.data_folder != rotu::platform::Trim(wanted.data_folder)) {
      std::abort();
    }
    for (size_t k = 0; k < 8; ++k) {
      if (!HasLineBreak(wanted.external[k]) &&
          again.external[k] != rotu::platform::Trim(wanted.external[k])) {
        std::abort();
      }
    }
  }
  std::remove(path.c_str());
  return 0;
}
