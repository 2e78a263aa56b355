#include "engine/table/memo.h"

#include <algorithm>
#include <vector>

#include "engine/table/dbf.h"
#include "engine/table/engine.h"
#include "platform/coding.h"
#include "platform/paths.h"

namespace rotu::engine {

bool CreateMemofile(Engine& engine, const std::string& file_name, uint8_t memo_type,
                    uint16_t block_size, const std::string& caller_tag) {
  std::string name = file_name;
  if (!platform::HasExtension(name)) name += "." + MemoFileExtension(engine, memo_type);

  std::vector<uint8_t> header;
  if (memo_type == kDbaseIIIMemo) {
    header.assign(513, 0);
    header[0] = 0x01;
    header[512] = 0x1A;
  } else if (memo_type == kFoxProMemo) {
    header.assign(512, 0);
    const uint32_t next_free = block_size == 0 ? 1 : 511u / block_size + 1u;
    platform::StoreBE32(header.data(), next_free);
    platform::StoreBE16(header.data() + 6, block_size);
  } else {
    header.assign(24, 0);
    platform::StoreLE32(header.data(), 1);
    std::string base = platform::BaseName(name);
    if (platform::HasExtension(base)) base.erase(base.size() - platform::Extension(base).size() - 1);
    std::copy_n(base.begin(), std::min<size_t>(base.size(), 8), header.begin() + 8);
    header[18] = 0x02;
    header[19] = 0x01;
    platform::StoreLE16(header.data() + 20, block_size);
  }

  platform::File file;
  platform::OsError err = platform::File::Create(name, file);
  engine.SetIoResult(err);
  if (err != platform::kOk) {
    engine.ReportError(err, "Cannot create memo file " + name + " [" + caller_tag + "]");
    return false;
  }
  err = file.Write(0, header.data(), header.size());
  const platform::OsError close_err = file.Close();
  if (err == platform::kOk) err = close_err;
  engine.SetIoResult(err);
  if (err != platform::kOk) {
    engine.ReportError(err, name + " [" + caller_tag + "]");
    return false;
  }
  return true;
}

}  // namespace rotu::engine
