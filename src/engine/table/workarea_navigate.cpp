// Work areas: navigation in natural and index order (GoTop, GoBottom, SKIP, GO), with deleted
// records hidden and the filter applied, and the record count and position.
#include "engine/table/workarea.h"

#include <string>

#include "engine/table/engine.h"
#include "engine/table/workarea_internal.h"

namespace rotu::engine {
namespace {

using workarea_internal::AreaVisible;
using workarea_internal::Hook;
using workarea_internal::IndexActive;
using workarea_internal::PositionAtEnd;
using workarea_internal::Quoted;
using workarea_internal::ReadAndDecode;

// A walk in index order meets each record once; more steps than records means the index is
// damaged (its nodes share children or loop), and the walk stops instead of going on and on.
bool IndexWalkTooLong(Engine& engine, const WorkArea& area, int64_t steps, const char* operation) {
  // The walk may take one step more than there are records before it counts as damaged. With 3
  // records, steps 1 to 4 pass, and step 5 reports the error and ends the walk.
  if (steps <= int64_t{area.dbf.record_count} + 1) return false;
  engine.ReportError(kErrCorruptedIndex,
                     "Index file corrupted. " + area.dbf.file_name + " [" + operation + "]");
  return true;
}

}  // namespace

// Shared areas take the count again from the file size first, so records other stations appended
// are counted. With no area open, the error is reported and 0 is returned.
int32_t RecCount(Engine& engine) {
  WorkArea* area = RequireArea(engine, "RecCount");
  if (area == nullptr) return 0;
  RefreshRecCount(*area);
  return area->dbf.record_count;
}

// At the end position this is record count + 1, not the last record.
int32_t RecNo(Engine& engine) {
  WorkArea* area = RequireArea(engine, "RecNo");
  return area == nullptr ? 0 : area->dbf.current_record;
}

int RecSize(Engine& engine) {
  WorkArea* area = RequireArea(engine, "RecSize");
  return area == nullptr ? 0 : area->dbf.record_length;
}

// With no area open, this reports the error and answers true, so loops that test for the end stop.
bool dEOF(Engine& engine) {
  WorkArea* area = RequireArea(engine, "dEOF");
  if (area == nullptr) return true;
  // Other stations only ever add records to a shared table, so a count taken from the file
  // size can only tell something new when the current number lies beyond the known count.
  if (area->dbf.current_record > area->dbf.record_count) RefreshRecCount(*area);
  // The flag is set here even when the area is indexed, though the index's own end state then
  // decides the answer.
  if (area->dbf.current_record > area->dbf.record_count) area->dbf.eof = true;
  if (IndexActive(engine)) return engine.index_hooks.at_index_end(engine);
  return area->dbf.eof;
}

bool dBOF(Engine& engine) {
  WorkArea* area = RequireArea(engine, "dBOF");
  if (area == nullptr) return true;
  // Under an active index, the index's start state decides, and the area's own flag is ignored.
  if (IndexActive(engine)) return engine.index_hooks.at_index_start(engine);
  return area->dbf.bof;
}

// Records passed over while looking for a visible one are read but not decoded: visibility is
// decided on the raw record, and only the record the move ends on is decoded.
void GoTop(Engine& engine) {
  WorkArea* area = RequireArea(engine, "GoTop");
  if (area == nullptr) return;
  RefreshRecCount(*area);
  // An empty table leaves the position, the flags and the buffers untouched.
  if (area->dbf.record_count == 0) return;
  const bool indexed = IndexActive(engine);
  const IndexHooks& hooks = engine.index_hooks;
  DbfFile& dbf = area->dbf;
  int32_t candidate = 1;
  if (indexed) {
    Hook(engine, hooks.begin_access);
    // The index holds what other stations appended up to now.
    RefreshRecCount(*area);
    // A key number past the known count means the index has no record to start on, so the area
    // goes to the end position.
    candidate = hooks.first_key_record(engine);
    if (candidate > dbf.record_count) {
      PositionAtEnd(engine, *area);
      Hook(engine, hooks.end_access);
      return;
    }
  }
  BeginMove(dbf);
  bool ok = GetDbfRecordInMove(engine, dbf, candidate);
  int64_t steps = 0;
  // Records are tried in order until one passes the deleted and filter tests; each step only reads
  // the record.
  while (ok && !AreaVisible(engine, *area) && !dbf.eof) {
    if (indexed && IndexWalkTooLong(engine, *area, ++steps, "GoTop")) {
      PositionAtEnd(engine, *area);
      break;
    }
    if (indexed) {
      // At the index's end, the candidate is forced past the count so the test below takes the end
      // position.
      candidate = hooks.at_index_end(engine) ? dbf.record_count + 1 : hooks.next_key_record(engine);
    } else {
      ++candidate;
    }
    if (candidate > dbf.record_count) {
      PositionAtEnd(engine, *area);
      // The index is told of the end position so its own place matches the area's.
      if (indexed) Hook(engine, hooks.sync_to_record);
      break;
    }
    ok = GetDbfRecordInMove(engine, dbf, candidate);
  }
  // Only a visible record that was found is decoded; the end position already has blank buffers.
  if (ok && !dbf.eof) RawToTyped(engine, *area);
  if (indexed) {
    Hook(engine, hooks.finish_move);
    Hook(engine, hooks.end_access);
  }
}

void GoBottom(Engine& engine) {
  WorkArea* area = RequireArea(engine, "GoBottom");
  if (area == nullptr) return;
  RefreshRecCount(*area);
  DbfFile& dbf = area->dbf;
  if (dbf.record_count == 0) return;
  const bool indexed = IndexActive(engine);
  const IndexHooks& hooks = engine.index_hooks;
  // In natural order the search starts at the last record and goes backwards.
  int32_t candidate = dbf.record_count;
  if (indexed) {
    Hook(engine, hooks.begin_access);
    candidate = hooks.last_key_record(engine);
    if (candidate > dbf.record_count) {
      PositionAtEnd(engine, *area);
      // The same hooks close the access as after a normal move, so the index is left in a finished
      // state.
      Hook(engine, hooks.finish_move);
      Hook(engine, hooks.end_access);
      return;
    }
  }
  BeginMove(dbf);
  bool ok = GetDbfRecordInMove(engine, dbf, candidate);
  bool at_end = false;
  int64_t steps = 0;
  while (ok && !AreaVisible(engine, *area)) {
    if (indexed && IndexWalkTooLong(engine, *area, ++steps, "GoBottom")) {
      PositionAtEnd(engine, *area);
      at_end = true;
      break;
    }
    // In natural order, no earlier record exists once the number would fall below 1. Under an
    // index, there is none when the index is at its start or its prior key gives back the same
    // record.
    int32_t previous = candidate - 1;
    bool none = previous < 1;
    if (indexed) {
      none = hooks.at_index_start(engine);
      if (!none) {
        previous = hooks.prior_key_record(engine);
        none = previous == candidate;
      }
    }
    if (none) {
      PositionAtEnd(engine, *area);
      at_end = true;
      if (indexed) {
        Hook(engine, hooks.sync_to_record);
        // No visible record exists, so the index is marked at both its start and its end, like the
        // area's two flags.
        Hook(engine, hooks.set_index_start);
        Hook(engine, hooks.set_index_end);
      }
      break;
    }
    candidate = previous;
    ok = GetDbfRecordInMove(engine, dbf, candidate);
  }
  if (ok && !at_end) RawToTyped(engine, *area);
  if (indexed) {
    Hook(engine, hooks.finish_move);
    Hook(engine, hooks.end_access);
  }
}

bool SKIP(Engine& engine, int32_t n) {
  WorkArea* area = RequireArea(engine, "SKIP");
  if (area == nullptr) return false;
  DbfFile& dbf = area->dbf;
  // A skip of 0 reads the current record again and decodes it, taking up changes made on disk. Off
  // any record, the buffers are blanked and true is returned.
  if (n == 0) {
    if (dbf.record_count > 0 && !dbf.eof && dbf.current_record >= 1 &&
        dbf.current_record <= dbf.record_count) {
      bool ok = false;
      ReadAndDecode(engine, *area, dbf.current_record, &ok);
      return ok;
    }
    ClearRecord(engine);
    return true;
  }
  // Moving forward from the end is an error, but moving backward from it is allowed.
  if (n > 0 && dbf.eof) {
    engine.ReportError(kErrBeyondRange,
                       "Database " + Quoted(dbf.file_name) + " is past EOF." + " [SKIP]");
    return false;
  }
  if (dbf.record_count == 0) {
    dbf.bof = dbf.eof = true;
    engine.ReportError(kErrBeyondRange,
                       "Database " + Quoted(dbf.file_name) + " is empty." + " [SKIP]");
    return false;
  }
  // Moving backward from the start does nothing and counts as success.
  if (n < 0 && dbf.bof) return true;

  dbf.bof = dbf.eof = false;
  const bool indexed = IndexActive(engine);
  const IndexHooks& hooks = engine.index_hooks;
  if (indexed) Hook(engine, hooks.begin_access);
  BeginMove(dbf);
  const bool forward = n > 0;
  // The count is widened before it is negated, so n = INT32_MIN gives 2147483648 rather than
  // overflowing.
  int64_t remaining = forward ? int64_t{n} : -int64_t{n};
  bool ok = true;
  bool landed = false;
  int64_t steps = 0;
  while (remaining > 0) {
    // Subtracting |n| lets the walk take the requested moves plus up to record count + 1 hidden
    // records. With n = 5 and 3 records, steps up to 9 pass.
    if (indexed && IndexWalkTooLong(engine, *area, ++steps - (forward ? n : -int64_t{n}), "SKIP")) {
      ClearRecord(engine);
      dbf.current_record = dbf.record_count + 1;
      dbf.eof = true;
      ok = false;
      break;
    }
    const int32_t current = dbf.current_record;
    int32_t next = 0;
    bool boundary = false;
    if (indexed) {
      next = forward ? hooks.next_key_record(engine) : hooks.prior_key_record(engine);
      // A key of a record another station appended since this area last counted.
      if (next > dbf.record_count) RefreshRecCount(*area);
      // The index is at its edge when it gives back the same record or a number outside 1..count.
      boundary = next == current || next < 1 || next > dbf.record_count;
    } else if (forward) {
      // Other stations only ever add records while the table is shared: the count taken from
      // the file size matters when the walk reaches the end of the records known so far.
      next = current + 1;
      if (next > dbf.record_count) RefreshRecCount(*area);
      boundary = next > dbf.record_count;
    } else {
      next = current - 1;
      boundary = next < 1;
    }
    if (boundary) {
      if (forward) {
        ClearRecord(engine);
        dbf.current_record = dbf.record_count + 1;
        dbf.eof = true;
        if (indexed) Hook(engine, hooks.sync_to_record);
      } else {
        // Passing the first record backwards lands on the first visible record, with the start
        // flag set. If nothing is visible, the buffers are left blank.
        GoTop(engine);
        dbf.bof = true;
        if (indexed) Hook(engine, hooks.set_index_start);
        if (!AreaVisible(engine, *area) || dbf.eof) ClearRecord(engine);
      }
      break;
    }
    ok = GetDbfRecordInMove(engine, dbf, next);
    if (!ok) break;
    // Only visible records count toward n; the move lands when the last one is counted.
    if (AreaVisible(engine, *area) && --remaining == 0) landed = true;
  }
  // A failed read or a boundary leaves the record undecoded.
  if (landed) RawToTyped(engine, *area);
  if (indexed) {
    Hook(engine, hooks.end_access);
    Hook(engine, hooks.finish_move);
  }
  return ok;
}

bool GO(Engine& engine, int32_t n) {
  WorkArea* area = RequireArea(engine, "GO");
  if (area == nullptr) return false;
  DbfFile& dbf = area->dbf;
  // The count is taken again only when n lies past the known records, in case another station
  // appended them.
  if (n > dbf.record_count) RefreshRecCount(*area);
  const std::string detail = "Invalid record number = " + std::to_string(n) + " " + "Database " +
                             Quoted(dbf.file_name) + " [GO]";
  if (dbf.record_count == 0) {
    dbf.bof = dbf.eof = true;
    ClearRecord(engine);
    engine.ReportError(kErrBeyondRange, detail);
    return false;
  }
  // A number outside 1..count moves to record count + 1 with the end flag set, and reports the
  // error.
  if (n < 1 || n > dbf.record_count) {
    dbf.current_record = dbf.record_count + 1;
    dbf.eof = true;
    engine.ReportError(kErrBeyondRange, detail);
    return false;
  }
  dbf.bof = dbf.eof = false;
  const bool indexed = IndexActive(engine);
  if (indexed) Hook(engine, engine.index_hooks.begin_access);
  bool ok = false;
  ReadAndDecode(engine, *area, n, &ok);
  if (indexed) {
    // The index is moved to the record chosen by number, so a later SKIP walks on from it.
    Hook(engine, engine.index_hooks.sync_to_record);
    Hook(engine, engine.index_hooks.finish_move);
    Hook(engine, engine.index_hooks.end_access);
  }
  return ok;
}

bool GoIfValid(Engine& engine, int32_t n) {
  // Out of range answers false with no error reported. RecCount refreshes the count first, and
  // with no area open it gives 0, so every n fails.
  if (n < 1 || n > RecCount(engine)) return false;
  return GO(engine, n);
}

// Moves by number against the known count without refreshing it, and without any index hooks. On
// success, the start and end flags are left as they were.
bool Dbf4RawGo(Engine& engine, int32_t n) {
  WorkArea* area = RequireArea(engine, "Dbf4RawGo");
  if (area == nullptr) return false;
  DbfFile& dbf = area->dbf;
  // A number past the count is not an error here: the area goes to the end position and true is
  // returned.
  if (n > dbf.record_count) {
    dbf.current_record = dbf.record_count + 1;
    dbf.eof = true;
    ClearRecord(engine);
    return true;
  }
  if (n <= 0) {
    engine.ReportError(kErrBeyondRange, "Invalid record number = " + std::to_string(n) + " " +
                                            "Database " + Quoted(dbf.file_name) + " [Dbf4RawGo]");
    return false;
  }
  bool ok = false;
  ReadAndDecode(engine, *area, n, &ok);
  return ok;
}

}  // namespace rotu::engine
