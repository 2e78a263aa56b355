#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/index/key_expression.h"
#include "engine/index/mdx.h"

namespace rotu::engine {

// One tag to build.
struct TagDef {
  std::string name;           // at most 10 characters
  std::string expression;     // at most 220 characters
  std::string for_condition;  // empty when none
  bool descending = false;
  bool unique = false;
};

// Settings of the index engine (one per engine).
struct IndexSettings {
  bool exact = false;  // set by FindExact for one search
  bool soft = false;   // set by FindNear for one search
  // Called while a tag is built, `progress_steps` times per tag.
  std::function<void()> progress;
  int progress_steps = 100;
};

// The key maker of a tag whose key is a compiled expression, and its FOR condition.
KeyMaker MakeExpressionKeyMaker(const IndexTag& tag, const KeyExpression& key);
ForCondition MakeExpressionCondition(const KeyExpression& condition);

// --- Build -------------------------------------------------------------------------------------
// Builds a new index file with the tags, replacing any existing one, then opens it.
bool MakeIndex(Engine& engine, const std::vector<TagDef>& tags, const std::string& file_name);
// Builds one tag into the open index file.
bool AddIndexTag(Engine& engine, const TagDef& tag, bool exclusive);
// Rebuilds every tag of the open index, keeping the controlling order.
bool Reindex(Engine& engine);
// The definitions of the open index's tags, in table order.
std::vector<TagDef> IndexTagDefs(Engine& engine);

// --- Order and search --------------------------------------------------------------------------
bool Set_Order_To(Engine& engine, int n);
bool SetOrderToTag(Engine& engine, const std::string& name);
int CurrentOrder(Engine& engine);
// The record of the first (or last) key of the controlling order; record count + 1 when the
// order is empty. (The xBase name is _FindFirst/LastRec.)
int32_t FindFirstLastRec(Engine& engine, bool last);
int32_t FindNextRec(Engine& engine);
int32_t FindPriorRec(Engine& engine);
// Places the tag on the first key not below `key`; true when that key equals it.
bool SeekKey(Engine& engine, IndexTag& tag, const uint8_t* key, bool insertion);
bool Find(Engine& engine, const std::string& value);
bool FindExact(Engine& engine, const std::string& value);
bool FindNear(Engine& engine, const std::string& value);

// --- Maintenance -------------------------------------------------------------------------------
bool AppendIndex(Engine& engine, IndexTag& tag, const uint8_t* key, int32_t record);
bool DeleteKey(Engine& engine, IndexTag& tag, const uint8_t* key, int32_t record);
bool AppendNewKey(Engine& engine);
bool CompareKeys(Engine& engine);
bool SyncIndex(Engine& engine, bool all_tags);
bool SoftSyncIndex(Engine& engine);
// SoftSyncIndex telling where the controlling tag stands: `*on_record` is false when the tag
// leaves the current record out (its FOR condition), and the tag then stands on the first key
// above the record's (or at its end).
bool SyncControlling(Engine& engine, bool* on_record);
// Makes the key of the current record for every open tag (the tags' current keys).
bool RefreshCurrentKeys(Engine& engine);

// Verifies every tag of the current area's open index: node structure, keys in order, and each
// record that passes a tag's FOR condition present once with the key of its current values (for
// a unique tag: each distinct key once). Returns one line per fault ("TAG: record N: ..."); an
// empty list means the index is sound. The area's position is kept.
std::vector<std::string> CheckIndex(Engine& engine);

// Fills the engine's IndexHooks so that the work areas navigate and maintain keys through the
// index engine (and installs the expression engine first when it is not yet). Called once at
// start-up.
void InstallIndexEngine(Engine& engine);

}  // namespace rotu::engine
