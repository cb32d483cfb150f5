#pragma once
// Internal to the toolkit: not part of its API.

#include <sqlite3.h>

// The SQLite library, opened when a report first reads an SQLite database. Every other run of a
// program never loads it (it binds all of its symbols as it is loaded).
namespace tp {

struct SqliteLibrary {
    decltype(&::sqlite3_bind_double) bind_double;
    decltype(&::sqlite3_bind_int) bind_int;
    decltype(&::sqlite3_bind_int64) bind_int64;
    decltype(&::sqlite3_bind_null) bind_null;
    decltype(&::sqlite3_bind_parameter_count) bind_parameter_count;
    decltype(&::sqlite3_bind_text) bind_text;
    decltype(&::sqlite3_close_v2) close_v2;
    decltype(&::sqlite3_column_bytes) column_bytes;
    decltype(&::sqlite3_column_count) column_count;
    decltype(&::sqlite3_column_decltype) column_decltype;
    decltype(&::sqlite3_column_double) column_double;
    decltype(&::sqlite3_column_int64) column_int64;
    decltype(&::sqlite3_column_name) column_name;
    decltype(&::sqlite3_column_text) column_text;
    decltype(&::sqlite3_column_type) column_type;
    decltype(&::sqlite3_errmsg) errmsg;
    decltype(&::sqlite3_extended_errcode) extended_errcode;
    decltype(&::sqlite3_finalize) finalize;
    decltype(&::sqlite3_open_v2) open_v2;
    decltype(&::sqlite3_prepare_v2) prepare_v2;
    decltype(&::sqlite3_reset) reset;
    decltype(&::sqlite3_set_authorizer) set_authorizer;
    decltype(&::sqlite3_step) step;
    decltype(&::sqlite3_stmt_readonly) stmt_readonly;
};

// The library's file, as the error says when it is missing.
inline constexpr const char* kSqliteLibraryFile = "libsqlite3.so.0";

// The library, loaded on first use and kept; null when it or one of its functions is missing.
const SqliteLibrary* Sqlite();

}  // namespace tp
