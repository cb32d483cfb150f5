#include <dlfcn.h>

#include <type_traits>

#include "sources/sqlite_library_p.h"

namespace tp {

namespace {

const SqliteLibrary* Load() {
    // Kept for the life of the process, as a library linked in would be.
    void* library = ::dlopen(kSqliteLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static SqliteLibrary sqlite;
    bool complete = true;
    auto take = [library, &complete](auto& function, const char* name) {
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
        complete = complete && function != nullptr;
    };
    take(sqlite.bind_double, "sqlite3_bind_double");
    take(sqlite.bind_int, "sqlite3_bind_int");
    take(sqlite.bind_int64, "sqlite3_bind_int64");
    take(sqlite.bind_null, "sqlite3_bind_null");
    take(sqlite.bind_parameter_count, "sqlite3_bind_parameter_count");
    take(sqlite.bind_text, "sqlite3_bind_text");
    take(sqlite.close_v2, "sqlite3_close_v2");
    take(sqlite.column_bytes, "sqlite3_column_bytes");
    take(sqlite.column_count, "sqlite3_column_count");
    take(sqlite.column_decltype, "sqlite3_column_decltype");
    take(sqlite.column_double, "sqlite3_column_double");
    take(sqlite.column_int64, "sqlite3_column_int64");
    take(sqlite.column_name, "sqlite3_column_name");
    take(sqlite.column_text, "sqlite3_column_text");
    take(sqlite.column_type, "sqlite3_column_type");
    take(sqlite.errmsg, "sqlite3_errmsg");
    take(sqlite.extended_errcode, "sqlite3_extended_errcode");
    take(sqlite.finalize, "sqlite3_finalize");
    take(sqlite.open_v2, "sqlite3_open_v2");
    take(sqlite.prepare_v2, "sqlite3_prepare_v2");
    take(sqlite.reset, "sqlite3_reset");
    take(sqlite.set_authorizer, "sqlite3_set_authorizer");
    take(sqlite.step, "sqlite3_step");
    take(sqlite.stmt_readonly, "sqlite3_stmt_readonly");
    return complete ? &sqlite : nullptr;
}

}  // namespace

const SqliteLibrary* Sqlite() {
    static const SqliteLibrary* const sqlite = Load();
    return sqlite;
}

}  // namespace tp
