// Reports of whole record sources declared from a column list.
#include <QTemporaryDir>

#include "builder/table_report_p.h"
#include "errors/error_record.h"
#include "report/report_fixture.h"
#include "report_devices/rfile.h"
#include "sources/source_csv.h"
#include "sources/source_memory.h"
#include "system/files.h"

namespace tp::test {
namespace {

TEST(TableReportColumns, ColumnListsNameFieldsPicturesAndTotals) {
    const auto choices = ParseColumnList(
        " Region ,Amount:\"999,999.99\":total,Units:number,Code:@!,Note:picture=a\\,b\\:c,"
        "Id:text,Sum:number:total,Old:999");
    ASSERT_EQ(choices.size(), 8u);
    EXPECT_EQ(choices[0].field, "Region");
    EXPECT_FALSE(choices[0].picture);
    EXPECT_FALSE(choices[0].total);
    EXPECT_FALSE(choices[0].kind);
    EXPECT_EQ(choices[1].picture, "999,999.99");
    EXPECT_EQ(choices[1].total, true);
    EXPECT_FALSE(choices[2].picture);
    EXPECT_EQ(choices[2].kind, ColumnKind::Number);
    EXPECT_EQ(choices[2].total, false);  // a kind given: only "total" totals
    EXPECT_EQ(choices[3].picture, "@!");
    EXPECT_EQ(choices[4].picture, "a,b:c");
    EXPECT_EQ(choices[5].kind, ColumnKind::Text);
    EXPECT_EQ(choices[6].kind, ColumnKind::Number);
    EXPECT_EQ(choices[6].total, true);
    EXPECT_EQ(choices[7].picture, "999");

    struct Bad {
        const char* list;
        const char* named;  // what the message must name
    } bad[] = {
        {"", "names no field"},
        {"a,,b", "names no field"},
        {"a:9:sum", "\"sum\""},
        {"a:\"9", "quote"},
        {"version:nototal", "\"nototal\""},
        {"a:total:x", "\"x\""},
        {"name:text:total", "text column"},
        {"a:text:number", "either"},
        {"a:picture=", "no picture"},
    };
    for (const Bad& b : bad) {
        try {
            ParseColumnList(b.list);
            ADD_FAILURE() << b.list << " was accepted";
        } catch (const ErrorRecord& e) {
            EXPECT_NE(e.Description.find(b.named), std::string::npos) << e.Description;
        }
    }
}

// A mistake in the column list is pointed at by the character it is at, counted in characters.
TEST(TableReportColumns, MistakesSayTheirPlaceInTheList) {
    const struct {
        const char* list;
        long column;
    } cases[] = {
        {"version:nototal", 9},       {"a:\"9", 3}, {"a,,b", 3}, {"  a:text:total", 3},
        {"Stadt:text,Größe:sum", 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        try {
            ParseColumnList(c.list);
            ADD_FAILURE() << "accepted";
        } catch (const ErrorRecord& e) {
            ASSERT_TRUE(e.Cause.has_value());
            EXPECT_EQ(e.Cause->column, c.column);
            EXPECT_EQ(e.Cause->line, 0) << "the list has no lines";
            EXPECT_EQ(e.Description.rfind(
                          "At character " + std::to_string(c.column) + " of the column list: ", 0),
                      0u)
                << e.Description;
            EXPECT_EQ(e.FileName, "");
            EXPECT_EQ(e.Operation, "--columns");
        }
    }
}

TEST(TableReportColumns, NumberPicturesHoldEveryValueAndTotal) {
    struct Case {
        double max;
        int decimals;
        bool negative;
        const char* picture;
    } cases[] = {
        {0, 0, false, "9"},           {27, 0, false, "99"},   {351.6, 2, true, "9999.99"},
        {99.995, 2, false, "999.99"}, {0.5, 1, false, "9.9"}, {1234, 9, false, "9999.999999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberPicture(c.max, c.decimals, c.negative), c.picture) << c.max;
}

TEST(TableReportColumns, DecimalsAndLines) {
    EXPECT_EQ(DecimalsOf(Value::Number(1.5, 2)), 2);
    EXPECT_EQ(DecimalsOf(Value(1.25)), 2);
    EXPECT_EQ(DecimalsOf(Value(3)), 0);
    EXPECT_EQ(DecimalsOf(Value("1.5")), 0);
    EXPECT_EQ(DecimalsOf(Value(0.1 + 0.2)), 1);  // not the 17 of 0.30000000000000004
    EXPECT_EQ(DecimalsOf(Value(2.675)), 3);
    EXPECT_EQ(OneLine("a\r\nb\nc\rd\x8D\ne"), "a b c de");
}

// Numbers that name records are not added up; quantities and amounts are.
TEST(TableReportColumns, NamesThatIdentify) {
    const std::pair<const char*, bool> cases[] = {
        {"id", true},
        {"ID", true},
        {"customer_id", true},
        {"CustomerID", true},
        {"customerId", true},
        {"IDNumber", true},
        {"Zip Code", true},
        {"zip", true},
        {"Port", true},
        {"port/proto", true},
        {"Year", true},
        {"Fiscal year", true},
        {"Version", true},
        {"Phone", true},
        {"Invoice No", true},
        {"Invoice No.", true},
        {"order_number", true},
        {"Order #", true},
        {"uid", true},
        {"Latitude", true},
        {"Amount", false},
        {"Units", false},
        {"Quantity", false},
        {"Number of items", false},  // "number" only at the end
        {"No. of seats", false},
        {"Years", false},  // a count of years
        {"Days open", false},
        {"Population", false},
        {"Price", false},
        {"Ideas", false},  // a word, not letters within one
        {"Codename", false},
        {"Width2", false},
        {"", false},
    };
    for (const auto& [name, identifies] : cases)
        EXPECT_EQ(IdentifyingName(name), identifies) << name;
}

class TableReportRun : public ReportTest {
  protected:
    void SetUp() override {
        ReportTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        path = dir_.path().toStdString() + "/t.txt";
    }
    std::vector<std::string> Lines(int page = 1) {
        const std::string content = ReadFile(path).value_or("");
        size_t pos = 0;
        for (int p = 1; p < page; ++p) pos = content.find('\f', pos) + 1;
        std::vector<std::string> out;
        const size_t end = content.find('\f', pos);
        while (pos < end) {
            const size_t eol = content.find("\r\n", pos);
            out.push_back(content.substr(pos, eol - pos));
            pos = eol + 2;
        }
        return out;
    }
    QTemporaryDir dir_;
    std::string path;
};

TEST_F(TableReportRun, ColumnsAreSizedForEveryRecordNotOnlyTheFirst) {
    MemorySource source({"Name", "Amount"}, {{Value("Al"), Value(1.5)},
                                             {Value("Bartholomew\r\nthe second"), Value(-1234.25)},
                                             {Value("Cy"), Value(10)}});
    auto report = TableReport(source, {}, TRFile::New(path));
    ASSERT_TRUE(report->lCreated);
    report->Activate();
    const auto lines = Lines();
    // Name: 22 characters (the two lines of the long text on one); Amount: "-9999.99" with room
    // for every total.
    EXPECT_EQ(lines[1], "     Name                     Amount");
    EXPECT_EQ(lines[3], "     Al                         1.50");
    EXPECT_EQ(lines[4], "     Bartholomew the second -1234.25");
    EXPECT_EQ(lines[5], "     Cy                        10.00");  // points one under the other
    EXPECT_EQ(lines[7], "     Grand total            -1222.75");
    EXPECT_EQ(source.RecNo(), 4);  // read through once to size, once to print
}

TEST_F(TableReportRun, ChosenColumnsGroupsAndLines) {
    MemorySource source({"Region", "Rep", "Units"}, {{Value("East"), Value("Ann"), Value(3)},
                                                     {Value("East"), Value("Bob"), Value(4)},
                                                     {Value("West"), Value("Cy"), Value(5)}});
    TableReportOptions options;
    options.columns = ParseColumnList("rep,units:999");
    options.groups = {"region"};
    options.header = "Units by rep";
    auto report = TableReport(source, options, TRFile::New(path));
    report->Activate();
    const auto lines = Lines();
    EXPECT_EQ(lines[0], "     Units by rep");
    EXPECT_EQ(lines[2], "     Rep       Units");  // "Total..." fits the first column
    EXPECT_EQ(lines[4], "     Region: East");
    EXPECT_EQ(lines[5], "     Ann           3");
    EXPECT_EQ(lines[8], "     Total...      7");
    EXPECT_EQ(lines[9], "     Region: West");
    EXPECT_EQ(lines[14], "     Total        12");

    MemorySource other({"A"}, {{Value(1)}});
    options.columns = ParseColumnList("Nope");
    options.groups = {};
    EXPECT_THROW(TableReport(other, options, TRFile::New(path)), ErrorRecord);
}

// Columns keep their values: codes keep their leading zeros and are not added up, a CSV file's
// numbers print as written, empty cells stay empty and are not counted, version numbers are not
// added up; groups of a table without a total print no empty "Total..." lines.
TEST_F(TableReportRun, ColumnsKeepTheirValues) {
    const std::string csv = dir_.path().toStdString() + "/codes.csv";
    ASSERT_TRUE(WriteFileAtomic(csv,
                                "Country,Code,Version,Amount\n"
                                "Albania,008,9.6,1.5\n"
                                "Algeria,012,10,\n"
                                "Andorra,020,11,2.25\n"));
    struct Case {
        const char* columns;
        std::vector<std::string> lines;  // from the first record on
    } cases[] = {
        {"",
         {"     Albania 008      9.6   1.50", "     Algeria 012       10       ",
          "     Andorra 020       11   2.25", "     " + std::string(7, '\xCD') + " ",
          "     Total                  3.75"}},
        {"Code:number:total,Country",
         {"        8 Albania", "       12 Algeria", "       20 Andorra"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        CsvSource source(csv);
        TableReportOptions options;
        if (*c.columns) options.columns = ParseColumnList(c.columns);
        auto report = TableReport(source, options, TRFile::New(path));
        report->Activate();
        const auto lines = Lines();
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(lines.at(3 + i).substr(0, c.lines[i].size()), c.lines[i]) << i;
    }

    // Without a number column, a group ends without a footer line.
    CsvSource source(csv);
    TableReportOptions options;
    options.columns = ParseColumnList("Country,Code");
    options.groups = {"Version"};
    auto report = TableReport(source, options, TRFile::New(path));
    report->Activate();
    for (const auto& line : Lines()) EXPECT_EQ(line.find("Total"), std::string::npos) << line;

    // A total asked of a column of codes is refused, naming the column.
    options.columns = ParseColumnList("Code:total");
    options.groups = {};
    try {
        TableReport(source, options, TRFile::New(path));
        ADD_FAILURE() << "a total of texts was accepted";
    } catch (const ErrorRecord& e) {
        EXPECT_NE(e.Description.find("\"Code\""), std::string::npos) << e.Description;
    }
}

// Which number columns total: by their names unless asked, all, none or those listed; a rule
// beside a column's own "total" word, and a listed field that is no number column, are refused.
TEST_F(TableReportRun, TotalsByNameAllNoneOrListed) {
    MemorySource source({"Service", "Port", "Units"}, {{Value("ftp"), Value(21), Value(3)},
                                                       {Value("ssh"), Value(22), Value(4)},
                                                       {Value("http"), Value(80), Value(5)}});
    struct Case {
        const char* what;
        TotalsRule rule;
        std::vector<std::string> listed;
        std::string totals;  // the totals line; "" for none
    } cases[] = {
        {"ports name services, units count", TotalsRule::ByName, {}, "     Total           12"},
        {"all", TotalsRule::All, {}, "     Total    123    12"},
        {"none", TotalsRule::None, {}, ""},
        {"listed, in any letter case", TotalsRule::Listed, {"PORT"}, "     Total    123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableReportOptions options;
        options.totals = c.rule;
        options.totalled = c.listed;
        options.footer = "";
        TableReport(source, options, TRFile::New(path))->Activate();
        const auto lines = Lines();
        const auto total = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("Total") != l.npos;
        });
        EXPECT_EQ(total == lines.end() ? "" : *total, c.totals);
    }

    struct Bad {
        const char* what;
        const char* columns;
        TotalsRule rule;
        std::vector<std::string> listed;
        const char* named;
    } bad[] = {
        {"a text column", "", TotalsRule::Listed, {"Service"}, "\"Service\" holds texts"},
        {"no such field", "", TotalsRule::Listed, {"Amount"}, "No field \"Amount\""},
        {"not a column", "Service,Units", TotalsRule::Listed, {"Port"}, "not a column"},
        {"the word and the rule", "Port:total,Units", TotalsRule::None, {}, "give one"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        TableReportOptions options;
        if (*b.columns) options.columns = ParseColumnList(b.columns);
        options.totals = b.rule;
        options.totalled = b.listed;
        try {
            TableReport(source, options, TRFile::New(path));
            ADD_FAILURE() << "accepted";
        } catch (const ErrorRecord& e) {
            EXPECT_NE(e.Description.find(b.named), std::string::npos) << e.Description;
        }
    }
    // Without a rule the column's own word decides: a port asked to total totals.
    TableReportOptions asked;
    asked.columns = ParseColumnList("Service,Port:total");
    asked.footer = "";
    TableReport(source, asked, TRFile::New(path))->Activate();
    EXPECT_EQ(Lines().at(7), "     Total    123");
}

// Dates print as written in ISO 8601 unless a date format is asked, a missing date as nothing;
// numbers that the source did not fix print with the column's decimals, points aligned.
TEST_F(TableReportRun, DatesAsWrittenAndPointsAligned) {
    MemorySource source({"Name", "Price", "Due"},
                        {{Value("ftp"), Value(3.0), Value(Date{2021, 8, 14})},
                         {Value("ssh"), Value(1.5), Value(Date{2038, 1, 19})},
                         {Value("http"), Value(2.125), Value(Date{})}});
    TableReportOptions options;
    options.footer = "";
    options.groups = {"Due"};
    TableReport(source, options, TRFile::New(path))->Activate();
    auto lines = Lines();
    EXPECT_EQ(lines.at(3), "     Due: 2021-08-14");
    EXPECT_EQ(lines.at(4), "     ftp       3.000 2021-08-14");
    EXPECT_EQ(lines.at(8), "     ssh       1.500 2038-01-19");
    EXPECT_EQ(lines.at(11), "     Due: ");
    EXPECT_EQ(lines.at(12), "     http      2.125           ");

    options.isoDates = false;  // the current date format, "MM/DD/YY" unless changed
    options.groups = {};
    TableReport(source, options, TRFile::New(path))->Activate();
    lines = Lines();
    EXPECT_EQ(lines.at(3), "     ftp  3.000 08/14/21");
    EXPECT_EQ(lines.at(5), "     http 2.125         ");
}

// What the table will print is seen before it prints, with its field and record: the command
// line tells there whether a text file's code page holds every character.
TEST_F(TableReportRun, EveryPrintedTextIsSeenFirst) {
    MemorySource source({"Land", "Stadt"},
                        {{Value("Россия"), Value("Москва")}, {Value("Ελλάδα"), Value("Αθήνα")}});
    TableReportOptions options;
    options.groups = {"Land"};
    options.columns = ParseColumnList("Stadt");
    std::vector<std::string> seen;
    options.seeText = [&](const std::string& text, const std::string& field, long record) {
        seen.push_back(std::to_string(record) + " " + field + " " + text);
    };
    TableReport(source, options, TRFile::New(path));
    EXPECT_EQ(seen, (std::vector<std::string>{"0 Stadt Stadt", "0 Land Land", "1 Stadt Москва",
                                              "1 Land Россия", "2 Stadt Αθήνα", "2 Land Ελλάδα"}));
}

}  // namespace
}  // namespace tp::test
