// Page furniture: placeholders in header, title and footer texts, and the page count a device
// fills in when the document has ended.
#include <QTemporaryDir>

#include "builder/table_report_p.h"
#include "report/report_fixture.h"
#include "report_devices/page_placeholders.h"
#include "report_devices/rfile.h"
#include "sources/source_memory.h"
#include "system/files.h"

namespace tp::test {
namespace {

TEST(PageText, PlaceholdersArePutIn) {
    SetDateFormat("YYYY-MM-DD");
    const PageFacts facts{3, Date{2026, 12, 14}, 9, 5, "sales.csv"};
    struct Case {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"Page {page} of {pages}", "Page 3 of {pages}"},
        {"Page %p of %P", "Page 3 of {pages}"},
        {"{file}, {date} {time}", "sales.csv, 2026-12-14 09:05"},
        {"100%% sure, %x and {nothing} stay", "100% sure, %x and {nothing} stay"},
        {"{page", "{page"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandPlaceholders(c.text, facts), c.expanded) << c.text;
}

// A device that cannot wait for the page count shows "?" in its place.
TEST_F(ReportTest, ADeviceThatCannotDeferShowsAQuestionMark) {
    auto r = Make({}, {}, Lines({"Page 1 of {pages}"}));
    Column(*r, 5);
    r->Activate();
    ASSERT_EQ(device->Find("Page 1 of ?").size(), 1u);
}

class PageCount : public ReportTest {
  protected:
    void SetUp() override {
        ReportTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        path = dir_.path().toStdString() + "/report.txt";
    }
    // The report of `rows` one-field records with the given footer, on the text file.
    void Print(int rows, std::optional<std::string> footer, TextFileEncoding encoding) {
        std::vector<ValueList> values;
        for (int i = 1; i <= rows; ++i) values.push_back({Value(i)});
        MemorySource source({"N"}, std::move(values));
        TableReportOptions options;
        options.footer = std::move(footer);
        auto report = TableReport(source, options, TRFile::New(path, encoding));
        report->Activate();
    }
    // Lines holding "Page", page by page.
    std::vector<std::string> PageLines() {
        const std::string content = ReadFile(path).value_or("");
        std::vector<std::string> found;
        for (size_t at = content.find("Page"); at != std::string::npos;
             at = content.find("Page", at + 1))
            found.push_back(content.substr(at, content.find_first_of("\r\n", at) - at));
        return found;
    }
    QTemporaryDir dir_;
    std::string path;
};

// The text file fills in the page count as the document ends, in either encoding; a table's
// pages say "Page N of M" unless the footer is given.
TEST_F(PageCount, TheTextFileFillsItInAtTheEnd) {
    Print(150, std::nullopt, TextFileEncoding::Oem);
    EXPECT_EQ(PageLines(), (std::vector<std::string>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));
    const std::string content = ReadFile(path).value_or("");
    EXPECT_EQ(std::count(content.begin(), content.end(), '\f'), 3);
    EXPECT_EQ(content.find("{pages}"), std::string::npos);

    Print(60, "%p/%P \xCE\xA3", TextFileEncoding::Utf8);
    const std::string utf8 = ReadFile(path).value_or("");
    EXPECT_NE(utf8.find("1/2 \xCE\xA3\n"), std::string::npos);
    EXPECT_NE(utf8.find("2/2 \xCE\xA3\n"), std::string::npos);

    Print(10, "", TextFileEncoding::Oem);
    EXPECT_TRUE(PageLines().empty()) << "an empty footer is no footer";
    // Nothing is left beside the file.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 1);
}

}  // namespace
}  // namespace tp::test
