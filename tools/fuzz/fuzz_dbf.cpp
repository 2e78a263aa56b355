// Opens arbitrary bytes as a table and reads every record: the engine must report a clear error
// or read the table, never crash or read outside its buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/table/dbf.h"
#include "engine/table/engine.h"

namespace {

std::string ScratchPath() {
  const char* shm = "/dev/shm";
  const std::string dir = ::access(shm, W_OK) == 0 ? shm : "/tmp";
  return dir + "/rotu-fuzz-dbf-" + std::to_string(::getpid()) + ".dbf";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchPath();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  rotu::engine::Engine engine;
  engine.ErrorReportingOff();
  // The last byte picks the settings, so both paths are explored.
  const uint8_t knobs = size > 0 ? data[size - 1] : 0;
  engine.settings.auto_fix_rec_count = (knobs & 1) != 0;
  rotu::engine::DbfFile dbf;
  dbf.file_name = path;
  // Deny-all modes read through the read-ahead block.
  static constexpr uint8_t kModes[] = {
      rotu::platform::kModeReadOnlyDenyNone, rotu::platform::kModeReadWriteDenyNone,
      rotu::platform::kModeReadOnlyDenyAll, rotu::platform::kModeReadWriteDenyAll};
  dbf.open_mode = kModes[(knobs >> 1) & 3];
  dbf.oem = (knobs & 8) != 0;
  if (rotu::engine::OpenDbf(engine, dbf)) {
    const int32_t count = std::min<int32_t>(dbf.record_count, 2000);
    for (int32_t n = 1; n <= count; ++n) {
      if (!rotu::engine::GetDbfRecord(engine, dbf, n)) break;
    }
    for (int32_t n = count; n >= 1; n -= 1 + (knobs >> 4)) {
      if (!rotu::engine::GetDbfRecord(engine, dbf, n)) break;
    }
    rotu::engine::CountRecordsFromSize(dbf);
    rotu::engine::HasProductionIndex(dbf);
    rotu::engine::CloseDbf(engine, dbf);
  }
  return 0;
}
