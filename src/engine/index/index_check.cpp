// Verifying an index against its table (rotu index check, tests).
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "engine/index/index_engine.h"
#include "engine/table/dbf.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/coding.h"

namespace rotu::engine {
namespace {

using Key = std::vector<uint8_t>;

// Collects one tag's leaf items in tree order and adds any structural faults to the caller's list;
// `visited` and the depth limit end the walk on cycles or runaway trees.
struct Walk {
  Engine& engine;
  IndexTag& tag;
  int32_t record_count;
  std::vector<std::string>& faults;
  std::vector<std::pair<Key, int32_t>> entries;  // leaf items in tree order
  // Pages already entered, so a page reached a second time is reported instead of walked again.
  std::set<uint32_t> visited;

  void Fault(const std::string& what) { faults.push_back(tag.name() + ": " + what); }

  // Walks the subtree at `page`; `*highest` receives its last key. False when unreadable.
  bool Node(uint32_t page, int depth, Key* highest) {
    // Page 0, a depth past 32 or a page seen before all count as a broken tree, and the false
    // return ends the walk of this tag all the way up.
    if (page == 0 || depth > 32 || !visited.insert(page).second) {
      Fault("node " + std::to_string(page) + ": bad page or a loop");
      return false;
    }
    std::array<uint8_t, kMdxBlock> bytes{};
    // Reporting is off for the read so that an unreadable page becomes a fault line rather than an
    // engine error; the earlier setting is restored straight after.
    const bool reporting = engine.SetErrorReporting(false);
    const bool read = SeekAndRead(engine, tag, page, bytes.data());
    engine.SetErrorReporting(reporting);
    engine.LastErrorText();
    if (!read) {
      Fault("node " + std::to_string(page) + ": cannot be read");
      return false;
    }
    const int il = tag.item_length();
    const auto kl = static_cast<size_t>(tag.key_length());
    const uint32_t k = NodeKeys(bytes.data());
    // A node is an 8-byte header, k items of `il` bytes and a 4-byte trailing pointer; for example
    // k = 10 and il = 20 need 8 + 200 + 4 = 212 bytes, which must fit in one block. The 64-bit
    // arithmetic keeps a corrupt k from wrapping.
    if (k > static_cast<uint32_t>(tag.max_keys()) ||
        8 + uint64_t{k} * static_cast<uint64_t>(il) + 4 > kMdxBlock) {
      Fault("node " + std::to_string(page) + ": " + std::to_string(k) + " keys do not fit");
      return false;
    }
    const bool leaf = IsLeaf(bytes.data(), il);
    for (uint32_t j = 0; j < k; ++j) {
      const uint8_t* key = ItemKey(bytes.data(), il, static_cast<int>(j));
      // Neighbouring keys in one node must not descend; a disorder is reported but the walk goes
      // on.
      if (j > 0 && tag.Compare(ItemKey(bytes.data(), il, static_cast<int>(j - 1)), key) > 0) {
        Fault("node " + std::to_string(page) + ": keys out of order at item " + std::to_string(j));
      }
      const uint32_t pointer = ItemPointer(bytes.data(), il, static_cast<int>(j));
      if (leaf) {
        // Leaf pointers are record numbers from 1 to the record count; an out-of-range one is
        // reported and still collected, so the later checks also count it.
        if (pointer < 1 || pointer > static_cast<uint32_t>(record_count)) {
          Fault("record " + std::to_string(pointer) + ": beyond the table (node " +
                std::to_string(page) + ")");
        }
        entries.emplace_back(Key(key, key + kl), static_cast<int32_t>(pointer));
      } else {
        // Item j of a branch is a separator: the highest key of its child must not be above it. An
        // empty `child_highest` comes from a child leaf with no items and is not compared.
        Key child_highest;
        if (!Node(pointer, depth + 1, &child_highest)) return false;
        if (!child_highest.empty() && tag.Compare(child_highest.data(), key) > 0) {
          Fault("node " + std::to_string(page) + ": item " + std::to_string(j) +
                " is below the keys of its child");
        }
      }
      // For a leaf, the last item's key is left in `*highest`; a leaf with no items leaves it
      // unchanged.
      if (leaf) *highest = Key(key, key + kl);
    }
    // A branch has k + 1 children: the pointer after the last item leads to the rightmost child,
    // whose highest key becomes this node's highest.
    if (!leaf) {
      Key right_highest;
      if (!Node(ItemPointer(bytes.data(), il, static_cast<int>(k)), depth + 1, &right_highest)) {
        return false;
      }
      *highest = right_highest;
    }
    return true;
  }
};

}  // namespace

// Tags are checked in tag-number order; every fault line of every tag goes into one list.
std::vector<std::string> CheckIndex(Engine& engine) {
  std::vector<std::string> faults;
  AreaIndex* index = CurrentIndex(engine);
  WorkArea* area = CurrentWorkArea(engine);
  if (index == nullptr || area == nullptr) {
    faults.push_back("no index open");
    return faults;
  }
  // Refreshes the count so that records added by other programs are also checked against the tags.
  RefreshRecCount(*area);
  const int32_t count = area->dbf.record_count;
  const int32_t saved = area->dbf.current_record;
  // The buffer and position are saved because reading each record below overwrites them; both are
  // put back at the end.
  const std::vector<uint8_t> saved_record = area->dbf.record;
  for (int number = 1; number <= index->file->tag_count(); ++number) {
    IndexTag* tag = nullptr;
    // Slots hold tags in order position, not by number, so the slot whose tag carries this number
    // is looked up; a number with no open tag is skipped.
    for (int slot = 1; slot <= index->tag_count; ++slot) {
      IndexTag* candidate = index->slots[static_cast<size_t>(slot)].get();
      if (candidate != nullptr && candidate->number == number) tag = candidate;
    }
    if (tag == nullptr) continue;
    Walk walk{engine, *tag, count, faults, {}, {}};
    Key highest;
    // An unreadable tree skips the record checks for this tag; its faults are already in the list.
    if (!walk.Node(tag->root(), 0, &highest)) continue;
    // Repeats the order check over the whole leaf sequence, which also covers keys on either side
    // of a node boundary.
    for (size_t i = 1; i < walk.entries.size(); ++i) {
      if (tag->Compare(walk.entries[i - 1].first.data(), walk.entries[i].first.data()) > 0) {
        walk.Fault("record " + std::to_string(walk.entries[i].second) + ": key out of order");
      }
    }
    // What the index says of each record, against the record's own key. Keys compare by the
    // tag's encoding: other dBase software writes an equal number with another digit count.
    const auto less = [tag](const Key& a, const Key& b) {
      return tag->CompareRaw(a.data(), b.data()) < 0;
    };
    const auto same = [tag](const Key& a, const Key& b) {
      return tag->CompareRaw(a.data(), b.data()) == 0;
    };
    std::map<int32_t, std::vector<Key>> by_record;
    // Counts entries per key under `less`, so keys that CompareRaw finds equal count as one. The
    // fault fires only on the second entry, so a third one does not repeat it.
    std::map<Key, int, decltype(less)> by_key(less);
    for (const auto& [key, record] : walk.entries) {
      by_record[record].push_back(key);
      if (++by_key[key] == 2 && tag->unique)
        walk.Fault("record " + std::to_string(record) +
                   ": a second entry of its key in a unique tag");
    }
    const auto length = static_cast<size_t>(tag->key_length());
    for (int32_t n = 1; n <= count; ++n) {
      // A record that cannot be read ends this tag's record scan.
      if (!GetDbfRecord(engine, area->dbf, n)) break;
      // The FOR condition and key maker read the current record, so it is set to n before either
      // runs.
      area->dbf.current_record = n;
      const bool passes = !tag->for_condition || tag->for_condition(engine);
      Key key(length);
      // A missing key maker or one that fails counts as a fault, and the record is skipped.
      if (!tag->make_key || !tag->make_key(engine, key.data())) {
        walk.Fault("record " + std::to_string(n) + ": its key cannot be made");
        continue;
      }
      const auto found = by_record.find(n);
      const size_t times = found == by_record.end() ? 0 : found->second.size();
      if (tag->unique) {
        // A unique tag holds each key once, for the record that brought it first; records
        // that share a key, or took it over later, are not in it.
        if (times > 1 || (times == 1 && (!same(found->second.front(), key) || !passes))) {
          walk.Fault("record " + std::to_string(n) + ": indexed under a key that is not its own");
        }
        continue;
      }
      // Non-unique tag: a record failing the FOR condition must have no entry, and one passing it
      // must have exactly one, under its own key.
      if (!passes) {
        if (times != 0)
          walk.Fault("record " + std::to_string(n) + ": in the tag against its FOR condition");
        continue;
      }
      if (times != 1) {
        walk.Fault("record " + std::to_string(n) + ": in the tag " + std::to_string(times) +
                   " times");
      } else if (!same(found->second.front(), key)) {
        walk.Fault("record " + std::to_string(n) + ": indexed under a key that is not its own");
      }
    }
  }
  area->dbf.record = saved_record;
  area->dbf.current_record = saved;
  return faults;
}

}  // namespace rotu::engine
