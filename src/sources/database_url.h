#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/export.h"

namespace tp {

// The servers a database URL can name.
enum class DatabaseKind { Postgres, MariaDb, Odbc, Sqlite };

// A database as a URL names it, read by ParseDatabaseUrl:
//
//   postgresql://user@host:port/database?key=value&...   (also postgres://)
//   mysql://user@host:port/database?socket=/run/mysqld/mysqld.sock   (also mariadb://)
//   odbc:DSN                       a data source of odbc.ini
//   odbc:Driver=SQLite3;Database=/srv/shop.db    a connection string
//   sqlite:path/to/shop.db
//
// Every part but the scheme may be left out: the client library's defaults apply (libpq's
// PGHOST, PGUSER ..., the option files of the MariaDB client). A host that is a path (written
// percent-encoded, "%2Frun%2Fpostgresql", or as ?host=/run/postgresql) is a socket directory for
// PostgreSQL. Parts are percent-decoded. A URL never carries a password: one that does is
// refused, with where the password goes instead (PasswordPlaces).
struct TP_EXPORT DatabaseUrl {
    DatabaseKind kind = DatabaseKind::Postgres;
    std::string user;
    std::string host;
    std::optional<int> port;
    std::string database;  // PostgreSQL and MariaDB: the database; ODBC: the DSN or string
    std::string path;      // SQLite: the database file
    // The URL's query: connection settings passed to the client library. Only keys the kind
    // knows are accepted (PostgreSQL: host, port, sslmode, sslrootcert, sslcert, sslkey,
    // connect_timeout, application_name, service, target_session_attrs; MariaDB: socket,
    // connect_timeout, ssl_ca, ssl_cert, ssl_key).
    std::map<std::string, std::string> settings;
};

// Reads a database URL. Returns the URL, or sets `problem` to what is wrong with it ("a password
// does not belong in the URL ...", "unknown setting \"x\"") and returns nothing.
TP_EXPORT std::optional<DatabaseUrl> ParseDatabaseUrl(const std::string& url, std::string& problem);

// The URL as messages and the error report show it: written again from its parts, so that
// nothing else of what was given (a password in particular) appears.
TP_EXPORT std::string ShownUrl(const DatabaseUrl& url);
// `url` as messages may show it even when it is not a valid URL: the part between "://" and "@"
// loses everything from its first ":" (user:secret@host becomes user@host).
TP_EXPORT std::string UrlWithoutPassword(const std::string& url);

// Where a password for the kind of server is kept instead of in a URL or on the command line.
TP_EXPORT std::string PasswordPlaces(DatabaseKind kind);

// The short name of the driver that serves the kind: "QPSQL", "MARIADB", "QODBC", "SQLITE".
TP_EXPORT std::string DriverName(DatabaseKind kind);

}  // namespace tp
