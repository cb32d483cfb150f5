// CSV files as users have them: other delimiters and encodings, standard input, fields of one
// name, many records and many fields.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "builder/table_report_p.h"
#include "errors/error_record.h"
#include "report/report_fixture.h"
#include "report_devices/rfile.h"
#include "sources/source_csv.h"
#include "sources/source_memory.h"
#include "support/scoped_env.h"
#include "system/files.h"

namespace tp::test {
namespace {

class CsvInput : public ReportTest {
  protected:
    void SetUp() override {
        ReportTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
    }
    std::string Write(const std::string& name, const std::string& content) {
        const std::string path = dir_.path().toStdString() + "/" + name;
        EXPECT_TRUE(WriteFileAtomic(path, content));
        return path;
    }
    // Every field of every record, as printed, a record a line, fields joined by "|".
    static std::string All(CsvSource& s) {
        std::string out;
        for (int i = 1; i <= s.FieldCount(); ++i) out += (i > 1 ? "|" : "") + s.FieldName(i);
        for (s.GoTop(); !s.Eof(); s.Skip()) {
            out += "\n";
            for (int i = 1; i <= s.FieldCount(); ++i)
                out += (i > 1 ? "|" : "") + ToText(s.Field(i));
        }
        return out;
    }
    QTemporaryDir dir_;
};

// The delimiter is the one that splits the first lines into the same number of fields.
TEST_F(CsvInput, TheDelimiterIsToldFromTheFirstLines) {
    struct Case {
        const char* name;
        std::string content;
        char delimiter;
        std::string all;
    } cases[] = {
        {"comma", "a,b\n1,2\n", ',', "a|b\n1|2"},
        {"semicolon with decimal commas", "Land;Wert\nDeutschland;1,5\n\xC3\x96sterreich;2,25\n",
         ';', "Land|Wert\nDeutschland|1,5\n\xC3\x96sterreich|2,25"},
        {"tab", "a\tb c\tz\n1\t2\t3\n", '\t', "a|b c|z\n1|2|3"},
        {"bar", "a|b\n\"x|y\"|2\n", '|', "a|b\nx|y|2"},
        {"quoted commas do not count", "a;b\n\"1,2,3\";4\n", ';', "a|b\n1,2,3|4"},
        {"one column", "name\nAnn\n", ',', "name\nAnn"},
    };
    for (const Case& c : cases) {
        CsvSource s(Write("d.csv", c.content));
        EXPECT_EQ(s.Delimiter(), c.delimiter) << c.name;
        EXPECT_EQ(All(s), c.all) << c.name;
    }
    // Given, it is not told.
    CsvSource given(Write("g.csv", "a;b,c\n1;2,3\n"), {}, CsvFormat{{}, ','});
    EXPECT_EQ(All(given), "a;b|c\n1;2|3");
}

TEST_F(CsvInput, EncodingsByMarkByNameOrByTheBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string encoding;
        std::string all;
    } cases[] = {
        {"UTF-8", "n\nM\xC3\xBCller\n", "", "n\nM\xC3\xBCller"},
        {"not UTF-8: ANSI", "n\nM\xFCller\n", "", "n\nM\xC3\xBCller"},
        {"named", "n\n\xC1\xE8\n", "ISO-8859-7", "n\n\xCE\x91\xCE\xB8"},
        {"UTF-16LE mark", std::string("\xFF\xFEn\0;\0x\0\n\0\xA9\x03;\0\x31\0\n\0", 18), "",
         "n|x\n\xCE\xA9|1"},
        {"Shift_JIS, decoded before it is split", "n,m\n\x95\x5C,1\n", "SHIFT_JIS",
         "n|m\n\xE8\xA1\xA8|1"},
    };
    for (const Case& c : cases) {
        CsvSource s(Write("e.csv", c.bytes), {}, CsvFormat{c.encoding, {}});
        EXPECT_EQ(All(s), c.all) << c.name;
    }
    EXPECT_THROW(CsvSource(Write("u.csv", "a\n1\n"), {}, CsvFormat{"no-such-encoding", {}}),
                 ErrorRecord);
}

// Standard input is read once into a private file, which is gone with the source.
TEST_F(CsvInput, StandardInputIsReadOnce) {
    tp::testing::ScopedEnv env;
    env.Set("TEMP", dir_.path().toStdString());
    const std::string path = Write("in.csv", "a;b\n1;x\n2;y\n");
    const int saved = ::dup(STDIN_FILENO);
    ASSERT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
    {
        CsvSource s("-");
        EXPECT_EQ(s.Alias(), "STDIN");
        EXPECT_EQ(All(s), "a|b\n1|x\n2|y");
        EXPECT_EQ(All(s), "a|b\n1|x\n2|y") << "read as often as needed";
    }
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    std::clearerr(stdin);

    // A pipe named as a file ("--csv <(command)") is read once in the same way.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const std::string data = "n|m\n3|z\n";
    ASSERT_EQ(::write(pipe[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(pipe[1]);
    {
        CsvSource s("/dev/fd/" + std::to_string(pipe[0]));
        EXPECT_EQ(All(s), "n|m\n3|z");
    }
    ::close(pipe[0]);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 1) << "nothing is left beside";
}

// Fields are found by their place: "amount" and "AMOUNT" are two fields, and a name that stands
// twice is told apart; a table of them prints each once, with its own total.
TEST_F(CsvInput, FieldsOfOneNameAreToldApart) {
    CsvSource s(Write("dup.csv", "amount,AMOUNT,x,x\n1,10,a,b\n10,12,c,d\n"));
    EXPECT_EQ(All(s), "amount|AMOUNT|x|x (2)\n1|10|a|b\n10|12|c|d");
    EXPECT_EQ(s.FieldPos("AMOUNT"), 2);
    EXPECT_EQ(s.FieldPos("Amount"), 1);
    EXPECT_EQ(s.FieldPos("x (2)"), 4);

    const std::string out = dir_.path().toStdString() + "/dup.txt";
    TableReportOptions options;
    options.footer = "";
    TableReport(s, options, TRFile::New(out))->Activate();
    const std::string text = ReadFile(out).value_or("");
    EXPECT_NE(text.find("amount AMOUNT x x (2)"), std::string::npos) << text;
    // The grand total: 1 + 10 and 10 + 12.
    const auto totals = text.rfind("    11     22");
    EXPECT_NE(totals, std::string::npos) << text;
}

// A source of many fields finds each by name in constant time: reading every name once costs
// about as many name reads as there are fields, not their square.
TEST_F(CsvInput, FieldLookUpDoesNotGrowWithTheFields) {
    class Counting : public MemorySource {
      public:
        using MemorySource::MemorySource;
        std::string FieldName(int i) override {
            ++reads;
            return MemorySource::FieldName(i);
        }
        long reads = 0;
    };
    const int fields = 20000;
    std::vector<std::string> names;
    for (int i = 1; i <= fields; ++i) names.push_back("f" + std::to_string(i));
    Counting s(names, {});
    for (const auto& name : names) ASSERT_EQ(s.FieldPos(name), std::stoi(name.substr(1)));
    EXPECT_LT(s.reads, 6L * fields);
}

// Records are read from the file as they become current: what the source holds grows by a file
// offset a record, not by the text, and a sort holds the sorted fields only while sorting.
TEST_F(CsvInput, ManyRecordsAreNotHeldInMemory) {
    std::string content;
    for (int k = 0; k < 100; ++k) content += (k ? ",f" : "f") + std::to_string(k);
    content += "\n";
    std::string row;
    for (int k = 0; k < 100; ++k)
        row += (k ? "," : "") + std::string(1, static_cast<char>('a' + k % 26));
    for (int r = 0; r < 50000; ++r) content += row + "\n";
    CsvSource s(Write("big.csv", content));  // 10 MB of one-character fields
    ASSERT_EQ(s.RecCount(), 50000);
    s.SortBy({"f0"});
    s.Skip(49999);
    EXPECT_EQ(s.Field(100), Value("v"));
    EXPECT_LT(s.HeldBytes(), 4u << 20) << "of a file of " << content.size() << " bytes";
}

// A report runs over its own source: another opened or selected meanwhile does not change it.
TEST_F(CsvInput, AReportRunsOverItsOwnSource) {
    MemorySource mine({"n"}, {{Value(1)}, {Value(2)}, {Value(3)}});
    auto r = Make();
    r->oSource = &mine;
    Column(*r, 5, Value(""));
    auto other = std::make_unique<MemorySource>(std::vector<std::string>{"n"},
                                                std::vector<ValueList>{{Value(9)}});
    SelectSource(*other);
    int records = 0;
    r->bStartRecord = [&records](TReport&) { ++records; };
    r->Activate();
    EXPECT_EQ(records, 3);
    EXPECT_TRUE(mine.Eof());
    EXPECT_FALSE(other->Eof());

    // Without one of its own, the current source when it starts.
    auto next = Make();
    Column(*next, 5, Value(""));
    records = 0;
    next->bStartRecord = [&records](TReport&) { ++records; };
    next->Activate();
    EXPECT_EQ(next->oSource, other.get());
    EXPECT_EQ(records, 1);
}

}  // namespace
}  // namespace tp::test
