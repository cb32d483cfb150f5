#pragma once

#include <string>
#include <vector>

#include "core/export.h"
#include "sources/record_source.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tp {

// The rows of an SQL query over an SQLite database, opened read-only; a query that would change
// anything, write a file (VACUUM INTO), attach another database, set a pragma or load code is
// refused before it runs. Parameters are bound to
// the statement's placeholders (?, ?NNN, :name ...) in order, never pasted into the SQL. Rows are
// stepped one at a time as the report moves: a query of 100,000 rows holds one row in memory.
// Moving backwards or GoTop() runs the query again. The number of records is known once the end
// has been reached (-1 before).
//
// Errors (no such file, bad SQL, a failed step) raise ErrorRecord with SQLite's own message.
class TP_EXPORT SqliteSource : public RecordSource {
  public:
    // alias "" takes the database file's base name without extension, in upper case.
    SqliteSource(const std::string& dbFile, const std::string& sql, ValueList params = {},
                 std::string alias = {});
    ~SqliteSource() override;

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
    std::string Driver() const override { return "SQLITE"; }
    void Close() override;

  private:
    void Execute();  // runs the query from its start and reads the first row
    void Advance();  // reads the next row
    void ReadRow();  // converts the current row's columns, once
    // Raises SQLite's last error; `release` also closes the database first (the constructor
    // cannot leave it open).
    [[noreturn]] void Fail(const std::string& operation, bool release);
    [[noreturn]] void Fail(const std::string& operation, const std::string& message, bool release);
    void Release();

    std::string cFile_;
    std::string cSql_;
    ValueList params_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<std::string> names_;
    std::vector<FieldType> declTypes_;
    ValueList row_;  // the current record, once a field of it has been asked for
    bool rowRead_ = false;
    long recNo_ = 1;  // 1-based; count + 1 at the end
    long recCount_ = -1;
    bool eof_ = true;
    bool bof_ = false;
    bool refused_ = false;  // the authorizer refused something of the query
};

}  // namespace tp
