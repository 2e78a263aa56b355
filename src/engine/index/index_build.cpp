// Building tags: every record's key is collected in memory (in sorted runs spilled to "TZP"
// temporary files when the table is large), sorted with equal keys in record order, and the
// tree is filled bottom-up so that every node but the last of each level is full.
#include <algorithm>
#include <cstring>
#include <numeric>

#include "engine/index/engine_state.h"
#include "engine/index/index_engine.h"
#include "engine/index/semaphore.h"
#include "engine/table/dbf.h"
#include "engine/table/engine.h"
#include "engine/table/file_helpers.h"
#include "engine/table/workarea.h"
#include "platform/coding.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace rotu::engine {
namespace {

using platform::kOk;
using platform::OsError;

// Keys kept in memory before a sorted run is written out (bytes of key + record number).
constexpr size_t kRunBytes = 64u << 20;

// Keys of one build: fixed-size entries of key bytes followed by the record number.
class KeyRuns {
 public:
  KeyRuns(Engine& engine, const IndexTag& tag)
      : engine_(engine),
        tag_(tag),
        key_length_(static_cast<size_t>(tag.key_length())),
        entry_(key_length_ + 4) {}
  ~KeyRuns() {
    for (const std::string& file : run_files_)
      EraseFile(engine_, file);
  }

  bool Add(const uint8_t* key, int32_t record) {
    const size_t at = pool_.size();
    pool_.resize(at + entry_);
    std::memcpy(pool_.data() + at, key, key_length_);
    platform::StoreLE32(pool_.data() + at + key_length_, static_cast<uint32_t>(record));
    if (pool_.size() >= kRunBytes) return Spill();
    return true;
  }

  // Calls `take(key, record)` for every key in order; false after a reported failure.
  template <typename Take>
  bool Drain(Take take) {
    SortPool();
    if (run_files_.empty()) {
      for (size_t i : order_) {
        const uint8_t* e = pool_.data() + i * entry_;
        if (!take(e, static_cast<int32_t>(platform::LoadLE32(e + key_length_)))) return false;
      }
      return true;
    }
    if (!pool_.empty() && !Spill()) return false;
    return Merge(take);
  }

 private:
  bool Less(const uint8_t* a, const uint8_t* b) const {
    const int r = tag_.Compare(a, b);
    if (r != 0) return r < 0;
    return platform::LoadLE32(a + key_length_) < platform::LoadLE32(b + key_length_);
  }

  void SortPool() {
    order_.resize(pool_.size() / entry_);
    std::iota(order_.begin(), order_.end(), size_t{0});
    std::sort(order_.begin(), order_.end(), [this](size_t a, size_t b) {
      return Less(pool_.data() + a * entry_, pool_.data() + b * entry_);
    });
  }

  bool Spill() {
    SortPool();
    const std::string name = UniqueFilename(engine_);
    if (name.empty()) return false;
    run_files_.push_back(name);
    platform::File file;
    OsError err = platform::File::Open(name, platform::kModeReadWriteDenyAll, file);
    std::vector<uint8_t> sorted(pool_.size());
    for (size_t i = 0; i < order_.size(); ++i) {
      std::memcpy(sorted.data() + i * entry_, pool_.data() + order_[i] * entry_, entry_);
    }
    if (err == kOk) err = file.Write(0, sorted.data(), sorted.size());
    if (err != kOk) {
      engine_.ReportError(err, " [MakeIndex]");
      return false;
    }
    pool_.clear();
    order_.clear();
    return true;
  }

  template <typename Take>
  bool Merge(Take take) {
    struct Run {
      platform::File file;
      std::vector<uint8_t> buffer;
      size_t at = 0;
      size_t size = 0;
      uint64_t offset = 0;
    };
    constexpr size_t kBuffer = 1u << 20;
    std::vector<Run> runs(run_files_.size());
    const auto refill = [&](Run& run) {
      run.buffer.resize(kBuffer / entry_ * entry_);
      size_t got = 0;
      const OsError err = run.file.Read(run.offset, run.buffer.data(), run.buffer.size(), &got);
      run.offset += got;
      run.at = 0;
      run.size = got / entry_ * entry_;
      return err;
    };
    for (size_t i = 0; i < runs.size(); ++i) {
      OsError err =
          platform::File::Open(run_files_[i], platform::kModeReadOnlyDenyAll, runs[i].file);
      if (err == kOk) err = refill(runs[i]);
      if (err != kOk) {
        engine_.ReportError(err, " [MakeIndex]");
        return false;
      }
    }
    for (;;) {
      Run* best = nullptr;
      for (Run& run : runs) {
        if (run.at >= run.size) continue;
        if (best == nullptr || Less(run.buffer.data() + run.at, best->buffer.data() + best->at)) {
          best = &run;
        }
      }
      if (best == nullptr) return true;
      const uint8_t* e = best->buffer.data() + best->at;
      if (!take(e, static_cast<int32_t>(platform::LoadLE32(e + key_length_)))) return false;
      best->at += entry_;
      if (best->at >= best->size) {
        const OsError err = refill(*best);
        if (err != kOk) {
          engine_.ReportError(err, " [MakeIndex]");
          return false;
        }
      }
    }
  }

  Engine& engine_;
  const IndexTag& tag_;
  size_t key_length_;
  size_t entry_;
  std::vector<uint8_t> pool_;
  std::vector<size_t> order_;
  std::vector<std::string> run_files_;
};

// Writes the sorted keys into nodes from the leaves up. A level's node is written when it is
// full and another item comes; its (page, highest key) goes to the level above.
class TreeWriter {
 public:
  TreeWriter(Engine& engine, IndexTag& tag) : engine_(engine), tag_(tag) {}

  bool Add(const uint8_t* key, int32_t record) {
    return AddItem(0, static_cast<uint32_t>(record), key);
  }

  // Writes what is left; returns the root page (0 after a reported failure).
  uint32_t Finish() {
    if (levels_.empty()) levels_.emplace_back();
    // The leaf, even an empty one.
    std::array<uint8_t, kMaxKeyLength> highest{};
    if (!levels_[0].keys.empty()) highest = levels_[0].keys.back();
    uint32_t last = Write(levels_[0], 0);
    if (last == 0) return 0;
    // Each upper level that was used takes the node just written as its last child, which
    // becomes its rightmost pointer (a full level is written out first and its item goes up).
    for (size_t level = 1; level < levels_.size(); ++level) {
      if (levels_[level].keys.empty()) break;
      if (!AddItem(level, last, highest.data())) return 0;
      Level& at = levels_[level];
      highest = at.keys.back();
      const uint32_t right = at.pointers.back();
      at.keys.pop_back();
      at.pointers.pop_back();
      last = Write(at, right);
      if (last == 0) return 0;
    }
    return last;
  }

 private:
  struct Level {
    std::vector<uint32_t> pointers;
    std::vector<std::array<uint8_t, kMaxKeyLength>> keys;
  };

  bool AddItem(size_t level, uint32_t pointer, const uint8_t* key) {
    if (levels_.size() <= level) levels_.resize(level + 1);
    Level& at = levels_[level];
    // A leaf is full at the maximum keys. An interior node is full at as many children, the
    // last of them its rightmost: other dBase software (Free Pascal's TDbf) reads the rightmost
    // pointer as a whole key item, which must lie inside the node's block, and loses its way in
    // a tree whose interior nodes hold the maximum keys besides.
    const size_t capacity = static_cast<size_t>(tag_.max_keys());
    if (at.keys.size() >= capacity) {
      std::array<uint8_t, kMaxKeyLength> highest = at.keys.back();
      uint32_t right = 0;
      if (level > 0) {
        right = at.pointers.back();
        at.pointers.pop_back();
        at.keys.pop_back();
      }
      const uint32_t page = Write(at, right);
      if (page == 0) return false;
      if (!AddItem(level + 1, page, highest.data())) return false;
    }
    Level& fresh = levels_[level];
    fresh.pointers.push_back(pointer);
    fresh.keys.emplace_back();
    std::memcpy(fresh.keys.back().data(), key, static_cast<size_t>(tag_.key_length()));
    return true;
  }

  // Writes a level's node at the end of the file and empties the level; 0 on failure.
  uint32_t Write(Level& level, uint32_t right) {
    std::array<uint8_t, kMdxBlock> node{};
    const auto item_length = static_cast<size_t>(tag_.item_length());
    const auto key_length = static_cast<size_t>(tag_.key_length());
    platform::StoreLE32(node.data(), static_cast<uint32_t>(level.keys.size()));
    for (size_t j = 0; j < level.keys.size(); ++j) {
      uint8_t* item = node.data() + 8 + j * item_length;
      platform::StoreLE32(item, level.pointers[j]);
      std::memcpy(item + 4, level.keys[j].data(), key_length);
    }
    platform::StoreLE32(node.data() + 8 + level.keys.size() * item_length, right);
    uint64_t size = 0;
    tag_.file->handle.Size(&size);
    size = (size + kMdxBlock - 1) / kMdxBlock * kMdxBlock;
    const OsError err = tag_.file->handle.Write(size, node.data(), node.size());
    if (err != kOk) {
      engine_.ReportError(err,
                          "Error writing index file: " + tag_.file->file_name + " [MakeIndex]");
      return 0;
    }
    level.pointers.clear();
    level.keys.clear();
    return static_cast<uint32_t>(size / kMdxPage);
  }

  Engine& engine_;
  IndexTag& tag_;
  std::vector<Level> levels_;
};

// Reads every record of the current area in large blocks and hands it to `visit` as the
// current record (raw buffer translated as the table engine does).
template <typename Visit>
bool ForEachRecord(Engine& engine, WorkArea& area, Visit visit) {
  DbfFile& dbf = area.dbf;
  RefreshRecCount(area);
  const int32_t count = dbf.record_count;
  const size_t length = dbf.record_length;
  const size_t per_block = std::max<size_t>(1, (256u << 10) / length);
  std::vector<uint8_t> block(per_block * length);
  for (int32_t first = 1; first <= count; first += static_cast<int32_t>(per_block)) {
    const size_t records = std::min<size_t>(per_block, static_cast<size_t>(count - first + 1));
    size_t got = 0;
    const OsError err =
        dbf.handle.Read(dbf.RecordOffset(first), block.data(), records * length, &got);
    if (err != kOk || got < records * length) {
      engine.ReportError(err != kOk ? err : uint32_t{kErrUnexpectedEof},
                         "File:  " + dbf.file_name + "  [MakeIndex]");
      return false;
    }
    for (size_t r = 0; r < records; ++r) {
      std::memcpy(dbf.record.data(), block.data() + r * length, length);
      TranslateRecord(engine, dbf, TranslateDirection::kFromFile, dbf.record.data());
      dbf.current_record = first + static_cast<int32_t>(r);
      if (!visit(dbf.current_record)) return false;
    }
  }
  return true;
}

// A tag definition checked and compiled for a build.
struct PreparedTag {
  std::string name;
  std::string expression;
  std::string condition;
  KeyExpression key;
  KeyExpression for_expr;
  char type = 'C';
  KeyKind kind = KeyKind::kCharacter;
  int key_length = 0;
};

void Release(Engine& engine, PreparedTag& tag) {
  FreeKeyExpression(engine, tag.key);
  FreeKeyExpression(engine, tag.for_expr);
}

// Checks a definition as the build takes it: its name, the lengths of its texts, a FOR condition
// that compiles to a logical value, a key expression that compiles to a character, numeric or
// date value, and the key's length (for a character key, as evaluated on the current record).
// False after reporting the first fault; nothing stays compiled then.
bool PrepareTag(Engine& engine, const TagDef& def, PreparedTag* out) {
  PreparedTag& tag = *out;
  tag.name = platform::Trim(def.name).substr(0, 10);
  tag.expression = platform::Trim(def.expression);
  tag.condition = platform::Trim(def.for_condition);
  if (tag.name.empty()) {
    engine.ReportError(kErrInvalidParameter, "Invalid tag name [AddIndexTag()]");
    return false;
  }
  if (tag.expression.size() > 220 || tag.condition.size() > 220) {
    engine.ReportError(300, "Expression length exceeds 100 bytes [AddIndexTag()]");
    return false;
  }
  if (!tag.condition.empty()) {
    if (!CompileKeyExpression(engine, tag.condition, &tag.for_expr)) return false;
    if (tag.for_expr.type != 'L') {
      Release(engine, tag);
      engine.ReportError(kErrInternal, "Wrong parser return type [AddIndexTag()]");
      return false;
    }
  }
  if (!CompileKeyExpression(engine, tag.expression, &tag.key)) {
    Release(engine, tag);
    return false;
  }
  tag.type = tag.key.type;
  switch (tag.type) {
    case 'C': {
      tag.kind = KeyKind::kCharacter;
      // The length of the key of the current record.
      std::string_view text;
      double number = 0;
      if (!EvaluateKeyExpression(engine, tag.key, &text, &number)) {
        Release(engine, tag);
        return false;
      }
      tag.key_length = static_cast<int>(text.size());
      break;
    }
    case 'N':
    case 'F':
      tag.kind = KeyKind::kNumeric;
      tag.key_length = 12;
      break;
    case 'D':
      tag.kind = KeyKind::kDate;
      tag.key_length = 8;
      break;
    default:
      Release(engine, tag);
      engine.ReportError(kErrInternal, "Wrong parser return type [AddIndexTag()]");
      return false;
  }
  if (tag.key_length < 1 || tag.key_length > kMaxKeyLength) {
    Release(engine, tag);
    engine.ReportError(kErrInvalidSize, "Incorrect key length: Must be 1 to 100. [AddIndexTag()]");
    return false;
  }
  return true;
}

// An index file holds at most 47 tags; a name already in it takes its entry over.
bool RoomForTags(Engine& engine, const MdxFile* file, const std::vector<std::string>& names,
                 const char* routine) {
  std::vector<std::string> all;
  if (file != nullptr) {
    for (int i = 1; i <= file->tag_count(); ++i)
      all.push_back(file->TagName(i));
  }
  for (const std::string& name : names) {
    const std::string upper = platform::UpperAscii(platform::Trim(name).substr(0, 10));
    if (std::find(all.begin(), all.end(), upper) == all.end()) all.push_back(upper);
  }
  if (all.size() <= static_cast<size_t>(kMaxTags)) return true;
  engine.ReportError(kErrInvalidParameter, "Too many tags: an index file holds at most " +
                                               std::to_string(kMaxTags) + " [" + routine + "]");
  return false;
}

}  // namespace

bool AddIndexTag(Engine& engine, const TagDef& def, bool exclusive) {
  WorkArea* area = CurrentWorkArea(engine);
  AreaIndex* index = area != nullptr ? static_cast<AreaIndex*>(area->index_state.get()) : nullptr;
  if (area == nullptr || index == nullptr || !index->file) {
    engine.ReportError(
        kErrIndexNotOpen,
        "Index not open. (DBF=" + (area != nullptr ? area->dbf.file_name : std::string()) +
            ") [AddIndexTag()]");
    return false;
  }
  MdxFile& file = *index->file;
  if (!RoomForTags(engine, &file, {def.name}, "AddIndexTag()")) return false;
  PreparedTag prepared;
  if (!PrepareTag(engine, def, &prepared)) return false;
  const std::string& name = prepared.name;
  const std::string& expression = prepared.expression;
  const std::string& condition = prepared.condition;
  const KeyExpression& key = prepared.key;
  const KeyExpression& for_expr = prepared.for_expr;
  const char type = prepared.type;
  const int key_length = prepared.key_length;
  const auto release = [&] { Release(engine, prepared); };
  // Exclusive use for the build, when asked: the table's handle takes deny-all in place.
  const bool reopen = exclusive && !area->exclusive;
  if (reopen && area->dbf.handle.ChangeShareMode(platform::kModeReadWriteDenyAll) != kOk) {
    release();
    engine.ReportError(225, area->dbf.file_name + " MakeIndex(" + file.file_name + ")");
    return false;
  }
  const auto finish = [&](bool ok) {
    release();
    if (reopen && area->dbf.handle.ChangeShareMode(area->dbf.open_mode) != kOk) {
      engine.ReportError(kErrDiskRead, "Cannot_Reopen_Database_Sharable " + area->dbf.file_name);
      return false;
    }
    return ok;
  };

  IndexTag tag;
  tag.file = &file;
  tag.number = 0;
  tag.kind = prepared.kind;
  tag.descending = def.descending;
  tag.unique = def.unique;
  tag.key_decimals = key.decimals;
  uint8_t* h = tag.header.data();
  h[8] = static_cast<uint8_t>(0x10 | (def.descending ? 0x08 : 0) | (def.unique ? 0x40 : 0));
  h[9] = static_cast<uint8_t>(type == 'F' ? 'F' : type);
  platform::StoreLE16(h + 12, static_cast<uint16_t>(key_length));
  platform::StoreLE16(h + 14, static_cast<uint16_t>(MaxKeysPerNode(key_length)));
  platform::StoreLE16(h + 16, tag.kind == KeyKind::kDate ? 1 : 0);
  platform::StoreLE16(h + 18, static_cast<uint16_t>(KeyItemLength(key_length)));
  h[23] = def.unique ? 1 : 0;
  std::memcpy(h + 24, expression.data(), expression.size());
  if (!condition.empty()) {
    h[245] = 1;
    std::memcpy(h + 762, condition.data(), condition.size());
  }
  tag.make_key = MakeExpressionKeyMaker(tag, key);
  ForCondition passes;
  if (!condition.empty()) passes = MakeExpressionCondition(for_expr);

  const int32_t saved_record = area->dbf.current_record;
  KeyRuns runs(engine, tag);
  std::array<uint8_t, kMaxKeyLength> key_bytes{};
  const IndexSettings& settings = IndexState(engine).index;
  RefreshRecCount(*area);
  const int32_t interval =
      std::max<int32_t>(1, area->dbf.record_count / std::max(1, settings.progress_steps) * 2);
  bool some_passed = false;
  const bool read = ForEachRecord(engine, *area, [&](int32_t record) {
    if (settings.progress && record % interval == 0) settings.progress();
    if (passes && !passes(engine)) return true;
    some_passed = true;
    if (!tag.make_key(engine, key_bytes.data())) return false;
    return runs.Add(key_bytes.data(), record);
  });
  bool ok = read;
  uint32_t root = 0;
  if (ok) {
    TreeWriter writer(engine, tag);
    bool first = true;
    std::array<uint8_t, kMaxKeyLength> previous{};
    ok = runs.Drain([&](const uint8_t* k, int32_t record) {
      if (def.unique && !first && tag.CompareRaw(k, previous.data()) == 0) return true;
      first = false;
      std::memcpy(previous.data(), k, static_cast<size_t>(key_length));
      return writer.Add(k, record);
    });
    if (ok) root = writer.Finish();
    ok = ok && root != 0;
  }
  // Back to the record the area was on.
  if (saved_record >= 1 && saved_record <= area->dbf.record_count) {
    GetDbfRecord(engine, area->dbf, saved_record);
  } else {
    area->dbf.current_record = saved_record;
  }
  if (!ok) return finish(false);

  platform::StoreLE32(h, root);
  h[246] = (!condition.empty() && some_passed) ? 1 : 0;
  uint64_t size = 0;
  file.handle.Size(&size);
  size = (size + kMdxBlock - 1) / kMdxBlock * kMdxBlock;
  std::array<uint8_t, kMdxBlock> block{};
  std::memcpy(block.data(), h, kTagHeaderBytes);
  const OsError err = file.handle.Write(size, block.data(), block.size());
  if (err != kOk) {
    engine.ReportError(err, "Error writing index file: " + file.file_name + " [MakeIndex]");
    return finish(false);
  }
  AddTagEntry(file, name, static_cast<uint32_t>(size / kMdxPage), type == 'F' ? 'F' : type);
  platform::StoreLE32(file.header.data() + 32, root + 2);
  file.header_dirty = true;
  const OsError flush = file.FlushHeader();
  if (flush != kOk) {
    engine.ReportError(flush, "Error writing index file: " + file.file_name + " [MakeIndex]");
    return finish(false);
  }
  return finish(true);
}

bool MakeIndex(Engine& engine, const std::vector<TagDef>& tags, const std::string& file_name) {
  WorkArea* area = CurrentWorkArea(engine);
  if (area == nullptr) {
    engine.ReportError(kErrNoDatabase, "No database in use [MakeIndex]  WorkArea = " +
                                           std::to_string(engine.current_area()));
    return false;
  }
  const std::string name = IndexFileName(engine, file_name);
  // Every definition is checked before anything is closed or deleted: a tag that cannot be
  // built refuses the build, and the index in use stays as it is.
  std::vector<std::string> names;
  for (const TagDef& def : tags) {
    PreparedTag prepared;
    if (!PrepareTag(engine, def, &prepared)) return false;
    Release(engine, prepared);
    names.push_back(def.name);
  }
  if (!RoomForTags(engine, nullptr, names, "MakeIndex")) return false;

  // The index in use, to be opened again when the old file cannot be replaced.
  std::string open_file;
  std::string open_order;
  bool natural = false;
  if (AreaIndex* open = CurrentIndex(engine)) {
    open_file = open->file->file_name;
    natural = open->natural_order;
    if (open->tag_count > 0) open_order = open->slots[1]->name();
  }
  const auto refused = [&](uint32_t code, const std::string& detail) {
    engine.ReportError(code, detail);
    if (!open_file.empty()) {
      const uint16_t saved = engine.ErrorCode();
      try {
        if (SetIndexTo(engine, open_file) && !open_order.empty()) {
          SetOrderToTag(engine, open_order);
          if (natural) Set_Order_To(engine, 0);
        }
      } catch (const EVerorError&) {
        // It opened before; the failure is reported.
      }
      engine.SetIoResult(saved);
    }
    return false;
  };
  CloseIndex(engine);
  // A shared table whose index other stations hold open cannot lose it: take the table for
  // exclusive use first (which fails while anyone else has the table open).
  bool reopened = false;
  if (platform::FileExists(name)) {
    OsError err = platform::DeleteFile(name);
    if ((err == platform::kErrAccessDenied || err == platform::kErrSharingViolation) &&
        !area->exclusive) {
      if (area->dbf.handle.ChangeShareMode(platform::kModeReadWriteDenyAll) != kOk) {
        return refused(225, area->dbf.file_name + " MakeIndex(" + name + ")");
      }
      reopened = true;
      err = platform::DeleteFile(name);
    }
    if (err != kOk) {
      if (reopened) area->dbf.handle.ChangeShareMode(area->dbf.open_mode);
      return refused(err, "Cannot delete " + name + " [MakeIndex]");
    }
  }
  auto index = std::make_shared<AreaIndex>();
  index->file = std::make_unique<MdxFile>();
  bool ok = CreateMdxHeader(engine, name, *index->file);
  area->index_state = index;
  for (const TagDef& def : tags) {
    if (!ok) break;
    ok = AddIndexTag(engine, def, false);
  }
  if (index->file->handle.IsOpen()) {
    index->file->FlushHeader();
    index->file->handle.Flush();
    index->file->handle.Close();
  }
  area->index_state.reset();
  if (reopened && area->dbf.handle.ChangeShareMode(area->dbf.open_mode) != kOk) {
    engine.ReportError(kErrDiskRead, "Cannot_Reopen_Database_Sharable MakeIndex(" + name + ")");
    return false;
  }
  if (!ok) return false;
  // The table's flag names its production index; another index file leaves it alone.
  if (platform::EqualsIgnoreCase(name, IndexFileName(engine, ""))) {
    SetProductionIndexFlag(area->dbf, true);
  }
  return SetIndexTo(engine, name);
}

std::vector<TagDef> IndexTagDefs(Engine& engine) {
  std::vector<TagDef> defs;
  AreaIndex* index = CurrentIndex(engine);
  if (index == nullptr) return defs;
  for (int number = 1; number <= index->file->tag_count(); ++number) {
    for (int slot = 1; slot <= index->tag_count; ++slot) {
      const IndexTag* tag = index->slots[static_cast<size_t>(slot)].get();
      if (tag == nullptr || tag->number != number) continue;
      TagDef def;
      def.name = tag->name();
      def.expression = tag->expression();
      def.for_condition = tag->has_for() ? tag->for_expression() : "";
      def.descending = (tag->header[8] & 0x08) != 0;
      def.unique = (tag->header[8] & 0x40) != 0;
      defs.push_back(def);
    }
  }
  return defs;
}

bool Reindex(Engine& engine) {
  AreaIndex* index = CurrentIndex(engine);
  if (index == nullptr) {
    WorkArea* area = CurrentWorkArea(engine);
    engine.ReportError(kErrIndexNotOpen,
                       "Index not open. (DBF=" +
                           (area != nullptr ? area->dbf.file_name : std::string()) + ") [Reindex]");
    return false;
  }
  const std::vector<TagDef> defs = IndexTagDefs(engine);
  const IndexTag* controlling = index->controlling();
  const std::string order = controlling != nullptr ? controlling->name() : "";
  const std::string name = index->file->file_name;
  if (!MakeIndex(engine, defs, name)) return false;
  return SetOrderToTag(engine, order);
}

}  // namespace rotu::engine
