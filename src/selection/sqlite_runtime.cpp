/*
 * Supplies the SQLite functions the scanner file calls, as global functions that forward to entry
 * points looked up in a shared library loaded on first use. TheApi loads the library once into a
 * function-local static, trying the copy beside the program before the system's, and records in
 * `failure` the first thing that went wrong. sqlite3_open_v2 refuses to open while `failure` is
 * set. Callers that use only handles from a successful open therefore never reach an unresolved
 * entry point.
 */
#include "selection/sqlite_runtime.h"

#include "platform/paths.h"
#include "platform/program.h"
#include "platform/shared_library.h"

namespace rotu::selection {
namespace {

#ifdef _WIN32
constexpr const char* kLibraryName = "sqlite3.dll";
#else
constexpr const char* kLibraryName = "libsqlite3.so.0";
#endif

// The entry points, resolved once on first use.
struct Api {
  platform::SharedLibrary library;
  std::string failure;
  decltype(&::sqlite3_open_v2) open_v2 = nullptr;
  decltype(&::sqlite3_close) close = nullptr;
  decltype(&::sqlite3_errmsg) errmsg = nullptr;
  decltype(&::sqlite3_exec) exec = nullptr;
  decltype(&::sqlite3_prepare_v2) prepare_v2 = nullptr;
  decltype(&::sqlite3_step) step = nullptr;
  decltype(&::sqlite3_reset) reset = nullptr;
  decltype(&::sqlite3_finalize) finalize = nullptr;
  decltype(&::sqlite3_bind_text) bind_text = nullptr;
  decltype(&::sqlite3_bind_double) bind_double = nullptr;
  decltype(&::sqlite3_column_text) column_text = nullptr;
  decltype(&::sqlite3_column_bytes) column_bytes = nullptr;
  decltype(&::sqlite3_column_double) column_double = nullptr;
};

// Keeps the name of the first missing symbol in failure; later misses leave it as is, and the
// remaining symbols are still resolved.
template <typename Fn>
bool Resolve(Api& api, Fn* entry, const char* name) {
  *entry = reinterpret_cast<Fn>(api.library.Symbol(name));
  if (*entry == nullptr && api.failure.empty())
    api.failure = std::string(kLibraryName) + " lacks " + name;
  return *entry != nullptr;
}

Api Load() {
  Api api;
  // The copy beside the program first (the one the installation ships), then the system's.
  std::string beside_error;
  // When both loads fail, the message carries the error text the attempts left in beside_error.
  if (!api.library.Load(platform::JoinPath(platform::ProgramFolder(), kLibraryName),
                        &beside_error) &&
      !api.library.Load(kLibraryName, &beside_error)) {
    api.failure = "SQLite is not available (" + beside_error + ")";
    return api;
  }
  Resolve(api, &api.open_v2, "sqlite3_open_v2");
  Resolve(api, &api.close, "sqlite3_close");
  Resolve(api, &api.errmsg, "sqlite3_errmsg");
  Resolve(api, &api.exec, "sqlite3_exec");
  Resolve(api, &api.prepare_v2, "sqlite3_prepare_v2");
  Resolve(api, &api.step, "sqlite3_step");
  Resolve(api, &api.reset, "sqlite3_reset");
  Resolve(api, &api.finalize, "sqlite3_finalize");
  Resolve(api, &api.bind_text, "sqlite3_bind_text");
  Resolve(api, &api.bind_double, "sqlite3_bind_double");
  Resolve(api, &api.column_text, "sqlite3_column_text");
  Resolve(api, &api.column_bytes, "sqlite3_column_bytes");
  Resolve(api, &api.column_double, "sqlite3_column_double");
  return api;
}

const Api& TheApi() {
  // Initialised once, on the first call from any wrapper or from SqliteUnavailable; later calls
  // reuse it, and a failed load is never retried.
  static const Api api = Load();
  return api;
}

}  // namespace

std::string SqliteUnavailable() {
  return TheApi().failure;
}

}  // namespace rotu::selection

using rotu::selection::TheApi;

int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs) {
  *db = nullptr;
  if (!TheApi().failure.empty()) return SQLITE_CANTOPEN;
  return TheApi().open_v2(filename, db, flags, vfs);
}
// Every other entry needs a database or statement, which only a successful open gives.
int sqlite3_close(sqlite3* db) {
  // A null handle returns SQLITE_OK without touching the library, whose close entry may be
  // unresolved.
  return db == nullptr ? SQLITE_OK : TheApi().close(db);
}
const char* sqlite3_errmsg(sqlite3* db) {
  return TheApi().errmsg(db);
}
int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**),
                 void* argument, char** error) {
  return TheApi().exec(db, sql, callback, argument, error);
}
int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement,
                       const char** tail) {
  return TheApi().prepare_v2(db, sql, bytes, statement, tail);
}
int sqlite3_step(sqlite3_stmt* statement) {
  return TheApi().step(statement);
}
int sqlite3_reset(sqlite3_stmt* statement) {
  return TheApi().reset(statement);
}
int sqlite3_finalize(sqlite3_stmt* statement) {
  // As with close, a null statement returns SQLITE_OK without the library.
  return statement == nullptr ? SQLITE_OK : TheApi().finalize(statement);
}
int sqlite3_bind_text(sqlite3_stmt* statement, int column, const char* text, int bytes,
                      sqlite3_destructor_type destructor) {
  return TheApi().bind_text(statement, column, text, bytes, destructor);
}
int sqlite3_bind_double(sqlite3_stmt* statement, int column, double value) {
  return TheApi().bind_double(statement, column, value);
}
const unsigned char* sqlite3_column_text(sqlite3_stmt* statement, int column) {
  return TheApi().column_text(statement, column);
}
int sqlite3_column_bytes(sqlite3_stmt* statement, int column) {
  return TheApi().column_bytes(statement, column);
}
double sqlite3_column_double(sqlite3_stmt* statement, int column) {
  return TheApi().column_double(statement, column);
}
