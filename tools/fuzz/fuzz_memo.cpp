// Reads memos out of arbitrary memo files, and writes one into them: the engine must report a
// clear error or give the memo, never crash, read outside the file or allocate beyond it; a memo
// it writes must read back as written.
//
// Input: byte 0 chooses the settings (bits 0-1 the memo type, bit 2 an ANSI table, bit 3 write
// a memo, bit 4 a shared table), bytes 1-8 are four signed 16-bit block numbers stored in the
// table's four records, and the rest is the memo file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/table/dbf.h"
#include "engine/table/engine.h"
#include "engine/table/memo.h"
#include "engine/table/workarea.h"

namespace {

using namespace rotu::engine;

std::string ScratchPath(const char* extension) {
  const char* shm = "/dev/shm";
  const std::string dir = ::access(shm, W_OK) == 0 ? shm : "/tmp";
  return dir + "/rotu-fuzz-memo-" + std::to_string(::getpid()) + "." + extension;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

// A table of `version` with one field NOTAS M(10) and one record per block number.
std::vector<uint8_t> Table(uint8_t version, const std::vector<int>& blocks) {
  std::vector<uint8_t> bytes(65, 0);
  bytes[0] = version;
  bytes[4] = static_cast<uint8_t>(blocks.size());
  bytes[8] = 65;
  bytes[10] = 11;
  const char name[] = "NOTAS";
  std::copy(name, name + 5, bytes.begin() + 32);
  bytes[32 + 11] = 'M';
  bytes[32 + 16] = 10;
  bytes[64] = 0x0D;
  for (const int block : blocks) {
    char record[16];
    std::snprintf(record, sizeof record, " %10d", block);
    bytes.insert(bytes.end(), record, record + 11);
  }
  bytes.push_back(0x1A);
  return bytes;
}

void ReadEveryWay(Engine& engine, int32_t block, int text_state) {
  std::string text;
  ReadMemo(engine, block, text_state, &text);
  if (CreateBlobDescriptor(engine, block, BlobMode::kRead, text_state) != 0) {
    const int64_t size = SeekBlobStream(engine, 0, 2);
    SeekBlobStream(engine, size / 2, 0);
    char buf[100];
    ReadBlobStream(engine, buf, sizeof buf);
    SeekBlobStream(engine, -7, 1);
    ReadBlobStream(engine, buf, sizeof buf);
    DestroyBlobDescriptor(engine);
  }
  if (AssignMemo(engine, block)) {
    std::string line;
    for (int n = 0; n < 10000 && GetMemo(engine, &line); ++n) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  static const std::string table = ScratchPath("dbf");
  static const uint8_t kTypes[] = {kDbaseIIIMemo, kDbaseIVMemo, kFoxProMemo, kLevel7Memo};
  const uint8_t knobs = data[0];
  // Level-7 tables have another header layout; their memo file is the dBase IV one.
  const uint8_t type = kTypes[knobs & 3] == kLevel7Memo ? kDbaseIVMemo : kTypes[knobs & 3];
  std::vector<int> blocks;
  for (int i = 0; i < 4; ++i) {
    blocks.push_back(static_cast<int16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8)));
  }
  const std::vector<uint8_t> dbf = Table(type, blocks);
  WriteFile(table, dbf.data(), dbf.size());
  WriteFile(ScratchPath(type == kFoxProMemo ? "fpt" : "dbt"), data + 9, size - 9);

  Engine engine;
  engine.ErrorReportingOff();
  engine.settings.ansi = (knobs & 4) != 0;
  if (!USE(engine, table + ((knobs & 16) ? "" : " EXCLUSIVE"))) return 0;
  const int text_state = WantedTextState(engine);
  for (int32_t n = 1; n <= 4; ++n) {
    if (!GO(engine, n)) break;
    ReadEveryWay(engine, CurrentWorkArea(engine)->typed.Integer(1), text_state);
  }
  if (knobs & 8) {
    const std::string text = "Nota de prueba\r\nA\xF1o " + std::to_string(size);
    int32_t block = 0;
    if (WriteMemo(engine, blocks[0], text, text_state, &block) && block != 0) {
      std::string back;
      if (!ReadMemo(engine, block, text_state, &back) || back != text) __builtin_trap();
    }
  }
  USE(engine, "");
  return 0;
}
