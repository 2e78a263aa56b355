// The index engine as the work areas and the dataset layer use it: the controlling order,
// navigation in key order, the three searches, key maintenance after appends and replaces, and
// the IndexHooks that connect it all to the work areas.
//
// Outline:
//   1. Helpers and key makers
//   2. Orders
//   3. Navigation
//   4. Searches
//   5. Key maintenance
//   6. Hooks
#include <algorithm>
#include <cstring>

#include "engine/index/engine_state.h"
#include "engine/index/expression.h"
#include "engine/index/index_engine.h"
#include "engine/index/numeric_key.h"
#include "engine/index/semaphore.h"
#include "engine/table/dates.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace rotu::engine {

// From index_tree.cpp.
bool TagEdge(Engine& engine, IndexTag& tag, bool last);
bool TagStep(Engine& engine, IndexTag& tag, bool forward);
int32_t TagRecord(const IndexTag& tag);
bool SeekRecord(Engine& engine, IndexTag& tag, const uint8_t* key, int32_t record);

namespace {

// ===========================================================================================
// 1. Helpers and key makers
// ===========================================================================================

std::string TableName(Engine& engine) {
  // The table's file name, used only in error texts; empty when there is no current work area.
  WorkArea* area = CurrentWorkArea(engine);
  return area != nullptr ? area->dbf.file_name : std::string();
}

// Reports and raises: order selection and the open-index check always raise.
[[noreturn]] void Raise(Engine& engine, uint32_t code, const std::string& detail) {
  // Uses the engine's formatted text for the reported error when there is one, and otherwise
  // builds the code's text plus the detail; then throws.
  engine.ReportError(code, detail);
  std::string text = engine.LastErrorText();
  if (text.empty()) text = ErrorText(code) + "\r\n" + detail;
  throw EVerorError(text);
}

// Raises rather than returning when the current area has no open index; `operation` names the
// caller in the message.
AreaIndex& RequireIndex(Engine& engine, const char* operation) {
  AreaIndex* index = CurrentIndex(engine);
  if (index == nullptr) {
    Raise(engine, kErrIndexNotOpen,
          "Index not open. (DBF=" + TableName(engine) + ") [" + operation + "]");
  }
  return *index;
}

// Re-reads the tag headers when another program changed the index.
void CheckChanged(Engine& engine) {
  // Re-reads the anchor nodes only when the index was changed by another program, so an unchanged
  // index costs no reads.
  if (IndexChangedElsewhere(engine)) ReadAnchorNodes(engine);
}

// The raw key of the current record for a tag; false after a reported failure.
bool CurrentRecordKey(Engine& engine, IndexTag& tag, uint8_t* key) {
  // A tag without a key maker counts as a failure.
  return tag.make_key && tag.make_key(engine, key);
}

bool PassesFor(Engine& engine, IndexTag& tag) {
  // A tag without a FOR condition takes every record.
  return !tag.for_condition || tag.for_condition(engine);
}

// Only character keys turn into text, with trailing blanks dropped; other kinds give an empty
// string in messages.
std::string KeyText(const IndexTag& tag, const uint8_t* key) {
  if (tag.kind != KeyKind::kCharacter) return "";
  std::string text(reinterpret_cast<const char*>(key), static_cast<size_t>(tag.key_length()));
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

}  // namespace

// The returned maker captures the expression, kind, length and decimals by value, so it does not
// refer back to `tag`.
KeyMaker MakeExpressionKeyMaker(const IndexTag& tag, const KeyExpression& key) {
  const KeyKind kind = tag.kind;
  const auto length = static_cast<size_t>(tag.key_length());
  const int decimals = key.decimals;
  return [key, kind, length, decimals](Engine& engine, uint8_t* out) {
    std::string_view text;
    double number = 0;
    if (!EvaluateKeyExpression(engine, key, &text, &number)) return false;
    switch (kind) {
      case KeyKind::kCharacter: {
        // A character key is cut or blank-padded to the key length: with length 10, "ABC" becomes
        // "ABC" followed by 7 blanks.
        const size_t n = std::min(length, text.size());
        std::memcpy(out, text.data(), n);
        std::memset(out + n, ' ', length - n);
        const WorkArea* area = CurrentWorkArea(engine);
        // The whole key, padding included, is converted in place when the table stores OEM text.
        if (area != nullptr && area->dbf.oem) engine.codepages().AnsiToOem(out, length);
        return true;
      }
      case KeyKind::kNumeric: {
        char buf[platform::kFixedTextCapacity];
        // Decimals are clamped to 0 through 18 for formatting, so -1 formats with 0 and 25 with
        // 18; the encoding then gets the unclamped value.
        const size_t n = platform::FormatFixed(number, std::clamp(decimals, 0, 18), buf);
        const NumericKey encoded = MakeNumericKey(std::string_view(buf, n), decimals);
        std::memcpy(out, encoded.data(), encoded.size());
        return true;
      }
      default:
        // Other kinds store the evaluated double's bytes as they are; Search builds date keys the
        // same way, from a Julian day number.
        std::memcpy(out, &number, sizeof number);
        return true;
    }
  };
}

// A record passes only when evaluation succeeds and gives a non-zero value; a failed evaluation
// counts as not passing.
ForCondition MakeExpressionCondition(const KeyExpression& condition) {
  return [condition](Engine& engine) {
    std::string_view text;
    double value = 0;
    return EvaluateKeyExpression(engine, condition, &text, &value) && value != 0;
  };
}

// ===========================================================================================
// 2. Orders
// ===========================================================================================

namespace {

// Slot 1 holds the controlling tag, so selecting swaps the chosen tag into slot 1 and moves the
// former one into its slot. The tag is then re-synced to the current record, or set to its end
// when there is none.
bool SelectSlot(Engine& engine, AreaIndex& index, int slot) {
  if (slot != 1) std::swap(index.slots[1], index.slots[static_cast<size_t>(slot)]);
  index.natural_order = false;
  SetReadSemaphoreProc(engine, true);
  CheckChanged(engine);
  WorkArea* area = CurrentWorkArea(engine);
  bool ok = true;
  if (area != nullptr && area->dbf.current_record >= 1 &&
      area->dbf.current_record <= area->dbf.record_count) {
    // The record as it is now: another program may have changed its keys.
    ok = Dbf4RawGo(engine, area->dbf.current_record) && SoftSyncIndex(engine);
  } else if (IndexTag* tag = index.controlling()) {
    // With no record to stand on, the tag is placed at its end.
    tag->path.clear();
    tag->eof = true;
  }
  // Runs whether or not the sync succeeded; the result reports only the sync.
  RefreshCurrentKeys(engine);
  SetReadSemaphoreProc(engine, false);
  return ok;
}

}  // namespace

// `n` is a tag number, not a slot. 0 selects natural order and leaves the slots as they are; a
// negative or unknown number raises.
bool Set_Order_To(Engine& engine, int n) {
  AreaIndex& index = RequireIndex(engine, "Set_Order_To");
  if (n == 0) {
    index.natural_order = true;
    return true;
  }
  for (int slot = 1; slot <= index.tag_count && n > 0; ++slot) {
    if (index.slots[static_cast<size_t>(slot)] &&
        index.slots[static_cast<size_t>(slot)]->number == n) {
      return SelectSlot(engine, index, slot);
    }
  }
  Raise(engine, kErrInvalidParameter,
        "Invalid Index Order Specified: SET_ORDER_TO. [Set_Order_To(" + std::to_string(n) +
            ")] (DBF=" + TableName(engine) + ")");
}

bool SetOrderToTag(Engine& engine, const std::string& name) {
  AreaIndex& index = RequireIndex(engine, "SetOrderToTag");
  // Only the first 10 characters count, trimmed and upper-cased, so " cust " selects CUST; an
  // empty name selects natural order.
  const std::string wanted =
      platform::UpperAscii(platform::Trim(std::string_view(name).substr(0, 10), " "));
  if (wanted.empty()) {
    index.natural_order = true;
    return true;
  }
  for (int slot = 1; slot <= index.tag_count; ++slot) {
    const IndexTag* tag = index.slots[static_cast<size_t>(slot)].get();
    if (tag != nullptr && tag->name() == wanted) return SelectSlot(engine, index, slot);
  }
  Raise(engine, kErrInvalidParameter,
        "Invalid Index Order Specified: SET_ORDER_TO. [SetOrderToTag(" + wanted +
            ")] (DBF=" + TableName(engine) + ")");
}

// The number of the tag in slot 1, or 0 in natural order or with no tags.
int CurrentOrder(Engine& engine) {
  AreaIndex* index = CurrentIndex(engine);
  if (index == nullptr || index->natural_order || index->tag_count == 0) return 0;
  return index->slots[1]->number;
}

// ===========================================================================================
// 3. Navigation
// ===========================================================================================

namespace {

// Puts the controlling tag back on the current record when it has lost its place (another
// program changed the index, or keys were written here). The key is made from the record as it
// is on disk now: another program may have changed the record, and the key of the buffer is then
// no longer in the tag. `*on_record` tells whether the tag stands on the record's own key; when
// it does not (the tag leaves the record out), it stands on the first key after the record's.
bool EnsurePositioned(Engine& engine, IndexTag& tag, bool* on_record) {
  *on_record = true;
  // A non-empty path or the end flag means the tag still knows its place, so nothing is re-read.
  if (!tag.path.empty() || tag.eof) return true;
  WorkArea& area = *CurrentWorkArea(engine);
  const int32_t record = area.dbf.current_record;
  // Reloads the record from disk before SyncControlling makes its key from the buffer.
  if (record >= 1 && record <= area.dbf.record_count && !Dbf4RawGo(engine, record)) return false;
  return SyncControlling(engine, on_record);
}

}  // namespace

// In natural order, a 5-record table gives 1 for first and 5 for last; an empty table gives 1
// (count + 1) and sets both table flags. With a tag, an empty table or a failed TagEdge puts the
// tag at both ends and returns count + 1.
int32_t FindFirstLastRec(Engine& engine, bool last) {
  AreaIndex& index = RequireIndex(engine, last ? "_FindLastRec" : "_FindFirstRec");
  WorkArea& area = *CurrentWorkArea(engine);
  const int32_t end = area.dbf.record_count + 1;
  IndexTag* tag = index.controlling();
  if (tag == nullptr) {
    if (area.dbf.record_count < 1) {
      area.dbf.bof = area.dbf.eof = true;
      return end;
    }
    return last ? area.dbf.record_count : 1;
  }
  CheckChanged(engine);
  if (area.dbf.record_count < 1 || !TagEdge(engine, *tag, last)) {
    tag->bof = tag->eof = true;
    return end;
  }
  return TagRecord(*tag);
}

namespace {

int32_t StepRecord(Engine& engine, bool forward) {
  AreaIndex& index = RequireIndex(engine, forward ? "_FindNextRec" : "_FindPriorRec");
  WorkArea& area = *CurrentWorkArea(engine);
  const int32_t current = area.dbf.current_record;
  IndexTag* tag = index.controlling();
  if (tag == nullptr) {
    if (area.dbf.record_count < 1) {
      area.dbf.bof = area.dbf.eof = true;
      return area.dbf.record_count + 1;
    }
    // Natural order just steps by one. Going forward past the count re-reads it first, so with
    // current 5 and count 5 the result is 6, and end of file is set only if no other station added
    // record 6.
    const int32_t next = forward ? current + 1 : current - 1;
    // Other stations only ever add records while the table is shared.
    if (next > area.dbf.record_count) RefreshRecCount(area);
    if (next < 1) area.dbf.bof = true;
    if (next > area.dbf.record_count) area.dbf.eof = true;
    return next;
  }
  // A tag changed elsewhere has its headers re-read and its path dropped, so EnsurePositioned
  // seeks the current record again.
  if (IndexChangedElsewhere(engine)) {
    ReadAnchorNodes(engine);
    tag->path.clear();
  }
  bool on_record = true;
  // On failure, and below when the tag cannot step, the current record is returned, so the area
  // does not move.
  if (!EnsurePositioned(engine, *tag, &on_record)) return current;
  if (tag->eof) {
    // From the end position, backwards is the last key.
    if (forward) return current;
    return TagEdge(engine, *tag, true) ? TagRecord(*tag) : current;
  }
  // A record the tag leaves out lies just before the key the tag stands on: forwards, that key
  // is the next one.
  if (!on_record && forward) return TagRecord(*tag);
  // TagStep fails at the first or last key, so the area stays put there.
  if (!TagStep(engine, *tag, forward)) return current;
  return TagRecord(*tag);
}

}  // namespace

int32_t FindNextRec(Engine& engine) {
  return StepRecord(engine, true);
}
int32_t FindPriorRec(Engine& engine) {
  return StepRecord(engine, false);
}

// ===========================================================================================
// 4. Searches
// ===========================================================================================

namespace {

enum class SearchKind { kPrefix, kExact, kNear };

// One routine for all three searches. The kind sets the exact/soft flags only for this search;
// `done` clears them and stores the result in `index.found`. An empty value finds nothing and does
// not move.
bool Search(Engine& engine, const std::string& value, SearchKind kind, const char* operation) {
  AreaIndex& index = RequireIndex(engine, operation);
  WorkArea& area = *CurrentWorkArea(engine);
  IndexTag* tag = index.controlling();
  if (tag == nullptr) {
    Raise(engine, kErrInternal, "Cannot use Find() with index order 0 (natural order) [Find]");
  }
  index.found = false;
  IndexSettings& settings = IndexState(engine).index;
  settings.exact = kind == SearchKind::kExact;
  settings.soft = kind == SearchKind::kNear;
  const auto done = [&](bool found) {
    settings.exact = settings.soft = false;
    index.found = found;
    return found;
  };
  if (value.empty()) return done(false);

  const auto length = static_cast<size_t>(tag->key_length());
  std::array<uint8_t, kMaxKeyLength + 1> key{};
  size_t compare_length = length;
  switch (tag->kind) {
    case KeyKind::kCharacter: {
      std::string text = value.substr(0, std::min<size_t>(value.size(), kMaxKeyLength));
      // An exact search, or a descending tag, pads the value to the full key; otherwise a shorter
      // value compares only its own bytes. With key length 10, Find("AB") compares 2 bytes, while
      // FindExact("AB") compares "AB" plus 8 blanks. A longer value is cut to the key length.
      const bool pad = kind == SearchKind::kExact || tag->descending;
      if (pad || text.size() >= length) {
        text.resize(length, ' ');
      } else {
        compare_length = text.size();
      }
      std::memcpy(key.data(), text.data(), std::min(text.size(), length));
      // Only the copied value bytes are converted; the rest of the buffer stays zero.
      if (area.dbf.oem) engine.codepages().AnsiToOem(key.data(), std::min(text.size(), length));
      break;
    }
    case KeyKind::kNumeric: {
      // Numeric search values are encoded with 0 decimals.
      const NumericKey encoded = MakeNumericKey(value, 0);
      std::memcpy(key.data(), encoded.data(), encoded.size());
      break;
    }
    case KeyKind::kDate: {
      std::string trimmed = value;
      while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.pop_back();
      while (!trimmed.empty() && trimmed.front() == ' ')
        trimmed.erase(0, 1);
      // The date text is trimmed at both ends and read under the engine's date settings into a
      // Julian day, stored the way date keys hold it.
      const double day = CtodToJulian(engine.settings.dates, trimmed);
      std::memcpy(key.data(), &day, sizeof day);
      break;
    }
  }

  // Under the read semaphore, the anchors and record count are refreshed before seeking the first
  // key not below the value.
  SetReadSemaphoreProc(engine, true);
  CheckChanged(engine);
  RefreshRecCount(area);
  SeekKey(engine, *tag, key.data(), false);
  // A value above every key lands on the last key, so a near search still has a record to stand
  // on.
  if (tag->eof) {
    // Past every key: the last one.
    TagEdge(engine, *tag, true);
  }
  bool on_record = false;
  if (!tag->eof && !tag->path.empty()) {
    int32_t record = TagRecord(*tag);
    // Steps forward past records that RecordVisible rejects until one is visible, the tag ends, or
    // a read fails.
    while (record >= 1 && record <= area.dbf.record_count) {
      if (!Dbf4RawGo(engine, record)) break;
      if (RecordVisible(engine)) {
        on_record = true;
        break;
      }
      if (!TagStep(engine, *tag, true)) break;
      record = TagRecord(*tag);
    }
  }
  // A character key compares its bytes, a shorter value only its own length. Numbers and dates
  // compare by value: other dBase software writes an equal number with another digit count.
  bool found = false;
  if (on_record) {
    found = tag->kind == KeyKind::kCharacter
                ? std::memcmp(tag->current_key.data(), key.data(), compare_length) == 0
                : tag->CompareRaw(tag->current_key.data(), key.data()) == 0;
  }
  // A near search keeps any visible record it reached even when the key differs. Otherwise a miss
  // clears the record and leaves the area and the tag at the end, with the record set to count +
  // 1.
  if (found || (kind == SearchKind::kNear && on_record)) {
    RefreshCurrentKeys(engine);
  } else {
    ClearRecord(engine);
    area.dbf.current_record = area.dbf.record_count + 1;
    area.dbf.eof = true;
    tag->eof = true;
  }
  SetReadSemaphoreProc(engine, false);
  return done(found);
}

}  // namespace

bool Find(Engine& engine, const std::string& value) {
  return Search(engine, value, SearchKind::kPrefix, "Find");
}

bool FindExact(Engine& engine, const std::string& value) {
  return Search(engine, value, SearchKind::kExact, "FindExact");
}

bool FindNear(Engine& engine, const std::string& value) {
  return Search(engine, value, SearchKind::kNear, "FindNear");
}

// ===========================================================================================
// 5. Key maintenance
// ===========================================================================================

bool RefreshCurrentKeys(Engine& engine) {
  // Fills each open tag's current key from the current record, or with blanks when the area is off
  // the table. It stops at the first failure, leaving the later tags' keys as they were.
  AreaIndex* index = CurrentIndex(engine);
  if (index == nullptr) return true;
  WorkArea& area = *CurrentWorkArea(engine);
  const bool on_record =
      area.dbf.current_record >= 1 && area.dbf.current_record <= area.dbf.record_count;
  for (int slot = 1; slot <= index->tag_count; ++slot) {
    IndexTag* tag = index->slots[static_cast<size_t>(slot)].get();
    if (tag == nullptr) continue;
    if (!on_record) {
      std::fill(tag->current_key.begin(), tag->current_key.end(), ' ');
    } else if (!CurrentRecordKey(engine, *tag, tag->current_key.data())) {
      return false;
    }
  }
  return true;
}

// Places each tag (all tags, or only slot 1) on the current record's item. A record off the table
// or failing the tag's FOR condition sends the controlling tag to its end and other tags to their
// last key.
bool SyncIndex(Engine& engine, bool all_tags) {
  AreaIndex* index = CurrentIndex(engine);
  if (index == nullptr) return true;
  WorkArea& area = *CurrentWorkArea(engine);
  const int32_t record = area.dbf.current_record;
  const int last_slot = all_tags ? index->tag_count : 1;
  for (int slot = 1; slot <= last_slot; ++slot) {
    IndexTag* tag = index->slots[static_cast<size_t>(slot)].get();
    if (tag == nullptr) continue;
    const bool controlling = slot == 1 && !index->natural_order;
    if (record < 1 || record > area.dbf.record_count || !PassesFor(engine, *tag)) {
      if (controlling) {
        tag->path.clear();
        tag->eof = true;
      } else {
        TagEdge(engine, *tag, true);
      }
      continue;
    }
    std::array<uint8_t, kMaxKeyLength + 1> key{};
    if (!CurrentRecordKey(engine, *tag, key.data())) return false;
    // The key is sought first, then the item for this record among the equal keys; either miss is
    // reported as an error.
    if (!SeekKey(engine, *tag, key.data(), false)) {
      engine.ReportError(kErrBeyondRange, "Key: \"" + KeyText(*tag, key.data()) +
                                              "\" not in index: " + tag->Where() +
                                              ". [SyncIndex-1] Record: " + std::to_string(record));
      return false;
    }
    if (!SeekRecord(engine, *tag, key.data(), record)) {
      engine.ReportError(kErrBeyondRange, "Record with key: \"" + KeyText(*tag, key.data()) +
                                              "\" not in index: " + tag->Where() +
                                              ". [SyncIndex-2]");
      return false;
    }
  }
  return true;
}

bool SoftSyncIndex(Engine& engine) {
  bool on_record = true;
  return SyncControlling(engine, &on_record);
}

// Works on slot 1 whatever the natural-order flag says. It tries the record's own item first,
// then, for a unique tag, the item of its key. A record that passes the FOR condition but has no
// item is an error. One that fails it leaves the tag on the first key not below its key, with
// `*on_record` false.
bool SyncControlling(Engine& engine, bool* on_record) {
  *on_record = true;
  AreaIndex* index = CurrentIndex(engine);
  if (index == nullptr || index->tag_count == 0) return true;
  WorkArea& area = *CurrentWorkArea(engine);
  IndexTag& tag = *index->slots[1];
  const int32_t record = area.dbf.current_record;
  if (record < 1 || record > area.dbf.record_count) {
    tag.path.clear();
    tag.eof = true;
    return true;
  }
  std::array<uint8_t, kMaxKeyLength + 1> key{};
  if (!CurrentRecordKey(engine, tag, key.data())) return false;
  if (SeekRecord(engine, tag, key.data(), record)) return true;
  // A unique tag holds each key once, perhaps for another record: its item is the place.
  if (tag.unique && SeekKey(engine, tag, key.data(), false)) return true;
  if (PassesFor(engine, tag)) {
    engine.ReportError(kErrBeyondRange, "Record with key: \"" + KeyText(tag, key.data()) +
                                            "\" not in index: " + tag.Where() +
                                            ". [SoftSyncIndex]");
    return false;
  }
  // Not in the tag (its FOR condition leaves it out): the first key above the record's.
  SeekKey(engine, tag, key.data(), false);
  *on_record = false;
  return true;
}

// Adds the current record's key to every open tag in tag-number order, remembering each key
// already added.
bool AppendNewKey(Engine& engine) {
  AreaIndex* index = CurrentIndex(engine);
  if (index == nullptr) return true;
  WorkArea& area = *CurrentWorkArea(engine);
  const int32_t record = area.dbf.current_record;
  std::vector<std::pair<IndexTag*, std::array<uint8_t, kMaxKeyLength + 1>>> inserted;
  for (int number = 1; number <= kMaxTags; ++number) {
    IndexTag* tag = nullptr;
    for (int slot = 1; slot <= index->tag_count; ++slot) {
      IndexTag* candidate = index->slots[static_cast<size_t>(slot)].get();
      if (candidate != nullptr && candidate->number == number) tag = candidate;
    }
    if (tag == nullptr) continue;
    std::array<uint8_t, kMaxKeyLength + 1> key{};
    const bool ok =
        CurrentRecordKey(engine, *tag, key.data()) && AppendIndex(engine, *tag, key.data(), record);
    if (!ok) {
      // Take back what this record already put into the other tags.
      for (auto it = inserted.rbegin(); it != inserted.rend(); ++it) {
        if (PassesFor(engine, *it->first) &&
            !DeleteKey(engine, *it->first, it->second.data(), record)) {
          engine.ReportError(kErrInternal,
                             "Index file corrupted. " + it->first->Where() + " [AppendNewKey]");
          break;
        }
      }
      return false;
    }
    inserted.emplace_back(tag, key);
  }
  // Re-syncs the controlling tag to the new record before refreshing the current keys.
  if (index->controlling() != nullptr) SoftSyncIndex(engine);
  return RefreshCurrentKeys(engine);
}

// Compares each tag's key with the one SaveOldKeys stored under the same slot, so the slot order
// must not change between the two calls. An unchanged key that stays in the tag is skipped;
// otherwise the old entry is removed and the new one added when it passes.
bool CompareKeys(Engine& engine) {
  AreaIndex* index = CurrentIndex(engine);
  if (index == nullptr) return true;
  WorkArea& area = *CurrentWorkArea(engine);
  const int32_t record = area.dbf.current_record;
  OldKeys& old = IndexState(engine).old_keys;
  bool ok = true;
  for (int slot = 1; slot <= index->tag_count && ok; ++slot) {
    IndexTag* tag = index->slots[static_cast<size_t>(slot)].get();
    if (tag == nullptr) continue;
    std::array<uint8_t, kMaxKeyLength + 1> key{};
    if (!CurrentRecordKey(engine, *tag, key.data())) return false;
    const bool passes = PassesFor(engine, *tag);
    const bool was_in = old.passed[static_cast<size_t>(slot)];
    const bool same = std::memcmp(key.data(), old.keys[static_cast<size_t>(slot)].data(),
                                  static_cast<size_t>(tag->key_length())) == 0;
    if (was_in && passes && same) continue;
    // A failed removal is tolerated for a unique tag, because its single item for the key may
    // belong to another record.
    if (was_in && !DeleteKey(engine, *tag, old.keys[static_cast<size_t>(slot)].data(), record) &&
        !tag->unique) {
      engine.ReportError(kErrInternal, "Record number " + std::to_string(record) +
                                           " not found in index." + tag->Where() +
                                           " [CompareKeys]");
      return false;
    }
    // A failed append stops the loop over the remaining tags, but the re-sync below still runs.
    if (passes) ok = AppendIndex(engine, *tag, key.data(), record);
  }
  if (IndexTag* tag = index->controlling()) {
    // Keys may have moved in the tree, so the path is dropped and the tag seeks the record again.
    tag->path.clear();
    if (!SoftSyncIndex(engine)) ok = false;
  }
  return RefreshCurrentKeys(engine) && ok;
}

// ===========================================================================================
// 6. Hooks
// ===========================================================================================

namespace {

IndexTag* Controlling(Engine& engine) {
  AreaIndex* index = CurrentIndex(engine);
  return index != nullptr ? index->controlling() : nullptr;
}

// Stores each slot's FOR result and key before a record changes; CompareKeys reads them afterwards
// under the same slot numbers.
bool SaveOldKeys(Engine& engine) {
  AreaIndex* index = CurrentIndex(engine);
  if (index == nullptr) return true;
  OldKeys& old = IndexState(engine).old_keys;
  for (int slot = 1; slot <= index->tag_count; ++slot) {
    IndexTag* tag = index->slots[static_cast<size_t>(slot)].get();
    if (tag == nullptr) continue;
    old.passed[static_cast<size_t>(slot)] = PassesFor(engine, *tag);
    if (!CurrentRecordKey(engine, *tag, old.keys[static_cast<size_t>(slot)].data())) return false;
  }
  return true;
}

// Rebuilds the index under its own file name with the same tag definitions, then selects the
// former controlling tag by name; with none, the empty name selects natural order.
bool ZapTags(Engine& engine) {
  AreaIndex* index = CurrentIndex(engine);
  if (index == nullptr) return true;
  const std::vector<TagDef> defs = IndexTagDefs(engine);
  const IndexTag* controlling = index->controlling();
  const std::string order = controlling != nullptr ? controlling->name() : "";
  const std::string name = index->file->file_name;
  return MakeIndex(engine, defs, name) && SetOrderToTag(engine, order);
}

}  // namespace

void InstallIndexEngine(Engine& engine) {
  // Keys and FOR conditions are expressions: the expression engine comes first.
  if (!engine.expr_hooks.compile) InstallExpressionEngine(engine);
  IndexHooks& h = engine.index_hooks;
  h.index_active = [](Engine& e) { return CurrentIndex(e) != nullptr; };
  h.first_key_record = [](Engine& e) { return FindFirstLastRec(e, false); };
  h.last_key_record = [](Engine& e) { return FindFirstLastRec(e, true); };
  h.next_key_record = [](Engine& e) { return FindNextRec(e); };
  h.prior_key_record = [](Engine& e) { return FindPriorRec(e); };
  // In natural order the end and start tests fall back to the table's own flags.
  h.at_index_end = [](Engine& e) {
    IndexTag* tag = Controlling(e);
    return tag != nullptr ? tag->eof : CurrentWorkArea(e)->dbf.eof;
  };
  h.at_index_start = [](Engine& e) {
    IndexTag* tag = Controlling(e);
    return tag != nullptr ? tag->bof : CurrentWorkArea(e)->dbf.bof;
  };
  // Clears both end flags and the path so the tag seeks the current record again; a record past
  // the count leaves the tag at its end.
  h.sync_to_record = [](Engine& e) {
    if (IndexTag* tag = Controlling(e)) {
      // The record's key is sought in the tree as it is now.
      CheckChanged(e);
      tag->path.clear();
      tag->eof = tag->bof = false;
      SoftSyncIndex(e);
      WorkArea& area = *CurrentWorkArea(e);
      if (area.dbf.current_record > area.dbf.record_count) tag->eof = true;
    }
  };
  h.set_index_start = [](Engine& e) {
    if (IndexTag* tag = Controlling(e)) tag->bof = true;
  };
  h.set_index_end = [](Engine& e) {
    if (IndexTag* tag = Controlling(e)) tag->eof = true;
  };
  h.finish_move = [](Engine& e) { RefreshCurrentKeys(e); };
  h.begin_access = [](Engine& e) { SetReadSemaphoreProc(e, true); };
  h.end_access = [](Engine& e) { SetReadSemaphoreProc(e, false); };
  // Another program may have changed the tags since this one last looked (moved a root, split
  // nodes): take its tag headers before changing anything.
  h.begin_key_update = [](Engine& e) {
    if (!SetLockSemaphoreProc(e, true)) return false;
    CheckChanged(e);
    return true;
  };
  h.end_key_update = [](Engine& e) { SetLockSemaphoreProc(e, false); };
  // before_update and after_update form a pair: the old keys saved by the first are what the
  // second compares against.
  h.before_update = [](Engine& e) { return SaveOldKeys(e); };
  h.after_update = [](Engine& e) { return CompareKeys(e); };
  h.add_keys = [](Engine& e) { return AppendNewKey(e); };
  h.zap_tags = [](Engine& e) { return ZapTags(e); };
  h.close_indexes = [](Engine& e) { CloseIndex(e); };
}

}  // namespace rotu::engine
