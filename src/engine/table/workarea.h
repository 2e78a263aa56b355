#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/table/dbf.h"
#include "engine/table/memo.h"
#include "engine/table/typed_record.h"

namespace rotu::engine {

class Engine;
struct CompiledExpr;

// Work areas: slots 1..35 of the engine; `Select` hands out 1..33, 34 and 35 are reserved.
inline constexpr int kMaxSelectableArea = 33;
inline constexpr int kWorkAreaSlots = 35;

// Lock states of a work area.
enum class LockState : uint8_t {
  kNone = 0,
  kFile = 1,     // a whole-file lock: no operation takes it; every record counts as locked
  kAppend = 2,   // the append lock is held
  kRecords = 3,  // one or more record locks are held
};

// One open table.
struct WorkArea {
  int number = 0;
  DbfFile dbf;
  bool hide_deleted = false;
  TypedRecord typed;
  std::vector<uint8_t> swap;  // a copy of the TypedRecord kept by Replace while keys change
  CompiledExpr* filter = nullptr;
  std::string alias;  // upper case, unique among open areas
  bool exclusive = false;
  // A shared table this station holds for itself for a while (HoldTableExclusive).
  bool held_exclusive = false;
  LockState lock_state = LockState::kNone;
  uint16_t lock_count = 0;
  std::list<int32_t> locked_records;  // most recent first
  std::unique_ptr<MemoFile> memo;
  // State of the index engine for this area; the work areas never look inside.
  std::shared_ptr<void> index_state;
  // The last Locate, for Continue.
  struct LastLocate {
    int field = 0;
    std::string text;  // the search text as stored
    bool nocase = false;
    bool exact = false;
    bool contained = false;
    bool active = false;
  } last_locate;
};

// A search value for Locate: text, a number (a day number for dates), or a logical.
using LocateValue = std::variant<std::string, double, bool>;

// --- Areas and opening -------------------------------------------------------------------------
bool Select(Engine& engine, int area);
int CurrentArea(const Engine& engine);
// The area in use, or nullptr.
WorkArea* CurrentWorkArea(Engine& engine);
// The area in use; with none, reports 215 ("No database in use [operation]  WorkArea = n") and
// gives nullptr.
WorkArea* RequireArea(Engine& engine, const char* operation);
// "FILE [EXCLUSIVE] [ALIAS NAME]"; an empty command only closes the current area.
bool USE(Engine& engine, const std::string& command);
void CloseAllAreas(Engine& engine);

// --- Position ----------------------------------------------------------------------------------
int32_t RecCount(Engine& engine);
int32_t RecNo(Engine& engine);
int RecSize(Engine& engine);
bool dEOF(Engine& engine);
bool dBOF(Engine& engine);
void GoTop(Engine& engine);
void GoBottom(Engine& engine);
bool SKIP(Engine& engine, int32_t n = 1);
bool GO(Engine& engine, int32_t n);
bool GoIfValid(Engine& engine, int32_t n);
bool Dbf4RawGo(Engine& engine, int32_t n);
// Re-derives the record count from the file size unless the area is exclusive.
void RefreshRecCount(WorkArea& area);

// --- Fields ------------------------------------------------------------------------------------
int FieldCount(Engine& engine);
char FieldType(Engine& engine, int n);
int FieldLen(Engine& engine, int n);
int FieldDec(Engine& engine, int n);
std::string Field(Engine& engine, int n);
int FieldNo(Engine& engine, const std::string& name);
int FieldAddress(Engine& engine, int n);
// The field's bytes as stored in the file for record `recno`, read directly (untranslated).
std::string Peek(Engine& engine, int field, int32_t recno);

// --- Records -----------------------------------------------------------------------------------
void ClearRecord(Engine& engine);
void RawToTyped(Engine& engine, WorkArea& area);
void TypedToRaw(Engine& engine, WorkArea& area);
bool Replace(Engine& engine);
bool Append(Engine& engine);
bool DeleteRec(Engine& engine);
bool RecallRec(Engine& engine);
bool Zap(Engine& engine);
bool CopyStruTo(Engine& engine, const std::string& file_name);
// Encodes field n of the TypedRecord into the raw buffer, as TypedToRaw encodes every field.
void TypedFieldToRaw(Engine& engine, WorkArea& area, int n);
// The `length` bytes an N or F field stores for a number: right-aligned, rounded to `decimals`
// (none: the whole number), all asterisks when it does not fit. Written into `out`.
void NumberFieldText(double value, int length, int decimals, char* out);
void IntegerFieldText(int64_t value, int length, char* out);

// --- A shared table held for this station alone ---------------------------------------------
// Takes the shared table of the current area for this station alone, in place, as Zap does:
// the handle and its locks stay, and no other station can open the table until
// ReleaseTableExclusive. False, with nothing reported, while another station has it open. The
// area stays a shared area (its index keeps the semaphore protocol); an exclusive area is held
// already.
bool HoldTableExclusive(Engine& engine);
// Memo writes of a held table are flushed once, here. Gives a held table back to shared use;
// false after reporting "Cannot re-open database sharable. " + file + " [" + operation + "]".
bool ReleaseTableExclusive(Engine& engine, const char* operation);
// Appends `count` records (record length bytes each, text in the engine's code page, translated
// in place to the file's) after the last one, in one write, without index keys. The table must
// be exclusive or held; otherwise error 5, as Append reports it.
bool AppendRecords(Engine& engine, uint8_t* records, int32_t count);

// --- Visibility and search ---------------------------------------------------------------------
bool Set_Filter_To(Engine& engine, const std::string& expression);
bool SetIgnoreDel(Engine& engine, bool on);
bool RecordVisible(Engine& engine);
bool RepositionIfHidden(Engine& engine);
// `field_options`: the field name, optionally followed by NOCASE, EXACT and CONTAINED.
bool Locate(Engine& engine, const std::string& field_options, const LocateValue& value,
            int32_t start_record);
bool Continue(Engine& engine);
// Several fields separated by ";" with one value each; all must match on one record.
bool LocateFields(Engine& engine, const std::string& field_list,
                  const std::vector<LocateValue>& values, bool case_insensitive, bool exact,
                  bool restore);

// --- Locks -------------------------------------------------------------------------------------
// Byte ranges of the lock protocol shared with the POS programs (offsets in the table file):
//   table byte (index semaphore)   0x40000000                                   1 byte
//   append lock                    0x40000000 + 1                               1 byte
//   record n                       0x40000000 + header length + (n - 1) * record length,
//                                  record length bytes
// The offsets are 32-bit, like the POS programs' LockFile calls.
inline constexpr uint32_t kLockBase = 0x40000000u;
uint32_t RecordLockOffset(const DbfFile& dbf, int32_t n);

bool RLock(Engine& engine);
bool ALock(Engine& engine);
void Unlock(Engine& engine);
bool UnlockRec(Engine& engine, int32_t n);
bool IsLocked(Engine& engine, int32_t n);
bool LockTableByte(Engine& engine);
bool UnlockTableByte(Engine& engine);
// Locks or unlocks a range of a table file; 0 or the OS code. Does nothing while locking is
// disabled.
platform::OsError LockRange(Engine& engine, platform::File& file, uint32_t offset, uint32_t length,
                            bool lock);

}  // namespace rotu::engine
