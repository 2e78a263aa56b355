// The B-tree of one tag: descending to a key, walking the leaves in order, inserting keys with
// node splits and deleting them.
//
// The nodes from the root to the current leaf are kept on the tag's descent path; the item
// index of each path node says which child (or, in the leaf, which key) is current. Trees
// written by other programs are trusted only as far as they make sense: a node with more keys
// than fit, a zero page, or a descent deeper than any real tree is a corrupted index (222/254),
// never a crash or an endless walk.
#include <algorithm>
#include <cstring>

#include "engine/index/index_engine.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/coding.h"

namespace rotu::engine {
namespace {

using platform::kOk;

// No real tree is deeper: 47 keys per node at the least, 2^31 records at the most.
constexpr size_t kMaxDepth = 32;

struct Item {
  uint32_t pointer = 0;
  std::array<uint8_t, kMaxKeyLength> key{};
};

// A node decoded into items; `right` is the trailing pointer (0 for a leaf).
struct Node {
  std::vector<Item> items;
  uint32_t right = 0;
  bool leaf() const { return right == 0; }
};

bool Corrupt(Engine& engine, const IndexTag& tag, const char* routine) {
  engine.ReportError(kErrCorruptedIndex,
                     "Index file corrupted. " + tag.Where() + " [" + std::string(routine) + "]");
  return false;
}

// Reads a node onto the end of the path after checking that it is one.
bool PushNode(Engine& engine, IndexTag& tag, uint32_t page, int item) {
  if (page == 0) {
    WorkArea* area = CurrentWorkArea(engine);
    engine.ReportError(kErrInternal, "Invalid Node Number (0) in DBF Area " +
                                         std::to_string(area != nullptr ? area->number : 0) +
                                         ", Order " + std::to_string(tag.number) + "." +
                                         tag.Where() + " [GetNode]");
    return false;
  }
  if (tag.path.size() >= kMaxDepth) return Corrupt(engine, tag, "GetNode");
  for (const PathNode& p : tag.path) {
    if (p.page == page) return Corrupt(engine, tag, "GetNode");  // a loop
  }
  PathNode node;
  node.page = page;
  node.item = item;
  if (!SeekAndRead(engine, tag, page, node.bytes.data())) return false;
  const uint32_t k = NodeKeys(node.bytes.data());
  if (k > static_cast<uint32_t>(tag.max_keys()) ||
      8 + uint64_t{k} * static_cast<uint64_t>(tag.item_length()) + 4 > kMdxBlock) {
    return Corrupt(engine, tag, "GetNode");
  }
  tag.path.push_back(node);
  return true;
}

int Keys(const PathNode& node) {
  return static_cast<int>(NodeKeys(node.bytes.data()));
}

bool Leaf(const IndexTag& tag, const PathNode& node) {
  return IsLeaf(node.bytes.data(), tag.item_length());
}

uint32_t Pointer(const IndexTag& tag, const PathNode& node, int j) {
  return ItemPointer(node.bytes.data(), tag.item_length(), j);
}

const uint8_t* Key(const IndexTag& tag, const PathNode& node, int j) {
  return ItemKey(node.bytes.data(), tag.item_length(), j);
}

// Descends from the path's last (interior) node along its current child, then always the first
// (or last) child, to a leaf; the leaf's item is its first (or last) key.
bool DescendEdge(Engine& engine, IndexTag& tag, bool last) {
  for (;;) {
    const PathNode& at = tag.path.back();
    if (Leaf(tag, at)) {
      tag.path.back().item = last ? Keys(at) - 1 : 0;
      return true;
    }
    const uint32_t child = Pointer(tag, at, at.item);
    if (!PushNode(engine, tag, child, 0)) return false;
    if (last) {
      PathNode& pushed = tag.path.back();
      pushed.item = Leaf(tag, pushed) ? Keys(pushed) - 1 : Keys(pushed);
    }
  }
}

// The current leaf item is valid (not past either end of its leaf).
bool OnItem(const IndexTag& tag) {
  if (tag.path.empty()) return false;
  const PathNode& leaf = tag.path.back();
  return leaf.item >= 0 && leaf.item < Keys(leaf);
}

// Moves to the next (or previous) key; false at the end (then the path is left as it was).
bool Step(Engine& engine, IndexTag& tag, bool forward, bool* ok) {
  *ok = true;
  if (tag.path.empty()) return false;
  PathNode& leaf = tag.path.back();
  if (forward && leaf.item + 1 < Keys(leaf)) {
    ++leaf.item;
    return true;
  }
  if (!forward && leaf.item - 1 >= 0 && leaf.item - 1 < Keys(leaf)) {
    --leaf.item;
    return true;
  }
  std::vector<PathNode> saved = tag.path;
  for (;;) {
    tag.path.pop_back();
    if (tag.path.empty()) {
      tag.path = std::move(saved);
      return false;
    }
    PathNode& parent = tag.path.back();
    const bool more = forward ? parent.item < Keys(parent) : parent.item > 0;
    if (!more) continue;
    parent.item += forward ? 1 : -1;
    if (!DescendEdge(engine, tag, !forward)) {
      *ok = false;
      tag.path = std::move(saved);
      return false;
    }
    if (OnItem(tag)) return true;
    // An empty leaf left by another program: keep going.
  }
}

void SetCurrentKey(IndexTag& tag) {
  if (OnItem(tag)) {
    const PathNode& leaf = tag.path.back();
    std::memcpy(tag.current_key.data(), Key(tag, leaf, leaf.item),
                static_cast<size_t>(tag.key_length()));
  }
}

Node Decode(const IndexTag& tag, const PathNode& node) {
  Node out;
  const int k = Keys(node);
  const auto key_length = static_cast<size_t>(tag.key_length());
  out.items.resize(static_cast<size_t>(k));
  for (int j = 0; j < k; ++j) {
    out.items[static_cast<size_t>(j)].pointer = Pointer(tag, node, j);
    std::memcpy(out.items[static_cast<size_t>(j)].key.data(), Key(tag, node, j), key_length);
  }
  out.right = Pointer(tag, node, k);
  return out;
}

std::array<uint8_t, kMdxBlock> Encode(const IndexTag& tag, const Node& node) {
  std::array<uint8_t, kMdxBlock> bytes{};
  const auto item_length = static_cast<size_t>(tag.item_length());
  const auto key_length = static_cast<size_t>(tag.key_length());
  platform::StoreLE32(bytes.data(), static_cast<uint32_t>(node.items.size()));
  for (size_t j = 0; j < node.items.size(); ++j) {
    uint8_t* item = bytes.data() + 8 + j * item_length;
    platform::StoreLE32(item, node.items[j].pointer);
    std::memcpy(item + 4, node.items[j].key.data(), key_length);
  }
  platform::StoreLE32(bytes.data() + 8 + node.items.size() * item_length, node.right);
  return bytes;
}

bool Fits(const IndexTag& tag, size_t keys) {
  return keys <= static_cast<size_t>(tag.max_keys()) &&
         8 + keys * static_cast<size_t>(tag.item_length()) + 4 <= kMdxBlock;
}

// Appends a node at the end of the file; returns its page (0 after reporting a failure).
uint32_t AppendNode(Engine& engine, IndexTag& tag, const std::array<uint8_t, kMdxBlock>& bytes) {
  uint64_t size = 0;
  tag.file->handle.Size(&size);
  size = (size + kMdxBlock - 1) / kMdxBlock * kMdxBlock;
  const auto page = static_cast<uint32_t>(size / kMdxPage);
  if (!SeekAndWrite(engine, tag, page, bytes.data())) return 0;
  // Only these four bytes of the file header change: writing them alone leaves whatever other
  // programs wrote to the rest of the header alone.
  platform::StoreLE32(tag.file->header.data() + 32, page + 1);
  tag.file->handle.Write(32, tag.file->header.data() + 32, 4);
  return page;
}

}  // namespace

bool SeekKey(Engine& engine, IndexTag& tag, const uint8_t* key, bool insertion) {
  tag.path.clear();
  tag.bof = tag.eof = false;
  if (!PushNode(engine, tag, tag.root(), 0)) return false;
  for (;;) {
    PathNode& node = tag.path.back();
    const int k = Keys(node);
    int low = 0;
    int high = k;
    while (low < high) {
      const int mid = (low + high) / 2;
      if (tag.Compare(Key(tag, node, mid), key) < 0) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    node.item = low;
    if (Leaf(tag, node)) break;
    if (!PushNode(engine, tag, Pointer(tag, node, low), 0)) return false;
  }
  if (!OnItem(tag) && !insertion) {
    // Past the end of this leaf: the key, if any, is the first of the next leaves.
    bool ok = true;
    tag.path.back().item = Keys(tag.path.back()) - 1;
    if (!Step(engine, tag, true, &ok)) {
      tag.path.back().item = Keys(tag.path.back());
      tag.eof = true;
      return false;
    }
  }
  if (!OnItem(tag)) return false;
  SetCurrentKey(tag);
  const PathNode& leaf = tag.path.back();
  return tag.CompareRaw(Key(tag, leaf, leaf.item), key) == 0;
}

// --- Walking ----------------------------------------------------------------------------------

// Places the tag on its first (or last) key; false when the tag is empty or unreadable.
bool TagEdge(Engine& engine, IndexTag& tag, bool last) {
  tag.path.clear();
  tag.bof = tag.eof = false;
  if (!PushNode(engine, tag, tag.root(), 0)) return false;
  PathNode& root = tag.path.back();
  root.item = Leaf(tag, root) ? (last ? Keys(root) - 1 : 0) : (last ? Keys(root) : 0);
  if (!DescendEdge(engine, tag, last)) return false;
  if (!OnItem(tag)) {
    bool ok = true;
    if (!Step(engine, tag, !last, &ok)) {
      tag.bof = tag.eof = true;
      return false;
    }
  }
  SetCurrentKey(tag);
  return true;
}

bool TagStep(Engine& engine, IndexTag& tag, bool forward) {
  bool ok = true;
  if (!Step(engine, tag, forward, &ok)) {
    (forward ? tag.eof : tag.bof) = true;
    return false;
  }
  tag.bof = tag.eof = false;
  SetCurrentKey(tag);
  return true;
}

int32_t TagRecord(const IndexTag& tag) {
  if (!OnItem(tag)) return 0;
  const PathNode& leaf = tag.path.back();
  return static_cast<int32_t>(Pointer(tag, leaf, leaf.item));
}

// Places the tag on the item of `record` with `key`: the first equal key, then forward over
// equal keys. False when it is not there.
bool SeekRecord(Engine& engine, IndexTag& tag, const uint8_t* key, int32_t record) {
  bool found = SeekKey(engine, tag, key, false);
  while (found) {
    if (TagRecord(tag) == record) return true;
    if (!TagStep(engine, tag, true)) return false;
    const PathNode& leaf = tag.path.back();
    found = tag.CompareRaw(Key(tag, leaf, leaf.item), key) == 0;
  }
  return false;
}

// --- Insertion ---------------------------------------------------------------------------------

bool AppendIndex(Engine& engine, IndexTag& tag, const uint8_t* key, int32_t record) {
  if (tag.for_condition) {
    if (!tag.for_condition(engine)) return true;
    if (tag.header[246] == 0) {
      tag.header[246] = 1;
      tag.header_dirty = true;
    }
  }
  const bool found = SeekKey(engine, tag, key, true);
  if (found && tag.unique) return WriteAnchor(engine, tag);
  if (tag.path.empty()) return false;

  // Insert (pointer, key) at the leaf position, then split upwards as long as nodes overflow.
  Item insert;
  insert.pointer = static_cast<uint32_t>(record);
  std::memcpy(insert.key.data(), key, static_cast<size_t>(tag.key_length()));
  size_t level = tag.path.size() - 1;
  Node node = Decode(tag, tag.path[level]);
  int position = std::clamp(tag.path[level].item, 0, static_cast<int>(node.items.size()));
  node.items.insert(node.items.begin() + position, insert);
  // A split child's upper half, to be hung after its lower half in the parent.
  for (;;) {
    PathNode& at = tag.path[level];
    if (Fits(tag, node.items.size()) &&
        1016 - static_cast<int>(node.items.size() - 1) * tag.item_length() > 3) {
      if (!SeekAndWrite(engine, tag, at.page, Encode(tag, node).data())) return false;
      break;
    }
    // Split: the upper half moves to a new node at the end of the file.
    const size_t old_keys = node.items.size() - 1;  // before the insertion
    const size_t upper = old_keys / 2;
    Node high;
    high.items.assign(node.items.end() - static_cast<ptrdiff_t>(upper), node.items.end());
    high.right = node.right;
    node.items.resize(node.items.size() - upper);
    Item up;  // (this node, its highest key) for the parent
    if (node.leaf()) {
      up.key = node.items.back().key;
    } else {
      // An interior node gives up its last key; that item's child becomes its rightmost.
      const Item last = node.items.back();
      node.items.pop_back();
      node.right = last.pointer;
      up.key = last.key;
    }
    const uint32_t high_page = AppendNode(engine, tag, Encode(tag, high));
    if (high_page == 0) return false;
    if (!SeekAndWrite(engine, tag, at.page, Encode(tag, node).data())) return false;
    up.pointer = at.page;
    if (level == 0) {
      Node root;
      root.items.push_back(up);
      root.right = high_page;
      const uint32_t root_page = AppendNode(engine, tag, Encode(tag, root));
      if (root_page == 0) return false;
      tag.set_root(root_page);
      break;
    }
    --level;
    Node parent = Decode(tag, tag.path[level]);
    const int p = std::clamp(tag.path[level].item, 0, static_cast<int>(parent.items.size()));
    // The child at p keeps its place for the lower half; the upper half follows it.
    parent.items.insert(parent.items.begin() + p, up);
    if (static_cast<size_t>(p) + 1 < parent.items.size()) {
      parent.items[static_cast<size_t>(p) + 1].pointer = high_page;
    } else {
      parent.right = high_page;
    }
    node = std::move(parent);
  }
  tag.path.clear();
  return WriteAnchor(engine, tag);
}

// --- Deletion ----------------------------------------------------------------------------------

bool DeleteKey(Engine& engine, IndexTag& tag, const uint8_t* key, int32_t record) {
  if (!SeekRecord(engine, tag, key, record)) return false;
  size_t level = tag.path.size() - 1;
  Node node = Decode(tag, tag.path[level]);
  const int position = tag.path[level].item;
  const bool was_last = static_cast<size_t>(position) + 1 == node.items.size();
  node.items.erase(node.items.begin() + position);
  // When a node's highest key changes, the parent's item for it follows (a rightmost child has
  // no item of its own: then the parent's highest key changed too, one level up).
  bool highest_changed = was_last && !node.items.empty();
  std::array<uint8_t, kMaxKeyLength> highest{};
  if (highest_changed) highest = node.items.back().key;
  for (;;) {
    const PathNode& at = tag.path[level];
    const bool empty = node.leaf() ? node.items.empty() : (node.items.empty() && node.right == 0);
    if (level == 0) {
      if (!node.leaf() && node.items.empty() && node.right != 0) {
        // A root with a single child: the child becomes the root.
        if (!SeekAndWrite(engine, tag, at.page, std::array<uint8_t, kMdxBlock>{}.data()))
          return false;
        tag.set_root(node.right);
      } else if (!SeekAndWrite(engine, tag, at.page, Encode(tag, node).data())) {
        return false;
      }
      break;
    }
    if (!empty) {
      if (!SeekAndWrite(engine, tag, at.page, Encode(tag, node).data())) return false;
      if (!highest_changed) break;
    } else if (!SeekAndWrite(engine, tag, at.page, std::array<uint8_t, kMdxBlock>{}.data())) {
      return false;
    }
    --level;
    Node parent = Decode(tag, tag.path[level]);
    const auto p = static_cast<size_t>(tag.path[level].item);
    if (!empty) {
      if (p < parent.items.size()) {
        parent.items[p].key = highest;
        highest_changed = false;
      }
    } else if (p < parent.items.size()) {
      parent.items.erase(parent.items.begin() + static_cast<ptrdiff_t>(p));
      highest_changed = false;
    } else if (!parent.items.empty()) {
      // The rightmost child went: the last item's child becomes the rightmost.
      parent.right = parent.items.back().pointer;
      highest = parent.items.back().key;
      parent.items.pop_back();
      highest_changed = true;
    } else {
      parent.right = 0;
      highest_changed = false;
    }
    node = std::move(parent);
  }
  tag.path.clear();
  return WriteAnchor(engine, tag);
}

}  // namespace rotu::engine
