#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace rotu::engine {

class Engine;

// ---------------------------------------------------------------------------------------------
// Memo files (.DBT, .FPT): the texts of memo fields, in blocks of the file's block size; block
// n starts at n * block size and block 0 holds the header. A table record keeps only the first
// block number of its memo, as ten right-aligned digits; a memo occupies consecutive blocks from
// there.
//
// dBase III (table type 0x83), "DBT"; the block size is always 512:
//   OFFSET SIZE DESCRIPTION
//      0     4  next free block, little-endian (1 in a new file)
//      4   508  zero
//    512     1  0x1A in a new file (513 bytes long)
//   A memo block is either a dBase IV block (below) or plain text from the block's first byte
//   up to the first 0x1A; its length is not stored.
//
// dBase IV (0x8B, 0x8C), "DBT"; a new file is these 24 bytes only:
//      0     4  next free block, little-endian (1 in a new file)
//      4     4  zero
//      8     8  the table's file name without folder and extension, first 8 characters,
//               zero-padded
//     16     2  zero
//     18     2  0x02 0x01
//     20     2  block size, little-endian (0: the engine's memo block size)
//     22     2  zero
//   Memo block: FF FF 08 00, then the memo length + 8 (little-endian 32 bits), then the memo.
//   Other programs may chain released blocks from the header's first word (next run, run
//   length); the engine never reuses them.
//
// FoxPro (0xF5), "FPT"; the header is always 512 bytes:
//      0     4  next free block, big-endian (511 / block size + 1 in a new file)
//      4     2  zero
//      6     2  block size, big-endian (0: the engine's memo block size)
//      8   504  zero
//   Memo block: the block type (big-endian 32 bits: 1 text when written here, ignored when
//   read), the memo length (big-endian 32 bits), then the memo.
//
// The engine writes every new memo at the end of the file, in the 8-byte block form of its
// type (the dBase IV form in dBase III files too), and never rewrites a memo in place. In a
// dBase III table it stores the block number negated; readers take the absolute value.
// ---------------------------------------------------------------------------------------------

enum class BlobMode : int { kNone = 0, kRead = 1, kWrite = 2 };

// Text states of a blob: translated between OEM and ANSI, or not, or decided by the first bytes
// read or written (IsTextData).
inline constexpr int kTextUndecided = -1;
inline constexpr int kTextBinary = 0;
inline constexpr int kText = 1;

// The memo currently being read or written (one per work area).
struct BlobDescriptor {
  bool open = false;
  BlobMode mode = BlobMode::kNone;
  int64_t size = -1;        // data size in bytes, -1 when unknown
  uint64_t data_start = 0;  // file offset of the first data byte
  int header_size = 0;      // block header: 0 or 8
  int64_t position = 0;     // bytes from the data start already read, written or sought
  int64_t first_block = 0;  // always positive (the absolute value of the stored number)
  int text_state = kTextUndecided;
};

// State of the memo text reader (AssignMemo / GetMemo).
struct MemoLineReader {
  bool active = false;
  bool at_end = false;  // everything has been read from the blob
  std::string pending;  // read but not yet returned
};

// The memo file of an open work area whose table has memo fields.
struct MemoFile {
  platform::File handle;
  std::string file_name;
  uint8_t memo_type = 0;
  uint16_t block_size = 512;
  bool lock_held = false;
  BlobDescriptor blob;
  MemoLineReader reader;
};

// Every routine below acts on the memo file of the current work area.

// The memo type of the current area's table: its version byte when that is a memo type, else
// the engine's memo type setting (also when no table is in use).
uint8_t GetMemoType(Engine& engine);

// Creates (or empties) the memo file `file_name` of a table of `memo_type` with an empty
// header; the memo extension is added when the name has none. `caller_tag` names the calling
// routine in the error detail.
bool CreateMemofile(Engine& engine, const std::string& file_name, uint8_t memo_type,
                    uint16_t block_size, const std::string& caller_tag);
// Opens the memo file of the current area's table (called by USE).
bool OpenMemofile(Engine& engine, const std::string& table_file_name);
// Closes the current area's memo file and releases it.
bool CloseMemofile(Engine& engine);

// The memo-file lock: one byte at offset 10 of the memo file, taken by a writer from the start
// of a memo write to its completion, so that two stations never append at the same place. Does
// nothing (and succeeds) for exclusive tables and with locking disabled.
inline constexpr uint32_t kMemoLockOffset = 10;
inline constexpr int kMemoLockAttempts = 11;
bool LockMemo(Engine& engine);
bool UnlockMemo(Engine& engine);

// Takes the memo lock and pads the file with zeros to a whole number of blocks; returns the
// end offset where a new memo starts (513 for a new dBase III file, whose end marker the first
// memo overwrites), or 0 on failure (reported; the lock is then released).
uint64_t LockMemoPadAndSeekEOF(Engine& engine, const std::string& caller_tag);
// dBase IV files: marks an allocation of open length at the end of the file (next-free word
// 0x7FFFFFFF) and returns its first block, the file's block count; 0 on failure.
// REQUIRES: the memo lock is held and the file padded (LockMemoPadAndSeekEOF).
int32_t AllocateMemoBlocks(Engine& engine, const std::string& caller_tag);
// Sets the header's next-free block to the file's block count (rounded up), then releases the
// memo lock.
bool UpdateMemoHeader(Engine& engine);
// Writes the 8-byte block header of a memo of `length` bytes at block `block`.
bool WriteGroupHeader(Engine& engine, int64_t block, uint32_t length);

// A run of bytes is text when every byte is 32 or above, or a tab, line feed, carriage return
// or one of the OEM glyph bytes 15, 20, 21; an empty run is text.
bool IsTextData(const uint8_t* bytes, size_t count);

// Blob streams over one memo of the current area: CreateBlobDescriptor once, any number of
// reads, writes and seeks, then DestroyBlobDescriptor. Opening a new descriptor discards the
// previous one without completing it.
//
// Read mode opens the memo at `block` (its absolute value; 0 is an empty memo) and returns
// `block`, or 0 on failure. Write mode takes the memo lock and starts a new memo at the end of
// the file (the old `block` is neither reused nor released); it returns the new block number,
// negated for a dBase III table, which the caller stores in the record, or 0 on failure.
// `text_state` is the state wanted: kTextUndecided for OEM tables, kTextBinary otherwise.
int32_t CreateBlobDescriptor(Engine& engine, int32_t block, BlobMode mode, int text_state);
// Reads up to `count` bytes from the current position; returns how many (0 at the end).
int32_t ReadBlobStream(Engine& engine, void* buffer, int32_t count);
// Writes `count` bytes at the current position; returns `count`, or 0 on failure.
int32_t WriteBlobStream(Engine& engine, const void* buffer, int32_t count);
// origin 0: from the start, 1: from the current position, 2: from the end (a dBase III text
// memo is read to its 0x1A to learn its length). Returns the new position.
int64_t SeekBlobStream(Engine& engine, int64_t offset, int origin);
// Ends a read; completes a write (block header, next-free block, flush, memo lock released).
bool DestroyBlobDescriptor(Engine& engine);

// The text state a memo of the current settings wants: undecided for OEM tables, binary for
// ANSI ones.
int WantedTextState(const Engine& engine);

// A whole memo through a blob stream: `*text` receives memo `block` of the current area.
bool ReadMemo(Engine& engine, int32_t block, int text_state, std::string* text);
// Writes `data` as a new memo and sets `*new_block` to the number the record must store; empty
// data writes nothing and gives 0 (no memo).
bool WriteMemo(Engine& engine, int32_t old_block, std::string_view data, int text_state,
               int32_t* new_block);

// The memo text reader: the memo of block `block` of the current area, read line by line. A
// line ends at CR LF, LF or CR, which are not part of it; a text that does not end with a line
// break still gives its last line. GetMemo returns false once every line has been given.
bool AssignMemo(Engine& engine, int32_t block);
bool GetMemo(Engine& engine, std::string* line);

// Installs the memo text reader that memo-typed expressions read through (done when an engine
// starts).
void InstallMemoTextReader(Engine& engine);

}  // namespace rotu::engine
