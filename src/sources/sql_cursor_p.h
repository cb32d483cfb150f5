#pragma once
// Internal to the toolkit: not part of its API.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/value.h"
#include "sources/database_url.h"
#include "sources/record_source.h"

// One query on one server, stepped forward row by row: what DatabaseSource moves through. Each
// kind of server has its own: Qt SQL's drivers (QPSQL, QODBC, and QSQLITE, which the benchmarks
// measure against our own SQLite source), and the MariaDB client library, whose unbuffered
// prepared statements stream where Qt's QMYSQL driver holds every row of a result in memory.
//
// A cursor opens its connection, makes the session read-only where the server can, and prepares
// the statement with its parameters bound. Every failure raises ErrorRecord whose subsystem is
// the driver (DriverName) and whose file is the URL as shown (ShownUrl), so that the message names
// the server and never a password.
namespace tp {

struct SqlColumn {
    std::string name;
    FieldType type = FieldType::Unknown;
};

class SqlCursor {
  public:
    virtual ~SqlCursor() = default;
    virtual const std::vector<SqlColumn>& Columns() const = 0;
    // Runs the statement from its start, positioned before its first row.
    virtual void Execute() = 0;
    // The next row; false at the end. Raises ErrorRecord when the server fails on the way.
    virtual bool Next() = 0;
    // Column k (from 0) of the current row: numbers as the server wrote them (a decimal keeps its
    // scale), dates as dates, NULL as Value() (and "" for a text column).
    virtual Value Get(std::size_t k) = 0;
};

struct SqlConnectRequest {
    DatabaseUrl url;
    std::string sql;
    ValueList params;
    std::optional<std::string> password;  // none: the client library's own places
};

std::unique_ptr<SqlCursor> OpenQtSqlCursor(const SqlConnectRequest& request);
std::unique_ptr<SqlCursor> OpenMariaDbCursor(const SqlConnectRequest& request);

// The value of a decimal number written by a server ("-1234.50"): a number keeping its scale,
// or, where it has more significant digits than a double holds exactly, the text as written, so
// that it still prints exactly as stored. Value() for a text that is no decimal number.
Value ServerDecimal(std::string_view text);
// "2024-03-01" as a date; false for anything else.
bool ServerDate(std::string_view text, Date& date);

// Raises the record of a server's failure: subsystem the driver, the URL as shown as its file.
[[noreturn]] void RaiseServerError(const DatabaseUrl& url, int code, const std::string& what,
                                   const std::string& operation, const std::string& sql);

}  // namespace tp
