#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/export.h"
#include "sources/database_url.h"
#include "sources/record_source.h"

namespace tp {

// How a database source connects, beside its URL.
struct TP_EXPORT DatabaseOptions {
    // A password the application holds (from a keyring, say). It goes to the client library
    // only; nothing shows or logs it. Unset: passwordFile, else the client library's own places.
    std::optional<std::string> password;
    // A file whose first line is the password (without its line end); "" for none.
    std::string passwordFile;
    // The source's alias; "" takes the URL as shown (without a password, ShownUrl).
    std::string alias;
};

// The rows of a query on an SQL server: PostgreSQL (Qt's QPSQL driver), MariaDB or MySQL (the
// MariaDB client library) or an ODBC data source (Qt's QODBC), named by a URL (DatabaseUrl).
//
// Read-only by construction: the query must be one statement that only reads (it is checked
// before it is sent, see the message of a refusal), and the session itself is read-only where the
// server has such a mode (PostgreSQL: default_transaction_read_only and a READ ONLY transaction;
// MariaDB: a READ ONLY transaction; ODBC: the driver's read-only access mode), so the server
// refuses any change whatever the statement. Every pass over the rows sees one snapshot of the
// data (a REPEATABLE READ transaction). Parameters are bound to the statement's placeholders
// ("?" for every server, "$1" too for PostgreSQL) in order, never pasted into its text.
//
// Rows stream: the query is read forward one row at a time (PostgreSQL in single-row mode,
// MariaDB unbuffered), so a result of a million rows holds one row in memory. Moving backwards or
// GoTop() runs the query again. The number of records is known once the end has been reached (-1
// before). An ODBC data source streams as far as its driver does (psqlODBC: UseDeclareFetch=1).
//
// Values are as the server declares them: integers and floating-point numbers as numbers;
// numeric and decimal values with their scale (1.50 prints as 1.50), exactly as stored, never
// rounded through binary floating point (a value of more than 15 significant digits stays the
// text the server wrote); dates as dates; timestamps and times as ISO texts ("2024-03-01
// 14:05:00"); texts in UTF-8, in any script; NULL as nothing (Value(); "" in a text column),
// printed empty and never counted.
//
// Every failure raises ErrorRecord whose subsystem is the driver (QPSQL, MARIADB, QODBC) and
// whose file is the URL without a password: a refused query, a connection refused, a server that
// stops or a connection that drops in the middle of the rows ("... server closed the connection
// unexpectedly").
class TP_EXPORT DatabaseSource : public RecordSource {
  public:
    DatabaseSource(const std::string& url, const std::string& sql, ValueList params = {},
                   DatabaseOptions options = {});
    ~DatabaseSource() override;

    bool Eof() override;
    bool Bof() override;
    void Skip(long n = 1) override;
    void GoTop() override;
    long RecNo() override;
    long RecCount() override;
    int FieldCount() override;
    std::string FieldName(int i) override;
    FieldType GetFieldType(int i) override;
    Value Field(int i) override;
    using RecordSource::Field;  // by name
    std::string Driver() const override;
    void Close() override;

    // The URL as messages show it, without a password.
    const std::string& Url() const;
    // Whether the query sorts its rows (ORDER BY at its outer level): records of a group stand
    // together only when it does.
    bool Ordered() const;

  private:
    struct Impl;
    void Execute();
    void Advance();
    void ReadRow();
    std::unique_ptr<Impl> d_;
};

// Opens the rows of `sql` on the database `url` names: a DatabaseSource for a server, an
// SqliteSource for "sqlite:FILE". The one call report definitions and the command line make.
// Raises ErrorRecord for a URL that is not valid (or carries a password) and for every failure
// of the source itself.
TP_EXPORT std::unique_ptr<RecordSource> OpenDatabaseSource(const std::string& url,
                                                           const std::string& sql,
                                                           ValueList params = {},
                                                           DatabaseOptions options = {});

}  // namespace tp
