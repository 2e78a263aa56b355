#pragma once

#include <cstdint>
#include <string>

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

// Creates (or empties) the memo file `file_name` of a table of `memo_type` with an empty
// header. `caller_tag` names the calling routine in the error detail.
bool CreateMemofile(Engine& engine, const std::string& file_name, uint8_t memo_type,
                    uint16_t block_size, const std::string& caller_tag);

}  // namespace rotu::engine
