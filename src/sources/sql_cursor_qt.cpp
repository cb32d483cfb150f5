// Queries through Qt SQL: QPSQL for PostgreSQL, QODBC for ODBC data sources, QSQLITE (measured
// against our own SQLite source by the benchmarks).
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <QVariant>
#include <atomic>

#include "core/text.h"
#include "sources/sql_cursor_p.h"

namespace tp {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string ErrorText(const QSqlError& error) {
    std::string text = error.databaseText().trimmed().toStdString();
    const std::string driver = error.driverText().trimmed().toStdString();
    if (text.empty()) return driver;
    return text;
}

QVariant ParamOf(const Value& v) {
    if (v.IsNone()) return QVariant(QMetaType::fromType<QString>());
    if (v.IsNumber()) {
        const double n = v.AsNumber();
        if (v.Decimals() > 0) return Q(NumberText(n, v.Decimals()));
        if (n == static_cast<double>(static_cast<long long>(n)) && n > -9.0e18 && n < 9.0e18)
            return QVariant(static_cast<qlonglong>(n));
        return QVariant(n);
    }
    if (v.IsFlag()) return QVariant(v.AsFlag());
    if (v.IsDate()) {
        const Date d = v.AsDate();
        if (d.IsEmpty()) return QVariant(QMetaType::fromType<QDate>());
        return QVariant(QDate(d.nYear, d.nMonth, d.nDay));
    }
    return Q(ApiTextToUtf8(ToText(v)));
}

FieldType TypeOfField(const QSqlField& field) {
    switch (field.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            return FieldType::Number;
        case QMetaType::QDate:
            return FieldType::Date;
        case QMetaType::Bool:
            return FieldType::Flag;
        case QMetaType::QString:
        case QMetaType::QDateTime:
        case QMetaType::QTime:
            return FieldType::Text;
        default:
            return FieldType::Unknown;
    }
}

std::string TimeText(const QTime& t) {
    QString text = t.toString(u"HH:mm:ss");
    if (t.msec() != 0) {
        QString ms = QString::number(t.msec()).rightJustified(3, u'0');
        while (ms.endsWith(u'0')) ms.chop(1);
        text += u'.' + ms;
    }
    return text.toStdString();
}

class QtSqlCursor : public SqlCursor {
  public:
    explicit QtSqlCursor(const SqlConnectRequest& request)
        : url_(request.url), sql_(request.sql), params_(request.params) {
        static std::atomic<int> connections{0};
        name_ = Q("tagprint-source-" + std::to_string(++connections));
        try {
            Open(request.password);
        } catch (...) {
            Release();
            throw;
        }
    }

    ~QtSqlCursor() override { Release(); }

    void Release() {
        query_.reset();
        if (QSqlDatabase::contains(name_)) {
            {
                QSqlDatabase db = QSqlDatabase::database(name_, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(name_);
        }
    }

    const std::vector<SqlColumn>& Columns() const override { return columns_; }

    void Execute() override {
        bool ok = false;
        query_->finish();
        if (params_.empty()) {
            ok = query_->exec(Q(sql_));
        } else {
            for (std::size_t k = 0; k < params_.size(); ++k)
                query_->bindValue(static_cast<int>(k), ParamOf(params_[k]));
            ok = query_->exec();
        }
        if (!ok) Fail("execute", query_->lastError());
        if (columns_.empty()) {
            const QSqlRecord record = query_->record();
            for (int k = 0; k < record.count(); ++k)
                columns_.push_back(
                    {record.fieldName(k).toStdString(), TypeOfField(record.field(k))});
        }
    }

    bool Next() override {
        if (query_->next()) return true;
        const QSqlError error = query_->lastError();
        if (error.isValid()) Fail("read the next row", error);
        return false;
    }

    Value Get(std::size_t k) override {
        const QVariant v = query_->value(static_cast<int>(k));
        const FieldType type = columns_[k].type;
        if (v.isNull()) return type == FieldType::Text ? Value(std::string()) : Value();
        switch (v.metaType().id()) {
            case QMetaType::Int:
            case QMetaType::Short:
                return Value(v.toInt());
            case QMetaType::UInt:
            case QMetaType::UShort:
                return Value(static_cast<long long>(v.toUInt()));
            case QMetaType::LongLong:
                return Value(static_cast<long long>(v.toLongLong()));
            case QMetaType::ULongLong:
                return Value(static_cast<double>(v.toULongLong()));
            case QMetaType::Double:
            case QMetaType::Float:
                return Value(v.toDouble());
            case QMetaType::Bool:
                return Value(v.toBool());
            case QMetaType::QDate: {
                const QDate d = v.toDate();
                return Value(Date{d.year(), d.month(), d.day()});
            }
            case QMetaType::QTime:
                return Value(TimeText(v.toTime()));
            case QMetaType::QDateTime: {
                const QDateTime t = v.toDateTime();
                return Value(t.date().toString(u"yyyy-MM-dd").toStdString() + " " +
                             TimeText(t.time()));
            }
            case QMetaType::QByteArray:
                return {};  // binary data has no printed form
            default:
                break;
        }
        std::string text = v.toString().toStdString();
        // Decimals come as their text, so that they keep every digit the server stored.
        if (type == FieldType::Number) {
            Value n = ServerDecimal(text);
            if (!n.IsNone()) return n;
        }
        return SourceText(std::move(text));
    }

  private:
    void Open(const std::optional<std::string>& password) {
        const char* driver = url_.kind == DatabaseKind::Postgres ? "QPSQL"
                             : url_.kind == DatabaseKind::Odbc   ? "QODBC"
                                                                 : "QSQLITE";
        if (!QSqlDatabase::isDriverAvailable(driver)) {
            RaiseServerError(url_, 1,
                             std::string("Qt SQL has no ") + driver +
                                 " driver here (Debian: libqt6sql6-" +
                                 (url_.kind == DatabaseKind::Postgres ? "psql"
                                  : url_.kind == DatabaseKind::Odbc   ? "odbc"
                                                                      : "sqlite") +
                                 ")",
                             "connect", sql_);
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, name_);
        QStringList options;
        if (url_.kind == DatabaseKind::Postgres) {
            if (!url_.host.empty()) db.setHostName(Q(url_.host));
            if (url_.port) db.setPort(*url_.port);
            db.setDatabaseName(Q(url_.database));
            if (!url_.user.empty()) db.setUserName(Q(url_.user));
            for (const auto& [key, value] : url_.settings) options << Q(key + "=" + value);
        } else if (url_.kind == DatabaseKind::Odbc) {
            db.setDatabaseName(Q(url_.database));
            // The driver's own read-only mode, where it has one; the statement is checked too.
            options << QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY");
        } else {
            db.setDatabaseName(Q(url_.path));
            options << QStringLiteral("QSQLITE_OPEN_READONLY");
        }
        if (password) db.setPassword(Q(*password));
        db.setConnectOptions(options.join(u';'));
        if (!db.open()) Fail("connect", db.lastError());
        query_ = std::make_unique<QSqlQuery>(db);
        if (url_.kind == DatabaseKind::Postgres) {
            // Nothing in this session writes: the server refuses it, whatever the statement.
            // One snapshot serves every pass a report makes over the rows.
            for (const char* setting :
                 {"SET default_transaction_read_only = on",
                  "START TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"}) {
                if (!query_->exec(QString::fromLatin1(setting)))
                    Fail("make the session read-only", query_->lastError());
            }
        }
        query_->setForwardOnly(true);
        query_->setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!params_.empty() && !query_->prepare(Q(sql_))) Fail("prepare", query_->lastError());
    }

    [[noreturn]] void Fail(const std::string& operation, const QSqlError& error) {
        std::string text = ErrorText(error);
        if (text.empty()) text = "the driver gave no reason";
        RaiseServerError(url_, error.nativeErrorCode().toInt(), text, operation, sql_);
    }

    DatabaseUrl url_;
    std::string sql_;
    ValueList params_;
    QString name_;
    std::unique_ptr<QSqlQuery> query_;
    std::vector<SqlColumn> columns_;
};

}  // namespace

std::unique_ptr<SqlCursor> OpenQtSqlCursor(const SqlConnectRequest& request) {
    return std::make_unique<QtSqlCursor>(request);
}

}  // namespace tp
