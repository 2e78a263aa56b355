#include "engine/table/memo.h"

#include <algorithm>
#include <vector>

#include "engine/table/dbf.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/coding.h"
#include "platform/paths.h"

namespace rotu::engine {

uint8_t GetMemoType(Engine& engine) {
  const WorkArea* area = CurrentWorkArea(engine);
  if (area != nullptr) {
    const uint8_t version = area->dbf.version();
    if (version == kDbaseIIIMemo || version == kDbaseIVMemo || version == kLevel7Memo ||
        version == kFoxProMemo) {
      return version;
    }
  }
  return engine.settings.memo_type;
}

bool OpenMemofile(Engine& engine, const std::string& table_file_name) {
  WorkArea* area = CurrentWorkArea(engine);
  const uint8_t type = GetMemoType(engine);
  const std::string name = MemoFileName(engine, table_file_name, type);
  if (area == nullptr) {
    engine.ReportError(kErrMemoOperation, name + " [USE]");
    return false;
  }
  if (area->memo) {
    engine.ReportError(kErrMemoAlreadyOpen, name + " [USE]");
    return false;
  }
  auto memo = std::make_unique<MemoFile>();
  memo->file_name = name;
  uint8_t mode = (area->exclusive || !engine.settings.locking_enabled)
                     ? platform::kModeReadWriteDenyAll
                     : platform::kModeReadWriteDenyNone;
  if (engine.settings.open_mode_override) mode = *engine.settings.open_mode_override;
  const platform::OsError err = platform::File::Open(name, mode, memo->handle);
  engine.SetIoResult(err);
  if (err != platform::kOk) {
    engine.ReportError(err, "Memo file not found: " + name + " [USE]");
    return false;
  }
  memo->memo_type = type;
  memo->block_size = 512;
  if (type != kDbaseIIIMemo) {
    uint8_t header[24] = {};
    size_t got = 0;
    memo->handle.Read(0, header, sizeof header, &got);
    uint16_t size = 0;
    if (type == kFoxProMemo && got >= 8) size = platform::LoadBE16(header + 6);
    if (type != kFoxProMemo && got >= 22) size = platform::LoadLE16(header + 20);
    memo->block_size = size != 0 ? size : engine.settings.memo_block_size;
  }
  area->memo = std::move(memo);
  return true;
}

bool CloseMemofile(Engine& engine) {
  WorkArea* area = CurrentWorkArea(engine);
  if (area == nullptr || !area->memo) return true;
  std::unique_ptr<MemoFile> memo = std::move(area->memo);
  memo->blob = BlobDescriptor{};
  const platform::OsError err = memo->handle.Close();
  if (err != platform::kOk) {
    engine.ReportError(err, memo->file_name + " [CloseMemofile]");
    return false;
  }
  return true;
}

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
