// The cursor of a dataset: states, the active record buffer, navigation, bookmarks, resync and
// the events and notifications around them. Everything here reaches the table through the Tzi
// operations (tzdbf_tzi.cpp).
//
// Navigation follows one rule: a move fetches with TziGetNextRecord / TziGetPriorRecord into
// the active buffer only when they find a record, so a move past either end keeps the active
// record and only sets Bof or Eof; after every scroll TziSyncCursor puts the engine back on
// the active record, so the next move starts from the record the caller sees.
#include "engine/dataset/tzdbf.h"

#include <algorithm>

#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace rotu::dataset {

TTzDbf::TTzDbf(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}

TTzDbf::~TTzDbf() {
  // Close is called inside a catch-all so that a failing close cannot leave the destructor by an
  // exception.
  try {
    Close();
  } catch (...) {
    // A destructor cannot fail; the engine has reported what went wrong.
  }
}

void TTzDbf::SetName(std::string name) {
  if (Active()) throw EDatabaseError("Cannot rename an open dataset: " + name_);
  name_ = std::move(name);
}

void TTzDbf::SetDbfFileName(const std::string& name) {
  // The name is trimmed, and ".DBF" is appended only when it is non-empty, does not end in a
  // period and HasExtension finds no extension. For example, "sales" becomes "sales.DBF", while
  // "sales." and "sales.txt" stay as given.
  std::string file = platform::Trim(name);
  if (!file.empty() && file.back() != '.' && !platform::HasExtension(file)) file += ".DBF";
  // An open dataset is closed and reopened around the change so that it reads the new file; if
  // Open throws, its own catch leaves the dataset closed.
  const bool was_active = Active();
  if (was_active) Close();
  dbf_file_name_ = file;
  if (was_active) Open();
}

void TTzDbf::SetExclusive(bool on) {
  // Returning on an unchanged value avoids a needless close and reopen of an active dataset.
  if (on == exclusive_) return;
  const bool was_active = Active();
  if (was_active) Close();
  exclusive_ = on;
  if (was_active) Open();
}

void TTzDbf::SetHideDeletedRecs(bool on) {
  // The flag is stored even while closed. When open, the engine is first put back on the active
  // record, then told to ignore deleted records, then moved off a record that is now hidden.
  // ResyncOnEngine(true) then leaves any edit state without posting and re-reads.
  hide_deleted_recs_ = on;
  if (!Active()) return;
  TziSelect("SetHideDeletedRecs");
  TziSyncCursor();
  engine::SetIgnoreDel(engine_, on);
  engine::RepositionIfHidden(engine_);
  ResyncOnEngine(true);
}

// --- Notifications -------------------------------------------------------------------------------

int TTzDbf::AddDataObserver(DataObserver observer) {
  // Ids come from a counter that only grows, so an id removed earlier is never handed out again;
  // RemoveDataObserver with an unknown id erases nothing.
  observers_.push_back({next_observer_id_, std::move(observer)});
  return next_observer_id_++;
}

void TTzDbf::RemoveDataObserver(int id) {
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                  [id](const Observer& o) { return o.id == id; }),
                   observers_.end());
}

void TTzDbf::Notify(DataEvent event, TField* field) {
  // A copy: an observer may remove itself while being told.
  const std::vector<Observer> observers = observers_;
  for (const Observer& o : observers)
    o.notify(event, field);
}

void TTzDbf::SetState(DataSetState state) {
  // Observers hear kStateChange only when the state really changes.
  if (state_ == state) return;
  state_ = state;
  Notify(DataEvent::kStateChange);
}

void TTzDbf::DoBeforeScroll() {
  Fire(BeforeScroll);
}

void TTzDbf::DoAfterScroll() {
  // The engine is synced to the active record before AfterScroll handlers and observers run, so
  // anything they read through the engine starts from the record the caller sees.
  if (Active()) TziSyncCursor();
  Fire(AfterScroll);
  Notify(DataEvent::kDataSetScroll);
}

// --- Checks and errors ---------------------------------------------------------------------------

void TTzDbf::CheckActive() const {
  if (!Active()) {
    throw EDatabaseError((name_.empty() ? std::string() : name_ + ": ") +
                         "Cannot perform this operation on a closed dataset");
  }
}

void TTzDbf::CheckBrowseMode() {
  // A pending edit is posted when modified and cancelled otherwise; if Post throws, the dataset
  // stays in its edit state.
  CheckActive();
  if (state_ == DataSetState::kEdit || state_ == DataSetState::kInsert) {
    if (modified_) {
      Post();
    } else {
      Cancel();
    }
  }
}

void TTzDbf::CheckCanModify() const {
  if (read_only_) {
    throw EDatabaseError((name_.empty() ? std::string() : name_ + ": ") +
                         "Cannot modify a read-only dataset");
  }
}

void TTzDbf::RaiseTziError(int code) {
  // Every path throws: a missing file name gets its own message, codes from kTziOpenFailed to
  // kTziAfterLast show the bare number, and any other code is described by TziErrorText.
  if (code == kTziNoFileName) throw EDatasetError("Missing DbfFilename property");
  if (code >= kTziOpenFailed && code <= kTziAfterLast) {
    throw EDatasetError("Dataset error: " + std::to_string(code));
  }
  throw EDatasetError("Dataset error: " + TziErrorText(code));
}

// --- Buffers -------------------------------------------------------------------------------------

void TTzDbf::ZeroBuffer(RecordBuffer& buffer) const {
  // One value is made per field, in field order: C gets empty text, D gets a null value, L gets
  // false, and the default branch gets integer 0. N and F get Double 0 when they have decimals and
  // Integer 0 otherwise, so N 10,2 gives Double(0) and N 5,0 gives Integer(0).
  buffer = RecordBuffer{};
  buffer.values.reserve(field_props_.size());
  for (const TDbfFieldProps& p : field_props_) {
    switch (p.type) {
      case 'C':
        buffer.values.push_back(FieldValue::Text(""));
        break;
      case 'D':
        buffer.values.emplace_back();
        break;
      case 'N':
      case 'F':
        buffer.values.push_back(p.decimals > 0 ? FieldValue::Double(0) : FieldValue::Integer(0));
        break;
      case 'L':
        buffer.values.push_back(FieldValue::Bool(false));
        break;
      default:  // M
        buffer.values.push_back(FieldValue::Integer(0));
        break;
    }
  }
}

void TTzDbf::ClearBuffers() {
  ZeroBuffer(active_);
  // A cleared buffer counts as no record, with both Bof and Eof set.
  has_record_ = false;
  bof_ = eof_ = true;
}

int TTzDbf::Fetch(int code, int32_t recno) {
  // On success the record number also serves as the bookmark, and the buffer stops counting as
  // inserted. Before-first and after-last are handed back so the caller can set Bof or Eof; any
  // other code raises.
  if (code == kTziOk) {
    active_.recno = recno;
    active_.bookmark = recno;
    active_.inserted = false;
    has_record_ = true;
    return kTziOk;
  }
  if (code == kTziBeforeFirst || code == kTziAfterLast) return code;
  RaiseTziError(code);
}

void TTzDbf::Resync(bool exact) {
  int32_t recno = 0;
  // The record the engine stands on is re-read. Exact mode syncs and raises when it is gone.
  // Otherwise the next record is tried and then the prior one, so a vanished record gives way to
  // its follower or, at the end, its predecessor. With neither, the buffers are cleared.
  int code = TziGetRecord(&active_, &recno);
  if (exact) {
    if (code == kTziBeforeFirst || code == kTziAfterLast) {
      TziSyncCursor();
      throw EDatabaseError((name_.empty() ? std::string() : name_ + ": ") + "Record not found");
    }
  } else {
    if (code == kTziBeforeFirst || code == kTziAfterLast) code = TziGetNextRecord(&active_, &recno);
    if (code == kTziBeforeFirst || code == kTziAfterLast)
      code = TziGetPriorRecord(&active_, &recno);
  }
  if (Fetch(code, recno) != kTziOk) {
    ClearBuffers();
  } else {
    bof_ = eof_ = false;
  }
  Notify(DataEvent::kDataSetChange);
}

void TTzDbf::LeaveEditState() {
  if (state_ == DataSetState::kEdit || state_ == DataSetState::kInsert) {
    modified_ = false;
    SetState(DataSetState::kBrowse);
  }
}

void TTzDbf::ResyncOnEngine(bool no_error) {
  // With no_error, any edit state is dropped without posting. After a failure, a dataset still
  // editing keeps its buffer untouched.
  if (no_error) {
    LeaveEditState();
  } else if (state_ != DataSetState::kBrowse) {
    // A failed operation keeps the record being edited as it is.
    return;
  }
  const bool none = EngineShowsNoRecord();
  begin_mark_ = end_mark_ = none;
  if (none) ClearBuffers();
  Resync(false);
  DoAfterScroll();
}

// --- Opening and closing -------------------------------------------------------------------------

void TTzDbf::CreateFields() {
  fields_.clear();
  // Field numbers are 1-based positions matching field_props_ order, the numbering
  // StoreFieldInTyped and the engine's field calls use.
  for (size_t i = 0; i < field_props_.size(); ++i) {
    const TDbfFieldProps& p = field_props_[i];
    fields_.push_back(std::unique_ptr<TField>(
        new TField(*this, static_cast<int>(i + 1), p.name, p.type, p.length, p.decimals)));
  }
}

void TTzDbf::Open() {
  if (Active()) return;
  Fire(BeforeOpen);
  try {
    const int code = TziOpen();
    if (code != kTziOk) RaiseTziError(code);
    // An open that reports success but yields no field definitions is still treated as a failure
    // and undone by the catch below.
    if (field_props_.empty()) {
      throw EDatabaseError(name_ + ".DbfFields undefined. Set Active to TRUE");
    }
    CreateFields();
    modified_ = found_ = filtered_ = false;
    filter_.clear();
    state_ = DataSetState::kBrowse;
    ClearBuffers();
    TziSetToBegin();
    int32_t recno = 0;
    // Only a fetched first record sets Bof with the record active; an empty table keeps the
    // cleared buffers with both ends set.
    if (const int first = TziGetNextRecord(&active_, &recno); Fetch(first, recno) == kTziOk) {
      bof_ = true;
      eof_ = false;
    }
  } catch (...) {
    // As the framework does: a dataset that failed to open is left closed.
    state_ = DataSetState::kInactive;
    fields_.clear();
    ClearBuffers();
    try {
      TziClose();
    } catch (...) {
      // The failure being raised is the one that matters.
    }
    field_props_.clear();
    throw;
  }
  Notify(DataEvent::kStateChange);
  Notify(DataEvent::kDataSetChange);
  Fire(AfterOpen);
  // AfterScroll fires on open only when there is a record to show.
  if (!IsEmpty()) DoAfterScroll();
}

void TTzDbf::Close() {
  if (!Active()) return;
  Fire(BeforeClose);
  if (blob_ != nullptr) {
    // The stream can no longer complete: closing the area discards its memo descriptor.
    blob_->dataset_ = nullptr;
    blob_ = nullptr;
  }
  modified_ = found_ = filtered_ = false;
  filter_.clear();
  // finish runs whether TziClose throws or not, so the dataset always ends closed; AfterClose
  // fires only when the close succeeded.
  const auto finish = [this] {
    state_ = DataSetState::kInactive;
    fields_.clear();
    field_props_.clear();
    ClearBuffers();
    Notify(DataEvent::kStateChange);
    Notify(DataEvent::kDataSetChange);
  };
  try {
    TziClose();
  } catch (...) {
    finish();
    throw;
  }
  finish();
  Fire(AfterClose);
}

// --- Navigation ----------------------------------------------------------------------------------

void TTzDbf::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  TziSetToBegin();
  int32_t recno = 0;
  if (const int code = TziGetNextRecord(&active_, &recno); Fetch(code, recno) == kTziOk) {
    // Per the navigation rule, First leaves Bof set while the first record is active.
    bof_ = true;
    eof_ = false;
  } else {
    ClearBuffers();
  }
  Notify(DataEvent::kDataSetChange);
  DoAfterScroll();
}

void TTzDbf::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  TziSetToEnd();
  int32_t recno = 0;
  if (const int code = TziGetPriorRecord(&active_, &recno); Fetch(code, recno) == kTziOk) {
    // Last leaves Eof set with the last record still active.
    bof_ = false;
    eof_ = true;
  } else {
    ClearBuffers();
  }
  Notify(DataEvent::kDataSetChange);
  DoAfterScroll();
}

int TTzDbf::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  // A move toward an end already reached, or a zero distance, returns 0 without firing any scroll
  // events.
  if ((distance > 0 && eof_) || (distance < 0 && bof_) || distance == 0) return 0;
  DoBeforeScroll();
  bof_ = eof_ = false;
  int32_t recno = 0;
  // Moved counts only successful fetches. For example, MoveBy(3) with one record left ahead
  // fetches it (moved 1), fails on the second step, sets Eof and returns 1.
  for (; distance > 0; --distance, ++moved) {
    if (const int code = TziGetNextRecord(&active_, &recno); Fetch(code, recno) != kTziOk) {
      eof_ = true;
      break;
    }
  }
  for (; distance < 0; ++distance, ++moved) {
    if (const int code = TziGetPriorRecord(&active_, &recno); Fetch(code, recno) != kTziOk) {
      bof_ = true;
      break;
    }
  }
  DoAfterScroll();
  return moved;
}

int32_t TTzDbf::RecNo() const {
  // Zero stands for no record, including a new record not yet in the file.
  if (!Active() || !has_record_ || active_.inserted) return 0;
  return active_.recno;
}

void TTzDbf::SetRecNo(int32_t n) {
  CheckBrowseMode();
  // Asking for the active record's own number changes nothing. Otherwise Resync(false) falls back
  // to the next or prior record when the engine's position yields none.
  if (has_record_ && n == active_.recno) return;
  DoBeforeScroll();
  TziSetRecNo(n);
  Resync(false);
  DoAfterScroll();
}

int32_t TTzDbf::RecordCount() {
  return TziGetRecordCount();
}

void TTzDbf::Refresh() {
  CheckBrowseMode();
  // Refresh re-reads in place, firing no scroll events.
  TziSyncCursor();
  TziForceReread();
  Resync(false);
}

// --- Editing -------------------------------------------------------------------------------------

void TTzDbf::BeginInsert(bool at_end) {
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeInsert);
  DoBeforeScroll();
  // With at_end the engine moves to the end first; the buffer is zeroed and marked inserted before
  // TziInitRecord fills it.
  if (at_end) TziSetToEnd();
  ZeroBuffer(active_);
  active_.inserted = true;
  TziInitRecord(active_);
  modified_ = false;
  SetState(DataSetState::kInsert);
  Fire(OnNewRecord);
  Notify(DataEvent::kRecordChange);
  Fire(AfterInsert);
  DoAfterScroll();
}

void TTzDbf::Edit() {
  CheckActive();
  if (state_ == DataSetState::kEdit || state_ == DataSetState::kInsert) return;
  // With no record to edit, Edit turns into Insert.
  if (!has_record_) {
    Insert();
    return;
  }
  CheckCanModify();
  Fire(BeforeEdit);
  TziSyncCursor();
  int32_t recno = 0;
  // The record is re-read into the active buffer so the edit starts from what is stored now, not
  // from an older fetch.
  const int code = TziGetRecord(&active_, &recno);
  if (code != kTziOk) RaiseTziError(code);
  active_.recno = recno;
  modified_ = false;
  SetState(DataSetState::kEdit);
  Notify(DataEvent::kRecordChange);
  Fire(AfterEdit);
}

bool TTzDbf::Post() {
  CheckActive();
  if (state_ != DataSetState::kEdit && state_ != DataSetState::kInsert) return true;
  Fire(BeforePost);
  // last_write_ok_ is reset here and read after the Tzi write, which can clear it, so the return
  // value reports that write alone.
  last_write_ok_ = true;
  const int code = state_ == DataSetState::kInsert ? TziAddRecord(active_) : TziPostRecord(active_);
  if (code != kTziOk) RaiseTziError(code);
  const bool written = last_write_ok_;
  modified_ = false;
  SetState(DataSetState::kBrowse);
  Resync(false);
  Fire(AfterPost);
  // When the engine shows no record after posting, ResyncOnEngine recomputes the end marks and
  // buffers from the engine.
  if (EngineShowsNoRecord()) ResyncOnEngine(true);
  return written;
}

void TTzDbf::Cancel() {
  CheckActive();
  if (state_ != DataSetState::kEdit && state_ != DataSetState::kInsert) return;
  Fire(BeforeCancel);
  // The engine's record took the edited values field by field; the re-read below restores it.
  if (state_ == DataSetState::kEdit) TziSyncCursor();
  modified_ = false;
  SetState(DataSetState::kBrowse);
  Resync(false);
  TziSyncCursor();
  Fire(AfterCancel);
}

bool TTzDbf::Delete() {
  CheckActive();
  // Deleting a record being inserted only cancels it, since it is not in the file.
  if (state_ == DataSetState::kInsert) {
    Cancel();
    return true;
  }
  if (!has_record_) {
    throw EDatabaseError((name_.empty() ? std::string() : name_ + ": ") +
                         "Cannot perform this operation on an empty dataset");
  }
  CheckCanModify();
  Fire(BeforeDelete);
  DoBeforeScroll();
  TziSyncCursor();
  last_write_ok_ = true;
  const int code = TziDeleteRecord();
  if (code != kTziOk) RaiseTziError(code);
  const bool written = last_write_ok_;
  modified_ = false;
  SetState(DataSetState::kBrowse);
  Resync(false);
  Fire(AfterDelete);
  DoAfterScroll();
  return written;
}

bool TTzDbf::Restore() {
  // Pending edits are settled first, then the engine is synced to the active record before the
  // restore and again after the re-read.
  CheckBrowseMode();
  if (!has_record_) {
    throw EDatabaseError((name_.empty() ? std::string() : name_ + ": ") +
                         "Cannot perform this operation on an empty dataset");
  }
  CheckCanModify();
  TziSyncCursor();
  Fire(BeforeRestore);
  const bool written = s_RestoreWithLock();
  Fire(AfterRestore);
  Resync(false);
  TziSyncCursor();
  return written;
}

// --- Views ---------------------------------------------------------------------------------------

std::vector<TTzDbf::TViewRow> TTzDbf::ReadViewRows(int lines, int active_line, int* active) {
  *active = -1;
  std::vector<TViewRow> rows;
  // The returned rows put the active record at *active, as near active_line as the file allows;
  // *active stays -1 when no rows are returned.
  if (!Active() || !has_record_ || lines <= 0) return rows;
  TViewRow current{active_.recno, active_.deleted, BufferValues(active_)};
  if (active_.inserted || state_ == DataSetState::kInsert) {
    // A new record is not in the file yet: it is the only line there is to show.
    *active = 0;
    rows.push_back(std::move(current));
    return rows;
  }
  // The wanted line is clamped into 0 to lines-1.
  active_line = std::clamp(active_line, 0, lines - 1);
  // The walks move the engine and may change the end marks, so both marks are saved here and
  // restore puts them back even when the final sync fails.
  const bool begin = begin_mark_;
  const bool end = end_mark_;
  std::vector<TViewRow> before;  // nearest first
  std::vector<TViewRow> after;
  RecordBuffer buffer;
  // Up to `count` more records in one direction from where the engine stands; false when an
  // end (or a failing read) came first.
  const auto walk = [&](bool forward, size_t count, std::vector<TViewRow>& out) {
    for (size_t i = 0; i < count; ++i) {
      int32_t recno = 0;
      const int code =
          forward ? TziGetNextRecord(&buffer, &recno) : TziGetPriorRecord(&buffer, &recno);
      if (code != kTziOk) return false;
      out.push_back({recno, buffer.deleted, BufferValues(buffer)});
    }
    return true;
  };
  const auto restore = [&] {
    try {
      TziSyncCursor();
    } catch (...) {
      begin_mark_ = begin;
      end_mark_ = end;
      throw;
    }
    begin_mark_ = begin;
    end_mark_ = end;
  };
  try {
    const auto wanted = static_cast<size_t>(lines - 1);
    TziSyncCursor();
    const bool more_before = walk(false, static_cast<size_t>(active_line), before);
    TziSyncCursor();
    walk(true, wanted - before.size(), after);
    // The refill runs only when the backward walk got all it asked for; otherwise the backward end
    // was hit too and there is nothing more to add.
    if (more_before && before.size() + after.size() < wanted) {
      // The end came early: records before the first one read fill the lines below.
      if (before.empty()) {
        // With no earlier rows read, the refill walks back from the active record itself.
        TziSyncCursor();
      } else {
        TziGotoBookmark(before.back().recno);
      }
      walk(false, wanted - before.size() - after.size(), before);
    }
  } catch (...) {
    try {
      restore();
    } catch (...) {
      // The failure being raised is the one that matters.
    }
    throw;
  }
  restore();
  rows.reserve(before.size() + 1 + after.size());
  // before holds the nearest record first, so it is reversed to run top to bottom.
  for (auto it = before.rbegin(); it != before.rend(); ++it)
    rows.push_back(std::move(*it));
  *active = static_cast<int>(rows.size());
  rows.push_back(std::move(current));
  for (TViewRow& row : after)
    rows.push_back(std::move(row));
  return rows;
}

// --- Bookmarks -----------------------------------------------------------------------------------

TBookmark TTzDbf::GetBookmark() const {
  // No bookmark is given when closed, when there is no record, or for a record being inserted;
  // otherwise the bookmark is the record number stored by Fetch.
  if (!Active() || !has_record_ || active_.inserted) return std::nullopt;
  return active_.bookmark;
}

void TTzDbf::GotoBookmark(const TBookmark& bookmark) {
  if (!bookmark) return;
  CheckBrowseMode();
  DoBeforeScroll();
  TziGotoBookmark(*bookmark);
  // Exact resync raises "Record not found" when the bookmarked record cannot be read.
  Resync(true);
  DoAfterScroll();
}

bool TTzDbf::BookmarkValid(const TBookmark& bookmark) {
  if (!Active() || !bookmark) return false;
  int32_t recno = 0;
  // Checking moves the engine, so it is synced back to the active record whatever the outcome.
  const bool valid = TziGotoBookmark(*bookmark) && TziGetRecord(nullptr, &recno) == kTziOk;
  TziSyncCursor();
  return valid;
}

int TTzDbf::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // Two empty bookmarks compare equal, and an empty one sorts after any set one; set ones compare
  // by record number.
  if (!a && !b) return 0;
  if (!a) return 1;
  if (!b) return -1;
  return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

// --- Searches ------------------------------------------------------------------------------------

bool TTzDbf::FindRecord(bool restart, bool forward) {
  CheckBrowseMode();
  DoBeforeScroll();
  found_ = false;
  TziSyncCursor();
  // A restart puts the engine at the beginning for a forward search or at the end for a backward
  // one, so the single step lands on the first or last record.
  if (restart) forward ? TziSetToBegin() : TziSetToEnd();
  int32_t recno = 0;
  const int code =
      forward ? TziGetNextRecord(&active_, &recno) : TziGetPriorRecord(&active_, &recno);
  // On failure the engine is synced back and false is returned with no AfterScroll; on success
  // Resync(true) confirms the record before found_ is set.
  if (Fetch(code, recno) != kTziOk) {
    TziSyncCursor();
    return false;
  }
  Resync(true);
  found_ = true;
  DoAfterScroll();
  return true;
}

bool TTzDbf::FindFirst() {
  return FindRecord(true, true);
}
bool TTzDbf::FindLast() {
  return FindRecord(true, false);
}
bool TTzDbf::FindNext() {
  return FindRecord(false, true);
}
bool TTzDbf::FindPrior() {
  return FindRecord(false, false);
}

}  // namespace rotu::dataset
