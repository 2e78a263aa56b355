// Writing under locks, and blob streams over memo fields.
//
// Every write takes its lock, writes once and lets go, so a station holds a record lock only
// for the time of one post. A lock that cannot be had is not an error: the routine's event may
// ask to try again; without one "Lock failed [...]" is shown and nothing is written.
#include "engine/dataset/tzdbf.h"

#include "engine/table/engine.h"
#include "engine/table/memo.h"
#include "engine/table/workarea.h"

namespace rotu::dataset {

bool TTzDbf::LockedWrite(bool append_lock, bool (*write)(Engine&), const TTzLockFailedEvent& event,
                         const char* routine, const char* operation, bool reposition) {
  write_error_ = 0;
  if (read_only_) return false;
  TziSelect(routine);
  for (;;) {
    const bool locked = append_lock ? engine::ALock(engine_) : engine::RLock(engine_);
    if (locked) {
      bool written = false;
      try {
        written = write(engine_);
      } catch (...) {
        engine::Unlock(engine_);
        throw;
      }
      if (!written) write_error_ = EngineErrorCode();
      // A record the write made hidden is left for the next visible one (which releases the
      // lock on the way).
      if (!written || !reposition || !engine::RepositionIfHidden(engine_)) engine::Unlock(engine_);
      return written;
    }
    if (!event) {
      engine_.ShowEngineMessage("Lock failed [%s]", {std::string(operation)});
      return false;
    }
    bool retry = false;
    event(*this, retry);
    if (!retry) return false;
    TziSelect(routine);  // the handler may have worked on other tables
  }
}

bool TTzDbf::s_AppendWithLock() {
  return LockedWrite(true, &engine::Append, OnALockFailedOnInsert, "s_AppendWithLock", "Insert",
                     true);
}

bool TTzDbf::s_DeleteWithLock() {
  return LockedWrite(false, &engine::DeleteRec, OnRLockFailedOnDelete, "s_DeleteWithLock", "Delete",
                     true);
}

bool TTzDbf::s_RestoreWithLock() {
  return LockedWrite(false, &engine::RecallRec, OnRLockFailedOnRestore, "s_RestoreWithLock",
                     "Restore", false);
}

bool TTzDbf::s_ReplaceWithLock() {
  return LockedWrite(false, &engine::Replace, OnRLockFailedOnPost, "s_ReplaceWithLock", "Post",
                     true);
}

// --- Blob streams --------------------------------------------------------------------------------

std::unique_ptr<TTzBlobStream> TTzDbf::CreateBlobStream(TField& field, TBlobStreamMode mode) {
  if (&field.DataSet() != this || field.DataType() != TFieldType::ftMemo) {
    throw EDatabaseError("Field '" + field.FieldName() + "' is not a memo field");
  }
  if (!Active()) {
    engine_.ReportError(engine::kErrInvalidOperation, "DataSet must be active. " + name_);
    throw EDatasetError("Dataset error: " + TziErrorText(engine::kErrInvalidOperation));
  }
  if (blob_ != nullptr) {
    // The engine keeps one memo descriptor per work area.
    throw EDatabaseError((name_.empty() ? std::string() : name_ + ": ") +
                         "A blob stream of this dataset is already open");
  }
  const size_t index = static_cast<size_t>(field.FieldNo() - 1);
  std::unique_ptr<TTzBlobStream> stream(new TTzBlobStream(*this, field, mode));
  if (mode == TBlobStreamMode::bmRead) {
    TziSelect("CreateBlobStream");
    const int32_t block = (has_record_ || state_ == DataSetState::kInsert)
                              ? static_cast<int32_t>(BufferValue(active_, index).integer())
                              : 0;
    engine::CreateBlobDescriptor(engine_, block, engine::BlobMode::kRead,
                                 engine::WantedTextState(engine_));
    const engine::WorkArea* area = engine::CurrentWorkArea(engine_);
    if (area == nullptr || !area->memo || !area->memo->blob.open) {
      stream->closed_ = true;
      RaiseTziError(EngineErrorCode());
    }
  } else {
    // The new block goes into the record being edited, so editing starts first (the record is
    // re-read from disk now, not after the memo is written).
    if (state_ == DataSetState::kBrowse) Edit();
    TziSelect("CreateBlobStream");
    stream->old_block_ = static_cast<int32_t>(BufferValue(active_, index).integer());
    const int32_t block = engine::CreateBlobDescriptor(
        engine_, stream->old_block_, engine::BlobMode::kWrite, engine::WantedTextState(engine_));
    if (block == 0) {
      stream->closed_ = true;  // the record keeps its memo
      RaiseTziError(EngineErrorCode());
    }
    stream->block_ = block;
    SetBufferValue(active_, index, FieldValue::Integer(block));
  }
  blob_ = stream.get();
  return stream;
}

bool TTzDbf::CompleteBlobStream(TTzBlobStream& stream) {
  ReleaseBlobStream(&stream);
  TziSelect("DestroyBlobStream");
  if (stream.mode_ != TBlobStreamMode::bmRead) {
    // A stream never written leaves the record without a memo; a failed write keeps the memo
    // the record had.
    int32_t block = stream.block_;
    if (stream.failed_) {
      block = stream.old_block_;
    } else if (!stream.written_) {
      block = 0;
      stream.modified_ = true;
    }
    if (state_ != DataSetState::kEdit && state_ != DataSetState::kInsert) Edit();
    TziSelect("DestroyBlobStream");
    SetBufferValue(active_, static_cast<size_t>(stream.field_->FieldNo() - 1),
                   FieldValue::Integer(block));
    CopyBufferToTyped(active_);
    if (stream.modified_) modified_ = true;
  }
  const bool closed = engine::DestroyBlobDescriptor(engine_);
  if (stream.modified_) {
    try {
      Notify(DataEvent::kFieldChange, stream.field_);
    } catch (const std::exception& error) {
      if (engine::MessageService* service = engine_.message_service()) {
        service->HandleException(error);
      }
    }
  }
  return closed && !stream.failed_;
}

TTzBlobStream::~TTzBlobStream() {
  try {
    Close();
  } catch (const std::exception& error) {
    if (dataset_ != nullptr) {
      if (engine::MessageService* service = dataset_->engine().message_service()) {
        service->HandleException(error);
      }
    }
  } catch (...) {
    // A destructor cannot fail; the engine has acted on what went wrong.
  }
}

int32_t TTzBlobStream::Read(void* buffer, int32_t count) {
  if (closed_ || dataset_ == nullptr || mode_ == TBlobStreamMode::bmWrite) return 0;
  dataset_->TziSelect("BlobRead");
  return engine::ReadBlobStream(dataset_->engine(), buffer, count);
}

int32_t TTzBlobStream::Write(const void* buffer, int32_t count) {
  if (closed_ || dataset_ == nullptr || mode_ == TBlobStreamMode::bmRead || count <= 0) return 0;
  dataset_->TziSelect("BlobWrite");
  const int32_t written = engine::WriteBlobStream(dataset_->engine(), buffer, count);
  if (written > 0) written_ = modified_ = true;
  if (written != count) failed_ = true;
  return written;
}

int64_t TTzBlobStream::Seek(int64_t offset, int origin) {
  if (closed_ || dataset_ == nullptr) return 0;
  dataset_->TziSelect("BlobSeek");
  return engine::SeekBlobStream(dataset_->engine(), offset, origin);
}

std::string TTzBlobStream::ReadAll() {
  std::string text;
  char chunk[65536];
  for (;;) {
    const int32_t n = Read(chunk, static_cast<int32_t>(sizeof chunk));
    if (n <= 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  return text;
}

bool TTzBlobStream::Close() {
  if (closed_) return true;
  closed_ = true;
  if (dataset_ == nullptr) return false;
  return dataset_->CompleteBlobStream(*this);
}

}  // namespace rotu::dataset
