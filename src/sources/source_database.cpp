#include "sources/source_database.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include "core/numtext.h"
#include "core/text.h"
#include "errors/error_record.h"
#include "sources/source_sqlite.h"
#include "sources/sql_cursor_p.h"
#include "sources/sql_guard_p.h"

namespace tp {

namespace {

// Significant digits a double holds exactly, so that the decimal it was read from comes back.
constexpr int kExactDigits = 15;

SqlDialect DialectOf(DatabaseKind kind) {
    switch (kind) {
        case DatabaseKind::Postgres:
            return SqlDialect::Postgres;
        case DatabaseKind::MariaDb:
            return SqlDialect::MariaDb;
        default:
            return SqlDialect::Standard;
    }
}

DatabaseUrl ParsedOrRaise(const std::string& url) {
    std::string problem;
    std::optional<DatabaseUrl> parsed = ParseDatabaseUrl(url, problem);
    if (!parsed) {
        ErrorRecord e("DATABASE", 1, problem, "open", UrlWithoutPassword(url));
        e.GenCode = ErrorRecord::kOpenError;
        throw e;
    }
    return *parsed;
}

std::optional<std::string> PasswordOf(const DatabaseUrl& url, const DatabaseOptions& options) {
    if (options.password) return options.password;
    if (options.passwordFile.empty()) return std::nullopt;
    std::ifstream in(options.passwordFile, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) {
        const int error = errno;
        Failure f;
        f.path = options.passwordFile;
        f.error = in ? 0 : error;
        f.problem = in ? "is empty" : "";
        throw RecordOf(f, DriverName(url.kind), 2, "The password file could not be read",
                       "read the password");
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The alias a source takes by default: its URL as messages show it.
std::string AliasFor(const std::string& url, const DatabaseOptions& options) {
    if (!options.alias.empty()) return options.alias;
    std::string problem;
    const std::optional<DatabaseUrl> parsed = ParseDatabaseUrl(url, problem);
    return parsed ? ShownUrl(*parsed) : UrlWithoutPassword(url);
}

}  // namespace

Value ServerDecimal(std::string_view text) {
    // ODBC drivers write a decimal's point as the C library's locale does (a comma under
    // tr_TR or de_DE): a column the driver calls numeric holds no other comma.
    std::string point;
    if (const std::size_t comma = text.find(',');
        comma != std::string_view::npos && text.find('.') == std::string_view::npos &&
        text.find(',', comma + 1) == std::string_view::npos) {
        point = std::string(text);
        point[comma] = '.';
        text = point;
    }
    std::size_t k = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    int digits = 0;
    int significant = 0;
    int scale = -1;
    bool leading = true;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '.' && scale < 0) {
            scale = 0;
            continue;
        }
        if (c < '0' || c > '9') return {};
        ++digits;
        if (scale >= 0) ++scale;
        if (c != '0') leading = false;
        if (!leading) ++significant;
    }
    if (digits == 0) return {};
    if (significant > kExactDigits) return Value(std::string(text));
    const double n = ReadNumber(std::string(text));
    return scale > 0 ? Value::Number(n, scale) : Value(n);
}

bool ServerDate(std::string_view text, Date& date) {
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

void RaiseServerError(const DatabaseUrl& url, int code, const std::string& what,
                      const std::string& operation, const std::string& sql) {
    // Servers explain over several lines (the statement, a caret under the place, the code):
    // the message is one line, the server's first.
    std::string message = Trim(what, " \t\r\n");
    message = Trim(message.substr(0, message.find('\n')), " \t\r");
    if (message.starts_with("ERROR:")) message = Trim(message.substr(6), " ");
    ErrorRecord e(DriverName(url.kind), code, message, operation, ShownUrl(url));
    if (operation == "connect") e.GenCode = ErrorRecord::kOpenError;
    e.Args = {sql};
    throw e;
}

struct DatabaseSource::Impl {
    DatabaseUrl url;
    std::string shown;
    std::string sql;
    bool ordered = false;
    std::unique_ptr<SqlCursor> cursor;
    std::vector<std::string> names;
    ValueList row;
    bool rowRead = false;
    long recNo = 1;
    long recCount = -1;
    bool eof = true;
    bool bof = false;
};

DatabaseSource::DatabaseSource(const std::string& url, const std::string& sql, ValueList params,
                               DatabaseOptions options)
    : RecordSource(AliasFor(url, options)), d_(std::make_unique<Impl>()) {
    try {
        d_->url = ParsedOrRaise(url);
        d_->shown = ShownUrl(d_->url);
        d_->sql = sql;
        if (d_->url.kind == DatabaseKind::Sqlite) {
            ErrorRecord e("DATABASE", 1,
                          "an SQLite database is read by SqliteSource (OpenDatabaseSource opens "
                          "either)",
                          "open", d_->shown);
            throw e;
        }
        const SqlDialect dialect = DialectOf(d_->url.kind);
        if (const std::string refused = RefusedStatement(sql, dialect); !refused.empty())
            RaiseServerError(d_->url, 0, refused, "check the query", sql);
        d_->ordered = HasOuterOrderBy(sql, dialect);
        SqlConnectRequest request{d_->url, sql, std::move(params), PasswordOf(d_->url, options)};
        d_->cursor = d_->url.kind == DatabaseKind::MariaDb ? OpenMariaDbCursor(request)
                                                           : OpenQtSqlCursor(request);
        Execute();
        for (const SqlColumn& c : d_->cursor->Columns()) d_->names.push_back(c.name);
        // "select a.id, b.id": two columns of one name are told apart.
        d_->names = UniqueFieldNames(std::move(d_->names));
    } catch (...) {
        d_->cursor.reset();
        RecordSource::Close();
        throw;
    }
    d_->bof = d_->eof;
}

DatabaseSource::~DatabaseSource() {
    DatabaseSource::Close();
}

void DatabaseSource::Execute() {
    d_->cursor->Execute();
    d_->recNo = 0;
    Advance();
}

void DatabaseSource::Advance() {
    d_->row.clear();
    d_->rowRead = false;
    ++d_->recNo;
    try {
        d_->eof = !d_->cursor->Next();
    } catch (...) {
        d_->eof = true;
        throw;
    }
    if (d_->eof) d_->recCount = d_->recNo - 1;
}

void DatabaseSource::ReadRow() {
    if (d_->rowRead || d_->eof || !d_->cursor) return;
    d_->rowRead = true;
    const std::size_t count = d_->names.size();
    d_->row.clear();
    d_->row.reserve(count);
    for (std::size_t k = 0; k < count; ++k) d_->row.push_back(d_->cursor->Get(k));
}

bool DatabaseSource::Eof() {
    return !IsOpen() || d_->eof;
}

bool DatabaseSource::Bof() {
    return !IsOpen() || d_->bof;
}

void DatabaseSource::Skip(long n) {
    if (!IsOpen() || n == 0) return;
    if (n > 0) {
        d_->bof = d_->recCount == 0;
        for (long k = 0; k < n && !d_->eof; ++k) Advance();
        return;
    }
    // Rows only step forward: run the query again up to the record asked for.
    const long target = d_->recNo + n;
    d_->bof = target < 1 || d_->recCount == 0;
    Execute();
    while (d_->recNo < std::max(target, 1L) && !d_->eof) Advance();
}

void DatabaseSource::GoTop() {
    if (!IsOpen()) return;
    Execute();
    d_->bof = d_->eof;
}

long DatabaseSource::RecNo() {
    return IsOpen() ? d_->recNo : 1;
}

long DatabaseSource::RecCount() {
    return IsOpen() ? d_->recCount : 0;
}

int DatabaseSource::FieldCount() {
    return IsOpen() ? static_cast<int>(d_->names.size()) : 0;
}

std::string DatabaseSource::FieldName(int i) {
    if (i < 1 || i > FieldCount()) return {};
    return d_->names[static_cast<std::size_t>(i - 1)];
}

FieldType DatabaseSource::GetFieldType(int i) {
    if (i < 1 || i > FieldCount()) return FieldType::Unknown;
    return d_->cursor->Columns()[static_cast<std::size_t>(i - 1)].type;
}

Value DatabaseSource::Field(int i) {
    if (i < 1 || i > FieldCount()) return {};
    const auto k = static_cast<std::size_t>(i - 1);
    if (d_->eof) return {};
    ReadRow();
    return k < d_->row.size() ? d_->row[k] : Value();
}

std::string DatabaseSource::Driver() const {
    return DriverName(d_->url.kind);
}

void DatabaseSource::Close() {
    d_->cursor.reset();
    d_->row.clear();
    d_->eof = true;
    RecordSource::Close();
}

const std::string& DatabaseSource::Url() const {
    return d_->shown;
}

bool DatabaseSource::Ordered() const {
    return d_->ordered;
}

std::unique_ptr<RecordSource> OpenDatabaseSource(const std::string& url, const std::string& sql,
                                                 ValueList params, DatabaseOptions options) {
    const DatabaseUrl parsed = ParsedOrRaise(url);
    if (parsed.kind == DatabaseKind::Sqlite)
        return std::make_unique<SqliteSource>(parsed.path, sql, std::move(params), options.alias);
    return std::make_unique<DatabaseSource>(url, sql, std::move(params), std::move(options));
}

}  // namespace tp
