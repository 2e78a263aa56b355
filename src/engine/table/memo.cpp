// Memo files: creating, opening and closing them, the memo-file lock, reading a memo by block
// number and writing a new memo at the end of the file through the blob streams, and the memo
// text reader used by memo expressions.
//
// Outline:
//   1. Helpers (the current memo file, error details, ending a failed blob)
//   2. Creating, opening, closing
//   3. The memo-file lock
//   4. Header and allocation
//   5. Blob streams
//   6. Whole memos
//   7. The memo text reader
//
// A memo file may come from any program, or be damaged: every length and block number read
// from it is checked against the file's size before it is used, so a bad one gives an engine
// error and never a read outside the file or an allocation larger than the file.
#include "engine/table/memo.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "engine/table/dbf.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/clock.h"
#include "platform/coding.h"
#include "platform/paths.h"

namespace rotu::engine {
namespace {

using platform::kOk;
using platform::OsError;

// Reads and writes go to the file in chunks of at most this many bytes.
constexpr int64_t kChunk = 32767;
// SeekBlobStream learns the length of a dBase III text memo by reading it in steps of this size.
constexpr int32_t kScanStep = 512;
// Memo offsets are 32-bit in every layout: nothing may be written beyond 4 GiB.
constexpr uint64_t kMaxMemoOffset = 0xFFFFFFFFu;
constexpr uint8_t kEndOfText = 0x1A;
constexpr uint8_t kDbaseIVBlockMark[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr uint32_t kOpenAllocation = 0x7FFFFFFF;

bool IsDbaseIV(uint8_t type) {
  return type != kDbaseIIIMemo && type != kFoxProMemo;
}

// The shortest a memo file's header can be: the 24 bytes of a new dBase IV file, the 512 bytes
// of the others. A file shorter than that has lost its header.
uint64_t MinimumHeaderSize(uint8_t type) {
  return IsDbaseIV(type) ? 24 : 512;
}

MemoFile* CurrentMemo(Engine& engine) {
  WorkArea* area = CurrentWorkArea(engine);
  return area != nullptr ? area->memo.get() : nullptr;
}

std::string Tagged(const std::string& name, const std::string& routine) {
  return name + " [" + routine + "]";
}

// The blob detail: block number, memo file name, current record, routine.
std::string BlobDetail(Engine& engine, const MemoFile& memo, const char* routine) {
  const WorkArea* area = CurrentWorkArea(engine);
  return std::to_string(memo.blob.first_block) + " " + memo.file_name + " Record # " +
         std::to_string(area != nullptr ? area->dbf.current_record : 0) + " [" + routine + "]";
}

// The file's block count, rounded up: the next-free block number after the last memo.
OsError WriteNextFree(MemoFile& memo) {
  uint64_t size = 0;
  OsError err = memo.handle.Size(&size);
  if (err != kOk) return err;
  const uint64_t blocks = (size + memo.block_size - 1) / memo.block_size;
  uint8_t word[4];
  if (memo.memo_type == kFoxProMemo) {
    platform::StoreBE32(word, static_cast<uint32_t>(blocks));
  } else {
    platform::StoreLE32(word, static_cast<uint32_t>(blocks));
  }
  return memo.handle.Write(0, word, sizeof word);
}

// Releases the memo lock. A write that was started and not completed has left the dBase IV
// header's next-free word at the open-allocation mark; it is put right first (quietly: this runs
// on the way out of another error, or when the descriptor is dropped), so that other programs
// never find 0x7FFFFFFF as the next free block.
void ReleaseWrite(Engine& engine, MemoFile& memo) {
  if (memo.blob.open && memo.blob.mode == BlobMode::kWrite && IsDbaseIV(memo.memo_type)) {
    WriteNextFree(memo);
  }
  UnlockMemo(engine);
}

// Drops the current descriptor (and the text reader that reads through it) without completing
// it.
void DiscardBlob(Engine& engine, MemoFile& memo) {
  ReleaseWrite(engine, memo);
  memo.blob = BlobDescriptor{};
  memo.reader = MemoLineReader{};
}

// Ends a failed blob operation: the descriptor cleared and the memo lock released, then the
// report.
void FailBlob(Engine& engine, MemoFile& memo, uint32_t code, std::string detail) {
  DiscardBlob(engine, memo);
  engine.ReportError(code, std::move(detail));
}

// Reports a memo error after releasing the memo lock; the descriptor is left to the caller.
void FailMemo(Engine& engine, MemoFile& memo, uint32_t code, std::string detail) {
  ReleaseWrite(engine, memo);
  engine.ReportError(code, std::move(detail));
}

// The area's memo file for CreateBlobDescriptor and DestroyBlobDescriptor, or nullptr after
// reporting that no table is in use or that it has no memo file.
MemoFile* RequireMemo(Engine& engine, const char* routine) {
  WorkArea* area = CurrentWorkArea(engine);
  if (area == nullptr) {
    engine.ReportError(kErrNoDatabase, std::string(" [") + routine + "]");
    return nullptr;
  }
  if (!area->memo) {
    engine.ReportError(kErrMemoOperation, area->dbf.file_name + " No Memo Field [" + routine + "]");
    return nullptr;
  }
  return area->memo.get();
}

// The pause between two attempts at the memo lock. The POS programs count down 5000 steps,
// which took milliseconds on the machines they were written for and takes microseconds today:
// too short for another station to finish its memo, and a memo lock that cannot be had ends the
// program. A real 20 ms pause keeps the 11 attempts meaningful (a fifth of a second in all).
void BusyPause() {
  platform::SleepMs(20);
}

}  // namespace

// =============================================================================================
// 2. Creating, opening, closing
// =============================================================================================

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

bool CreateMemofile(Engine& engine, const std::string& file_name, uint8_t memo_type,
                    uint16_t block_size, const std::string& caller_tag) {
  std::string name = file_name;
  if (!platform::HasExtension(name)) name += "." + MemoFileExtension(engine, memo_type);

  std::vector<uint8_t> header;
  if (memo_type == kDbaseIIIMemo) {
    header.assign(513, 0);
    header[0] = 0x01;
    header[512] = kEndOfText;
  } else if (memo_type == kFoxProMemo) {
    header.assign(512, 0);
    const uint32_t next_free = block_size == 0 ? 1 : 511u / block_size + 1u;
    platform::StoreBE32(header.data(), next_free);
    platform::StoreBE16(header.data() + 6, block_size);
  } else {
    header.assign(24, 0);
    platform::StoreLE32(header.data(), 1);
    std::string base = platform::BaseName(name);
    if (platform::HasExtension(base))
      base.erase(base.size() - platform::Extension(base).size() - 1);
    std::copy_n(base.begin(), std::min<size_t>(base.size(), 8), header.begin() + 8);
    header[18] = 0x02;
    header[19] = 0x01;
    platform::StoreLE16(header.data() + 20, block_size);
  }

  platform::File file;
  OsError err = platform::File::Create(name, file);
  engine.SetIoResult(err);
  if (err != kOk) {
    engine.ReportError(err, "Cannot create memo file " + Tagged(name, caller_tag));
    return false;
  }
  err = file.Write(0, header.data(), header.size());
  const OsError close_err = file.Close();
  if (err == kOk) err = close_err;
  engine.SetIoResult(err);
  if (err != kOk) {
    engine.ReportError(err, Tagged(name, caller_tag));
    return false;
  }
  return true;
}

bool OpenMemofile(Engine& engine, const std::string& table_file_name) {
  WorkArea* area = CurrentWorkArea(engine);
  const uint8_t type = GetMemoType(engine);
  const std::string name = MemoFileName(engine, table_file_name, type);
  if (area == nullptr) {
    engine.ReportError(kErrMemoOperation, Tagged(name, "USE"));
    return false;
  }
  if (area->memo) {
    engine.ReportError(kErrMemoAlreadyOpen, Tagged(name, "USE"));
    return false;
  }
  auto memo = std::make_unique<MemoFile>();
  memo->file_name = name;
  uint8_t mode = (area->exclusive || !engine.settings.locking_enabled)
                     ? platform::kModeReadWriteDenyAll
                     : platform::kModeReadWriteDenyNone;
  if (engine.settings.open_mode_override) mode = *engine.settings.open_mode_override;
  const OsError err = platform::File::Open(name, mode, memo->handle);
  engine.SetIoResult(err);
  if (err != kOk) {
    engine.ReportError(err, "Memo file not found: " + Tagged(name, "USE"));
    return false;
  }
  memo->memo_type = type;
  uint16_t size = 512;
  if (type != kDbaseIIIMemo) {
    uint8_t header[24] = {};
    size_t got = 0;
    memo->handle.Read(0, header, sizeof header, &got);
    size = 0;
    if (type == kFoxProMemo && got >= 8) size = platform::LoadBE16(header + 6);
    if (type != kFoxProMemo && got >= 22) size = platform::LoadLE16(header + 20);
    if (size == 0) size = engine.settings.memo_block_size;
  }
  // A block size of 0 (from the setting) would make every block start at offset 0.
  memo->block_size = size != 0 ? size : 512;
  area->memo = std::move(memo);
  return true;
}

bool CloseMemofile(Engine& engine) {
  WorkArea* area = CurrentWorkArea(engine);
  if (area == nullptr || !area->memo) return true;
  DiscardBlob(engine, *area->memo);
  std::unique_ptr<MemoFile> memo = std::move(area->memo);
  const OsError err = memo->handle.Close();
  engine.SetIoResult(err);
  if (err != kOk) {
    engine.ReportError(err, Tagged(memo->file_name, "CloseMemofile"));
    return false;
  }
  return true;
}

// =============================================================================================
// 3. The memo-file lock
// =============================================================================================

bool LockMemo(Engine& engine) {
  WorkArea* area = CurrentWorkArea(engine);
  if (area == nullptr || !area->memo) return false;
  if (!engine.settings.locking_enabled || area->exclusive) return true;
  MemoFile& memo = *area->memo;
  bool locked = false;
  for (int attempt = 0; attempt < kMemoLockAttempts && !locked; ++attempt) {
    if (attempt > 0) BusyPause();
    locked = LockRange(engine, memo.handle, kMemoLockOffset, 1, true) == kOk;
  }
  memo.lock_held = locked;
  return locked;
}

bool UnlockMemo(Engine& engine) {
  WorkArea* area = CurrentWorkArea(engine);
  if (area == nullptr || !area->memo) return false;
  if (!engine.settings.locking_enabled || area->exclusive) return true;
  MemoFile& memo = *area->memo;
  if (!memo.lock_held) return true;
  memo.lock_held = false;
  return LockRange(engine, memo.handle, kMemoLockOffset, 1, false) == kOk;
}

// =============================================================================================
// 4. Header and allocation
// =============================================================================================

uint64_t LockMemoPadAndSeekEOF(Engine& engine, const std::string& caller_tag) {
  MemoFile* memo = CurrentMemo(engine);
  if (memo == nullptr) return 0;
  if (!LockMemo(engine)) {
    engine.ReportError(kErrMemoLock, Tagged(memo->file_name, caller_tag));
    return 0;
  }
  uint64_t size = 0;
  OsError err = memo->handle.Size(&size);
  engine.SetIoResult(err);
  if (err != kOk) {
    FailMemo(engine, *memo, err, Tagged(memo->file_name, "LockMemoPadAndSeekEOF"));
    return 0;
  }
  if (memo->memo_type == kDbaseIIIMemo && size == 513) return 513;
  // A memo placed inside a missing header would overwrite it (block 0 is the header).
  if (size < MinimumHeaderSize(memo->memo_type)) {
    FailMemo(engine, *memo, kErrDeviceRead, Tagged(memo->file_name, caller_tag));
    return 0;
  }
  const uint64_t rest = size % memo->block_size;
  if (rest == 0) return size;
  const std::vector<uint8_t> zeros(memo->block_size - rest, 0);
  err = memo->handle.Write(size, zeros.data(), zeros.size());
  engine.SetIoResult(err);
  if (err != kOk) {
    FailMemo(engine, *memo, err, Tagged(memo->file_name, "LockMemoPadAndSeekEOF"));
    return 0;
  }
  return size + zeros.size();
}

int32_t AllocateMemoBlocks(Engine& engine, const std::string& caller_tag) {
  MemoFile* memo = CurrentMemo(engine);
  if (memo == nullptr) return 0;
  uint64_t size = 0;
  uint8_t word[4] = {};
  size_t got = 0;
  OsError err = memo->handle.Size(&size);
  if (err == kOk) err = memo->handle.Read(0, word, sizeof word, &got);
  if (err != kOk || got < sizeof word) {
    FailMemo(engine, *memo, kErrDeviceRead, Tagged(memo->file_name, caller_tag));
    return 0;
  }
  const uint64_t count = std::max<uint64_t>(size / memo->block_size, 1);
  platform::StoreLE32(word, kOpenAllocation);
  if (count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ||
      memo->handle.Write(0, word, sizeof word) != kOk) {
    FailMemo(engine, *memo, kErrDeviceWrite, Tagged(memo->file_name, caller_tag));
    return 0;
  }
  return static_cast<int32_t>(count);
}

bool UpdateMemoHeader(Engine& engine) {
  MemoFile* memo = CurrentMemo(engine);
  if (memo == nullptr) return false;
  if (WriteNextFree(*memo) != kOk) {
    FailMemo(engine, *memo, kErrDeviceWrite, Tagged(memo->file_name, "UpdateMemoHeader()"));
    return false;
  }
  if (!UnlockMemo(engine)) {
    engine.ReportError(kErrMemoUnlock, memo->file_name);
    return false;
  }
  return true;
}

bool WriteGroupHeader(Engine& engine, int64_t block, uint32_t length) {
  MemoFile* memo = CurrentMemo(engine);
  if (memo == nullptr) return false;
  uint8_t header[8];
  if (memo->memo_type == kFoxProMemo) {
    platform::StoreBE32(header, 1);
    platform::StoreBE32(header + 4, length);
  } else {
    std::copy_n(kDbaseIVBlockMark, 4, header);
    platform::StoreLE32(header + 4, length + 8);
  }
  const uint64_t offset = static_cast<uint64_t>(block) * memo->block_size;
  if (memo->handle.Write(offset, header, sizeof header) != kOk) {
    FailMemo(engine, *memo, kErrDeviceWrite, Tagged(memo->file_name, "WriteGroupHeader()"));
    return false;
  }
  return true;
}

// =============================================================================================
// 5. Blob streams
// =============================================================================================

bool IsTextData(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    if (b >= 32 || b == 9 || b == 10 || b == 13 || b == 15 || b == 20 || b == 21) continue;
    return false;
  }
  return true;
}

int WantedTextState(const Engine& engine) {
  return engine.settings.ansi ? kTextBinary : kTextUndecided;
}

namespace {

int32_t OpenForReading(Engine& engine, MemoFile& memo, int32_t block) {
  BlobDescriptor& blob = memo.blob;
  if (blob.first_block == 0) {
    blob.open = true;
    blob.mode = BlobMode::kRead;
    blob.size = 0;
    return 0;
  }
  const uint64_t offset = static_cast<uint64_t>(blob.first_block) * memo.block_size;
  uint64_t file_size = 0;
  OsError err = memo.handle.Size(&file_size);
  if (err != kOk) {
    FailBlob(engine, memo, err, BlobDetail(engine, memo, "CreateBlobDescriptor"));
    return 0;
  }
  if (offset + 1 >= file_size) {
    FailBlob(engine, memo, kErrInvalidMemoAddress,
             BlobDetail(engine, memo, "CreateBlobDescriptor"));
    return 0;
  }
  uint8_t header[8] = {};
  size_t got = 0;
  err = memo.handle.Read(offset, header, sizeof header, &got);
  if (err != kOk) {
    FailBlob(engine, memo, err, BlobDetail(engine, memo, "CreateBlobDescriptor"));
    return 0;
  }
  bool bad_length = false;
  if (memo.memo_type == kFoxProMemo) {
    blob.size = platform::LoadBE32(header + 4);
    blob.header_size = 8;
    bad_length = got < sizeof header;
  } else if (got >= 4 && std::equal(header, header + 4, kDbaseIVBlockMark)) {
    const uint32_t stored = platform::LoadLE32(header + 4);
    blob.size = static_cast<int64_t>(stored) - 8;
    blob.header_size = 8;
    bad_length = got < sizeof header || stored < 8;
  } else {
    blob.header_size = 0;
    blob.size = -1;
  }
  blob.data_start = offset + static_cast<uint64_t>(blob.header_size);
  // A block header whose length cannot be right (below its own 8 bytes, or running past the end
  // of the file) would have the caller allocate and read what is not there.
  if (bad_length ||
      (blob.size >= 0 && blob.data_start + static_cast<uint64_t>(blob.size) > file_size)) {
    FailBlob(engine, memo, kErrUnexpectedEof, BlobDetail(engine, memo, "CreateBlobDescriptor"));
    return 0;
  }
  blob.open = true;
  blob.mode = BlobMode::kRead;
  return block;
}

int32_t OpenForWriting(Engine& engine, MemoFile& memo) {
  BlobDescriptor& blob = memo.blob;
  const uint64_t end = LockMemoPadAndSeekEOF(engine, "CreateBlobDescriptor");
  if (end == 0) {
    blob = BlobDescriptor{};
    return 0;
  }
  int64_t block = 0;
  if (IsDbaseIV(memo.memo_type)) {
    block = AllocateMemoBlocks(engine, "CreateBlobDescriptor");
    if (block == 0) {
      blob = BlobDescriptor{};
      return 0;
    }
  } else {
    block = static_cast<int64_t>(end / memo.block_size);
  }
  blob.first_block = block;
  blob.data_start = static_cast<uint64_t>(block) * memo.block_size + 8;
  blob.position = 0;
  blob.mode = BlobMode::kWrite;
  blob.open = true;
  if (block > std::numeric_limits<int32_t>::max() || blob.data_start > kMaxMemoOffset) {
    // The file has reached the size its 32-bit block numbers and offsets can address.
    FailBlob(engine, memo, kErrDiskWrite, BlobDetail(engine, memo, "CreateBlobDescriptor"));
    return 0;
  }
  const int32_t number = static_cast<int32_t>(block);
  return memo.memo_type == kDbaseIIIMemo ? -number : number;
}

// Decides an undecided text state from the first bytes read or written.
void DecideTextState(BlobDescriptor& blob, const uint8_t* bytes, size_t count) {
  if (blob.text_state == kTextUndecided)
    blob.text_state = IsTextData(bytes, count) ? kText : kTextBinary;
}

}  // namespace

int32_t CreateBlobDescriptor(Engine& engine, int32_t block, BlobMode mode, int text_state) {
  MemoFile* memo = RequireMemo(engine, "CreateBlobDescriptor");
  if (memo == nullptr) return 0;
  DiscardBlob(engine, *memo);
  BlobDescriptor& blob = memo->blob;
  blob.text_state = text_state;
  blob.first_block = std::llabs(static_cast<long long>(block));
  if (mode == BlobMode::kWrite) return OpenForWriting(engine, *memo);
  if (mode == BlobMode::kRead) return OpenForReading(engine, *memo, block);
  blob = BlobDescriptor{};
  return 0;
}

int32_t ReadBlobStream(Engine& engine, void* buffer, int32_t count) {
  MemoFile* memo = CurrentMemo(engine);
  if (memo == nullptr || !memo->blob.open || memo->blob.mode != BlobMode::kRead || count <= 0) {
    return 0;
  }
  BlobDescriptor& blob = memo->blob;
  uint64_t file_size = 0;
  OsError err = memo->handle.Size(&file_size);
  if (err != kOk) {
    FailBlob(engine, *memo, err, BlobDetail(engine, *memo, "ReadBlobStream"));
    return 0;
  }
  const int64_t from = static_cast<int64_t>(blob.data_start) + blob.position;
  int64_t wanted = std::min<int64_t>(count, static_cast<int64_t>(file_size) - from);
  if (blob.size >= 0) wanted = std::min(wanted, blob.size - blob.position);
  if (wanted <= 0) return 0;

  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < wanted) {
    const int64_t ask = std::min(kChunk, wanted - done);
    uint8_t* chunk = out + done;
    size_t got = 0;
    err = memo->handle.Read(static_cast<uint64_t>(from + done), chunk, static_cast<size_t>(ask),
                            &got);
    if (err != kOk) {
      FailBlob(engine, *memo, err, BlobDetail(engine, *memo, "ReadBlobStream"));
      return 0;
    }
    int64_t take = static_cast<int64_t>(got);
    bool ended = false;
    if (blob.size < 0) {
      const uint8_t* mark = std::find(chunk, chunk + got, kEndOfText);
      if (mark != chunk + got) {
        take = mark - chunk;
        ended = true;
      }
    }
    // Decided on the memo's own bytes: the 0x1A ending a text memo is not one of them.
    DecideTextState(blob, chunk, static_cast<size_t>(take));
    if (blob.text_state == kText) engine.codepages().OemToAnsi(chunk, static_cast<size_t>(take));
    done += take;
    if (ended) {
      blob.position += done;
      blob.size = blob.position;
      return static_cast<int32_t>(done);
    }
    if (got < static_cast<size_t>(ask)) break;
  }
  blob.position += done;
  return static_cast<int32_t>(done);
}

int32_t WriteBlobStream(Engine& engine, const void* buffer, int32_t count) {
  MemoFile* memo = CurrentMemo(engine);
  if (memo == nullptr || !memo->blob.open || memo->blob.mode != BlobMode::kWrite || count <= 0) {
    return 0;
  }
  BlobDescriptor& blob = memo->blob;
  int64_t total = count;
  if (blob.size >= 0) total = std::min(total, std::max<int64_t>(blob.size - blob.position, 0));
  if (total == 0) return 0;
  const uint64_t from = blob.data_start + static_cast<uint64_t>(blob.position);
  if (from + static_cast<uint64_t>(total) > kMaxMemoOffset) {
    FailBlob(engine, *memo, kErrDiskWrite, BlobDetail(engine, *memo, "WriteBlobStream"));
    return 0;
  }
  const auto* in = static_cast<const uint8_t*>(buffer);
  std::vector<uint8_t> chunk;
  for (int64_t done = 0; done < total;) {
    const int64_t n = std::min(kChunk, total - done);
    chunk.assign(in + done, in + done + n);
    DecideTextState(blob, chunk.data(), chunk.size());
    if (blob.text_state == kText) engine.codepages().AnsiToOem(chunk.data(), chunk.size());
    const OsError err =
        memo->handle.Write(from + static_cast<uint64_t>(done), chunk.data(), chunk.size());
    engine.SetIoResult(err);
    if (err != kOk) {
      FailBlob(engine, *memo, err, BlobDetail(engine, *memo, "WriteBlobStream"));
      return 0;
    }
    done += n;
  }
  blob.position += total;
  return static_cast<int32_t>(total);
}

int64_t SeekBlobStream(Engine& engine, int64_t offset, int origin) {
  MemoFile* memo = CurrentMemo(engine);
  if (memo == nullptr) return 0;
  BlobDescriptor& blob = memo->blob;
  if (!blob.open || blob.first_block == 0 || blob.mode == BlobMode::kNone) return 0;
  // Positions stay far inside int64 whatever the caller asks; no memo passes 4 GiB.
  constexpr int64_t kLimit = int64_t{1} << 40;
  offset = std::clamp(offset, -kLimit, kLimit);
  int64_t position = blob.position;
  switch (origin) {
    case 0:
      position = offset;
      break;
    case 1:
      position = blob.position + offset;
      break;
    case 2:
      if (blob.size > 0) {
        position = blob.size + offset;
      } else if (blob.size < 0 && blob.mode == BlobMode::kRead) {
        const BlobDescriptor saved = blob;
        blob.position = 0;
        std::array<uint8_t, kScanStep> scratch;
        while (blob.open && blob.size < 0 &&
               ReadBlobStream(engine, scratch.data(), kScanStep) > 0) {
        }
        if (!blob.open) return 0;  // a read error, reported; the descriptor is cleared
        const int64_t size = blob.size >= 0 ? blob.size : blob.position;
        blob = saved;
        blob.size = size;
        position = size + offset;
      }
      break;
    default:
      break;
  }
  blob.position = std::clamp<int64_t>(position, 0, kLimit);
  return blob.position;
}

bool DestroyBlobDescriptor(Engine& engine) {
  MemoFile* memo = RequireMemo(engine, "DestroyBlobDescriptor");
  if (memo == nullptr) return false;
  BlobDescriptor& blob = memo->blob;
  if (blob.open && blob.mode == BlobMode::kWrite) {
    if (blob.position > 0 &&
        !WriteGroupHeader(engine, blob.first_block, static_cast<uint32_t>(blob.position))) {
      memo->blob = BlobDescriptor{};
      return false;
    }
    if (!UpdateMemoHeader(engine)) {
      memo->blob = BlobDescriptor{};
      return false;
    }
    // A table this station holds alone flushes its memo file once, when it is given back
    // (ReleaseTableExclusive): no other station can read the memo before.
    const WorkArea* area = CurrentWorkArea(engine);
    const OsError err = area->held_exclusive ? platform::kOk : memo->handle.Flush();
    engine.SetIoResult(err);
    if (err != kOk) {
      memo->blob = BlobDescriptor{};
      engine.ReportError(err, "Unable to flush file [FlushFile]");
      return false;
    }
  }
  memo->blob = BlobDescriptor{};
  return true;
}

// =============================================================================================
// 6. Whole memos
// =============================================================================================

bool ReadMemo(Engine& engine, int32_t block, int text_state, std::string* text) {
  text->clear();
  CreateBlobDescriptor(engine, block, BlobMode::kRead, text_state);
  MemoFile* memo = CurrentMemo(engine);
  if (memo == nullptr || !memo->blob.open) return false;
  try {
    std::vector<uint8_t> chunk(static_cast<size_t>(kChunk));
    for (;;) {
      const int32_t n = ReadBlobStream(engine, chunk.data(), static_cast<int32_t>(kChunk));
      if (n <= 0) break;
      text->append(reinterpret_cast<const char*>(chunk.data()), static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    text->clear();
    text->shrink_to_fit();
    FailBlob(engine, *memo, kErrInsufficientMemory, BlobDetail(engine, *memo, "ReadBlobStream"));
    return false;
  }
  if (!memo->blob.open) return false;  // a read error, already reported
  return DestroyBlobDescriptor(engine);
}

bool WriteMemo(Engine& engine, int32_t old_block, std::string_view data, int text_state,
               int32_t* new_block) {
  *new_block = 0;
  if (data.empty()) return true;
  const int32_t block = CreateBlobDescriptor(engine, old_block, BlobMode::kWrite, text_state);
  if (block == 0) return false;
  for (size_t done = 0; done < data.size();) {
    const auto n = static_cast<int32_t>(std::min<size_t>(data.size() - done, kChunk));
    if (WriteBlobStream(engine, data.data() + done, n) != n) return false;
    done += static_cast<size_t>(n);
  }
  if (!DestroyBlobDescriptor(engine)) return false;
  *new_block = block;
  return true;
}

// =============================================================================================
// 7. The memo text reader
// =============================================================================================

bool AssignMemo(Engine& engine, int32_t block) {
  MemoFile* memo = CurrentMemo(engine);
  if (memo == nullptr) return false;
  CreateBlobDescriptor(engine, block, BlobMode::kRead, WantedTextState(engine));
  if (!memo->blob.open) return false;
  memo->reader.active = true;
  return true;
}

bool GetMemo(Engine& engine, std::string* line) {
  line->clear();
  MemoFile* memo = CurrentMemo(engine);
  if (memo == nullptr || !memo->reader.active) return false;
  MemoLineReader& reader = memo->reader;
  try {
    for (;;) {
      const size_t brk = reader.pending.find_first_of("\r\n");
      // A CR at the end of what has been read may be the first half of a CR LF still unread.
      const bool decided =
          brk != std::string::npos &&
          (reader.pending[brk] == '\n' || brk + 1 < reader.pending.size() || reader.at_end);
      if (decided) {
        size_t skip = 1;
        if (reader.pending[brk] == '\r' && brk + 1 < reader.pending.size() &&
            reader.pending[brk + 1] == '\n') {
          skip = 2;
        }
        line->assign(reader.pending, 0, brk);
        reader.pending.erase(0, brk + skip);
        return true;
      }
      if (reader.at_end) {
        if (reader.pending.empty()) {
          DestroyBlobDescriptor(engine);
          memo->reader = MemoLineReader{};
          return false;
        }
        line->swap(reader.pending);
        reader.pending.clear();
        return true;
      }
      std::array<char, kScanStep> chunk;
      const int32_t n = ReadBlobStream(engine, chunk.data(), kScanStep);
      if (!memo->blob.open) {  // a read error, already reported
        memo->reader = MemoLineReader{};
        return false;
      }
      if (n <= 0) {
        reader.at_end = true;
      } else {
        reader.pending.append(chunk.data(), static_cast<size_t>(n));
      }
    }
  } catch (const std::bad_alloc&) {
    memo->reader = MemoLineReader{};
    FailBlob(engine, *memo, kErrInsufficientMemory, BlobDetail(engine, *memo, "ReadBlobStream"));
    return false;
  }
}

void InstallMemoTextReader(Engine& engine) {
  // Memo-typed expressions read the memo of a field of the current record line by line.
  engine.memo_text_reader = [](Engine& e, int field, MemoLineSink sink, void* context) {
    const WorkArea* area = CurrentWorkArea(e);
    if (area == nullptr || field < 1 || field > area->dbf.field_count()) return;
    const FieldDesc& f = area->dbf.fields[static_cast<size_t>(field - 1)];
    int64_t block = 0;
    for (int i = 0; i < f.length; ++i) {
      const char c = static_cast<char>(area->dbf.record[f.offset + static_cast<size_t>(i)]);
      if (c >= '0' && c <= '9') block = std::min<int64_t>(block * 10 + (c - '0'), INT32_MAX);
    }
    if (block == 0 || !AssignMemo(e, static_cast<int32_t>(block))) return;
    std::string line;
    while (GetMemo(e, &line)) {
      if (!sink(context, line.data(), line.size())) break;
    }
  };
}

}  // namespace rotu::engine
