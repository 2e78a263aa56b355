#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/table/dates.h"
#include "engine/table/errors.h"
#include "engine/table/hooks.h"
#include "engine/table/messages.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace rotu::engine {

// Process-wide settings of the engine, with their defaults.
struct EngineSettings {
  // Open mode of shared tables (read/write, deny none) and the override the dataset layer sets
  // for read-only tables.
  uint8_t shared_open_mode = platform::kModeReadWriteDenyNone;
  std::optional<uint8_t> open_mode_override;
  bool locking_enabled = true;
  // Tables are OEM unless the ANSI flag is set (a dataset with `tlAnsi`).
  bool ansi = false;
  // Take the record count from the file size at open instead of the header.
  bool auto_fix_rec_count = false;
  // Version byte of new tables with memo fields (0x83, 0x8B, 0xF5 or 0x8C).
  uint8_t memo_type = 0x8B;
  // Block size of new memo files.
  uint16_t memo_block_size = 512;
  bool index_maintenance_on_replace = true;
  // Date format, century, pivot and number separators.
  DateSettings dates;
  // Lock attempts: retries after the first failure, the wait between them, and a callback
  // that may start the count again once they are used up. The system keeps the defaults: each
  // lock is attempted once.
  int lock_retry_count = 0;
  uint32_t lock_retry_delay_ms = 0;
  std::function<bool()> lock_retry_permission;
  // Record locks one area may hold (0: no limit).
  uint16_t record_lock_limit = 0;
};

struct WorkArea;
struct IndexEngineState;  // engine/index/engine_state.h

// The error state: one per engine.
struct ErrorState {
  // Set by every report and by the input/output routines (the result of their last file
  // operation), so callers can test it after a call.
  uint16_t current = 0;
  uint16_t last_reported = 0;
  std::string last_detail;
  bool reporting = true;
  bool raise = false;
  bool halted = false;
};

// What ends the program after an engine error with reporting on and raise mode off: the
// program shows the "Program halted." box and exits with `code`; `rotu` prints to stderr and
// exits. It is called with the halted flag already set, and is not expected to return; if it
// does, the reporting routine returns and its caller takes its failure path.
using HaltHandler =
    std::function<void(uint16_t code, const std::string& text, const std::string& detail)>;

// Everything the engine keeps process-wide, in one object. The program uses one instance;
// tests make a fresh one each. Single-threaded by contract.
class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  EngineSettings settings;

  // --- Errors -------------------------------------------------------------------------------
  // The one entry point for reporting a failure: records code and detail, then, when reporting
  // is on, acts on it (HandleError).
  void ReportError(uint32_t code, std::string detail);
  // Records code and detail as a report does, without acting on them.
  void RecordError(uint32_t code, std::string detail);
  // Acts on the recorded error: nothing when halted or when the current code is 0; in raise
  // mode throws EVerorError; otherwise sets the halted flag and calls the halt handler. Without
  // an installed handler it throws EVerorError, so an error is never silently dropped.
  void HandleError();
  // ErrorText of the last reported code + CR LF + its detail, once; "" afterwards.
  std::string LastErrorText();
  bool SetErrorReporting(bool on);
  bool ErrorReportingOff() { return SetErrorReporting(false); }
  bool ErrorReportingOn() { return SetErrorReporting(true); }
  bool SetRaiseMode(bool on);
  uint16_t ErrorCode() const { return errors_.current; }
  // Stores the result of a file operation as the current code (no report).
  void SetIoResult(uint32_t code) { errors_.current = static_cast<uint16_t>(code); }
  const ErrorState& error_state() const { return errors_; }
  bool halted() const { return errors_.halted; }
  void SetHaltHandler(HaltHandler handler) { halt_handler_ = std::move(handler); }

  // --- Work areas (workarea.h has the operations) ---------------------------------------------
  // Slot n (1..35) of the work-area table; nullptr when empty.
  std::unique_ptr<WorkArea>& area_slot(int n) { return areas_[static_cast<size_t>(n)]; }
  int current_area() const { return current_area_; }
  void set_current_area(int n) { current_area_ = n; }
  // Closes every work area (the end of the program); reports made meanwhile are ignored.
  void Shutdown();

  IndexHooks index_hooks;
  ExprHooks expr_hooks;

  // Installed by the memo layer; read by memo-typed expressions.
  MemoTextReader memo_text_reader;
  // The expression and index engines' settings and scratch space for this engine, made by them
  // on first use (engine/index/engine_state.h); the table layer never looks inside. Released
  // with the engine after every area is closed.
  std::shared_ptr<IndexEngineState> index_state;

  // --- Code pages ---------------------------------------------------------------------------
  const platform::OemAnsiTables& codepages() const { return *codepages_; }
  // Chooses the OEM/ANSI pair; false when the pair is not known.
  bool SetCodepages(int oem, int ansi);

  // --- Clock --------------------------------------------------------------------------------
  // Today's date for table headers; tests may replace it.
  std::function<platform::LocalDate()> today = &platform::Today;

  // --- Messages -----------------------------------------------------------------------------
  void SetMessageService(MessageService* service) { messages_ = service; }
  MessageService* message_service() const { return messages_; }
  // The dataset layer's message box: the OEM text converted to ANSI and shown with one OK
  // button. Without a message service nothing is shown.
  void ShowEngineMessage(const std::string& oem_text);
  void ShowEngineMessage(std::string_view format, const std::vector<FormatArg>& args);

 private:
  ErrorState errors_;
  HaltHandler halt_handler_;
  std::array<std::unique_ptr<WorkArea>, 36> areas_;
  int current_area_ = 1;
  const platform::OemAnsiTables* codepages_ = &platform::OemAnsiTables::Default();
  MessageService* messages_ = nullptr;
};

}  // namespace rotu::engine
