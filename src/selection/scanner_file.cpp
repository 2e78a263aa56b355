/*
 * Reads and writes the scanner collector's SQLite file and turns a scanned unit count into a label
 * count. Each file function opens the database and prepares one statement, holding each handle in
 * a unique_ptr whose deleter closes or finalizes it on every return path. Failures are reported
 * through Message, which falls back to the reason SQLite could not be loaded when there is no
 * handle.
 */
#include "selection/scanner_file.h"

#if ROTU_SQLITE_AT_RUN_TIME
#include "selection/sqlite_runtime.h"
#else
#include <sqlite3.h>
#endif

#include <cfenv>
#include <cmath>
#include <memory>

namespace rotu::selection {
namespace {

using Database = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

std::string Message(sqlite3* db) {
  // With a handle, this is SQLite's own error text; without one, the open itself failed, either
  // because the run-time library is missing or for lack of memory.
  if (db != nullptr) return sqlite3_errmsg(db);
#if ROTU_SQLITE_AT_RUN_TIME
  if (std::string why = SqliteUnavailable(); !why.empty()) return why;
#endif
  return "out of memory";
}

}  // namespace

std::string ScannerFilesUnavailable() {
#if ROTU_SQLITE_AT_RUN_TIME
  return SqliteUnavailable();
#else
  return "";
#endif
}

bool ReadScannerFile(const std::string& path, std::vector<ScannerRow>* rows, std::string* error) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // Wrapped before the result is checked, because SQLite may return a handle even when the open
  // fails, and that handle must still be closed.
  Database db(raw, &sqlite3_close);
  if (opened != SQLITE_OK) {
    *error = "cannot open " + path + ": " + Message(raw);
    return false;
  }
  sqlite3_stmt* raw_statement = nullptr;
  if (sqlite3_prepare_v2(db.get(), "SELECT REFERENCIA, UNIDADES FROM TB_SCANNER", -1,
                         &raw_statement, nullptr) != SQLITE_OK) {
    *error = path + ": " + Message(db.get());
    return false;
  }
  Statement statement(raw_statement, &sqlite3_finalize);
  for (;;) {
    const int step = sqlite3_step(statement.get());
    if (step == SQLITE_DONE) return true;
    if (step != SQLITE_ROW) {
      *error = path + ": " + Message(db.get());
      return false;
    }
    ScannerRow row;
    // A NULL reference gives a null pointer and leaves the reference empty. The byte count is read
    // after the text, as SQLite requires.
    if (const unsigned char* text = sqlite3_column_text(statement.get(), 0)) {
      row.reference.assign(reinterpret_cast<const char*>(text),
                           static_cast<size_t>(sqlite3_column_bytes(statement.get(), 0)));
    }
    row.units = sqlite3_column_double(statement.get(), 1);
    rows->push_back(std::move(row));
  }
}

int ScannedUnits(double units) {
  // NaN, infinities and anything under a half give no labels; counts above a million are capped at
  // one million.
  if (!std::isfinite(units) || units < 0.5) return 0;
  if (units > 1e6) return 1000000;
  // nearbyint rounds halves to even in the default rounding mode.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(units);
  std::fesetround(saved);
  return static_cast<int>(rounded);
}

bool WriteScannerFile(const std::string& path, const std::vector<ScannerRow>& rows,
                      std::string* error) {
  sqlite3* raw = nullptr;
  const int opened =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Database db(raw, &sqlite3_close);
  if (opened != SQLITE_OK) {
    *error = Message(raw);
    return false;
  }
  // Any earlier TB_SCANNER is dropped, so the file holds exactly the rows written here.
  if (sqlite3_exec(db.get(),
                   "DROP TABLE IF EXISTS TB_SCANNER; CREATE TABLE TB_SCANNER (ID INTEGER PRIMARY "
                   "KEY, REFERENCIA TEXT, UNIDADES REAL)",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    *error = Message(db.get());
    return false;
  }
  sqlite3_stmt* raw_statement = nullptr;
  if (sqlite3_prepare_v2(db.get(), "INSERT INTO TB_SCANNER (REFERENCIA, UNIDADES) VALUES (?, ?)",
                         -1, &raw_statement, nullptr) != SQLITE_OK) {
    *error = Message(db.get());
    return false;
  }
  Statement statement(raw_statement, &sqlite3_finalize);
  for (const ScannerRow& row : rows) {
    // The reset lets the one prepared statement run again for each row; SQLITE_TRANSIENT makes
    // SQLite copy the text.
    sqlite3_reset(statement.get());
    sqlite3_bind_text(statement.get(), 1, row.reference.c_str(),
                      static_cast<int>(row.reference.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(statement.get(), 2, row.units);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
      *error = Message(db.get());
      return false;
    }
  }
  return true;
}

}  // namespace rotu::selection
