#pragma once

// The part of the SQLite 3 C interface the scanner file uses, for builds that load SQLite at run
// time (Windows: "sqlite3.dll" beside the program, or on the system's search path, as the shop's
// installation ships it). The names, types and constants are SQLite's own, so the code reads the
// same with the library linked in. Without the library every open fails with SQLITE_CANTOPEN and
// `SqliteUnavailable` tells why.

#include <string>

struct sqlite3;
struct sqlite3_stmt;

inline constexpr int SQLITE_OK = 0;
inline constexpr int SQLITE_CANTOPEN = 14;
inline constexpr int SQLITE_ROW = 100;
inline constexpr int SQLITE_DONE = 101;
inline constexpr int SQLITE_OPEN_READONLY = 0x01;
inline constexpr int SQLITE_OPEN_READWRITE = 0x02;
inline constexpr int SQLITE_OPEN_CREATE = 0x04;
using sqlite3_destructor_type = void (*)(void*);
// SQLite's own marker: "copy the text before the call returns".
#define SQLITE_TRANSIENT (reinterpret_cast<sqlite3_destructor_type>(-1))

int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs);
int sqlite3_close(sqlite3* db);
const char* sqlite3_errmsg(sqlite3* db);
int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**),
                 void* argument, char** error);
int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement,
                       const char** tail);
int sqlite3_step(sqlite3_stmt* statement);
int sqlite3_reset(sqlite3_stmt* statement);
int sqlite3_finalize(sqlite3_stmt* statement);
int sqlite3_bind_text(sqlite3_stmt* statement, int column, const char* text, int bytes,
                      sqlite3_destructor_type destructor);
int sqlite3_bind_double(sqlite3_stmt* statement, int column, double value);
const unsigned char* sqlite3_column_text(sqlite3_stmt* statement, int column);
int sqlite3_column_bytes(sqlite3_stmt* statement, int column);
double sqlite3_column_double(sqlite3_stmt* statement, int column);

namespace rotu::selection {

// Why SQLite could not be loaded ("" once it is).
std::string SqliteUnavailable();

}  // namespace rotu::selection
