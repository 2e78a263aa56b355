#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dataset/field_value.h"

namespace rotu::engine {
class Engine;
}

namespace rotu::dataset {

using engine::Engine;

// ---------------------------------------------------------------------------------------------
// The dataset layer: each table the windows and the report engine use is a TTzDbf, a cursor
// over one engine work area with fields, a current record, browse / edit / insert states,
// bookmarks, searches and index selection. Nothing above this layer calls the work areas.
//
// The original builds this as a chain of framework datasets (TTzPrimDataset -> TTzDataSet ->
// TTzCDataSet -> TTzFileDataSet -> TTzDbf). Here the chain is one class, its implementation
// split by concern:
//   tzdbf_cursor.cpp   states, the record buffer, navigation, bookmarks, resync, events
//   tzdbf_tzi.cpp      the Tzi operations over the work area and the public engine methods
//                      (Go, SetFilterTo, Find, SetOrderToTag, ...)
//   tzdbf_open.cpp     opening: creating a missing table, the production-index policy
//   tzdbf_edit.cpp     locked writes, blob streams over memo fields
//   tzfield.cpp        fields and their typed values
//
// The cursor keeps one record buffer, the active record. Two marks of its own say whether it
// stands before the first record (begin mark) or after the last one (end mark), independently
// of the engine's flags; Bof and Eof are the framework's flags, as a caller sees them.
//
// Reading a table:
//   TTzDbf articles(engine, "TB_ARTICULOS");
//   articles.SetDbfFileName(folder + "/datos_a.dbf");
//   articles.Open();
//   for (articles.First(); !articles.Eof(); articles.Next()) {
//     const FieldValue code = articles.FieldByName("CODIGO").Value();   // Integer
//     const std::string notes = articles.FieldByName("NOTAS").AsString();  // the memo's text
//   }
//
// Every operation that needs the engine first makes the dataset's area current (TziSelect):
// several datasets share one Engine and each keeps its own area. Single-threaded, like the
// engine. Text is ANSI (CP1252 bytes); the engine translates OEM tables on every read and
// write.
// ---------------------------------------------------------------------------------------------

// An operation the dataset's state does not allow ("Dataset not in edit or insert mode"), an
// unknown field, a value a field cannot take.
class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A Tzi operation that failed with a result code: "Dataset error: " + the code (1401 to 1403)
// or the engine's error text and detail; "Missing DbfFilename property" for 1404.
class EDatasetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Result codes of the Tzi operations (any other non-zero code is an engine error code).
inline constexpr int kTziOk = 0;
inline constexpr int kTziOpenFailed = 1401;   // no engine code available
inline constexpr int kTziBeforeFirst = 1402;  // the cursor is before the first record
inline constexpr int kTziAfterLast = 1403;    // the cursor is after the last record
inline constexpr int kTziNoFileName = 1404;   // DbfFileName is empty

enum class DataSetState { kInactive, kBrowse, kEdit, kInsert };

// When the production index is built on opening.
enum class TCreateIndex { ciNotFound, ciAlways, ciVerifyHeader, ciNever };
// The code page of a table's text.
enum class TTableLanguage { tlOem, tlAnsi };

enum class TFieldType { ftString, ftInteger, ftFloat, ftDate, ftBoolean, ftMemo };

enum class TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// What data-aware views are told.
enum class DataEvent {
  kStateChange,    // the state changed (browse, edit, insert, inactive)
  kDataSetChange,  // everything may have changed: opened, closed, filtered, resynced
  kDataSetScroll,  // the active record moved
  kRecordChange,   // the active record's values were re-read or discarded
  kFieldChange,    // one field of the active record was set (the field is given)
};

class TTzDbf;
class TTzBlobStream;
class TTzBulkAppend;

// One field of an open dataset, bound to its active record. Fields exist while the dataset is
// open; closing it destroys them.
class TField {
 public:
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  const std::string& FieldName() const { return name_; }
  int FieldNo() const { return number_; }  // 1-based, table order
  TFieldType DataType() const { return data_type_; }
  char TypeLetter() const { return type_; }
  int Size() const { return length_; }
  int Decimals() const { return decimals_; }
  TTzDbf& DataSet() const { return dataset_; }

  // The value of the active record under the null rules of FieldValue; null when the dataset
  // shows no record.
  FieldValue Value() const;
  bool IsNull() const { return Value().is_null(); }
  // Text: C as read, D in the engine's date format ("" when null), numbers with the field's
  // decimals, L "True" / "False", M the memo's text.
  std::string AsString() const;
  // Numbers: N and F as stored, C read as a number, L 1 or 0, D the day number; text that is
  // not a number raises EDatabaseError.
  int64_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  // The day number of a D field; the blank date (1e100) when null.
  double AsDate() const;
  // M fields: the memo block number the record stores (0 for none).
  int32_t MemoBlock() const;

  // Setting a value needs edit or insert state. Each value is converted to the field's type
  // (EDatabaseError when it cannot be) and goes into the active record and the engine's
  // current record at once. A date that does not form a valid date in the engine's format
  // shows "        Invalid date       " and stores a blank date. M fields write a new memo
  // (an empty text leaves the record without one).
  void SetValue(const FieldValue& value);
  // D fields take text in the engine's date format (its blank text clears the field); other
  // fields read the text as their type.
  void SetAsString(const std::string& text);
  void SetAsInteger(int64_t value) { SetValue(FieldValue::Integer(value)); }
  void SetAsFloat(double value) { SetValue(FieldValue::Double(value)); }
  void SetAsBoolean(bool value) { SetValue(FieldValue::Bool(value)); }
  void SetAsDate(double julian) { SetValue(FieldValue::Date(julian)); }
  void Clear() { SetValue(FieldValue()); }

 private:
  friend class TTzDbf;
  TField(TTzDbf& dataset, int number, std::string name, char type, int length, int decimals);

  TTzDbf& dataset_;
  int number_;
  std::string name_;
  char type_;
  int length_;
  int decimals_;
  TFieldType data_type_;
};

// A stream over the memo of a memo field of the active record (CreateBlobStream). Only one
// stream per dataset can be open at a time. A write stream stores a new memo at the end of the
// memo file; Close (or destruction) completes it and puts its block number into the active
// record, which reaches the table with the next Post. A write stream closed without any byte
// written leaves the record without a memo.
class TTzBlobStream {
 public:
  ~TTzBlobStream();
  TTzBlobStream(const TTzBlobStream&) = delete;
  TTzBlobStream& operator=(const TTzBlobStream&) = delete;

  // Bytes read (0 at the end); bytes written (0 on failure, reported by the engine).
  int32_t Read(void* buffer, int32_t count);
  int32_t Write(const void* buffer, int32_t count);
  // origin 0: from the start, 1: from the current position, 2: from the end. The new position.
  int64_t Seek(int64_t offset, int origin);
  // The rest of the memo from the current position.
  std::string ReadAll();
  // Completes the stream; false when the engine reported a failure. Closing twice does nothing.
  bool Close();
  bool Modified() const { return modified_; }

 private:
  friend class TTzDbf;
  TTzBlobStream(TTzDbf& dataset, TField& field, TBlobStreamMode mode)
      : dataset_(&dataset), field_(&field), mode_(mode) {}

  TTzDbf* dataset_;  // nullptr once the dataset closed under the stream
  TField* field_;
  TBlobStreamMode mode_;
  int32_t block_ = 0;      // the new memo's block number (write streams)
  int32_t old_block_ = 0;  // the block the record had, kept when a write fails
  bool failed_ = false;
  bool modified_ = false;
  bool written_ = false;
  bool closed_ = false;
};

// A bookmark: the record number of a record; empty for none.
using TBookmark = std::optional<int32_t>;

struct TLocateOptions {
  bool case_insensitive = false;
  bool partial_key = false;
};

using TNotifyEvent = std::function<void(TTzDbf& sender)>;
// A lock the locked write routines could not take; setting `retry` tries again.
using TTzLockFailedEvent = std::function<void(TTzDbf& sender, bool& retry)>;
// Before the production index is built; setting `can_make` false vetoes the build.
using TBeforeMakeIndexEvent = std::function<void(const std::string& name, bool& can_make)>;
using TAfterMakeIndexEvent = std::function<void(const std::string& name)>;
using DataObserver = std::function<void(DataEvent event, TField* field)>;

class TTzDbf {
 public:
  // `name` is the component name: the work-area alias while open, so it must be unique among
  // the open tables of the engine; empty takes the alias from the file name.
  // REQUIRES: the dataset is destroyed before `engine`.
  explicit TTzDbf(Engine& engine, std::string name = "");
  ~TTzDbf();
  TTzDbf(const TTzDbf&) = delete;
  TTzDbf& operator=(const TTzDbf&) = delete;

  Engine& engine() const { return engine_; }
  const std::string& Name() const { return name_; }
  // REQUIRES: the dataset is closed.
  void SetName(std::string name);

  // --- Published properties ------------------------------------------------------------------
  // The table file: trimmed, ".DBF" added when it has no extension (a name ending in "." gets
  // none); setting it on an open dataset closes and reopens it.
  const std::string& DbfFileName() const { return dbf_file_name_; }
  void SetDbfFileName(const std::string& name);
  // Field definitions for creating a missing table, one per line: "name, type, length, dec".
  std::vector<std::string>& DbfFields() { return dbf_fields_; }
  void SetDbfFields(std::vector<std::string> lines) { dbf_fields_ = std::move(lines); }
  // Hide records marked deleted; applies at once on an open dataset.
  bool HideDeletedRecs() const { return hide_deleted_recs_; }
  void SetHideDeletedRecs(bool on);
  // Show the progress window while the production index is built.
  bool ShowProgress() const { return show_progress_; }
  void SetShowProgress(bool on) { show_progress_ = on; }
  // Takes effect when the dataset next opens.
  TTableLanguage TableLanguage() const { return table_language_; }
  void SetTableLanguage(TTableLanguage language) { table_language_ = language; }
  // Takes effect when the dataset next opens.
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool on) { read_only_ = on; }
  // Setting a new value on an open dataset closes and reopens it.
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool on);
  bool AutoFixRecCount() const { return auto_fix_rec_count_; }
  void SetAutoFixRecCount(bool on) { auto_fix_rec_count_ = on; }
  TCreateIndex CreateIndex() const { return create_index_; }
  void SetCreateIndex(TCreateIndex policy) { create_index_ = policy; }
  bool CreateIfNotFound() const { return create_if_not_found_; }
  void SetCreateIfNotFound(bool on) { create_if_not_found_ = on; }
  // Production-index tags, two lines each: "NAME,D,U,KEY EXPRESSION" (D descending and U
  // unique, "T" or "F") and the FOR condition (empty for none).
  std::vector<std::string>& IndexList() { return index_list_; }
  void SetIndexList(std::vector<std::string> lines) { index_list_ = std::move(lines); }

  // --- Events ----------------------------------------------------------------------------------
  TBeforeMakeIndexEvent OnBeforeMakeIndex;
  TAfterMakeIndexEvent OnAfterMakeIndex;
  TTzLockFailedEvent OnALockFailedOnInsert;
  TTzLockFailedEvent OnRLockFailedOnDelete;
  TTzLockFailedEvent OnRLockFailedOnPost;
  TTzLockFailedEvent OnRLockFailedOnRestore;
  TNotifyEvent BeforeOpen;  // the file name may still be changed here
  TNotifyEvent AfterOpen;
  TNotifyEvent BeforeClose;
  TNotifyEvent AfterClose;
  TNotifyEvent BeforeScroll;
  TNotifyEvent AfterScroll;
  TNotifyEvent BeforeInsert;
  TNotifyEvent AfterInsert;
  TNotifyEvent OnNewRecord;
  TNotifyEvent BeforeEdit;
  TNotifyEvent AfterEdit;
  TNotifyEvent BeforePost;
  TNotifyEvent AfterPost;
  TNotifyEvent BeforeCancel;
  TNotifyEvent AfterCancel;
  TNotifyEvent BeforeDelete;
  TNotifyEvent AfterDelete;
  TNotifyEvent BeforeRestore;
  TNotifyEvent AfterRestore;

  // Views: every notification goes to every observer; the id removes it.
  int AddDataObserver(DataObserver observer);
  void RemoveDataObserver(int id);

  // --- Opening ---------------------------------------------------------------------------------
  // Opens the table (creating it from DbfFields when missing and allowed), opens or builds its
  // production index, and shows the first record. A failure closes the dataset again and
  // raises EDatasetError (with engine error reporting off; with it on the engine has already
  // acted on the error).
  void Open();
  void Close();
  bool Active() const { return state_ != DataSetState::kInactive; }
  void SetActive(bool on) { on ? Open() : Close(); }
  DataSetState State() const { return state_; }
  // The work area the dataset holds (0 while closed).
  int WorkAreaNumber() const { return area_; }

  // --- Navigation ------------------------------------------------------------------------------
  // In edit or insert state each of these first posts a modified record (or cancels).
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // The number of records actually moved.
  int MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return !has_record_ && state_ != DataSetState::kInsert; }
  // The active record's number (0 for none or a new record).
  int32_t RecNo() const;
  // Goes to record `n`; a number that is not a record goes to the last record.
  void SetRecNo(int32_t n);
  // The records in the file, hidden ones included.
  int32_t RecordCount();
  // Whether the active record is marked deleted.
  bool IsDeleted() const { return has_record_ && active_.deleted; }
  // Re-reads the active record (and the record count) from the file.
  void Refresh();

  // --- Fields ----------------------------------------------------------------------------------
  const std::vector<std::unique_ptr<TField>>& Fields() const { return fields_; }
  // Case-insensitive; FieldByName raises EDatabaseError for an unknown name.
  TField* FindField(std::string_view name) const;
  TField& FieldByName(std::string_view name) const;
  // The table's field count, through the engine.
  int FieldCount();

  // --- Editing ---------------------------------------------------------------------------------
  // A new record in the active buffer, stored by Post (under the append lock).
  void Insert() { BeginInsert(false); }
  void Append() { BeginInsert(true); }
  // Re-reads the active record from disk and starts editing it (on an empty dataset: Insert).
  void Edit();
  // Stores the new or edited record under its lock. Returns false when the lock could not be
  // had (the message was shown or the lock-failure event gave up): nothing was written, and
  // the dataset is back in browse state on the record as stored, as if the write had happened.
  bool Post();
  void Cancel();
  // Marks the active record deleted (under its record lock); false when the lock failed.
  bool Delete();
  // Recalls a deleted active record (BeforeRestore, the locked recall, AfterRestore).
  bool Restore();
  bool Modified() const { return modified_; }

  // --- Views -----------------------------------------------------------------------------------
  // One line of a grid over the dataset: a record as the record buffer holds it (C at full
  // width, D a date or null, N/F a rounded double or an integer, L a logical, M the memo block
  // number).
  struct TViewRow {
    int32_t recno = 0;
    bool deleted = false;
    std::vector<FieldValue> values;
  };
  // The lines a grid of `lines` rows shows around the active record, top to bottom, in the
  // current order with the filter and hidden deleted records applied, each read from the file
  // (the active record's line is the active record as the dataset holds it, edits included).
  // The active record stands on line `active_line` when there are enough records before it;
  // near the start it stands higher, and near the end records before it fill the lines the end
  // leaves empty. `*active` receives its line (-1 when the dataset shows no record). The
  // dataset does not move and no event fires, so a view may call it from a notification. A
  // failing read ends the lines there; an engine exception (a semaphore timeout) goes to the
  // caller with the dataset where it was.
  std::vector<TViewRow> ReadViewRows(int lines, int active_line, int* active);

  // --- Bookmarks -------------------------------------------------------------------------------
  TBookmark GetBookmark() const;
  // Raises EDatabaseError ("Record not found") when the record cannot be visited.
  void GotoBookmark(const TBookmark& bookmark);
  bool BookmarkValid(const TBookmark& bookmark);
  // Both absent: 0; an absent one is greater; otherwise by record number (-1, 0, 1).
  static int CompareBookmarks(const TBookmark& a, const TBookmark& b);

  // --- Searches --------------------------------------------------------------------------------
  // With an index order active the field names are ignored: the (single) value is sought as a
  // key in the current order, exactly (Find with partial_key); a failed search leaves the
  // dataset on its last record. Without one, the fields (separated by ";") are compared record
  // by record; a failed search stays where it was.
  bool Locate(const std::string& key_fields, const std::vector<FieldValue>& values,
              TLocateOptions options = {});
  bool Locate(const std::string& key_fields, const FieldValue& value, TLocateOptions options = {}) {
    return Locate(key_fields, std::vector<FieldValue>{value}, options);
  }
  // The value of `result_field` in the first record whose key fields equal the values
  // (case-sensitive, whole fields); null when there is none. The dataset does not move.
  FieldValue Lookup(const std::string& key_fields, const std::vector<FieldValue>& values,
                    const std::string& result_field);
  // Walk the visible records from the start or end, or from the active record.
  bool FindFirst();
  bool FindLast();
  bool FindNext();
  bool FindPrior();
  // The result of the last Find, FindExact, FindNear or FindFirst...
  bool Found() const { return found_; }

  // --- Engine operations -----------------------------------------------------------------------
  // Each makes the dataset's area current first; on a closed dataset that is engine error
  // 1103 ("Database is not open [NAME.Routine]"). A failure is reported by the engine (with
  // reporting off: recorded, and the result says so).
  bool Go(int32_t n);
  // Sets (or, with "", clears) the filter; when the active record does not pass it the
  // dataset moves to its last visible record.
  bool SetFilterTo(const std::string& expression);
  bool Filtered() const { return filtered_; }
  const std::string& Filter() const { return filter_; }
  // Empties the table (refused while another station has it open).
  bool Zap();
  // Creates an empty table with this table's fields.
  bool CopyStruTo(const std::string& file_name);
  // Seek a key (up to 100 characters) in the current index order: Find matches a prefix,
  // FindExact the whole key, FindNear settles on the nearest key. When nothing is found the
  // dataset goes to its last record.
  bool Find(const std::string& key);
  bool FindExact(const std::string& key);
  bool FindNear(const std::string& key);
  // Opens an index file for the table ("" closes its indexes); the engine code (0: opened).
  int SetIndexTo(const std::string& file_name);
  // Makes a tag (up to 10 characters) the controlling order; "" is the natural order.
  bool SetOrderToTag(const std::string& tag);

  // --- Blob streams ----------------------------------------------------------------------------
  // A stream over the memo of field `field` (a memo field) of the active record. A write
  // stream puts the dataset in edit state first (insert state on an empty dataset).
  std::unique_ptr<TTzBlobStream> CreateBlobStream(TField& field, TBlobStreamMode mode);

  // --- Locked write routines -------------------------------------------------------------------
  // Write the engine's current record under its lock: take the lock, write, release it (or
  // move off a record the write made hidden). When the lock cannot be had, the routine's event
  // decides whether to try again; without one "Lock failed [Insert]" ("Delete", "Restore",
  // "Post") is shown. False when nothing was written; on a read-only dataset they do nothing.
  bool s_AppendWithLock();
  bool s_DeleteWithLock();
  bool s_RestoreWithLock();
  bool s_ReplaceWithLock();

 protected:
  // The record buffer: the deletion mark, each field's value as the buffer holds it (C at full
  // width, D a date or null, N/F a double rounded to its decimals or an integer, L a logical,
  // M the memo block number), the record number and the bookmark.
  struct RecordBuffer {
    bool deleted = false;
    std::vector<FieldValue> values;
    // The record as the engine read it (text in the engine's code page) and, per field, whether
    // its value is still to be made from it: a fetch copies the record, and each value is made
    // when it is first asked for (BufferValue).
    std::vector<uint8_t> raw;
    std::vector<uint8_t> pending;
    int32_t recno = 0;
    bool inserted = false;  // the bookmark flag of a new record
    int32_t bookmark = 0;
  };
  // What the dataset keeps of each table field (TDbfFieldProps).
  struct TDbfFieldProps {
    std::string name;  // upper case, as stored
    char type;
    int length;
    int decimals;
    int typed_address;  // position in the work area's TypedRecord
    int raw_offset;     // position in the raw record
  };

  // --- The Tzi operations: 0 or a result code ------------------------------------------------
  // Makes the dataset's area current and sets the engine's ANSI flag; on a closed dataset
  // reports 1103 and raises.
  void TziSelect(const char* routine);
  std::string TziErrorText(int code);
  int TziOpen();
  void TziClose();
  bool TziOpenTable(const std::string& file_name);
  int32_t TziGetRecordCount();
  void TziForceReread();
  void TziSetToBegin();
  void TziSetToEnd();
  int TziGetRecord(RecordBuffer* buffer, int32_t* recno);
  int TziGetNextRecord(RecordBuffer* buffer, int32_t* recno);
  int TziGetPriorRecord(RecordBuffer* buffer, int32_t* recno);
  void TziInitRecord(RecordBuffer& buffer);
  int TziAppendRecord(RecordBuffer& buffer);
  int TziAddRecord(RecordBuffer& buffer) { return TziAppendRecord(buffer); }
  int TziPostRecord(RecordBuffer& buffer);
  int TziDeleteRecord();
  // Goes to record n (SafeGo); a number that is not a record goes to the end.
  bool TziGotoBookmark(int32_t n);
  bool TziSetRecNo(int32_t n) { return TziGotoBookmark(n); }
  bool TziLocate(const std::string& key_fields, const std::vector<FieldValue>& values,
                 TLocateOptions options);
  // Puts the engine on the active record and clears both marks.
  void TziSyncCursor();
  void TziAfterZap() {}

  bool begin_mark() const { return begin_mark_; }
  bool end_mark() const { return end_mark_; }

 private:
  friend class TField;
  friend class TTzBlobStream;
  friend class TTzBulkAppend;

  // Cursor (tzdbf_cursor.cpp).
  void CheckActive() const;
  void CheckBrowseMode();
  void CheckCanModify() const;
  void SetState(DataSetState state);
  void Notify(DataEvent event, TField* field = nullptr);
  void DoBeforeScroll();
  void DoAfterScroll();
  void Fire(const TNotifyEvent& event) {
    if (event) event(*this);
  }
  // Raises the exception for a Tzi result code.
  [[noreturn]] void RaiseTziError(int code);
  // Fetches into the active buffer: 0, 1402, 1403, or raises for an engine code.
  int Fetch(int code, int32_t recno);
  void ClearBuffers();
  void ZeroBuffer(RecordBuffer& buffer) const;
  // Re-reads the record the engine stands on (else the next, else the prior); `exact` raises
  // "Record not found" instead of looking further.
  void Resync(bool exact);
  // After an engine operation moved the area: leave editing (when it succeeded), then show the
  // engine's record, or nothing when the area shows none; then after-scroll.
  void ResyncOnEngine(bool no_error);
  void LeaveEditState();
  void CreateFields();
  void BeginInsert(bool at_end);
  bool FindRecord(bool restart, bool forward);

  // Fields and values (tzfield.cpp, tzdbf_tzi.cpp).
  FieldValue GetFieldValue(const TField& field);
  void SetFieldValue(TField& field, const FieldValue& value);
  FieldValue ConvertForField(const TField& field, const FieldValue& value) const;
  // Raises for a value a memo field cannot take (anything but null and text).
  static void CheckMemoValue(const FieldValue& value);
  std::string MemoText(const TField& field);
  void SetMemoText(TField& field, const std::string& text);
  // The engine's current record into a buffer, and back.
  void CopyTypedToBuffer(RecordBuffer& buffer);
  void CopyBufferToTyped(RecordBuffer& buffer);
  // One field of the buffer into the engine's current record; a date that is not valid shows
  // the message, and the blank date is stored (the buffer then holds null).
  void StoreFieldInTyped(int number, FieldValue& value);
  // Whether the engine's area shows no record (both end flags).
  bool EngineShowsNoRecord();
  // Whether the engine stands on a record of the table (not at either end).
  bool EngineOnRecord();
  // The code of the engine error just reported (1401 when there is none).
  int EngineErrorCode() const;
  FieldValue ValueFromBuffer(RecordBuffer& buffer, const TField& field);
  // The buffer's value of field `index` (0-based), made from the record read when it is still
  // pending; setting it ends that.
  FieldValue& BufferValue(RecordBuffer& buffer, size_t index);
  void SetBufferValue(RecordBuffer& buffer, size_t index, FieldValue value);
  // Every value of a buffer, made.
  const std::vector<FieldValue>& BufferValues(RecordBuffer& buffer);
  std::string MemoTextOfBlock(int32_t block);
  // Puts a value already in the field's buffer form into the active record and the engine's
  // current record.
  void StoreValue(TField& field, FieldValue value);
  std::string SearchKeyText(const FieldValue& value) const;
  bool SeekKey(const std::string& key, int kind);

  // Opening (tzdbf_open.cpp).
  bool CreateFromDbfFields(const std::string& file_name);
  void OpenProductionIndex();
  bool BuildProductionIndex(const std::string& index_file);
  void BuildFieldProps();

  // Editing (tzdbf_edit.cpp).
  bool LockedWrite(bool append_lock, bool (*write)(Engine&), const TTzLockFailedEvent& event,
                   const char* routine, const char* operation, bool reposition);
  void ReleaseBlobStream(TTzBlobStream* stream) {
    if (blob_ == stream) blob_ = nullptr;
  }
  bool CompleteBlobStream(TTzBlobStream& stream);

  Engine& engine_;
  std::string name_;

  std::string dbf_file_name_;
  std::vector<std::string> dbf_fields_;
  bool hide_deleted_recs_ = false;
  bool show_progress_ = true;
  TTableLanguage table_language_ = TTableLanguage::tlOem;
  bool read_only_ = false;
  bool exclusive_ = false;
  bool auto_fix_rec_count_ = false;
  TCreateIndex create_index_ = TCreateIndex::ciNotFound;
  bool create_if_not_found_ = true;
  std::vector<std::string> index_list_;

  // Per-dataset state.
  int area_ = 0;
  const void* area_identity_ = nullptr;  // the WorkArea object, to notice a slot closed elsewhere
  std::vector<TDbfFieldProps> field_props_;
  std::vector<std::unique_ptr<TField>> fields_;
  bool begin_mark_ = false;
  bool end_mark_ = false;

  // Cursor state.
  DataSetState state_ = DataSetState::kInactive;
  RecordBuffer active_;
  bool has_record_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool modified_ = false;
  bool found_ = false;
  bool filtered_ = false;
  std::string filter_;
  bool last_write_ok_ = true;
  int write_error_ = 0;  // the engine code when a locked routine's write itself failed
  TTzBlobStream* blob_ = nullptr;

  struct Observer {
    int id;
    DataObserver notify;
  };
  std::vector<Observer> observers_;
  int next_observer_id_ = 1;
};

// Appends records in bulk to a table this station holds for itself: the label work tables,
// filled right after they are re-created.
//
// Begin holds the shared table for this station alone, in place, as Zap does: the handle stays,
// and no other station can open the table until Finish gives it back. So the records take no
// append lock, go to the file in blocks of many records, and the production index is not kept
// in step key by key: Begin deletes it (and clears the table's flag for it, so a table left
// behind by a crash reads as a table without index), and Finish builds it again with every tag
// in one pass. Other stations see the table as it was before Begin, or complete.
//
// Each record is what Insert, SetValue on each field and Post would have stored, byte for byte,
// message for message. An append that is not finished (an error, an exception) is undone when
// the object goes: the table gets back the records and the index it had.
//
// While the bulk append lasts the table's dataset must not be used.
class TTzBulkAppend {
 public:
  explicit TTzBulkAppend(TTzDbf& table);
  ~TTzBulkAppend();
  TTzBulkAppend(const TTzBulkAppend&) = delete;
  TTzBulkAppend& operator=(const TTzBulkAppend&) = delete;

  // Holds the table and sets its index aside. False, with nothing changed, when the dataset is
  // closed or read-only or another station has the table open.
  bool Begin();
  // A new record whose field i receives the value of field i of `source`'s active record, as
  // `Fields()[i]->SetValue(source.Fields()[i]->Value())` stores it, for every field both have;
  // the others stay as Insert leaves them. Raises what SetValue raises for a value the field
  // cannot take.
  void AppendCopyOf(TTzDbf& source);
  // Writes the records still pending, builds the production index, gives the table back to
  // shared use and shows the last record appended. False after an engine error (reported);
  // the append is then undone.
  bool Finish();
  int32_t Appended() const { return appended_; }

 private:
  struct State;  // tzdbf_bulk.cpp

  // How each field of `source` reaches the table.
  void Plan(TTzDbf& source);
  // Field `index` of the source's active record as the table stores it, through the dataset's
  // value path (SetValue's conversions); true when storing it showed the invalid-date message.
  bool ConvertByValue(TTzDbf& source, size_t index, std::string* bytes);
  bool Flush();
  // Undoes an append that is not finished: the records and the index the table had.
  void Abandon();
  // The dataset back on the table: on its last record.
  void ShowLastRecord();

  TTzDbf& table_;
  std::unique_ptr<State> state_;
  int32_t appended_ = 0;
};

}  // namespace rotu::dataset
