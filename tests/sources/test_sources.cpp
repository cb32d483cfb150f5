#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "errors/error_record.h"
#include "sources/record_source.h"
#include "sources/source_csv.h"
#include "sources/source_memory.h"
#include "sources/source_sqlite.h"

namespace tp {
namespace {

namespace fs = std::filesystem;

// A private directory for the files of one test, and an empty registry before and after it.
class Sources : public ::testing::Test {
  protected:
    void SetUp() override {
        CloseAllSources();
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("tp_sources_" + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        CloseAllSources();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string Write(const std::string& name, const std::string& content) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    // A database built with plain SQL, for the source to read.
    std::string MakeDb(const std::string& name, const std::string& sql) {
        const std::string path = (dir_ / name).string();
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        const std::string all = "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;" + sql;
        EXPECT_EQ(sqlite3_exec(db, all.c_str(), nullptr, nullptr, &err), SQLITE_OK)
            << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
        return path;
    }

    fs::path dir_;
};

MemorySource ThreeRows(std::string alias = "MEMORY") {
    return MemorySource(
        {"Name", "Amount"},
        {{Value("Ann"), Value(10)}, {Value("Bob"), Value(20)}, {Value("Cy"), Value(30)}},
        std::move(alias));
}

TEST_F(Sources, MovingThroughRecords) {
    MemorySource s = ThreeRows();
    EXPECT_FALSE(s.Eof());
    EXPECT_FALSE(s.Bof());
    EXPECT_EQ(s.RecNo(), 1);
    EXPECT_EQ(s.RecCount(), 3);
    EXPECT_EQ(s.Field("name"), Value("Ann"));  // names compare without case
    EXPECT_EQ(s.Field(2), Value(10));
    EXPECT_EQ(s.FieldPos("AMOUNT"), 2);
    EXPECT_TRUE(s.Field("nope").IsNone());
    EXPECT_TRUE(s.Field(3).IsNone());

    s.Skip(2);
    EXPECT_EQ(s.Field(1), Value("Cy"));
    s.Skip();
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.RecNo(), 4);
    EXPECT_EQ(s.Field("Amount"), Value(0));  // at the end: the empty value of the field's type
    EXPECT_EQ(s.Field("Name"), Value(""));
    s.Skip(5);
    EXPECT_EQ(s.RecNo(), 4);
    s.Skip(-1);
    EXPECT_FALSE(s.Eof());
    EXPECT_EQ(s.Field(1), Value("Cy"));
    s.Skip(-10);
    EXPECT_TRUE(s.Bof());
    EXPECT_EQ(s.RecNo(), 1);
    s.Skip(1);
    EXPECT_FALSE(s.Bof());
    s.GoTop();
    EXPECT_EQ(s.Field(1), Value("Ann"));
}

TEST_F(Sources, EmptySourceIsAtBothEnds) {
    MemorySource s({"A"}, {});
    EXPECT_TRUE(s.Eof());
    EXPECT_TRUE(s.Bof());
    EXPECT_EQ(s.RecNo(), 1);
    EXPECT_EQ(s.RecCount(), 0);
    s.Skip(1);
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.FieldCount(), 1);
}

TEST_F(Sources, RegistryFollowsOpenAndClose) {
    EXPECT_TRUE(OpenSources().empty());
    EXPECT_TRUE(SourceEof());  // no source open: the report loop has nothing to run on
    EXPECT_EQ(CurrentSource(), nullptr);
    {
        MemorySource a = ThreeRows("CUSTOMERS");
        auto b = std::make_unique<MemorySource>(std::vector<std::string>{"X"},
                                                std::vector<ValueList>{{Value(1)}}, "ORDERS");
        a.Skip(1);
        auto open = OpenSources();
        ASSERT_EQ(open.size(), 2u);
        EXPECT_EQ(open[0].nArea, 1);
        EXPECT_EQ(open[0].cAlias, "CUSTOMERS");
        EXPECT_EQ(open[0].cDriver, "MEMORY");
        EXPECT_EQ(open[0].nRecNo, 2);
        EXPECT_EQ(open[0].nRecCount, 3);
        EXPECT_FALSE(open[0].lCurrent);
        EXPECT_EQ(open[1].cAlias, "ORDERS");
        EXPECT_TRUE(open[1].lCurrent);  // the last opened is current
        EXPECT_EQ(CurrentSource(), b.get());

        SelectSource(a);
        EXPECT_EQ(CurrentSource(), &a);
        SourceSkip(1);
        EXPECT_EQ(a.RecNo(), 3);

        b.reset();  // destroyed: it leaves the registry
        ASSERT_EQ(OpenSources().size(), 1u);
        a.Close();
        EXPECT_TRUE(OpenSources().empty());
        EXPECT_TRUE(a.Eof());
        EXPECT_EQ(a.FieldCount(), 0);
        a.Close();  // twice is harmless
    }
    MemorySource c = ThreeRows("C");
    MemorySource d = ThreeRows("D");
    EXPECT_FALSE(SourceEof());
    CloseAllSources();
    EXPECT_TRUE(OpenSources().empty());
    EXPECT_TRUE(c.Eof());
    EXPECT_TRUE(d.Eof());
    EXPECT_TRUE(SourceEof());
}

TEST_F(Sources, CsvQuotingBomAndLineEnds) {
    const std::string path = Write("clients.csv",
                                   "\xEF\xBB\xBF"
                                   "Name,City,Amount,Code\r\n"
                                   "\"Smith, John\",Berlin,1.5,001\r\n"
                                   "\"Say \"\"hi\"\"\",\"M\xC3\xBCnchen\",2.25,12a\n"
                                   "\"two\r\nlines\",,,7\r\n"
                                   "\r\n"
                                   "Last,Rome,-3,\n");
    CsvSource s(path);
    EXPECT_EQ(s.Alias(), "CLIENTS");
    EXPECT_EQ(s.Driver(), "CSV");
    ASSERT_EQ(s.FieldCount(), 4);
    EXPECT_EQ(s.FieldName(1), "Name");  // the byte order mark is not part of the name
    EXPECT_EQ(s.RecCount(), 4);         // the empty line is no record
    EXPECT_EQ(s.GetFieldType(3), FieldType::Number);
    EXPECT_EQ(s.GetFieldType(4), FieldType::Text);  // "12a" is not a number

    EXPECT_EQ(s.Field("name"), Value("Smith, John"));
    EXPECT_EQ(ToText(s.Field("Amount")), "1.50");  // numbers keep the field's decimals
    EXPECT_EQ(s.Field("Code"), Value("001"));
    s.Skip();
    EXPECT_EQ(s.Field(1), Value("Say \"hi\""));
    EXPECT_EQ(s.Field(2), Value("M\xC3\xBCnchen"));  // held as UTF-8
    EXPECT_DOUBLE_EQ(s.Field(3).AsNumber(), 2.25);
    s.Skip();
    EXPECT_EQ(s.Field(1).AsText(), "two\r\nlines");
    EXPECT_TRUE(s.Field(1).IsLongText());
    EXPECT_EQ(s.Field(3), Value());  // an empty value of a numeric field stays empty
    s.Skip();
    EXPECT_EQ(s.Field(1), Value("Last"));
    EXPECT_EQ(ToText(s.Field(3)), "-3");  // a whole number as written
    EXPECT_EQ(s.Field(4), Value(""));
    s.Skip();
    EXPECT_TRUE(s.Eof());
}

// Records end with CR LF, LF or a CR alone, and read the same whichever ends them: a file whose
// lines end with CR alone once read as one header and "0 records".
TEST_F(Sources, CsvRecordsEndWithCrLfLfOrACrAlone) {
    struct Case {
        const char* what;
        std::string content;
    };
    const Case cases[] = {
        {"CR LF", "Name,Amount\r\nNorth,12\r\n\r\n\"two\r\nlines\",3\r\n"},
        {"LF", "Name,Amount\nNorth,12\n\n\"two\r\nlines\",3\n"},
        {"CR alone", "Name,Amount\rNorth,12\r\r\"two\r\nlines\",3\r"},
        {"CR alone, no last line end", "Name,Amount\rNorth,12\r\"two\r\nlines\",3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CsvSource s(Write("ends.csv", c.content));
        ASSERT_EQ(s.FieldCount(), 2);
        EXPECT_EQ(s.FieldName(2), "Amount");
        EXPECT_EQ(s.RecCount(), 2);
        EXPECT_EQ(s.Field(1), Value("North"));
        EXPECT_EQ(ToText(s.Field(2)), "12");
        s.Skip();
        EXPECT_EQ(s.Field(1).AsText(), "two\r\nlines");  // a quoted line break stays in its field
        EXPECT_EQ(ToText(s.Field(2)), "3");
    }
}

// A field is a number only when every value is a plain decimal number: codes with leading zeros
// and numbers in other notations stay texts, so nothing is changed when they print. Whole numbers
// print as written, others with the field's decimals; empty cells stay empty.
TEST_F(Sources, CsvFieldsAreNumbersOnlyWhenEveryValueIsPlain) {
    struct Case {
        std::vector<std::string> values;
        FieldType type;
        std::vector<std::string> printed;
    } cases[] = {
        {{"10", "9.6", "11"}, FieldType::Number, {"10", "9.6", "11"}},
        {{"1.5", "2.25", ""}, FieldType::Number, {"1.50", "2.25", ""}},
        {{"0", "0.5", "-0.5", "-7"}, FieldType::Number, {"0", "0.5", "-0.5", "-7"}},
        {{"012", "7"}, FieldType::Text, {"012", "7"}},
        {{"00"}, FieldType::Text, {"00"}},
        {{"+5"}, FieldType::Text, {"+5"}},
        {{"1e3"}, FieldType::Text, {"1e3"}},
        {{".5"}, FieldType::Text, {".5"}},
        {{"5."}, FieldType::Text, {"5."}},
        {{"1,000"}, FieldType::Text, {"1,000"}},
        {{"", ""}, FieldType::Text, {"", ""}},
    };
    for (const Case& c : cases) {
        std::string content = "k,v\n";
        for (const auto& v : c.values) content += "k,\"" + v + "\"\n";
        CsvSource s(Write("t.csv", content));
        const std::string name = c.values.front();
        EXPECT_EQ(s.GetFieldType(2), c.type) << name;
        std::vector<std::string> printed;
        for (s.GoTop(); !s.Eof(); s.Skip()) {
            printed.push_back(ToText(s.Field(2)));
            if (printed.back().empty()) {
                EXPECT_TRUE(s.Field(2).IsNone() || s.Field(2).IsText());
            }
        }
        EXPECT_EQ(printed, c.printed) << name;
        s.Close();
    }
}

TEST_F(Sources, CsvShortRowsAndTrailingComma) {
    CsvSource s(Write("t.csv", "a,b,c\n1\n2,x,\n"));
    ASSERT_EQ(s.RecCount(), 2);
    EXPECT_EQ(s.Field("c"), Value(""));
    s.Skip();
    EXPECT_EQ(s.Field("b"), Value("x"));
    EXPECT_EQ(s.GetFieldType(1), FieldType::Number);
}

// Grouping needs a group's records together: numbers by value (10 after 9), texts by their
// text, ties in the file's order.
TEST_F(Sources, CsvSortedByFields) {
    CsvSource s(Write("g.csv", "Region,Units,Order\nWest,10,1\nEast,9,2\nWest,9,3\nEast,9,4\n"));
    auto orders = [&s] {
        std::vector<std::string> got;
        for (s.GoTop(); !s.Eof(); s.Skip()) got.push_back(ToText(s.Field("Order")));
        return got;
    };
    s.SortBy({"Region", "Units"});
    EXPECT_EQ(orders(), (std::vector<std::string>{"2", "4", "3", "1"}));
    s.SortBy({"Units", "Nope"});
    EXPECT_EQ(orders(), (std::vector<std::string>{"2", "4", "3", "1"}));
    s.SortBy({"Nope"});
    EXPECT_EQ(s.RecNo(), 1);
    EXPECT_EQ(orders(), (std::vector<std::string>{"2", "4", "3", "1"}));
}

TEST_F(Sources, CsvEmptyFileHasNoRecords) {
    CsvSource s(Write("empty.csv", ""));
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.FieldCount(), 0);
}

TEST_F(Sources, CsvErrorsNameFileAndLine) {
    struct Case {
        const char* content;
        const char* inDescription;
    };
    const Case cases[] = {
        {"a,b\n1,2\n\"open,3\n4,5\n", "line 3"},
        {"a,b\n\"x\"y,2\n", "line 2"},
        {"a,b\n1,2\n3,4,5\n", "Line 3"},  // a value with no field to hold it
        // Line ends inside a quoted field count: a CR alone, a CR LF once, a CR at its end.
        {"a,b\n\"two\rlines\",1\n3,4,5\n", "Line 4"},
        {"a,b\n\"two\r\nlines\",1\n3,4,5\n", "Line 4"},
        {"a,b\n\"one\r\",1\n\"two\r\nthree\nfour\",2\n3,4,5\n", "Line 7"},
    };
    for (const Case& c : cases) {
        const std::string path = Write("bad.csv", c.content);
        try {
            CsvSource s(path);
            ADD_FAILURE() << "no error for " << c.content;
        } catch (const ErrorRecord& e) {
            EXPECT_EQ(e.FileName, path);
            EXPECT_EQ(e.SubSystem, "CSV");
            EXPECT_NE(e.Description.find(c.inDescription), std::string::npos) << e.Description;
        }
        EXPECT_TRUE(OpenSources().empty());  // a source that failed to open is not listed
    }
    try {
        CsvSource s((dir_ / "missing.csv").string());
        ADD_FAILURE() << "no error for a missing file";
    } catch (const ErrorRecord& e) {
        EXPECT_EQ(e.GenCode, ErrorRecord::kOpenError);
        EXPECT_NE(e.FileName.find("missing.csv"), std::string::npos);
    }
}

// A malformed record raises with the place of the fault as its cause, the column in characters
// on the line the fault is on (a quoted field may hold line ends), and the description says the
// same place in words.
TEST_F(Sources, CsvErrorsCarryTheLineAndColumnOfTheFault) {
    struct Case {
        const char* what;
        std::string content;
        long line, column;
    };
    const Case cases[] = {
        {"a quote never closed", "a,b\n1,2\n\"open,3\n4,5\n", 3, 1},
        {"a quote never closed after a value", "a,b\n1,\"open\n", 2, 3},
        {"text after a closing quote", "a,b\nx,\"y\"z\n", 2, 6},
        {"text after a closing quote, CR LF lines", "a,b\r\n1,2\r\n\"x\"y,2\r\n", 3, 4},
        {"columns count characters", "Stadt,Land\nK\xC3\xB6ln,\"DE\"x\n", 2, 10},
        {"a value with no field to hold it", "a,b\n1,2\n3,4,5\n", 3, 5},
        {"a value on the second line of its record", "a,b\n\"two\nlines\",2,3\n", 3, 10},
        {"a quoted delimiter is no field", "a,b\n\"1,5\",2,x\n", 2, 9},
    };
    CsvFormat commas;
    commas.delimiter = ',';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write("bad.csv", c.content);
        try {
            CsvSource s(path, {}, commas);
            ADD_FAILURE() << "no error";
        } catch (const ErrorRecord& e) {
            ASSERT_TRUE(e.Cause.has_value()) << e.what();
            EXPECT_EQ(e.Cause->path, path);
            EXPECT_EQ(e.Cause->step, Failure::Step::Parse);
            EXPECT_EQ(e.Cause->line, c.line);
            EXPECT_EQ(e.Cause->column, c.column);
            EXPECT_EQ(e.Cause->Where(),
                      path + ":" + std::to_string(c.line) + ":" + std::to_string(c.column));
            const std::string place =
                "line " + std::to_string(c.line) + ", column " + std::to_string(c.column);
            EXPECT_NE(e.Description.find(place), std::string::npos) << e.Description;
        }
    }
}

class SqliteSources : public Sources {
  protected:
    void SetUp() override {
        Sources::SetUp();
        db_ = MakeDb("shop.db",
                     "CREATE TABLE people(id INTEGER, name TEXT, amount REAL, born DATE,"
                     "  active BOOLEAN, notes TEXT);"
                     "INSERT INTO people VALUES(1, 'Ann', 10.5, '1980-02-29', 1, NULL);"
                     "INSERT INTO people VALUES(2, 'O''Brien''; DROP TABLE people; --', NULL,"
                     "  NULL, 0, 'first line' || char(10) || 'second line');"
                     "INSERT INTO people VALUES(3, 'M' || char(252) || 'ller', 3, '2001-12-01', 1,"
                     "  'short');");
    }
    std::string db_;
};

TEST_F(SqliteSources, TypedColumns) {
    SqliteSource s(db_,
                   "SELECT id, name, amount, born, active, notes, id * 2 AS twice "
                   "FROM people ORDER BY id");
    EXPECT_EQ(s.Alias(), "SHOP");
    EXPECT_EQ(s.Driver(), "SQLITE");
    ASSERT_EQ(s.FieldCount(), 7);
    EXPECT_EQ(s.FieldName(7), "twice");
    EXPECT_EQ(s.Field("ID"), Value(1));
    EXPECT_EQ(s.Field("amount"), Value(10.5));
    EXPECT_EQ(s.Field("born"), Value(Date{1980, 2, 29}));
    EXPECT_EQ(s.Field("active"), Value(true));
    EXPECT_EQ(s.Field("notes"), Value(""));  // NULL in a text column
    EXPECT_EQ(s.Field("twice"), Value(2));
    EXPECT_EQ(s.GetFieldType(7), FieldType::Number);
    s.Skip();
    EXPECT_EQ(s.Field("amount"), Value());  // NULL in a numeric column: empty, not 0
    EXPECT_EQ(s.Field("born"), Value());    // NULL in a date column: nothing, not " /  /"
    EXPECT_EQ(s.Field("active"), Value(false));
    EXPECT_TRUE(s.Field("notes").IsLongText());
    s.Skip();
    EXPECT_EQ(s.Field("name"), Value("M\xC3\xBCller"));  // UTF-8 in the database and here
}

// Times of day beside dates are texts as written, never numbers.
TEST_F(SqliteSources, DateTimesAreTexts) {
    const std::string db = MakeDb("log.db",
                                  "CREATE TABLE log(at DATETIME, stamp TIMESTAMP);"
                                  "INSERT INTO log VALUES('2021-08-14 10:00:00', '2038-01-19');");
    SqliteSource s(db, "SELECT at, stamp FROM log");
    EXPECT_EQ(s.GetFieldType(1), FieldType::Date);
    EXPECT_EQ(s.Field("at"), Value("2021-08-14 10:00:00"));
    EXPECT_EQ(s.Field("stamp"), Value(Date{2038, 1, 19}));
}

// A report's query reads: what would change the database, write a file or load code is refused
// before it runs, and nothing is written.
TEST_F(SqliteSources, QueriesMayOnlyRead) {
    const std::string copy = (dir_ / "copy.db").string();
    const std::string queries[] = {
        "VACUUM INTO '" + copy + "'",
        "INSERT INTO people(id) VALUES(9)",
        "DELETE FROM people",
        "CREATE TABLE more(x)",
        "ATTACH '" + copy + "' AS other",
        "PRAGMA user_version = 7",
        "SELECT load_extension('nothing')",
    };
    for (const auto& sql : queries) {
        try {
            SqliteSource s(db_, sql);
            ADD_FAILURE() << "accepted: " << sql;
        } catch (const ErrorRecord& e) {
            EXPECT_NE(e.Description.find("only read"), std::string::npos)
                << sql << ": " << e.Description;
        }
        EXPECT_FALSE(fs::exists(copy)) << sql;
    }
    SqliteSource count(db_, "SELECT count(*) FROM people");
    EXPECT_EQ(count.Field(1), Value(3));
}

// Columns of one name are told apart, and a name written exactly finds its own column.
TEST_F(SqliteSources, ColumnsOfOneNameAreToldApart) {
    SqliteSource s(db_, "SELECT id AS n, amount AS N, name AS n FROM people ORDER BY id");
    ASSERT_EQ(s.FieldCount(), 3);
    EXPECT_EQ(s.FieldName(1), "n");
    EXPECT_EQ(s.FieldName(2), "N");
    EXPECT_EQ(s.FieldName(3), "n (2)");
    EXPECT_EQ(s.FieldPos("N"), 2);
    EXPECT_EQ(s.FieldPos("n"), 1);
    EXPECT_EQ(s.FieldPos("n (2)"), 3);
    EXPECT_EQ(s.Field("N"), Value(10.5));
}

// Parameters travel as bound values: text that looks like SQL stays text.
TEST_F(SqliteSources, ParametersAreBoundNotPasted) {
    SqliteSource hit(db_, "SELECT id FROM people WHERE name = ?",
                     {Value("O'Brien'; DROP TABLE people; --")});
    ASSERT_FALSE(hit.Eof());
    EXPECT_EQ(hit.Field(1), Value(2));
    hit.Skip();
    EXPECT_TRUE(hit.Eof());

    SqliteSource miss(db_, "SELECT id FROM people WHERE name = ?1 OR id = ?2",
                      {Value("x' OR '1'='1"), Value(3)});
    ASSERT_FALSE(miss.Eof());
    EXPECT_EQ(miss.Field(1), Value(3));  // only the row the number picks
    miss.Skip();
    EXPECT_TRUE(miss.Eof());

    SqliteSource byText(db_, "SELECT count(*) FROM people WHERE name = :n", {Value("M\xFCller")});
    EXPECT_EQ(byText.Field(1), Value(1));  // ANSI text is matched as the UTF-8 it stands for

    SqliteSource all(db_, "SELECT count(*) FROM people");
    EXPECT_EQ(all.Field(1), Value(3));  // nothing was dropped
}

TEST_F(SqliteSources, StepsLazilyAndRunsAgainToGoBack) {
    std::string sql =
        "CREATE TABLE n(v INTEGER); WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
        "SELECT x + 1 FROM c WHERE x < 100000) INSERT INTO n SELECT x FROM c;";
    const std::string big = MakeDb("big.db", sql);
    SqliteSource s(big, "SELECT v FROM n ORDER BY v");
    EXPECT_EQ(s.RecCount(), -1);  // not known before the end is reached
    EXPECT_EQ(s.Field(1), Value(1));
    s.Skip(49999);
    EXPECT_EQ(s.RecNo(), 50000);
    EXPECT_EQ(s.Field(1), Value(50000));
    s.Skip(-2);
    EXPECT_EQ(s.RecNo(), 49998);
    EXPECT_EQ(s.Field(1), Value(49998));
    s.Skip(200000);
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.RecNo(), 100001);
    EXPECT_EQ(s.RecCount(), 100000);
    EXPECT_EQ(s.Field(1), Value(0));
    s.Skip(-1);
    EXPECT_EQ(s.Field(1), Value(100000));
    s.GoTop();
    EXPECT_EQ(s.RecNo(), 1);
    EXPECT_EQ(s.Field(1), Value(1));
    s.Skip(-3);
    EXPECT_TRUE(s.Bof());
    EXPECT_EQ(s.RecNo(), 1);
}

TEST_F(SqliteSources, EmptyResult) {
    SqliteSource s(db_, "SELECT name FROM people WHERE id > ?", {Value(99)});
    EXPECT_TRUE(s.Eof());
    EXPECT_TRUE(s.Bof());
    EXPECT_EQ(s.RecCount(), 0);
    EXPECT_EQ(s.Field(1), Value(""));
}

TEST_F(SqliteSources, ErrorsCarrySqliteMessage) {
    struct Case {
        std::string file;
        std::string sql;
        ValueList params;
        const char* inDescription;
    };
    const Case cases[] = {
        {db_, "SELECT * FROM nope", {}, "no such table: nope"},
        {db_, "SELEC id FROM people", {}, "syntax error"},
        {db_, "SELECT id FROM people WHERE id = ?", {}, "1 parameters but 0"},
        {db_, "SELECT 1", {Value(1)}, "0 parameters but 1"},
        {db_, "SELECT 1; DELETE FROM people", {}, "more than one"},
        {db_, "DELETE FROM people", {}, "readonly"},
        {(dir_ / "absent.db").string(), "SELECT 1", {}, "unable to open"},
    };
    for (const Case& c : cases) {
        try {
            SqliteSource s(c.file, c.sql, c.params);
            ADD_FAILURE() << "no error for " << c.sql;
        } catch (const ErrorRecord& e) {
            EXPECT_EQ(e.SubSystem, "SQLITE");
            EXPECT_EQ(e.FileName, c.file);
            EXPECT_NE(e.Description.find(c.inDescription), std::string::npos)
                << c.sql << ": " << e.Description;
        }
        EXPECT_TRUE(OpenSources().empty()) << c.sql;
    }
    SqliteSource all(db_, "SELECT count(*) FROM people");
    EXPECT_EQ(all.Field(1), Value(3));
}

}  // namespace
}  // namespace tp
