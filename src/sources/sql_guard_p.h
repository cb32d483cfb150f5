#pragma once
// Internal to the toolkit: not part of its API.

#include <string>
#include <string_view>

// What a report's query may be on an SQL server. The server's session is read-only as well
// (source_database.cpp); this check comes first so that what a read-only transaction does not
// stop (a second statement, a function that signals other sessions, a file written by SELECT ...
// INTO OUTFILE) is refused before anything reaches the server, with a message that says why.
namespace tp {

// How the server reads quotes and comments: PostgreSQL ('...', E'...', $tag$...$tag$, "...",
// nested /* */), MariaDB ('...' and "..." with backslash escapes, `...`, # comments, executable
// /*! */ comments), or the plain SQL of an ODBC data source.
enum class SqlDialect { Postgres, MariaDb, Standard };

// Why `sql` is refused, or "" when it is one statement that only reads: it starts with SELECT,
// WITH, VALUES or TABLE (after opening parentheses), holds nothing after a closing ";", names no
// INSERT, UPDATE, DELETE, MERGE or INTO outside quotes and comments, and calls none of the
// server's functions that act outside the query (signalling or ending sessions, changing
// settings, locks held for other sessions, large objects and files written on the server,
// backups, replication, statements sent to other servers).
std::string RefusedStatement(std::string_view sql, SqlDialect dialect);

// Whether the statement sorts its rows at its outer level: ORDER BY outside parentheses,
// quotes and comments.
bool HasOuterOrderBy(std::string_view sql, SqlDialect dialect);

}  // namespace tp
