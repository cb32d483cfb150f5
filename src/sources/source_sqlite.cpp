#include "sources/source_sqlite.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/text.h"
#include "errors/error_record.h"
#include "sources/sqlite_library_p.h"
#include "system/files.h"

namespace tp {

namespace {

// The kind of values a column holds, from its declared type as SQLite's affinity rules read it.
FieldType TypeOfDeclared(const char* declared) {
    if (declared == nullptr) return FieldType::Unknown;
    const std::string d = Upper(declared);
    auto has = [&](const char* word) { return d.find(word) != std::string::npos; };
    // Dates and times are kept as texts; DATETIME and TIMESTAMP would otherwise read as numbers.
    if (d == "DATE" || has("DATETIME") || has("TIMESTAMP")) return FieldType::Date;
    if (has("BOOL")) return FieldType::Flag;
    if (has("INT")) return FieldType::Number;
    if (has("CHAR") || has("CLOB") || has("TEXT")) return FieldType::Text;
    if (d.empty() || has("BLOB")) return FieldType::Unknown;
    return FieldType::Number;  // REAL, FLOAT, DOUBLE, NUMERIC, DECIMAL ...
}

FieldType TypeOfValue(const Value& v) {
    if (v.IsText()) return FieldType::Text;
    if (v.IsNumber()) return FieldType::Number;
    if (v.IsDate()) return FieldType::Date;
    if (v.IsFlag()) return FieldType::Flag;
    return FieldType::Unknown;
}

// "YYYY-MM-DD" as SQLite keeps dates.
bool ReadIsoDate(std::string_view text, Date& date) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    auto num = [&](std::size_t from, std::size_t len, int& out) {
        out = 0;
        for (std::size_t k = from; k < from + len; ++k) {
            if (text[k] < '0' || text[k] > '9') return false;
            out = out * 10 + (text[k] - '0');
        }
        return true;
    };
    return num(0, 4, date.nYear) && num(5, 2, date.nMonth) && num(8, 2, date.nDay) &&
           date.nMonth >= 1 && date.nMonth <= 12 && date.nDay >= 1 && date.nDay <= 31;
}

// A report's query may read and nothing else: tables, columns, functions (but not the one that
// loads code) and the recursive parts of WITH; attaching other files, pragmas and every change
// are refused while the query is prepared.
// `refused` learns that something was.
int ReadOnlyAuthorizer(void* refused, int action, const char* a, const char* b, const char*,
                       const char*) {
    switch (action) {
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_FUNCTION: {
            const char* name = b != nullptr ? b : a;
            if (name == nullptr || Lower(name) != "load_extension") return SQLITE_OK;
            break;
        }
        default:
            break;
    }
    *static_cast<bool*>(refused) = true;
    return SQLITE_DENY;
}

constexpr const char* kOnlyReads = "The query may only read; the database is opened readonly";

bool OnlyBlanks(const char* text) {
    for (; text != nullptr && *text != '\0'; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n' && *text != ';') {
            return false;
        }
    }
    return true;
}

}  // namespace

SqliteSource::SqliteSource(const std::string& dbFile, const std::string& sql, ValueList params,
                           std::string alias)
    : RecordSource(alias.empty() ? AliasOf(dbFile) : std::move(alias)),
      cFile_(dbFile),
      cSql_(sql),
      params_(std::move(params)) {
    // A pipe or a device is no database, and opening one would wait for a writer for ever.
    struct stat st {};
    if (::stat(dbFile.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        ErrorRecord e("SQLITE", SQLITE_CANTOPEN,
                      S_ISDIR(st.st_mode)    ? "The database is a directory, not a file"
                      : S_ISFIFO(st.st_mode) ? "The database is a pipe, not a file"
                                             : "The database is a device, not a file",
                      "sqlite3_open_v2", cFile_);
        e.GenCode = ErrorRecord::kOpenError;
        e.Args = {cSql_};
        throw e;
    }
    if (Sqlite() == nullptr) {
        ErrorRecord e(
            "SQLITE", SQLITE_CANTOPEN,
            std::string("The SQLite library (") + kSqliteLibraryFile + ") cannot be loaded",
            "sqlite3_open_v2", cFile_);
        e.GenCode = ErrorRecord::kOpenError;
        e.Args = {cSql_};
        throw e;
    }
    if (Sqlite()->open_v2(dbFile.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        Fail("sqlite3_open_v2", true);
    }
    Sqlite()->set_authorizer(db_, ReadOnlyAuthorizer, &refused_);
    const char* tail = nullptr;
    if (Sqlite()->prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt_, &tail) !=
        SQLITE_OK) {
        if (refused_) {
            Fail("sqlite3_prepare_v2", std::string(kOnlyReads) + ": " + Sqlite()->errmsg(db_),
                 true);
        }
        Fail("sqlite3_prepare_v2", true);
    }
    if (stmt_ == nullptr) Fail("sqlite3_prepare_v2", "The query holds no SQL statement", true);
    // Some statements write without asking the authorizer (VACUUM INTO makes a copy of the
    // database): a statement that is not read-only is refused before it is ever stepped.
    if (Sqlite()->stmt_readonly(stmt_) == 0) {
        Fail("sqlite3_prepare_v2", std::string(kOnlyReads) + ", and it would write", true);
    }
    // A second statement would be ignored silently; refuse it instead.
    if (!OnlyBlanks(tail)) {
        Fail("sqlite3_prepare_v2", "The query holds more than one SQL statement", true);
    }

    const int expected = Sqlite()->bind_parameter_count(stmt_);
    if (expected != static_cast<int>(params_.size())) {
        Fail("sqlite3_bind",
             "The query has " + std::to_string(expected) + " parameters but " +
                 std::to_string(params_.size()) + " values were given",
             true);
    }
    for (int k = 1; k <= expected; ++k) {
        const Value& p = params_[static_cast<std::size_t>(k - 1)];
        int rc = SQLITE_OK;
        if (p.IsNone() || (p.IsDate() && p.AsDate().IsEmpty())) {
            rc = Sqlite()->bind_null(stmt_, k);
        } else if (p.IsNumber()) {
            const double n = p.AsNumber();
            if (p.Decimals() <= 0 && std::trunc(n) == n && std::fabs(n) < 9.0e18) {
                rc = Sqlite()->bind_int64(stmt_, k, static_cast<sqlite3_int64>(n));
            } else {
                rc = Sqlite()->bind_double(stmt_, k, n);
            }
        } else if (p.IsFlag()) {
            rc = Sqlite()->bind_int(stmt_, k, p.AsFlag() ? 1 : 0);
        } else {
            std::string text;
            if (p.IsDate()) {
                char buf[16];
                const Date d = p.AsDate();
                std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.nYear % 10000, d.nMonth % 100,
                              d.nDay % 100);
                text = buf;
            } else {
                text = ApiTextToUtf8(ToText(p));
            }
            rc = Sqlite()->bind_text(stmt_, k, text.data(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) Fail("sqlite3_bind", true);
    }

    const int columns = Sqlite()->column_count(stmt_);
    for (int c = 0; c < columns; ++c) {
        const char* name = Sqlite()->column_name(stmt_, c);
        names_.push_back(name != nullptr ? name : "");
        declTypes_.push_back(TypeOfDeclared(Sqlite()->column_decltype(stmt_, c)));
    }
    // "select a.x, b.x": two columns of one name are told apart.
    names_ = UniqueFieldNames(std::move(names_));
    try {
        Execute();
    } catch (...) {
        Release();
        throw;
    }
    bof_ = eof_;
}

SqliteSource::~SqliteSource() {
    SqliteSource::Close();
}

void SqliteSource::Execute() {
    Sqlite()->reset(stmt_);
    recNo_ = 0;
    Advance();
}

void SqliteSource::Advance() {
    const int rc = Sqlite()->step(stmt_);
    ++recNo_;
    row_.clear();
    rowRead_ = false;  // converted when a field is asked for, not for rows that are skipped over
    if (rc == SQLITE_ROW) {
        eof_ = false;
    } else if (rc == SQLITE_DONE) {
        eof_ = true;
        recCount_ = recNo_ - 1;
    } else {
        eof_ = true;
        Fail("sqlite3_step", false);
    }
}

void SqliteSource::ReadRow() {
    if (rowRead_ || eof_ || stmt_ == nullptr) return;
    rowRead_ = true;
    const int columns = static_cast<int>(names_.size());
    row_.clear();
    row_.reserve(names_.size());
    for (int c = 0; c < columns; ++c) {
        const FieldType declared = declTypes_[static_cast<std::size_t>(c)];
        switch (Sqlite()->column_type(stmt_, c)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 n = Sqlite()->column_int64(stmt_, c);
                if (declared == FieldType::Flag) {
                    row_.emplace_back(n != 0);
                } else {
                    row_.emplace_back(static_cast<long long>(n));
                }
                break;
            }
            case SQLITE_FLOAT:
                row_.emplace_back(Sqlite()->column_double(stmt_, c));
                break;
            case SQLITE_TEXT: {
                const auto* bytes = reinterpret_cast<const char*>(Sqlite()->column_text(stmt_, c));
                std::string_view text(bytes != nullptr ? bytes : "",
                                      static_cast<std::size_t>(Sqlite()->column_bytes(stmt_, c)));
                Date date;
                if (declared == FieldType::Date && ReadIsoDate(text, date)) {
                    row_.emplace_back(date);
                } else {
                    row_.push_back(SourceText(ApiTextToUtf8(text)));
                }
                break;
            }
            case SQLITE_NULL:
                // A missing number is no 0 and a missing date no empty date (" /  /"): they
                // print and count as nothing.
                if (declared == FieldType::Number || declared == FieldType::Date) {
                    row_.emplace_back();
                } else {
                    row_.push_back(EmptyValueOf(declared));
                }
                break;
            default:
                row_.emplace_back();  // binary data has no printed form
                break;
        }
    }
}

bool SqliteSource::Eof() {
    return !IsOpen() || eof_;
}

bool SqliteSource::Bof() {
    return !IsOpen() || bof_;
}

void SqliteSource::Skip(long n) {
    if (!IsOpen() || n == 0) return;
    if (n > 0) {
        bof_ = recCount_ == 0;
        for (long k = 0; k < n && !eof_; ++k) Advance();
        return;
    }
    // Rows only step forward: run the query again up to the record asked for.
    const long target = recNo_ + n;
    bof_ = target < 1 || recCount_ == 0;
    Execute();
    while (recNo_ < std::max(target, 1L) && !eof_) Advance();
}

void SqliteSource::GoTop() {
    if (!IsOpen()) return;
    Execute();
    bof_ = eof_;
}

long SqliteSource::RecNo() {
    return IsOpen() ? recNo_ : 1;
}

long SqliteSource::RecCount() {
    return IsOpen() ? recCount_ : 0;
}

int SqliteSource::FieldCount() {
    return IsOpen() ? static_cast<int>(names_.size()) : 0;
}

std::string SqliteSource::FieldName(int i) {
    if (i < 1 || i > FieldCount()) return {};
    return names_[static_cast<std::size_t>(i - 1)];
}

FieldType SqliteSource::GetFieldType(int i) {
    if (i < 1 || i > FieldCount()) return FieldType::Unknown;
    const auto k = static_cast<std::size_t>(i - 1);
    ReadRow();
    // An expression column has no declared type; the current row tells what it holds.
    if (declTypes_[k] == FieldType::Unknown && k < row_.size()) return TypeOfValue(row_[k]);
    return declTypes_[k];
}

Value SqliteSource::Field(int i) {
    if (i < 1 || i > FieldCount()) return {};
    const auto k = static_cast<std::size_t>(i - 1);
    ReadRow();
    if (eof_ || k >= row_.size()) return EmptyValueOf(declTypes_[k]);
    return row_[k];
}

void SqliteSource::Release() {
    if (stmt_ != nullptr) Sqlite()->finalize(stmt_);
    stmt_ = nullptr;
    if (db_ != nullptr) Sqlite()->close_v2(db_);
    db_ = nullptr;
    row_.clear();
    eof_ = true;
}

void SqliteSource::Close() {
    Release();
    RecordSource::Close();
}

void SqliteSource::Fail(const std::string& operation, bool release) {
    const std::string message = db_ != nullptr ? Sqlite()->errmsg(db_) : "out of memory";
    Fail(operation, message, release);
}

void SqliteSource::Fail(const std::string& operation, const std::string& message, bool release) {
    ErrorRecord e("SQLITE", db_ != nullptr ? Sqlite()->extended_errcode(db_) : SQLITE_NOMEM,
                  message, operation, cFile_);
    if (operation == "sqlite3_open_v2") e.GenCode = ErrorRecord::kOpenError;
    e.Args = {cSql_};
    if (release) Release();
    throw e;
}

}  // namespace tp
