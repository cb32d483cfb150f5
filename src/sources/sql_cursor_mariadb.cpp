// Queries on MariaDB and MySQL servers through the MariaDB client library: a prepared statement
// whose rows are fetched unbuffered, one at a time as the report moves, so a result of a million
// rows never stands in memory. (Qt's QMYSQL driver stores every result whole and reads no option
// file, so it serves neither the streaming nor ~/.my.cnf.)

#include <cstring>
#include <vector>

#include "core/text.h"
#include "sources/mariadb_library_p.h"
#include "sources/sql_cursor_p.h"

namespace tp {

namespace {

constexpr unsigned long kFirstBuffer = 128;

bool IsInteger(enum_field_types t) {
    return t == MYSQL_TYPE_TINY || t == MYSQL_TYPE_SHORT || t == MYSQL_TYPE_INT24 ||
           t == MYSQL_TYPE_LONG || t == MYSQL_TYPE_LONGLONG || t == MYSQL_TYPE_YEAR;
}

bool IsFloating(enum_field_types t) {
    return t == MYSQL_TYPE_FLOAT || t == MYSQL_TYPE_DOUBLE;
}

bool IsDecimal(enum_field_types t) {
    return t == MYSQL_TYPE_DECIMAL || t == MYSQL_TYPE_NEWDECIMAL;
}

bool IsBinary(const MYSQL_FIELD& f) {
    const bool blob = f.type == MYSQL_TYPE_BLOB || f.type == MYSQL_TYPE_TINY_BLOB ||
                      f.type == MYSQL_TYPE_MEDIUM_BLOB || f.type == MYSQL_TYPE_LONG_BLOB ||
                      f.type == MYSQL_TYPE_STRING || f.type == MYSQL_TYPE_VAR_STRING ||
                      f.type == MYSQL_TYPE_VARCHAR;
    return (blob && f.charsetnr == 63) || f.type == MYSQL_TYPE_GEOMETRY;
}

FieldType TypeOf(const MYSQL_FIELD& f) {
    if (IsInteger(f.type) || IsFloating(f.type) || IsDecimal(f.type)) return FieldType::Number;
    if (f.type == MYSQL_TYPE_DATE || f.type == MYSQL_TYPE_NEWDATE) return FieldType::Date;
    if (IsBinary(f)) return FieldType::Unknown;
    return FieldType::Text;
}

// One result column's buffer: what the client library fetches into.
struct Slot {
    enum_field_types type = MYSQL_TYPE_STRING;
    std::vector<char> text;
    long long integer = 0;
    double floating = 0;
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool truncated = 0;
};

// One parameter's value, as the statement binds it.
struct Param {
    enum_field_types type = MYSQL_TYPE_NULL;
    std::string text;
    long long integer = 0;
    double floating = 0;
    MYSQL_TIME date{};
    unsigned long length = 0;
};

class MariaDbCursor : public SqlCursor {
  public:
    explicit MariaDbCursor(const SqlConnectRequest& request)
        : url_(request.url), sql_(request.sql), db_(Library(request)) {
        try {
            Connect(request.password);
            Prepare(request.params);
        } catch (...) {
            Release();
            throw;
        }
    }

    ~MariaDbCursor() override { Release(); }

    // A machine without the client library cannot reach the server; said as the connection's
    // failure.
    static const MariaDbLibrary* Library(const SqlConnectRequest& request) {
        const MariaDbLibrary* db = MariaDb();
        if (db == nullptr)
            RaiseServerError(request.url, 0,
                             std::string("the MariaDB client library (") + kMariaDbLibraryFile +
                                 ") cannot be loaded",
                             "connect", request.sql);
        return db;
    }

    const std::vector<SqlColumn>& Columns() const override { return columns_; }

    void Execute() override {
        // What is left of the last run is read off the connection first.
        if (executed_ && db_->stmt_reset(stmt_) != 0) Fail("run the query again");
        executed_ = true;
        if (db_->stmt_execute(stmt_) != 0) Fail("execute");
    }

    bool Next() override {
        const int rc = db_->stmt_fetch(stmt_);
        if (rc == MYSQL_NO_DATA) return false;
        if (rc == 1) Fail("read the next row");
        if (rc == MYSQL_DATA_TRUNCATED) {
            for (std::size_t k = 0; k < slots_.size(); ++k) {
                Slot& s = slots_[k];
                if (!s.truncated || s.type != MYSQL_TYPE_STRING) continue;
                s.text.resize(s.length + 1);
                MYSQL_BIND& b = binds_[k];
                b.buffer = s.text.data();
                b.buffer_length = static_cast<unsigned long>(s.text.size());
                if (db_->stmt_fetch_column(stmt_, &b, static_cast<unsigned int>(k), 0) != 0)
                    Fail("read a long value");
            }
            // The buffers grew: the next rows are fetched into them.
            if (db_->stmt_bind_result(stmt_, binds_.data()) != 0) Fail("bind the result");
        }
        return true;
    }

    Value Get(std::size_t k) override {
        const Slot& s = slots_[k];
        const FieldType type = columns_[k].type;
        if (s.isNull) return type == FieldType::Text ? Value(std::string()) : Value();
        if (s.type == MYSQL_TYPE_LONGLONG) return Value(s.integer);
        if (s.type == MYSQL_TYPE_DOUBLE) return Value(s.floating);
        const std::string_view text(s.text.data(), std::min<std::size_t>(s.length, s.text.size()));
        if (type == FieldType::Unknown) return {};  // binary data has no printed form
        if (type == FieldType::Number) {
            Value n = ServerDecimal(text);
            if (!n.IsNone()) return n;
        }
        if (type == FieldType::Date) {
            Date d;
            if (ServerDate(text, d)) return Value(d);
            return {};  // "0000-00-00": no date
        }
        return SourceText(std::string(text));
    }

  private:
    void Release() {
        if (meta_ != nullptr) db_->free_result(meta_);
        if (stmt_ != nullptr) db_->stmt_close(stmt_);
        if (mysql_ != nullptr) db_->close(mysql_);
        meta_ = nullptr;
        stmt_ = nullptr;
        mysql_ = nullptr;
    }

    void Connect(const std::optional<std::string>& password) {
        mysql_ = db_->init(nullptr);
        if (mysql_ == nullptr) RaiseServerError(url_, 0, "out of memory", "connect", sql_);
        // The client's option files (/etc/mysql/my.cnf, ~/.my.cnf: [client], [client-mariadb])
        // give what the URL leaves out, the password among them.
        db_->optionsv(mysql_, MYSQL_READ_DEFAULT_GROUP, "client");
        db_->optionsv(mysql_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        auto setting = [this](const char* key) -> const char* {
            auto it = url_.settings.find(key);
            return it == url_.settings.end() ? nullptr : it->second.c_str();
        };
        if (const char* timeout = setting("connect_timeout")) {
            const unsigned int seconds =
                static_cast<unsigned int>(std::strtoul(timeout, nullptr, 10));
            db_->optionsv(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
        }
        if (const char* ca = setting("ssl_ca")) db_->optionsv(mysql_, MYSQL_OPT_SSL_CA, ca);
        if (const char* cert = setting("ssl_cert")) db_->optionsv(mysql_, MYSQL_OPT_SSL_CERT, cert);
        if (const char* key = setting("ssl_key")) db_->optionsv(mysql_, MYSQL_OPT_SSL_KEY, key);
        auto orNull = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
        if (db_->real_connect(mysql_, orNull(url_.host), orNull(url_.user),
                              password ? password->c_str() : nullptr, orNull(url_.database),
                              url_.port ? static_cast<unsigned int>(*url_.port) : 0,
                              setting("socket"), 0) == nullptr) {
            Fail("connect", db_->errno_(mysql_), db_->error(mysql_));
        }
        // Nothing in this session writes; one snapshot serves every pass over the rows.
        for (const char* statement : {"SET SESSION TRANSACTION READ ONLY",
                                      "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ",
                                      "START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY"}) {
            if (db_->query(mysql_, statement) != 0)
                Fail("make the session read-only", db_->errno_(mysql_), db_->error(mysql_));
        }
    }

    void Prepare(const ValueList& values) {
        stmt_ = db_->stmt_init(mysql_);
        if (stmt_ == nullptr) Fail("prepare", db_->errno_(mysql_), db_->error(mysql_));
        if (db_->stmt_prepare(stmt_, sql_.data(), static_cast<unsigned long>(sql_.size())) != 0)
            Fail("prepare");
        const unsigned long expected = db_->stmt_param_count(stmt_);
        if (expected != values.size()) {
            RaiseServerError(url_, 0,
                             "the query has " + std::to_string(expected) + " parameters but " +
                                 std::to_string(values.size()) + " values were given",
                             "bind the parameters", sql_);
        }
        params_.resize(values.size());
        paramBinds_.assign(values.size(), MYSQL_BIND{});
        for (std::size_t k = 0; k < values.size(); ++k)
            BindParam(values[k], params_[k], paramBinds_[k]);
        if (!values.empty() && db_->stmt_bind_param(stmt_, paramBinds_.data()) != 0)
            Fail("bind the parameters");

        meta_ = db_->stmt_result_metadata(stmt_);
        if (meta_ == nullptr)
            RaiseServerError(url_, 0, "the statement gives no rows", "prepare", sql_);
        const unsigned int count = db_->num_fields(meta_);
        const MYSQL_FIELD* fields = db_->fetch_fields(meta_);
        slots_.resize(count);
        binds_.assign(count, MYSQL_BIND{});
        for (unsigned int k = 0; k < count; ++k) {
            const MYSQL_FIELD& f = fields[k];
            columns_.push_back({std::string(f.name, f.name_length), TypeOf(f)});
            Slot& s = slots_[k];
            MYSQL_BIND& b = binds_[k];
            if (IsInteger(f.type) &&
                !((f.flags & UNSIGNED_FLAG) && f.type == MYSQL_TYPE_LONGLONG)) {
                s.type = MYSQL_TYPE_LONGLONG;
                b.buffer = &s.integer;
            } else if (IsFloating(f.type)) {
                s.type = MYSQL_TYPE_DOUBLE;
                b.buffer = &s.floating;
            } else {
                // Decimals, dates and texts come as the server writes them.
                s.type = MYSQL_TYPE_STRING;
                s.text.resize(kFirstBuffer);
                b.buffer = s.text.data();
                b.buffer_length = kFirstBuffer;
            }
            b.buffer_type = s.type;
            b.length = &s.length;
            b.is_null = &s.isNull;
            b.error = &s.truncated;
        }
        if (db_->stmt_bind_result(stmt_, binds_.data()) != 0) Fail("bind the result");
    }

    static void BindParam(const Value& v, Param& p, MYSQL_BIND& b) {
        if (v.IsNone() || (v.IsDate() && v.AsDate().IsEmpty())) {
            p.type = MYSQL_TYPE_NULL;
        } else if (v.IsNumber() && v.Decimals() > 0) {
            p.type = MYSQL_TYPE_NEWDECIMAL;  // exactly as written
            p.text = NumberText(v.AsNumber(), v.Decimals());
        } else if (v.IsNumber()) {
            const double n = v.AsNumber();
            if (n == static_cast<double>(static_cast<long long>(n)) && n > -9.0e18 && n < 9.0e18) {
                p.type = MYSQL_TYPE_LONGLONG;
                p.integer = static_cast<long long>(n);
            } else {
                p.type = MYSQL_TYPE_DOUBLE;
                p.floating = n;
            }
        } else if (v.IsFlag()) {
            p.type = MYSQL_TYPE_LONGLONG;
            p.integer = v.AsFlag() ? 1 : 0;
        } else if (v.IsDate()) {
            p.type = MYSQL_TYPE_DATE;
            const Date d = v.AsDate();
            p.date.year = static_cast<unsigned int>(d.nYear);
            p.date.month = static_cast<unsigned int>(d.nMonth);
            p.date.day = static_cast<unsigned int>(d.nDay);
            p.date.time_type = MYSQL_TIMESTAMP_DATE;
        } else {
            p.type = MYSQL_TYPE_STRING;
            p.text = ApiTextToUtf8(ToText(v));
        }
        b.buffer_type = p.type;
        switch (p.type) {
            case MYSQL_TYPE_LONGLONG:
                b.buffer = &p.integer;
                break;
            case MYSQL_TYPE_DOUBLE:
                b.buffer = &p.floating;
                break;
            case MYSQL_TYPE_DATE:
                b.buffer = &p.date;
                break;
            case MYSQL_TYPE_NULL:
                break;
            default:
                p.length = static_cast<unsigned long>(p.text.size());
                b.buffer = p.text.data();
                b.buffer_length = p.length;
                b.length = &p.length;
                break;
        }
    }

    [[noreturn]] void Fail(const std::string& operation) {
        Fail(operation, db_->stmt_errno(stmt_), db_->stmt_error(stmt_));
    }

    [[noreturn]] void Fail(const std::string& operation, unsigned int code, const char* message) {
        RaiseServerError(url_, static_cast<int>(code),
                         message != nullptr && *message != '\0' ? message : "no reason given",
                         operation, sql_);
    }

    DatabaseUrl url_;
    std::string sql_;
    const MariaDbLibrary* db_;
    MYSQL* mysql_ = nullptr;
    MYSQL_STMT* stmt_ = nullptr;
    MYSQL_RES* meta_ = nullptr;
    bool executed_ = false;
    std::vector<Param> params_;
    std::vector<MYSQL_BIND> paramBinds_;
    std::vector<Slot> slots_;
    std::vector<MYSQL_BIND> binds_;
    std::vector<SqlColumn> columns_;
};

}  // namespace

std::unique_ptr<SqlCursor> OpenMariaDbCursor(const SqlConnectRequest& request) {
    return std::make_unique<MariaDbCursor>(request);
}

}  // namespace tp
