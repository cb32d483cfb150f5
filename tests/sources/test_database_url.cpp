// Database URLs and the check that a report's query only reads: pure functions, no server.
#include <gtest/gtest.h>

#include "sources/database_url.h"
#include "sources/sql_guard_p.h"

namespace tp {
namespace {

TEST(DatabaseUrl, ReadsTheFormsPeopleWrite) {
    struct Case {
        const char* url;
        DatabaseKind kind;
        const char* user;
        const char* host;
        int port;  // 0: none
        const char* database;
        const char* shown;
    };
    const Case cases[] = {
        {"postgresql://ann@db.example.com:5433/shop", DatabaseKind::Postgres, "ann",
         "db.example.com", 5433, "shop", "postgresql://ann@db.example.com:5433/shop"},
        {"postgres:///shop", DatabaseKind::Postgres, "", "", 0, "shop", "postgresql:///shop"},
        {"postgresql://ann@%2Frun%2Fpostgresql/shop", DatabaseKind::Postgres, "ann",
         "/run/postgresql", 0, "shop", "postgresql://ann@/shop?host=/run/postgresql"},
        {"postgresql://ann@/shop?host=/tmp/pg&port=6000&sslmode=require", DatabaseKind::Postgres,
         "ann", "/tmp/pg", 6000, "shop",
         "postgresql://ann@/shop?host=/tmp/pg&port=6000&sslmode=require"},
        {"postgresql://[::1]:5432/shop", DatabaseKind::Postgres, "", "::1", 5432, "shop",
         "postgresql://[::1]:5432/shop"},
        {"mysql://bob@localhost/shop?socket=/run/mysqld/mysqld.sock", DatabaseKind::MariaDb, "bob",
         "localhost", 0, "shop", "mysql://bob@localhost/shop?socket=/run/mysqld/mysqld.sock"},
        {"MariaDB://bob@10.0.0.5:3307/%D0%BC%D0%B0%D0%B3", DatabaseKind::MariaDb, "bob", "10.0.0.5",
         3307, "маг", "mysql://bob@10.0.0.5:3307/маг"},
        {"odbc:Shop", DatabaseKind::Odbc, "", "", 0, "Shop", "odbc:Shop"},
        {"odbc:Driver=SQLite3;Database=/srv/shop.db", DatabaseKind::Odbc, "", "", 0,
         "Driver=SQLite3;Database=/srv/shop.db", "odbc:Driver=SQLite3;Database=/srv/shop.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string problem;
        const auto url = ParseDatabaseUrl(c.url, problem);
        ASSERT_TRUE(url) << problem;
        EXPECT_EQ(url->kind, c.kind);
        EXPECT_EQ(url->user, c.user);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port.value_or(0), c.port);
        EXPECT_EQ(url->database, c.database);
        EXPECT_EQ(ShownUrl(*url), c.shown);
    }
    std::string problem;
    const auto sqlite = ParseDatabaseUrl("sqlite:data/shop.db", problem);
    ASSERT_TRUE(sqlite);
    EXPECT_EQ(sqlite->kind, DatabaseKind::Sqlite);
    EXPECT_EQ(sqlite->path, "data/shop.db");
    EXPECT_EQ(ParseDatabaseUrl("sqlite:///srv/shop.db", problem)->path, "/srv/shop.db");
}

// A password is refused wherever it is written, and the message neither repeats it nor fails
// to say where it goes instead.
TEST(DatabaseUrl, RefusesPasswordsAndSaysWhereTheyGo) {
    struct Case {
        const char* url;
        const char* place;  // a word the message names
    };
    const Case cases[] = {
        {"postgresql://ann:s3cret@db/shop", ".pgpass"},
        {"postgresql://ann:s3cret@db/shop", "PGPASSWORD"},
        {"postgresql://ann@db/shop?password=s3cret", "service file"},
        {"mysql://bob:s3cret@db/shop", ".my.cnf"},
        {"mariadb://bob@db/shop?password=s3cret", "--password-file"},
        {"odbc:DSN=Shop;UID=ann;PWD=s3cret", "odbc.ini"},
        {"odbc:Driver=x;Password=s3cret", "data source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string problem;
        EXPECT_FALSE(ParseDatabaseUrl(c.url, problem));
        EXPECT_NE(problem.find("password"), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.place), std::string::npos) << problem;
        EXPECT_EQ(problem.find("s3cret"), std::string::npos) << problem;
    }
    EXPECT_EQ(UrlWithoutPassword("postgresql://ann:s3cret@db/shop"), "postgresql://ann@db/shop");
    EXPECT_EQ(UrlWithoutPassword("mysql://bob@db:3306/x"), "mysql://bob@db:3306/x");
}

TEST(DatabaseUrl, RefusesWhatItCannotUse) {
    struct Case {
        const char* url;
        const char* says;
    };
    const Case cases[] = {
        {"https://example.com/shop", "no database URL"},
        {"postgresql://db:99999/shop", "port"},
        {"postgresql://db/shop?options=-c%20x", "unknown setting \"options\""},
        {"postgresql://db/shop?sslmode=require%20host=evil", "blank"},
        {"mysql://db/shop?socket=/tmp/a'b", "quote"},
        {"postgresql://db/sh%4", "hex digits"},
        {"odbc:", "data source name"},
        {"sqlite:", "database file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string problem;
        EXPECT_FALSE(ParseDatabaseUrl(c.url, problem));
        EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    }
}

TEST(SqlGuard, PassesQueriesThatOnlyRead) {
    struct Case {
        SqlDialect dialect;
        const char* sql;
    };
    const Case cases[] = {
        {SqlDialect::Postgres, "select * from orders where region = $1 order by id"},
        {SqlDialect::Postgres, "  (select 1) union (select 2);  ;"},
        {SqlDialect::Postgres, "with t as (select 1 as x) select x from t"},
        {SqlDialect::Postgres, "select 'delete; drop table t' as note -- update\n from t"},
        {SqlDialect::Postgres, "select $q$; insert into t values (1)$q$, /* a /* nested */ ; */ 1"},
        {SqlDialect::Postgres, "select E'it\\'s; delete' as x"},
        {SqlDialect::Postgres, "select \"into\", updated_at, deleted from t"},
        {SqlDialect::Postgres, "table orders"},
        {SqlDialect::Postgres, "values (1), (2)"},
        {SqlDialect::MariaDb, "select `into` from t where note = 'a\\'; drop' # ; delete\n"},
        {SqlDialect::MariaDb, "select * from t where a = \"x; delete\""},
        {SqlDialect::Standard, "SELECT * FROM orders WHERE id > ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(RefusedStatement(c.sql, c.dialect), "");
    }
}

TEST(SqlGuard, RefusesWhatWouldChangeOrActOutsideTheQuery) {
    struct Case {
        SqlDialect dialect;
        const char* sql;
        const char* says;
    };
    const Case cases[] = {
        {SqlDialect::Postgres, "delete from t", "must begin with SELECT"},
        {SqlDialect::Postgres, "select 1; drop table t", "more than one SQL statement"},
        {SqlDialect::Postgres, "select 1;/* */ update t set a = 1", "more than one"},
        {SqlDialect::Postgres, "select pg_terminate_backend(pid) from pg_stat_activity",
         "pg_terminate_backend()"},
        {SqlDialect::Postgres, "select pg_catalog.pg_cancel_backend(1)", "pg_cancel_backend()"},
        {SqlDialect::Postgres, "select \"pg_reload_conf\"()", "pg_reload_conf()"},
        {SqlDialect::Postgres, "select set_config('default_transaction_read_only', 'off', false)",
         "set_config()"},
        {SqlDialect::Postgres, "select pg_advisory_lock(1)", "pg_advisory_lock()"},
        {SqlDialect::Postgres, "select lo_export(1, '/tmp/x')", "lo_export()"},
        {SqlDialect::Postgres, "select dblink_exec('db', 'delete from t')", "dblink_exec()"},
        {SqlDialect::Postgres, "with x as (delete from t returning *) select * from x",
         "DELETE is refused"},
        {SqlDialect::Postgres, "select * into copy from t", "INTO is refused"},
        {SqlDialect::Postgres, "select 'open", "quote"},
        {SqlDialect::Postgres, "select $a$ open", "dollar quote"},
        {SqlDialect::Postgres, "select 1 /* open", "comment"},
        {SqlDialect::Postgres, "", "no SQL statement"},
        {SqlDialect::MariaDb, "select * from t into outfile '/tmp/x'", "INTO is refused"},
        {SqlDialect::MariaDb, "select 1 /*! ; drop table t */", "runs as code"},
        {SqlDialect::MariaDb, "select get_lock('x', 10)", "get_lock()"},
        {SqlDialect::MariaDb, "select 'a\\'; delete from t; -- '", ""},  // one quoted text
        {SqlDialect::Standard, "update t set a = 1", "must begin with SELECT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const std::string refused = RefusedStatement(c.sql, c.dialect);
        if (std::string(c.says).empty()) {
            EXPECT_EQ(refused, "");
        } else {
            EXPECT_NE(refused.find(c.says), std::string::npos) << refused;
        }
    }
}

TEST(SqlGuard, TellsWhetherTheQuerySortsItsRows) {
    EXPECT_TRUE(HasOuterOrderBy("select * from t ORDER  BY region", SqlDialect::Postgres));
    EXPECT_FALSE(
        HasOuterOrderBy("select * from (select * from t order by a) s", SqlDialect::Postgres));
    EXPECT_FALSE(HasOuterOrderBy("select 'order by' from t -- order by x", SqlDialect::Postgres));
    EXPECT_FALSE(HasOuterOrderBy("select a from t", SqlDialect::MariaDb));
}

}  // namespace
}  // namespace tp
