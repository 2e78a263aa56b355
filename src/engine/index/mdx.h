#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"

namespace rotu::engine {

class Engine;
struct CompiledExpr;
struct WorkArea;

// ---------------------------------------------------------------------------------------------
// MDX multiple-index files
//
// Little-endian. The file is addressed in 512-byte pages (page * 512 = offset); index blocks
// (tag headers and nodes) are 1024 bytes, two pages, named by their first page. Pages 0..3
// hold the file header and the tag table. Blocks are only ever appended, never freed.
//
// File header (a new file has every other byte zero):
//   OFFSET SIZE DESCRIPTION
//      0     1  version, 2
//      1     3  creation date: year - 1900, month, day
//      4    16  the table's file name without folder and extension, zero-terminated
//     20     2  block size in pages (2)
//     22     2  block size in bytes (1024)
//     24     1  production-index flag (1)
//     25     1  tag table slots (48)
//     26     2  length of a tag table entry (32)
//     28     1  tags in use (1..47)
//     32     4  a page number written on every append, never read back
//     44     3  date of last update: year - 1900, month, day
//
// Tag table: tag i (1..47) at 512 + 32 * i; slot 0 holds only the root of the thread tree.
//      0     4  page of the tag header block
//      4    11  tag name, upper case, zero-terminated
//     15     1  0
//     16     1  left thread: the tag whose name is smaller (0 = none)
//     17     1  right thread: the tag whose name is greater or equal (0 = none); slot 0: root, 1
//     18     1  parent thread (0 for tag 1)
//     19     1  2
//     20     1  key type letter C, N, F or D
//     21    11  zero
//
// Tag header block (1024 bytes; the first 983 are read and written at run time):
//      0     4  page of the root node
//      8     1  key format: 0x10, + 0x08 descending, + 0x40 unique
//      9     1  key type letter
//     12     2  key length (1..100)
//     14     2  maximum keys per node = 1012 / key item length
//     16     2  1 for date keys, else 0
//     18     2  key item length: key length + 4 rounded up to a multiple of 4 (a multiple of 4
//               gets 4 more)
//     23     1  1 for a unique tag
//     24   221  key expression, zero-terminated
//    245     1  1 when the tag has a FOR condition
//    246     1  1 when a record satisfied the FOR condition
//    762   221  FOR condition, zero-terminated
//
// Node (1024 bytes):
//      0     4  number of keys k
//      4     4  zero
//      8        k + 1 key items of the item length: a 4-byte pointer, then the key bytes
//               zero-padded. Leaf: pointer j is a record number and pointer k is 0 (a node is a
//               leaf exactly when pointer k is 0). Interior: pointer j is the page of a child
//               and key j the highest key of its subtree; pointer k is the rightmost child.
// ---------------------------------------------------------------------------------------------

inline constexpr uint32_t kMdxPage = 512;
inline constexpr uint32_t kMdxBlock = 1024;
inline constexpr uint32_t kMdxHeaderBytes = 2048;
inline constexpr uint32_t kMdxMinimumSize = 3072;
inline constexpr size_t kTagHeaderBytes = 983;
inline constexpr int kMaxTags = 47;
inline constexpr int kMaxKeyLength = 100;

// Item length and keys per node for a key length.
int KeyItemLength(int key_length);
int MaxKeysPerNode(int key_length);

// One open index file (shared by the tags of one work area).
struct MdxFile {
  std::string file_name;
  platform::File handle;
  std::array<uint8_t, kMdxHeaderBytes> header{};
  bool header_dirty = false;

  int tag_count() const { return header[28]; }
  // The tag table entry of tag i (1..47), or slot 0.
  uint8_t* entry(int i) { return header.data() + 512 + 32 * i; }
  const uint8_t* entry(int i) const { return header.data() + 512 + 32 * i; }
  std::string TagName(int i) const;
  uint32_t TagHeaderPage(int i) const;
  // Writes the 2048-byte header when it changed; 0 or the OS code.
  platform::OsError FlushHeader();
};

enum class KeyKind : uint8_t { kCharacter, kNumeric, kDate };

// A node with its page, as kept on the descent path.
struct PathNode {
  uint32_t page = 0;
  std::array<uint8_t, kMdxBlock> bytes{};
  int item = 0;  // position in the node
};

// Encodes the key of the current record into `key` (key length bytes); false when it could not
// (the error has been reported).
using KeyMaker = std::function<bool(Engine&, uint8_t* key)>;
// Whether the current record belongs to the tag (its FOR condition).
using ForCondition = std::function<bool(Engine&)>;

// One open tag of a work area.
struct IndexTag {
  int number = 0;  // its number in the tag table
  MdxFile* file = nullptr;
  std::array<uint8_t, kTagHeaderBytes> header{};
  bool header_dirty = false;
  KeyKind kind = KeyKind::kCharacter;
  bool descending = false;
  bool unique = false;
  KeyMaker make_key;
  ForCondition for_condition;  // empty: every record
  // The compiled key expression and FOR condition when the tag made them (freed on close).
  CompiledExpr* key_expr = nullptr;
  CompiledExpr* for_expr = nullptr;
  int key_decimals = 0;
  // The key of the current record, as last made.
  std::array<uint8_t, kMaxKeyLength + 1> current_key{};
  // The position: the nodes from the root to the current leaf.
  std::vector<PathNode> path;
  bool bof = false;
  bool eof = false;

  std::string name() const { return file != nullptr ? file->TagName(number) : ""; }
  uint32_t root() const;
  void set_root(uint32_t page);
  int key_length() const;
  int item_length() const;
  int max_keys() const;
  bool has_for() const { return header[245] != 0; }
  std::string expression() const;
  std::string for_expression() const;
  // Compares two keys by the tag's order (reversed for descending tags).
  int Compare(const uint8_t* a, const uint8_t* b) const;
  // Compares by the key encoding only (never reversed): equality tests.
  int CompareRaw(const uint8_t* a, const uint8_t* b) const;
  // "file [tag: NAME]" for messages.
  std::string Where() const;
};

// The index state of one work area.
struct AreaIndex {
  std::unique_ptr<MdxFile> file;
  // Open tags by slot; slot 1 is the controlling order. Index 0 is unused.
  std::array<std::unique_ptr<IndexTag>, kMaxTags + 1> slots;
  int tag_count = 0;
  bool natural_order = false;
  bool found = false;

  IndexTag* controlling() { return tag_count > 0 && !natural_order ? slots[1].get() : nullptr; }
};

// The current work area's index state, or nullptr when it has no open index.
AreaIndex* CurrentIndex(Engine& engine);

// Node fields.
uint32_t NodeKeys(const uint8_t* node);
uint32_t ItemPointer(const uint8_t* node, int item_length, int j);
const uint8_t* ItemKey(const uint8_t* node, int item_length, int j);
bool IsLeaf(const uint8_t* node, int item_length);

// --- File operations ----------------------------------------------------------------------------
// Creates the file with an empty header when it does not exist (else reads its header); leaves
// it open in `file`.
bool CreateMdxHeader(Engine& engine, const std::string& file_name, MdxFile& file);
bool SetIndexTo(Engine& engine, const std::string& name);
bool OpenIndex(Engine& engine, const std::string& file_name);
int OpenTag(Engine& engine, AreaIndex& index, int number);
bool CloseTag(Engine& engine, AreaIndex& index, int slot);
bool CloseIndex(Engine& engine);
void AddTagEntry(MdxFile& file, const std::string& name, uint32_t header_page, char key_type);
bool RemoveTagEntry(MdxFile& file, const std::string& name);
void RebuildTagThreads(MdxFile& file);
bool SeekAndRead(Engine& engine, IndexTag& tag, uint32_t page, uint8_t* node);
bool SeekAndWrite(Engine& engine, IndexTag& tag, uint32_t page, const uint8_t* node);
bool WriteAnchor(Engine& engine, IndexTag& tag);
bool ReadAnchorNodes(Engine& engine);

// The index file name for SetIndexTo / MakeIndex: the given name with "MDX" when it has no
// extension, or the table's name with "MDX" (the production index).
std::string IndexFileName(Engine& engine, const std::string& name);

}  // namespace rotu::engine
