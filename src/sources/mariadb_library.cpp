#include <dlfcn.h>

#include <type_traits>

#include "sources/mariadb_library_p.h"

namespace tp {

namespace {

const MariaDbLibrary* Load() {
    // Kept for the life of the process, as a library linked in would be: the client keeps
    // process-wide state (its option files read, TLS set up) that must not be unloaded.
    void* library = ::dlopen(kMariaDbLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static MariaDbLibrary db;
    bool complete = true;
    auto take = [library, &complete](auto& function, const char* name) {
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
        complete = complete && function != nullptr;
    };
    take(db.init, "mysql_init");
    take(db.optionsv, "mysql_optionsv");
    take(db.real_connect, "mysql_real_connect");
    take(db.query, "mysql_query");
    take(db.close, "mysql_close");
    take(db.errno_, "mysql_errno");
    take(db.error, "mysql_error");
    take(db.num_fields, "mysql_num_fields");
    take(db.fetch_fields, "mysql_fetch_fields");
    take(db.free_result, "mysql_free_result");
    take(db.stmt_init, "mysql_stmt_init");
    take(db.stmt_prepare, "mysql_stmt_prepare");
    take(db.stmt_param_count, "mysql_stmt_param_count");
    take(db.stmt_bind_param, "mysql_stmt_bind_param");
    take(db.stmt_result_metadata, "mysql_stmt_result_metadata");
    take(db.stmt_bind_result, "mysql_stmt_bind_result");
    take(db.stmt_execute, "mysql_stmt_execute");
    take(db.stmt_fetch, "mysql_stmt_fetch");
    take(db.stmt_fetch_column, "mysql_stmt_fetch_column");
    take(db.stmt_reset, "mysql_stmt_reset");
    take(db.stmt_close, "mysql_stmt_close");
    take(db.stmt_errno, "mysql_stmt_errno");
    take(db.stmt_error, "mysql_stmt_error");
    return complete ? &db : nullptr;
}

}  // namespace

const MariaDbLibrary* MariaDb() {
    static const MariaDbLibrary* const db = Load();
    return db;
}

}  // namespace tp
