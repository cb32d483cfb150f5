#pragma once
// Internal to the toolkit: not part of its API.

#include <mysql.h>

// The MariaDB client library, opened when a report first reads from a MariaDB or MySQL server.
// Every other run of a program never loads it, nor the TLS libraries it brings with it: a fifth
// of the symbols the dynamic linker binds when the program starts.
namespace tp {

struct MariaDbLibrary {
    decltype(&::mysql_init) init;
    decltype(&::mysql_optionsv) optionsv;
    decltype(&::mysql_real_connect) real_connect;
    decltype(&::mysql_query) query;
    decltype(&::mysql_close) close;
    decltype(&::mysql_errno) errno_;
    decltype(&::mysql_error) error;
    decltype(&::mysql_num_fields) num_fields;
    decltype(&::mysql_fetch_fields) fetch_fields;
    decltype(&::mysql_free_result) free_result;
    decltype(&::mysql_stmt_init) stmt_init;
    decltype(&::mysql_stmt_prepare) stmt_prepare;
    decltype(&::mysql_stmt_param_count) stmt_param_count;
    decltype(&::mysql_stmt_bind_param) stmt_bind_param;
    decltype(&::mysql_stmt_result_metadata) stmt_result_metadata;
    decltype(&::mysql_stmt_bind_result) stmt_bind_result;
    decltype(&::mysql_stmt_execute) stmt_execute;
    decltype(&::mysql_stmt_fetch) stmt_fetch;
    decltype(&::mysql_stmt_fetch_column) stmt_fetch_column;
    decltype(&::mysql_stmt_reset) stmt_reset;
    decltype(&::mysql_stmt_close) stmt_close;
    decltype(&::mysql_stmt_errno) stmt_errno;
    decltype(&::mysql_stmt_error) stmt_error;
};

// The library's file, as the error says when it is missing.
inline constexpr const char* kMariaDbLibraryFile = "libmariadb.so.3";

// The library, loaded on first use and kept; null when it or one of its functions is missing.
const MariaDbLibrary* MariaDb();

}  // namespace tp
