#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace rotu::engine {

class Engine;

// ---------------------------------------------------------------------------------------------
// Memo files (.DBT, .FPT): the texts of memo fields, in blocks of the file's block size; block
// 0 holds the header.
//
// dBase III (table type 0x83), "DBT":
//   OFFSET SIZE DESCRIPTION
//      0     4  next free block, little-endian (1 in a new file)
//      4   508  zero
//    512     1  0x1A in a new file (513 bytes long)
// dBase IV (0x8B, 0x8C), "DBT"; a new file is these 24 bytes only:
//      0     4  next free block, little-endian (1 in a new file)
//      4     4  zero
//      8     8  the table's file name without folder and extension, first 8 characters,
//               zero-padded
//     16     2  zero
//     18     2  0x02 0x01
//     20     2  block size, little-endian
//     22     2  zero
// FoxPro (0xF5), "FPT"; the header is always 512 bytes:
//      0     4  next free block, big-endian (511 / block size + 1 in a new file)
//      4     2  zero
//      6     2  block size, big-endian
//      8   504  zero
// ---------------------------------------------------------------------------------------------

// The memo currently being read or written (one per work area).
struct BlobDescriptor {
  bool open = false;
  int mode = 0;                // 1 read, 2 write
  int64_t size = -1;           // data size in bytes, -1 when unknown
  uint64_t data_start = 0;     // file offset of the first data byte
  int header_size = 0;         // block header: 0 or 8
  int64_t position = 0;        // bytes from the data start already read, written or sought
  int32_t first_block = 0;
  int text_state = -1;         // -1 undecided, 0 binary, 1 text (OEM <-> ANSI)
};

// The memo file of an open work area whose table has memo fields.
struct MemoFile {
  platform::File handle;
  std::string file_name;
  uint8_t memo_type = 0;
  uint16_t block_size = 512;
  bool lock_held = false;
  BlobDescriptor blob;
};

// The memo type of the current area's table: its version byte when that is a memo type, else
// the engine's memo type setting.
uint8_t GetMemoType(Engine& engine);

// Opens the memo file of the current area's table (called by USE).
bool OpenMemofile(Engine& engine, const std::string& table_file_name);
// Closes the current area's memo file and releases it.
bool CloseMemofile(Engine& engine);

// Creates (or empties) the memo file `file_name` of a table of `memo_type` with an empty
// header. `caller_tag` names the calling routine in the error detail.
bool CreateMemofile(Engine& engine, const std::string& file_name, uint8_t memo_type,
                    uint16_t block_size, const std::string& caller_tag);

}  // namespace rotu::engine
