// MDX files: the header and tag table, tag headers, nodes and the opening and closing of an
// index with its tags.
#include "engine/index/mdx.h"

#include <algorithm>
#include <cstring>

#include "engine/index/index_engine.h"
#include "engine/index/key_expression.h"
#include "engine/index/numeric_key.h"
#include "engine/index/semaphore.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/coding.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace rotu::engine {
namespace {

using platform::kOk;
using platform::OsError;

// Reads up to `width` bytes and stops at the first zero, so a full-width field with no terminator
// still gives `width` characters.
std::string ZeroTerminated(const uint8_t* bytes, size_t width) {
  size_t n = 0;
  while (n < width && bytes[n] != 0)
    ++n;
  return std::string(reinterpret_cast<const char*>(bytes), n);
}

using platform::UpperAscii;

// Reports an error met while opening an index and raises it as the engine exception, whatever
// the reporting switches say.
[[noreturn]] void RaiseOpenError(Engine& engine, uint32_t code, const std::string& detail) {
  // The error is reported first so that LastErrorText holds its text; when that text is empty, the
  // message is built from the code and the detail instead.
  engine.ReportError(code, detail);
  std::string text = engine.LastErrorText();
  if (text.empty()) text = ErrorText(code) + "\r\n" + detail;
  throw EVerorError(text);
}

// The keys are copied out with memcpy, which needs no alignment of the key inside the node buffer;
// a NaN compares neither less nor greater, so it counts as equal.
int CompareDoubles(const uint8_t* a, const uint8_t* b) {
  double x = 0;
  double y = 0;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

// An item is a 4-byte pointer plus the key, rounded up to a multiple of 4: a 10-byte key gives
// (10+4+3)/4*4 = 16.
int KeyItemLength(int key_length) {
  return (key_length + 4 + 3) / 4 * 4;
}

// The number of whole items that fit in 1012 bytes; for 16-byte items that is 1012/16 = 63.
int MaxKeysPerNode(int key_length) {
  return 1012 / KeyItemLength(key_length);
}

// --- MdxFile ----------------------------------------------------------------------------------

std::string MdxFile::TagName(int i) const {
  // A tag entry holds its header page in the first 4 bytes (see TagHeaderPage) and its name in the
  // 11 bytes from offset 4.
  return ZeroTerminated(entry(i) + 4, 11);
}

uint32_t MdxFile::TagHeaderPage(int i) const {
  return platform::LoadLE32(entry(i));
}

// The whole header is written only when it is marked dirty, and the mark is cleared only on
// success, so a later flush writes it again after a failure.
OsError MdxFile::FlushHeader() {
  if (!header_dirty) return kOk;
  const OsError err = handle.Write(0, header.data(), header.size());
  if (err == kOk) header_dirty = false;
  return err;
}

// --- IndexTag ---------------------------------------------------------------------------------

uint32_t IndexTag::root() const {
  // The root page is the first 4 bytes of the tag header; set_root changes it only in memory and
  // marks the header dirty, and WriteAnchor stores it on disk.
  return platform::LoadLE32(header.data());
}

void IndexTag::set_root(uint32_t page) {
  platform::StoreLE32(header.data(), page);
  header_dirty = true;
}

// These sizes are 16-bit little-endian fields of the tag header, which OpenTag checks before any
// node is read.
int IndexTag::key_length() const {
  return platform::LoadLE16(header.data() + 12);
}
int IndexTag::item_length() const {
  return platform::LoadLE16(header.data() + 18);
}
int IndexTag::max_keys() const {
  return platform::LoadLE16(header.data() + 14);
}

// Both expressions are zero-terminated fields of at most 221 bytes in the tag header.
std::string IndexTag::expression() const {
  return ZeroTerminated(header.data() + 24, 221);
}
std::string IndexTag::for_expression() const {
  return ZeroTerminated(header.data() + 762, 221);
}

// Compares by key kind and ignores the tag's direction: numeric keys go through
// CompareNumericKeys, date keys are compared as doubles, and other keys byte by byte over
// key_length. Date and character results are folded to -1, 0 or 1.
int IndexTag::CompareRaw(const uint8_t* a, const uint8_t* b) const {
  switch (kind) {
    case KeyKind::kNumeric:
      return CompareNumericKeys(a, b);
    case KeyKind::kDate:
      return CompareDoubles(a, b);
    default: {
      const int r = std::memcmp(a, b, static_cast<size_t>(key_length()));
      return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
  }
}

// Tree ordering uses this method, so a descending tag flips every comparison; equality tests can
// use CompareRaw because the sign does not matter for them.
int IndexTag::Compare(const uint8_t* a, const uint8_t* b) const {
  const int r = CompareRaw(a, b);
  return descending ? -r : r;
}

std::string IndexTag::Where() const {
  return (file != nullptr ? file->file_name : std::string()) + " [tag: " + name() + "]";
}

// --- Nodes ------------------------------------------------------------------------------------

uint32_t NodeKeys(const uint8_t* node) {
  // A node starts with a 4-byte key count. Items follow from offset 8, each a 4-byte pointer
  // followed by the key, and the pointer in the slot after the last item is the node's trailing
  // pointer.
  return platform::LoadLE32(node);
}

uint32_t ItemPointer(const uint8_t* node, int item_length, int j) {
  return platform::LoadLE32(node + 8 + static_cast<size_t>(j) * static_cast<size_t>(item_length));
}

const uint8_t* ItemKey(const uint8_t* node, int item_length, int j) {
  return node + 8 + static_cast<size_t>(j) * static_cast<size_t>(item_length) + 4;
}

// A node is a leaf when the pointer just past its last item is zero; that slot sits at offset 8 +
// k*item_length, so k must already have been checked against the block size.
bool IsLeaf(const uint8_t* node, int item_length) {
  const uint32_t k = NodeKeys(node);
  return ItemPointer(node, item_length, static_cast<int>(k)) == 0;
}

// Returns the area's index only when one is open with a file; a state without a file counts as no
// index.
AreaIndex* CurrentIndex(Engine& engine) {
  WorkArea* area = CurrentWorkArea(engine);
  if (area == nullptr || !area->index_state) return nullptr;
  auto* index = static_cast<AreaIndex*>(area->index_state.get());
  return index->file ? index : nullptr;
}

// Trims spaces from both ends. An empty name means the table's own MDX, in lower case when the
// table's extension has any lower-case letter (data.dbf gives data.mdx). A name without an
// extension gets .MDX and is made a full path.
std::string IndexFileName(Engine& engine, const std::string& name) {
  std::string trimmed = name;
  while (!trimmed.empty() && trimmed.back() == ' ')
    trimmed.pop_back();
  while (!trimmed.empty() && trimmed.front() == ' ')
    trimmed.erase(0, 1);
  if (trimmed.empty()) {
    WorkArea* area = CurrentWorkArea(engine);
    if (area == nullptr) return "";
    const std::string& table = area->dbf.file_name;
    const std::string ext = platform::Extension(table);
    const bool lower =
        std::any_of(ext.begin(), ext.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return platform::ChangeExtension(table, lower ? "mdx" : "MDX");
  }
  if (!platform::HasExtension(trimmed)) trimmed += ".MDX";
  return platform::FullPath(trimmed);
}

// --- Tag table ----------------------------------------------------------------------------------

void RebuildTagThreads(MdxFile& file) {
  // Clears bytes 16 to 18 of entries 0 to n, then inserts entries 2 to n into a binary tree rooted
  // at entry 1, ordered by their 11-byte names. Byte 16 links to the left child and byte 17 to the
  // right child, with equal names going right; byte 18 holds the parent. Entry 0 gets 1 in byte
  // 17.
  const int n = file.tag_count();
  for (int i = 0; i <= n; ++i) {
    uint8_t* e = file.entry(i);
    e[16] = e[17] = e[18] = 0;
  }
  if (n == 0) return;
  file.entry(0)[17] = 1;
  for (int i = 2; i <= n; ++i) {
    const uint8_t* name = file.entry(i) + 4;
    int at = 1;
    for (;;) {
      uint8_t* node = file.entry(at);
      const bool left = std::memcmp(name, node + 4, 11) < 0;
      uint8_t& link = node[left ? 16 : 17];
      if (link == 0) {
        link = static_cast<uint8_t>(i);
        file.entry(i)[18] = static_cast<uint8_t>(at);
        break;
      }
      at = link;
    }
  }
  file.header_dirty = true;
}

// Compares the first 10 characters of the name in upper case, up to and including the zero after
// them, so "CODE" does not match "CODES". The first match is overwritten by the last entry, the
// last entry is zeroed, header byte 28 gets n-1 and the links are rebuilt.
bool RemoveTagEntry(MdxFile& file, const std::string& name) {
  uint8_t wanted[11] = {};
  const std::string upper = UpperAscii(name.substr(0, 10));
  std::memcpy(wanted, upper.data(), upper.size());
  const int n = file.tag_count();
  for (int i = 1; i <= n; ++i) {
    if (std::memcmp(file.entry(i) + 4, wanted, upper.size() + 1) != 0) continue;
    if (i != n) std::memcpy(file.entry(i), file.entry(n), 32);
    std::memset(file.entry(n), 0, 32);
    file.header[28] = static_cast<uint8_t>(n - 1);
    RebuildTagThreads(file);
    file.header_dirty = true;
    return true;
  }
  return false;
}

// Removing any entry with the same name first keeps names unique. The new entry goes last, with
// its header page, upper-cased name, 2 in byte 19 and the key type in byte 20.
void AddTagEntry(MdxFile& file, const std::string& name, uint32_t header_page, char key_type) {
  RemoveTagEntry(file, name);
  const int n = file.tag_count() + 1;
  file.header[28] = static_cast<uint8_t>(n);
  uint8_t* e = file.entry(n);
  std::memset(e, 0, 32);
  platform::StoreLE32(e, header_page);
  const std::string upper = UpperAscii(name.substr(0, 10));
  std::memcpy(e + 4, upper.data(), upper.size());
  e[19] = 2;
  e[20] = static_cast<uint8_t>(key_type);
  RebuildTagThreads(file);
  file.header_dirty = true;
}

// --- Blocks -------------------------------------------------------------------------------------

bool SeekAndRead(Engine& engine, IndexTag& tag, uint32_t page, uint8_t* node) {
  size_t got = 0;
  // Pages address the file in kMdxPage units, while a node read is kMdxBlock bytes long; a short
  // read counts as a disk read error.
  OsError err = tag.file->handle.Read(uint64_t{page} * kMdxPage, node, kMdxBlock, &got);
  if (err == kOk && got < kMdxBlock) err = platform::kErrDiskRead;
  if (err != kOk) {
    engine.ReportError(err, "Error reading index file: " + tag.Where() + " [SeekAndRead]");
    return false;
  }
  return true;
}

bool SeekAndWrite(Engine& engine, IndexTag& tag, uint32_t page, const uint8_t* node) {
  const OsError err = tag.file->handle.Write(uint64_t{page} * kMdxPage, node, kMdxBlock);
  if (err != kOk) {
    engine.ReportError(err, "Error writing index file: " + tag.Where() + " [SeekAndWrite]");
    return false;
  }
  // After a successful write, every cached path node on the same page takes the new bytes so that
  // later walks see them; the node's own buffer is skipped because memcpy onto itself is not
  // allowed.
  for (PathNode& p : tag.path) {
    if (p.page == page && p.bytes.data() != node) std::memcpy(p.bytes.data(), node, kMdxBlock);
  }
  return true;
}

// Writes kTagHeaderBytes of the in-memory tag header at the tag's header page and clears the dirty
// mark only on success; the MDX file header is left as it is.
bool WriteAnchor(Engine& engine, IndexTag& tag) {
  const OsError err = tag.file->handle.Write(
      uint64_t{tag.file->TagHeaderPage(tag.number)} * kMdxPage, tag.header.data(), kTagHeaderBytes);
  if (err != kOk) {
    engine.ReportError(err, "Error writing index file:  " + tag.Where() + " [WriteAnchor]");
    return false;
  }
  tag.header_dirty = false;
  return true;
}

// Rereads the file header and each open tag's header, and drops each tag's descent path so that
// the next walk reads nodes afresh. No open index counts as success. The first failed read stops
// the work: it is reported with its tag, or with the file name when the file header read failed.
bool ReadAnchorNodes(Engine& engine) {
  AreaIndex* index = CurrentIndex(engine);
  if (index == nullptr) return true;
  MdxFile& file = *index->file;
  size_t got = 0;
  OsError err = file.handle.Read(0, file.header.data(), kMdxHeaderBytes, &got);
  if (err == kOk && got < kMdxHeaderBytes) err = platform::kErrDiskRead;
  for (int slot = 1; slot <= index->tag_count && err == kOk; ++slot) {
    IndexTag& tag = *index->slots[static_cast<size_t>(slot)];
    err = file.handle.Read(uint64_t{file.TagHeaderPage(tag.number)} * kMdxPage, tag.header.data(),
                           kTagHeaderBytes, &got);
    if (err == kOk && got < kTagHeaderBytes) err = platform::kErrDiskRead;
    tag.path.clear();
    if (err != kOk) {
      engine.ReportError(err, "Error reading index file:  " + tag.Where() + " [ReadAnchorNodes]");
      return false;
    }
  }
  if (err != kOk) {
    engine.ReportError(err, "Error reading index file:  " + file.file_name + " [ReadAnchorNodes]");
    return false;
  }
  return true;
}

// --- Creating and opening -------------------------------------------------------------------

bool CreateMdxHeader(Engine& engine, const std::string& file_name, MdxFile& file) {
  // An existing file is opened (shared unless the area is exclusive) and its header is read; a
  // short header counts as a corrupted index. Otherwise a new header is built and written.
  WorkArea* area = CurrentWorkArea(engine);
  const uint8_t mode = (area != nullptr && !area->exclusive) ? platform::kModeReadWriteDenyNone
                                                             : platform::kModeReadWriteDenyAll;
  file.file_name = file_name;
  if (platform::FileExists(file_name)) {
    OsError err = platform::File::Open(file_name, mode, file.handle);
    size_t got = 0;
    if (err == kOk) err = file.handle.Read(0, file.header.data(), kMdxHeaderBytes, &got);
    if (err == kOk && got < kMdxHeaderBytes) err = kErrCorruptedIndex;
    if (err != kOk) {
      file.handle.Close();
      engine.ReportError(err, "Unable to open index: " + file_name + " [CreateMdxHeader]");
      return false;
    }
    return true;
  }
  // The new header holds today's date in bytes 1 to 3 (year minus 1900, modulo 256) and again in
  // bytes 44 to 46, plus up to 15 bytes of the table's base name, without extension, from byte 4;
  // the other constants are written as they stand.
  file.header.fill(0);
  uint8_t* h = file.header.data();
  const platform::LocalDate today = engine.today();
  h[0] = 2;
  h[1] = static_cast<uint8_t>((today.year - 1900) % 256);
  h[2] = static_cast<uint8_t>(today.month);
  h[3] = static_cast<uint8_t>(today.day);
  if (area != nullptr) {
    std::string table = platform::BaseName(area->dbf.file_name);
    if (platform::HasExtension(table))
      table.erase(table.size() - platform::Extension(table).size() - 1);
    std::memcpy(h + 4, table.data(), std::min<size_t>(table.size(), 15));
  }
  platform::StoreLE16(h + 20, 2);
  platform::StoreLE16(h + 22, kMdxBlock);
  h[24] = 1;
  h[25] = 48;
  platform::StoreLE16(h + 26, 32);
  h[44] = h[1];
  h[45] = h[2];
  h[46] = h[3];
  // The file is created and its header written first; only then is it switched to shared mode, and
  // only when the area is not exclusive.
  OsError err = platform::File::Create(file_name, file.handle);
  if (err == kOk) err = file.handle.Write(0, h, kMdxHeaderBytes);
  if (err == kOk && mode == platform::kModeReadWriteDenyNone) {
    err = file.handle.ChangeShareMode(platform::kModeReadWriteDenyNone);
  }
  if (err != kOk) {
    file.handle.Close();
    engine.ReportError(err, "Error writing index file: " + file_name + " [CreateMdxHeader]");
    return false;
  }
  file.header_dirty = false;
  return true;
}

// Any open index is closed first, so a failure leaves the area with none. In a shared area the
// semaphore login comes before the open, and it is undone when the open returns false or throws;
// the rethrow keeps the original exception.
bool SetIndexTo(Engine& engine, const std::string& name) {
  WorkArea* area = CurrentWorkArea(engine);
  if (area == nullptr) {
    engine.ReportError(kErrNoDatabase, "No database in use [SetIndexTo]  WorkArea = " +
                                           std::to_string(engine.current_area()));
    return false;
  }
  CloseIndex(engine);
  const std::string file_name = IndexFileName(engine, name);
  if (!platform::FileExists(file_name)) {
    engine.ReportError(kErrFileNotFound, "SetIndexTo(" + (name.empty() ? file_name : name) + ")");
    return false;
  }
  if (area->exclusive) return OpenIndex(engine, file_name);
  HandleSemafore(engine, SemaphoreAction::kLogin);
  // An index that fails to open leaves no login behind: the area has no index to log out
  // with when it closes, and other stations would take the index for one in use.
  const auto logout = [&engine] {
    try {
      HandleSemafore(engine, SemaphoreAction::kLogout);
    } catch (const EVerorError&) {
      // The open's own failure is the one to report.
    }
  };
  bool opened = false;
  try {
    opened = OpenIndex(engine, file_name);
  } catch (...) {
    logout();
    throw;
  }
  if (!opened) logout();
  return opened;
}

// Opens deny-all for an exclusive area and deny-none otherwise, unless the settings override the
// mode; the header read is bracketed by SetReadSemaphoreProc. A file smaller than kMdxMinimumSize,
// a short header, or a tag count outside 1 to kMaxTags raises a corrupted-index error.
bool OpenIndex(Engine& engine, const std::string& file_name) {
  WorkArea* area = CurrentWorkArea(engine);
  if (area == nullptr) return false;
  auto index = std::make_shared<AreaIndex>();
  index->file = std::make_unique<MdxFile>();
  MdxFile& file = *index->file;
  file.file_name = file_name;
  const std::string where = file_name + " [OpenIndex/Set_Index_To]";
  uint8_t mode =
      area->exclusive ? platform::kModeReadWriteDenyAll : platform::kModeReadWriteDenyNone;
  if (engine.settings.open_mode_override) mode = *engine.settings.open_mode_override;
  OsError err = platform::File::Open(file_name, mode, file.handle);
  if (err != kOk) RaiseOpenError(engine, err, "Unable to open index: " + where);
  uint64_t size = 0;
  file.handle.Size(&size);
  size_t got = 0;
  SetReadSemaphoreProc(engine, true);
  err = file.handle.Read(0, file.header.data(), kMdxHeaderBytes, &got);
  SetReadSemaphoreProc(engine, false);
  if (size < kMdxMinimumSize || err != kOk || got < kMdxHeaderBytes || file.tag_count() < 1 ||
      file.tag_count() > kMaxTags) {
    file.handle.Close();
    RaiseOpenError(engine, kErrCorruptedIndex, "Unable to open index: " + where);
  }
  // The index is installed before its tags are opened. When any tag fails, the expressions of the
  // tags opened so far are freed, the state is reset and the error is raised; kErrInvalidSize gets
  // its own message.
  area->index_state = index;
  const int n = file.tag_count();
  for (int i = 1; i <= n; ++i) {
    const int code = OpenTag(engine, *index, i);
    if (code != 0) {
      // Release what was opened so far, then raise.
      for (int slot = 1; slot <= index->tag_count; ++slot) {
        if (index->slots[static_cast<size_t>(slot)]) {
          IndexTag& tag = *index->slots[static_cast<size_t>(slot)];
          // Tags keep only the expression pointers, so each one is wrapped in a temporary
          // KeyExpression to free it.
          KeyExpression key{tag.key_expr};
          KeyExpression condition{tag.for_expr};
          FreeKeyExpression(engine, key);
          FreeKeyExpression(engine, condition);
        }
      }
      area->index_state.reset();
      const std::string text =
          code == kErrInvalidSize ? "Incorrect key length: Must be 1 to 100. " + where
                                  : "Invalid dBASE key expression or corrupted index file " + where;
      RaiseOpenError(engine, code, text);
    }
  }
  index->natural_order = false;
  // Once every tag is open, the area goes to its top through GoTop, but only when the table has
  // records.
  if (area->dbf.record_count > 0) GoTop(engine);
  return true;
}

int OpenTag(Engine& engine, AreaIndex& index, int number) {
  WorkArea* area = CurrentWorkArea(engine);
  MdxFile& file = *index.file;
  auto tag = std::make_unique<IndexTag>();
  tag->number = number;
  tag->file = &file;
  const uint32_t page = file.TagHeaderPage(number);
  uint64_t size = 0;
  file.handle.Size(&size);
  size_t got = 0;
  // The tag header page must be at least 4 and a whole block from it must lie inside the file;
  // otherwise, or after a short read, the tag is corrupt.
  if (page < 4 || uint64_t{page} * kMdxPage + kMdxBlock > size ||
      file.handle.Read(uint64_t{page} * kMdxPage, tag->header.data(), kTagHeaderBytes, &got) !=
          kOk ||
      got < kTagHeaderBytes) {
    return kErrCorruptedIndex;
  }
  const int key_length = tag->key_length();
  const int item_length = tag->item_length();
  // These bounds keep node access inside the block: the key is 1 to kMaxKeyLength bytes, an item
  // has room for the pointer and the key, and max keys is at most (1012-4)/item_length+1, e.g. 64
  // for 16-byte items.
  if (key_length < 1 || key_length > kMaxKeyLength || item_length < key_length + 4 ||
      item_length > 1012 || tag->max_keys() < 1 || tag->max_keys() > (1012 - 4) / item_length + 1) {
    return kErrCorruptedIndex;
  }
  KeyExpression key;
  // Reporting is off while compiling, so a bad expression ends as kErrCorruptedIndex without a
  // report of its own; the previous setting is restored before any return.
  const bool was_reporting = engine.SetErrorReporting(false);
  const bool compiled = CompileKeyExpression(engine, tag->expression(), &key);
  KeyExpression condition;
  // A FOR condition counts only when the header flags one and its text is not empty, and it must
  // compile to type L.
  const bool has_for = tag->has_for() && !tag->for_expression().empty();
  const bool for_compiled =
      !has_for || CompileKeyExpression(engine, tag->for_expression(), &condition);
  engine.SetErrorReporting(was_reporting);
  if (!compiled || !for_compiled || (has_for && condition.type != 'L')) {
    FreeKeyExpression(engine, key);
    FreeKeyExpression(engine, condition);
    return kErrCorruptedIndex;
  }
  tag->key_expr = key.expr;
  tag->for_expr = condition.expr;
  tag->key_decimals = key.decimals;
  // Only C, N/F and D keys are accepted. Numeric keys must be 12 bytes, and date keys 8, the size
  // of the double they are compared as.
  switch (key.type) {
    case 'C':
      tag->kind = KeyKind::kCharacter;
      break;
    case 'N':
    case 'F':
      tag->kind = KeyKind::kNumeric;
      break;
    case 'D':
      tag->kind = KeyKind::kDate;
      break;
    default:
      FreeKeyExpression(engine, key);
      FreeKeyExpression(engine, condition);
      return kErrCorruptedIndex;
  }
  if ((tag->kind == KeyKind::kNumeric && key_length != 12) ||
      (tag->kind == KeyKind::kDate && key_length != 8)) {
    FreeKeyExpression(engine, key);
    FreeKeyExpression(engine, condition);
    return kErrCorruptedIndex;
  }
  // Header byte 8 gives the descending flag (0x08) and one unique flag (0x40); a nonzero byte 23
  // also makes the tag unique.
  tag->descending = (tag->header[8] & 0x08) != 0;
  tag->unique = (tag->header[8] & 0x40) != 0 || tag->header[23] != 0;
  tag->make_key = MakeExpressionKeyMaker(*tag, key);
  if (has_for) tag->for_condition = MakeExpressionCondition(condition);
  // With records and a character key, the key of an all-blank record is evaluated to check that
  // its length equals the tag's key length; the record buffer is saved and restored around this,
  // and a mismatch gives kErrInvalidSize.
  if (area != nullptr && area->dbf.record_count > 0 && tag->kind == KeyKind::kCharacter) {
    // The key of the blank record must have the length the tag was built with.
    const std::vector<uint8_t> saved = area->dbf.record;
    std::fill(area->dbf.record.begin(), area->dbf.record.end(), ' ');
    std::string_view text;
    double number_value = 0;
    const bool evaluated = EvaluateKeyExpression(engine, key, &text, &number_value);
    area->dbf.record = saved;
    if (!evaluated || static_cast<int>(text.size()) != key_length) {
      FreeKeyExpression(engine, key);
      FreeKeyExpression(engine, condition);
      return kErrInvalidSize;
    }
  }
  // With no records, the tag starts at both ends with a blank current key.
  if (area == nullptr || area->dbf.record_count == 0) {
    tag->bof = tag->eof = true;
    std::fill(tag->current_key.begin(), tag->current_key.end(), ' ');
  }
  index.slots[static_cast<size_t>(number)] = std::move(tag);
  // tag_count is the highest slot opened so far, which the loops in OpenIndex and ReadAnchorNodes
  // walk up to.
  index.tag_count = std::max(index.tag_count, number);
  return 0;
}

// A dirty tag header is written back before the tag goes; in a shared area the write is bracketed
// by LockRange calls, and a failed lock skips the write. Expressions are freed and the slot is
// emptied even when writing fails, and the result shows any failure.
bool CloseTag(Engine& engine, AreaIndex& index, int slot) {
  std::unique_ptr<IndexTag>& held = index.slots[static_cast<size_t>(slot)];
  if (!held) return true;
  IndexTag& tag = *held;
  WorkArea* area = CurrentWorkArea(engine);
  bool ok = true;
  if (tag.header_dirty) {
    const bool shared = area != nullptr && !area->exclusive;
    if (shared && LockRange(engine, tag.file->handle, 0, 1, true) != kOk) {
      engine.ReportError(kErrSemaphore,
                         "Could not lock index for writing anchor node " + tag.Where());
      ok = false;
    } else {
      ok = WriteAnchor(engine, tag);
      if (shared && LockRange(engine, tag.file->handle, 0, 1, false) != kOk) {
        engine.ReportError(kErrSemaphore,
                           "Could not unlock index after writing anchor node " + tag.Where());
        ok = false;
      }
    }
  }
  KeyExpression key{tag.key_expr};
  KeyExpression condition{tag.for_expr};
  FreeKeyExpression(engine, key);
  FreeKeyExpression(engine, condition);
  held.reset();
  return ok;
}

// Each slot up to kMaxTags is closed, with the call placed before `&& ok` so that one failure does
// not skip later closes. Then the file header is flushed and the handle closed, and a shared area
// logs out of the semaphore. The state is reset whatever failed.
bool CloseIndex(Engine& engine) {
  WorkArea* area = CurrentWorkArea(engine);
  if (area == nullptr || !area->index_state) return true;
  auto* index = static_cast<AreaIndex*>(area->index_state.get());
  bool ok = true;
  for (int slot = 1; slot <= kMaxTags; ++slot)
    ok = CloseTag(engine, *index, slot) && ok;
  if (index->file) {
    const OsError flush = index->file->FlushHeader();
    const OsError err = index->file->handle.Close();
    if (flush != kOk || err != kOk) {
      engine.ReportError(flush != kOk ? flush : err,
                         "Error closing index file:  " + index->file->file_name);
      ok = false;
    }
    if (!area->exclusive) HandleSemafore(engine, SemaphoreAction::kLogout);
  }
  area->index_state.reset();
  return ok;
}

}  // namespace rotu::engine
