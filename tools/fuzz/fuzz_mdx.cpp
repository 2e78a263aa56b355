// Opens arbitrary bytes as the production index of a small table and walks, searches and
// updates every tag: a damaged index must give the engine's errors (222, 254, 266, ...), never
// a crash, a hang or a read outside its buffers.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/index/index_engine.h"
#include "engine/table/dbf.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"

namespace {

using namespace rotu::engine;

// One folder per process, under /dev/shm when it is writable and /tmp otherwise; the result of
// mkdir is ignored, so a folder that already exists is reused. Both callers get the same path
// because the pid does not change during the run.
std::string ScratchDir() {
  const std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  const std::string dir = base + "/rotu-fuzz-mdx-" + std::to_string(::getpid());
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

// A table of 40 records: CODIGO N(6), NOMBRE C(10), PRECIO N(8,2), ALTA D.
std::vector<uint8_t> TableBytes() {
  // The table is built once by the engine itself and kept as bytes, so each run can start from an
  // untouched copy. For i = 1 the record is CODIGO 37, NOMBRE "N13", PRECIO -18.75, and ALTA stays
  // blank from ClearRecord.
  Engine engine;
  engine.ErrorReportingOff();
  const std::string path = ScratchDir() + "/seed.dbf";
  DbfFile dbf;
  CreateDBF(
      engine, dbf, path,
      {{"CODIGO", 'N', 6, 0}, {"NOMBRE", 'C', 10, 0}, {"PRECIO", 'N', 8, 2}, {"ALTA", 'D', 8, 0}});
  USE(engine, path + " EXCLUSIVE");
  WorkArea& area = *CurrentWorkArea(engine);
  for (int i = 1; i <= 40; ++i) {
    ClearRecord(engine);
    area.typed.SetInteger(1, (i * 37) % 50);
    area.typed.SetText(2, "N" + std::to_string((i * 13) % 17), 10);
    area.typed.SetDouble(3, i * 1.25 - 20);
    Append(engine);
  }
  // Closing the table with an empty USE comes before the file is read back, so the bytes taken are
  // those of the closed table.
  USE(engine, "");
  std::vector<uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;)
      bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

// Each direction stops after 200 steps, so an index whose pages loop cannot hang the run on a
// table of about 40 records.
void Walk(Engine& engine) {
  int steps = 0;
  for (GoTop(engine); !dEOF(engine) && steps < 200; SKIP(engine, 1))
    ++steps;
  steps = 0;
  for (GoBottom(engine); !dBOF(engine) && steps < 200; SKIP(engine, -1))
    ++steps;
  Find(engine, "N1");
  FindExact(engine, "12");
  FindNear(engine, "ZZ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = ScratchDir();
  static const std::vector<uint8_t> table = TableBytes();
  // The table is rewritten on every run because the previous run's Replace and Append changed it.
  Write(dir + "/t.dbf", table.data(), table.size());
  Write(dir + "/t.mdx", data, size);
  Engine engine;
  engine.ErrorReportingOff();
  InstallIndexEngine(engine);
  USE(engine, dir + "/t.dbf EXCLUSIVE");
  try {
    if (!SetIndexTo(engine, "")) return 0;
    AreaIndex* index = CurrentIndex(engine);
    const int tags = index != nullptr ? index->tag_count : 0;
    for (int n = 1; n <= tags; ++n) {
      // Each tag has its own try, so an engine error in one tag still lets the later tags be
      // walked and updated.
      try {
        Set_Order_To(engine, n);
        Walk(engine);
        GO(engine, 3);
        // CODIGO becomes 99, outside the 0 to 49 that the seed gives, so every tag keyed on it
        // must move the record.
        if (RLock(engine)) {
          CurrentWorkArea(engine)->typed.SetInteger(1, 99);
          Replace(engine);
        }
        ClearRecord(engine);
        Append(engine);
      } catch (const EVerorError&) {
      }
    }
    CheckIndex(engine);
  } catch (const EVerorError&) {
  }
  try {
    // Closing has its own try, so the table is closed even after CheckIndex or SetIndexTo threw.
    USE(engine, "");
  } catch (const EVerorError&) {
  }
  return 0;
}
