// Work areas: editing (Replace, Append, DeleteRec, RecallRec, AppendRecords, Zap), holding a
// shared table for this station alone, and copying a structure (CopyStruTo).
#include "engine/table/workarea.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/table/engine.h"
#include "engine/table/workarea_internal.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace rotu::engine {
namespace {

using platform::kOk;
using platform::OsError;
using platform::Trim;
using workarea_internal::Hook;
using workarea_internal::IndexActive;
using workarea_internal::Quoted;
using workarea_internal::ReadAndDecode;

// Searches the area's record-lock list linearly. Replace and SetDeletionMark use it to tell
// whether this station holds the lock on the current record.
bool InLockList(const WorkArea& area, int32_t n) {
  return std::find(area.locked_records.begin(), area.locked_records.end(), n) !=
         area.locked_records.end();
}

}  // namespace

// Writes the TypedRecord to the current record. With index maintenance on, the stored record is
// first decoded into the TypedRecord so before_update sees the old keys, and then the edited
// values come back from swap. After a successful write, after_update sees the new keys. Once
// begin_key_update has succeeded, end_key_update runs on every later path.
bool Replace(Engine& engine) {
  WorkArea* area = RequireArea(engine, "Replace");
  if (area == nullptr) return false;
  DbfFile& dbf = area->dbf;
  // Record 0 (an empty table, or before the first record) reports "is empty"; a record past
  // record_count reports "is at EOF".
  if (dbf.current_record < 1 || dbf.current_record > dbf.record_count) {
    engine.ReportError(kErrBeyondRange,
                       "Database " + Quoted(dbf.file_name) +
                           (dbf.current_record < 1 ? " is empty." : " is at EOF.") + " [REPLACE]");
    return false;
  }
  // A shared area passes only with the kFile state or with the current record in its lock list.
  // Exclusive areas skip the check.
  if (!area->exclusive && area->lock_state != LockState::kFile &&
      !InLockList(*area, dbf.current_record)) {
    engine.ReportError(kErrRecordNotLocked, "Record #" + std::to_string(dbf.current_record) +
                                                " in " + dbf.file_name + " [REPLACE]");
    return false;
  }
  const bool indexed = IndexActive(engine) && engine.settings.index_maintenance_on_replace;
  const IndexHooks& hooks = engine.index_hooks;
  if (indexed) {
    // swap must be the TypedRecord's size, since both copies below move typed.size() bytes.
    if (area->swap.size() != area->typed.size()) {
      engine.ReportError(kErrInternal, dbf.file_name + " " + "Swap-buffer NIL." + " [REPLACE]");
      return false;
    }
    if (hooks.begin_key_update && !hooks.begin_key_update(engine)) return false;
    // Saves the caller's edited values before ReadAndDecode overwrites the TypedRecord with the
    // stored record.
    std::copy_n(area->typed.data(), area->typed.size(), area->swap.data());
    bool ok = false;
    ReadAndDecode(engine, *area, dbf.current_record, &ok);
    if (ok && hooks.before_update) ok = hooks.before_update(engine);
    // Restores the edited values even when the read or before_update failed, so the caller's
    // record survives a refused update.
    std::copy_n(area->swap.data(), area->typed.size(), area->typed.data());
    if (!ok) {
      Hook(engine, hooks.end_key_update);
      return false;
    }
  }
  // Encodes, writes, then decodes again, so the TypedRecord holds the values as they were encoded
  // into the raw buffer.
  TypedToRaw(engine, *area);
  const bool written = PutDbfRecord(engine, dbf, dbf.current_record);
  RawToTyped(engine, *area);
  if (indexed) {
    if (written && hooks.after_update) hooks.after_update(engine);
    Hook(engine, hooks.end_key_update);
  }
  return written;
}

// Adds the TypedRecord as a new record after the last one. A shared area must be in the kAppend
// lock state; holding record locks does not satisfy this.
bool Append(Engine& engine) {
  WorkArea* area = RequireArea(engine, "Append");
  if (area == nullptr) return false;
  DbfFile& dbf = area->dbf;
  if (!area->exclusive && area->lock_state != LockState::kAppend) {
    engine.ReportError(kErrAccessDenied,
                       "File must be locked to append: " + dbf.file_name + " [APPEND]");
    return false;
  }
  // Re-derives the count from the file size, so a shared area appends after any records other
  // stations added meanwhile.
  RefreshRecCount(*area);
  TypedToRaw(engine, *area);
  const bool indexed = IndexActive(engine);
  const IndexHooks& hooks = engine.index_hooks;
  if (indexed && hooks.begin_key_update && !hooks.begin_key_update(engine)) return false;
  // With 10 records, the new record is written as record 11.
  const bool written = PutDbfRecord(engine, dbf, dbf.record_count + 1);
  RawToTyped(engine, *area);
  if (indexed) {
    // Keys are added only after a successful write; end_key_update runs either way.
    if (written && hooks.add_keys) hooks.add_keys(engine);
    Hook(engine, hooks.end_key_update);
  }
  dbf.bof = dbf.eof = false;
  return written;
}

namespace {

// Serves both DeleteRec and RecallRec. It sets or clears the deletion byte in the TypedRecord and
// the raw buffer, then writes only that flag. Unlike Replace, a shared area with record locks must
// be in the kRecords state and have the record listed.
bool SetDeletionMark(Engine& engine, bool deleted) {
  const char* operation = deleted ? "DeleteRec" : "RecallRec";
  WorkArea* area = RequireArea(engine, operation);
  if (area == nullptr) return false;
  DbfFile& dbf = area->dbf;
  if (!area->exclusive && area->lock_state != LockState::kFile &&
      !(area->lock_state == LockState::kRecords && InLockList(*area, dbf.current_record))) {
    engine.ReportError(kErrRecordNotLocked,
                       dbf.file_name + " " +
                           (deleted ? std::string("Record not locked ") + "[DeleteRec]"
                                    : std::string("Record not locked [RecallRec]")));
    return false;
  }
  // Only a recall re-derives the count first, so a record appended by another station counts as in
  // range.
  if (!deleted) RefreshRecCount(*area);
  if (dbf.current_record < 1 || dbf.current_record > dbf.record_count) {
    // Deleting at EOF or in an empty table succeeds and does nothing; recalling there is an error.
    if (deleted) return true;
    engine.ReportError(kErrInvalidOperation, dbf.file_name + " at EOF [RecallRec]");
    return false;
  }
  area->typed.set_deleted(deleted);
  dbf.record[0] = deleted ? kRecordDeleted : kRecordLive;
  return WriteDeleteFlag(engine, dbf, dbf.current_record);
}

}  // namespace

bool DeleteRec(Engine& engine) {
  return SetDeletionMark(engine, true);
}

bool RecallRec(Engine& engine) {
  return SetDeletionMark(engine, false);
}

bool HoldTableExclusive(Engine& engine) {
  WorkArea* area = RequireArea(engine, "HoldTableExclusive");
  if (area == nullptr) return false;
  // An area already exclusive or held is left unchanged and counts as success.
  if (area->exclusive || area->held_exclusive) return true;
  // Switches the open handle to deny-all sharing. This fails without a report while another
  // station has the file open.
  if (area->dbf.handle.ChangeShareMode(platform::kModeReadWriteDenyAll) != kOk) return false;
  area->held_exclusive = true;
  return true;
}

bool ReleaseTableExclusive(Engine& engine, const char* operation) {
  WorkArea* area = RequireArea(engine, "ReleaseTableExclusive");
  // With no area the result is false; an area that is not held gives true with nothing done.
  if (area == nullptr || !area->held_exclusive) return area != nullptr;
  area->held_exclusive = false;
  // Other stations may write again: nothing read ahead outlives the hold.
  area->dbf.read_ahead.Invalidate();
  // The memos written meanwhile reach the disk before another station can read them.
  OsError err = area->memo ? area->memo->handle.Flush() : kOk;
  // A failed memo flush is reported, but the share mode is still restored below.
  if (err != kOk) {
    engine.SetIoResult(err);
    engine.ReportError(err, "Unable to flush file [FlushFile]");
  }
  // Returns the handle to the share mode the table was opened with.
  err = area->dbf.handle.ChangeShareMode(area->dbf.open_mode);
  if (err != kOk) {
    engine.ReportError(
        err, "Cannot re-open database sharable. " + area->dbf.file_name + " [" + operation + "]");
    return false;
  }
  return true;
}

bool AppendRecords(Engine& engine, uint8_t* records, int32_t count) {
  WorkArea* area = RequireArea(engine, "AppendRecords");
  if (area == nullptr) return false;
  DbfFile& dbf = area->dbf;
  if (!area->exclusive && !area->held_exclusive) {
    engine.ReportError(kErrAccessDenied,
                       "File must be locked to append: " + dbf.file_name + " [APPEND]");
    return false;
  }
  // Re-derives the count before the batch write, so the records land after the true last record.
  RefreshRecCount(*area);
  return PutDbfRecords(engine, dbf, records, count);
}

// Empties the table. It truncates the file to the header, writes the end byte, sets the count to 0
// and commits the header. It then recreates the memo file and clears the index tags. A shared area
// is held for the duration and released on every return after the hold succeeds.
bool Zap(Engine& engine) {
  WorkArea* area = RequireArea(engine, "Zap");
  if (area == nullptr) return false;
  DbfFile& dbf = area->dbf;
  // A shared table is taken for exclusive use in place: the handle (and its locks) stay, and
  // nothing changes when another station has the table open.
  const bool reopened = !area->exclusive && !area->held_exclusive;
  if (reopened && !HoldTableExclusive(engine)) return false;
  // Releases only a hold this call took; an area that was already exclusive or held stays that
  // way.
  const auto back_to_shared = [&] { return !reopened || ReleaseTableExclusive(engine, "Zap"); };

  // The truncation offset is header_length taken as a 16-bit value.
  const uint64_t header = static_cast<uint16_t>(dbf.header_length);
  // This is the end-of-file byte that dBASE tables carry after the last record.
  const uint8_t eof = 0x1A;
  // Cached read-ahead data would describe records that no longer exist.
  dbf.read_ahead.Invalidate();
  OsError err = dbf.handle.Truncate(header);
  if (err == kOk) err = dbf.handle.Write(header, &eof, 1);
  engine.SetIoResult(err);
  if (err != kOk) {
    engine.ReportError(err, "Error zapping " + dbf.file_name);
    back_to_shared();
    return false;
  }
  dbf.record_count = 0;
  dbf.update_state = UpdateState::kChanged;
  bool ok = CommitDbfHeader(engine, dbf);
  // The position is reset to an empty table even when committing the header failed.
  ClearRecord(engine);
  dbf.current_record = 0;
  dbf.bof = dbf.eof = true;
  if (ok && area->memo) {
    // The memo's name, type and block size are copied before closing, so the new empty memo file
    // matches the old one.
    const std::string memo_name = area->memo->file_name;
    const uint8_t memo_type = area->memo->memo_type;
    const uint16_t block_size = area->memo->block_size;
    CloseMemofile(engine);
    ok = CreateMemofile(engine, memo_name, memo_type, block_size, "Zap()") &&
         OpenMemofile(engine, dbf.file_name);
  }
  if (ok && IndexActive(engine) && engine.index_hooks.zap_tags)
    ok = engine.index_hooks.zap_tags(engine);
  // back_to_shared is evaluated first, so the release happens even when an earlier step failed.
  return back_to_shared() && ok;
}

// Creates an empty table at file_name with the same field names, types, lengths and decimals. The
// name is made a full path and gets ".DBF" when it has no extension. The new DbfFile is local and
// not opened in any area.
bool CopyStruTo(Engine& engine, const std::string& file_name) {
  WorkArea* area = RequireArea(engine, "CopyStruTo");
  if (area == nullptr) return false;
  std::string name = platform::FullPath(Trim(file_name));
  if (!platform::HasExtension(name)) name += ".DBF";
  std::vector<FieldDef> defs;
  for (const FieldDesc& f : area->dbf.fields)
    defs.push_back({f.name, f.type, f.length, f.decimals});
  DbfFile created;
  return CreateDBF(engine, created, name, defs);
}

}  // namespace rotu::engine
