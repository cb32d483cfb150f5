// Record sources over real servers: a private PostgreSQL cluster and a private MariaDB server
// started by the tests (tests/sources/private_servers.h), and ODBC to both kinds through
// unixODBC's SQLite and PostgreSQL drivers. Each server holds the same two tables of typed data.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <functional>

#include "errors/error_record.h"
#include "sources/private_servers.h"
#include "sources/source_database.h"
#include "sources/source_sqlite.h"
#include "support/scoped_env.h"

namespace tp {
namespace {

using testing::PrivateServer;

// Customers in three scripts and one without a name; orders with exact amounts, dates,
// timestamps, NULLs. The same on every server.
const char* const kTables = R"(
create table customers(id int primary key, name varchar(40), city varchar(40));
insert into customers values (1, 'Анна Петрова', 'Москва'), (2, '王小明', '北京'),
  (3, 'O''Brien', NULL), (4, NULL, 'Oslo');
create table orders(id int primary key, customer_id int, amount numeric(12,2), ordered date,
  shipped timestamp NULL, note varchar(40));
insert into orders values (1, 1, 1234567890.12, '2024-02-29', '2024-03-01 14:05:00', 'первый'),
  (2, 1, 0.10, '2024-03-01', NULL, NULL), (3, 2, 99.99, '2023-12-31', '2024-01-01 00:00:00', '注文'),
  (4, 3, -5.50, NULL, NULL, '');
)";

const char* const kJoin =
    "select o.id, c.name, c.city, o.amount, o.ordered, o.shipped, o.note from orders o join "
    "customers c on c.id = o.customer_id order by o.id";

struct Server {
    const char* name;
    std::function<PrivateServer&()> server;
    bool postgres;
    std::string url;
    DatabaseOptions options;
};

// The server the test is about, started and filled on first use; null (the test skips) when it
// cannot start here.
Server* Prepared(bool postgres) {
    static std::unique_ptr<Server> pg, maria;
    std::unique_ptr<Server>& slot = postgres ? pg : maria;
    static bool triedPg = false, triedMaria = false;
    bool& tried = postgres ? triedPg : triedMaria;
    if (!tried) {
        tried = true;
        PrivateServer& s = postgres ? testing::Postgres() : testing::MariaDb();
        if (!s.Up()) return nullptr;
        auto server = std::make_unique<Server>();
        server->name = postgres ? "PostgreSQL" : "MariaDB";
        server->postgres = postgres;
        if (postgres) {
            server->url = "postgresql://tagprint@/tagprint?host=" + s.Get("PRIVATE_PG_SOCKET");
        } else {
            server->url =
                "mariadb://tagprint@localhost/tagprint?socket=" + s.Get("PRIVATE_MARIADB_SOCKET");
            server->options.password = s.Get("PRIVATE_MARIADB_PASSWORD");
        }
        std::string extra = postgres
                                ? "create function bump() returns int language sql as "
                                  "'update orders set amount = amount + 1 returning 1';"
                                : "delimiter //\ncreate function bump() returns int modifies sql "
                                  "data begin update orders set amount = amount + 1; return 1; "
                                  "end //\ndelimiter ;\n";
        if (!testing::RunSql(s, std::string(kTables) + extra, postgres)) return nullptr;
        slot = std::move(server);
    }
    return slot.get();
}

class ServerSources : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        server_ = Prepared(GetParam());
        if (!server_) {
            const PrivateServer& s = GetParam() ? testing::Postgres() : testing::MariaDb();
            GTEST_SKIP() << "the private server did not start or take the tables: " << s.Why();
        }
    }
    DatabaseSource Open(const std::string& sql, ValueList params = {}) {
        return DatabaseSource(server_->url, sql, std::move(params), server_->options);
    }
    long Count(const std::string& table) {
        DatabaseSource s = Open("select count(*) as n from " + table);
        return static_cast<long>(s.Field(1).AsNumber());
    }
    Server* server_ = nullptr;
};

TEST_P(ServerSources, GiveTypedValuesAsTheServerDeclaresThem) {
    DatabaseSource s = Open(kJoin);
    ASSERT_EQ(s.FieldCount(), 7);
    EXPECT_EQ(s.FieldName(4), "amount");
    EXPECT_EQ(s.GetFieldType(1), FieldType::Number);
    EXPECT_EQ(s.GetFieldType(2), FieldType::Text);
    EXPECT_EQ(s.GetFieldType(4), FieldType::Number);
    EXPECT_EQ(s.GetFieldType(5), FieldType::Date);
    EXPECT_EQ(s.RecCount(), -1);

    // numeric(12,2) keeps its scale and every digit: no binary rounding of money.
    EXPECT_EQ(s.Field("amount").Decimals(), 2);
    EXPECT_EQ(NumberText(s.Field("amount").AsNumber(), 2), "1234567890.12");
    EXPECT_EQ(s.Field("name").AsText(), "Анна Петрова");
    EXPECT_EQ(s.Field("city").AsText(), "Москва");
    EXPECT_EQ(s.Field("ordered").AsDate(), (Date{2024, 2, 29}));
    EXPECT_EQ(s.Field("shipped").AsText(), "2024-03-01 14:05:00");
    EXPECT_EQ(s.Field("note").AsText(), "первый");
    s.Skip(1);
    EXPECT_EQ(NumberText(s.Field("amount").AsNumber(), s.Field("amount").Decimals()), "0.10");
    EXPECT_TRUE(s.Field("shipped").IsNone() || s.Field("shipped").AsText().empty());
    EXPECT_EQ(s.Field("note").AsText(), "");  // NULL text prints empty
    s.Skip(1);
    EXPECT_EQ(s.Field("name").AsText(), "王小明");
    EXPECT_EQ(s.Field("city").AsText(), "北京");
    EXPECT_EQ(s.Field("note").AsText(), "注文");
    s.Skip(1);
    EXPECT_EQ(s.Field("name").AsText(), "O'Brien");
    EXPECT_TRUE(s.Field("ordered").IsNone());  // NULL date: nothing, printed empty
    EXPECT_EQ(NumberText(s.Field("amount").AsNumber(), 2), "-5.50");
    s.Skip(1);
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.RecCount(), 4);
    EXPECT_EQ(s.RecNo(), 5);

    // Backwards and to the top the query runs again.
    s.Skip(-2);
    EXPECT_EQ(s.RecNo(), 3);
    EXPECT_EQ(s.Field("id").AsNumber(), 3);
    s.GoTop();
    EXPECT_EQ(s.Field("id").AsNumber(), 1);
    EXPECT_FALSE(s.Bof());
    s.Skip(-1);
    EXPECT_TRUE(s.Bof());
}

TEST_P(ServerSources, NullNumbersAreNothingAndAnEmptyResultIsAtItsEnd) {
    DatabaseSource s = Open(
        "select c.id, o.amount from customers c left join orders o on "
        "o.customer_id = c.id where c.id = 4");
    EXPECT_TRUE(s.Field("amount").IsNone());
    DatabaseSource none = Open("select id from orders where id > 100");
    EXPECT_TRUE(none.Eof());
    EXPECT_TRUE(none.Bof());
    EXPECT_EQ(none.RecCount(), 0);
}

TEST_P(ServerSources, BindParametersNeverPasteThem) {
    DatabaseSource quoted = Open("select id from customers where name = ?", {"O'Brien"});
    EXPECT_EQ(quoted.Field(1).AsNumber(), 3);
    DatabaseSource injected = Open("select id from customers where name = ?", {"x' or '1'='1"});
    EXPECT_TRUE(injected.Eof());
    DatabaseSource typed =
        Open("select id from orders where amount > ? and ordered >= ? order by id",
             {Value::Number(0.5, 2), Value(Date{2024, 1, 1})});
    EXPECT_EQ(typed.Field(1).AsNumber(), 1);
    typed.Skip(1);
    EXPECT_TRUE(typed.Eof());
}

// Nothing a query does changes the data: the check refuses what it can tell, the read-only
// session refuses the rest (a function that writes), and the table is as it was.
TEST_P(ServerSources, AreReadOnlyByConstruction) {
    const long before = Count("orders");
    std::vector<std::string> queries = {
        "delete from orders",
        "select 1; delete from orders",
        "select 1 as x; drop table orders",
        "with gone as (delete from orders returning *) select * from gone",
        "select bump()",
    };
    if (server_->postgres) {
        queries.push_back("select pg_terminate_backend(pid) from pg_stat_activity");
        queries.push_back("select set_config('default_transaction_read_only', 'off', false)");
    } else {
        queries.push_back("select * from orders into outfile '/tmp/tagprint-orders'");
        queries.push_back("select 1 /*! ; delete from orders */");
    }
    for (const std::string& sql : queries) {
        SCOPED_TRACE(sql);
        try {
            DatabaseSource s = Open(sql);
            for (int k = 0; k < 10 && !s.Eof(); ++k) s.Skip(1);
            ADD_FAILURE() << "the query ran";
        } catch (const ErrorRecord& e) {
            EXPECT_EQ(e.SubSystem, server_->postgres ? "QPSQL" : "MARIADB");
            EXPECT_NE(e.FileName.find(server_->postgres ? "postgresql://" : "mysql://"),
                      std::string::npos);
        }
    }
    EXPECT_EQ(Count("orders"), before);
    DatabaseSource s = Open("select amount from orders where id = 2");
    EXPECT_EQ(NumberText(s.Field(1).AsNumber(), 2), "0.10");
}

TEST_P(ServerSources, RefuseAPasswordInTheUrl) {
    std::string url = server_->url;
    url.replace(url.find("tagprint@"), 9, "tagprint:s3cret@");
    try {
        DatabaseSource s(url, "select 1");
        FAIL() << "opened";
    } catch (const ErrorRecord& e) {
        EXPECT_NE(e.Description.find("password"), std::string::npos);
        EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
    }
}

// A connection that drops in the middle of the rows ends the reading with the server's reason
// and the server's name.
TEST_P(ServerSources, NameTheServerWhenTheConnectionDrops) {
    const std::string sql =
        server_->postgres
            ? "select pg_backend_pid() as session, g from generate_series(1, 2000000) g"
            : "select connection_id() as session, seq from seq_1_to_2000000";
    DatabaseSource s = Open(sql);
    const long session = static_cast<long>(s.Field(1).AsNumber());
    PrivateServer& raw = server_->postgres ? testing::Postgres() : testing::MariaDb();
    ASSERT_TRUE(testing::RunSql(raw,
                                server_->postgres
                                    ? "select pg_terminate_backend(" + std::to_string(session) + ")"
                                    : "kill " + std::to_string(session),
                                server_->postgres));
    try {
        for (long k = 0; k < 2000000 && !s.Eof(); ++k) s.Skip(1);
        FAIL() << "every row came";
    } catch (const ErrorRecord& e) {
        EXPECT_EQ(e.FileName, s.Url());
        EXPECT_FALSE(e.Description.empty());
    }
    EXPECT_TRUE(s.Eof());
}

TEST_P(ServerSources, ListThemselvesAsOpenTablesWithoutAPassword) {
    DatabaseSource s = Open("select id from orders");
    const auto open = OpenSources();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].cDriver, server_->postgres ? "QPSQL" : "MARIADB");
    EXPECT_EQ(open[0].cAlias, s.Url());
    EXPECT_EQ(open[0].cAlias.find(':', open[0].cAlias.find("//")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerSources, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "MariaDB"; });

// The reader of the private cluster must give a password; it comes from the standard places.
TEST(PostgresPasswords, ComeFromTheStandardPlaces) {
    PrivateServer& pg = testing::Postgres();
    if (!pg.Up()) GTEST_SKIP() << "the private server did not start: " << pg.Why();
    QTemporaryDir dir;
    const std::string url = "postgresql://reader@/tagprint?host=" + pg.Get("PRIVATE_PG_SOCKET");
    const std::string password = pg.Get("PRIVATE_PG_READER_PASSWORD");
    const std::string pgpass = dir.path().toStdString() + "/pgpass";
    std::ofstream(pgpass) << "*:*:*:reader:" << password << "\n";
    ::chmod(pgpass.c_str(), 0600);
    const std::string file = dir.path().toStdString() + "/password";
    std::ofstream(file) << password << "\n";
    testing::ScopedEnv env;
    env.Unset("PGPASSWORD");
    env.Set("PGPASSFILE", dir.path().toStdString() + "/none");
    EXPECT_THROW(DatabaseSource(url, "select 1"), ErrorRecord);
    env.Set("PGPASSWORD", password);
    EXPECT_EQ(DatabaseSource(url, "select 1 as x").Field(1).AsNumber(), 1);
    env.Unset("PGPASSWORD");
    env.Set("PGPASSFILE", pgpass);
    EXPECT_EQ(DatabaseSource(url, "select 1 as x").Field(1).AsNumber(), 1);
    env.Set("PGPASSFILE", dir.path().toStdString() + "/none");
    DatabaseOptions options;
    options.passwordFile = file;
    EXPECT_EQ(DatabaseSource(url, "select 1 as x", {}, options).Field(1).AsNumber(), 1);
}

TEST(MariaDbPasswords, ComeFromTheOptionFileOrAPasswordFile) {
    PrivateServer& maria = testing::MariaDb();
    if (!maria.Up()) GTEST_SKIP() << "the private server did not start: " << maria.Why();
    QTemporaryDir dir;
    const std::string home = dir.path().toStdString();
    const std::string url =
        "mysql://tagprint@localhost/tagprint?socket=" + maria.Get("PRIVATE_MARIADB_SOCKET");
    testing::ScopedEnv env;
    env.Set("HOME", home);
    EXPECT_THROW(DatabaseSource(url, "select 1"), ErrorRecord);
    std::ofstream(home + "/.my.cnf")
        << "[client]\npassword=" << maria.Get("PRIVATE_MARIADB_PASSWORD") << "\n";
    ::chmod((home + "/.my.cnf").c_str(), 0600);
    EXPECT_EQ(DatabaseSource(url, "select 1 as x").Field(1).AsNumber(), 1);
    std::remove((home + "/.my.cnf").c_str());
    const std::string file = home + "/password";
    std::ofstream(file) << maria.Get("PRIVATE_MARIADB_PASSWORD") << "\n";
    DatabaseOptions options;
    options.passwordFile = file;
    EXPECT_EQ(DatabaseSource(url, "select 1 as x", {}, options).Field(1).AsNumber(), 1);
}

// ODBC data sources of odbc.ini: an SQLite file through the SQLite3 driver, and the private
// PostgreSQL cluster through psqlODBC.
TEST(OdbcSources, ReadDataSourcesOfBothDrivers) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string db = root + "/shop.db";
    sqlite3* lite = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &lite), SQLITE_OK);
    sqlite3_exec(lite,
                 "create table orders(id integer, name text, amount numeric(12,2));"
                 "insert into orders values (1, 'Анна', 12.5), (2, '王小明', NULL);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(lite);
    PrivateServer& pg = testing::Postgres();
    std::ofstream(root + "/odbc.ini")
        << "[ShopLite]\nDriver=SQLite3\nDatabase=" << db
        << "\n\n[ShopPg]\nDriver=PostgreSQL Unicode\nServername=" << pg.Get("PRIVATE_PG_SOCKET")
        << "\nDatabase=tagprint\nUsername=tagprint\nPort=5432\n";
    testing::ScopedEnv env;
    env.Set("ODBCINI", root + "/odbc.ini");
    try {
        DatabaseSource s("odbc:ShopLite", "select id, name, amount from orders where id >= ?", {1});
        EXPECT_EQ(s.Driver(), "QODBC");
        EXPECT_EQ(s.Field("name").AsText(), "Анна");
        s.Skip(1);
        EXPECT_EQ(s.Field("name").AsText(), "王小明");
        EXPECT_TRUE(s.Field("amount").IsNone());
    } catch (const ErrorRecord& e) {
        GTEST_SKIP() << "no SQLite ODBC driver here: " << e.what();
    }
    EXPECT_THROW(DatabaseSource("odbc:ShopLite", "delete from orders"), ErrorRecord);
    if (!pg.Up() || !Prepared(true)) GTEST_SKIP() << "the private PostgreSQL did not start";
    DatabaseSource s("odbc:ShopPg",
                     "select name, amount from customers c join orders o on "
                     "o.customer_id = c.id where o.id = ?",
                     {1});
    EXPECT_EQ(s.Field("name").AsText(), "Анна Петрова");
    EXPECT_EQ(NumberText(s.Field("amount").AsNumber(), s.Field("amount").Decimals()),
              "1234567890.12");
}

TEST(OpenDatabaseSource, OpensSqliteFilesWithOurOwnSource) {
    QTemporaryDir dir;
    const std::string db = dir.path().toStdString() + "/a.db";
    sqlite3* lite = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &lite), SQLITE_OK);
    sqlite3_exec(lite, "create table t(x integer); insert into t values (7);", nullptr, nullptr,
                 nullptr);
    sqlite3_close(lite);
    auto source = OpenDatabaseSource("sqlite:" + db, "select x from t");
    EXPECT_EQ(source->Driver(), "SQLITE");
    EXPECT_EQ(source->Field(1).AsNumber(), 7);
    EXPECT_THROW(OpenDatabaseSource("ftp://x", "select 1"), ErrorRecord);
}

}  // namespace
}  // namespace tp
