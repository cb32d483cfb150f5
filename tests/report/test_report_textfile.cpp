// A whole report written to the text-file device, checked byte by byte.
#include <QTemporaryDir>

#include "report_devices/rfile.h"
#include "report_fixture.h"
#include "sources/source_memory.h"
#include "system/files.h"

namespace tp::test {
namespace {

class TextReport : public ReportTest {
  protected:
    void SetUp() override {
        ReportTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        path = dir_.path().toStdString() + "/report.txt";
    }

    // Region and a totalled amount, grouped by region, written to `path`.
    std::shared_ptr<TReport> Regions(std::vector<std::pair<std::string, int>> rows,
                                     bool grid = false) {
        std::vector<ValueList> values;
        for (auto& [region, amount] : rows) values.push_back({Value(region), Value(amount)});
        source = std::make_unique<MemorySource>(std::vector<std::string>{"Region", "Amount"},
                                                std::move(values));
        RptBegin({}, {}, {}, {}, {}, false, {}, {}, false, false, path);
        RptAddColumn(Lines({"Region"}), 0,
                     std::vector<DataCallback>{[this] { return source->Field(1); }}, 0,
                     std::nullopt, {}, false, {}, std::nullopt, false, grid);
        RptAddColumn(Lines({"Amount"}), 0,
                     std::vector<DataCallback>{[this] { return source->Field(2); }}, 0,
                     std::nullopt, {}, true, {}, std::nullopt, false, grid);
        RptAddGroup([this] { return source->Field(1); });
        return RptEnd();
    }

    // The pages of the file, each a list of its 64 lines.
    std::vector<std::vector<std::string>> Pages() {
        const std::string content = ReadFile(path).value_or("");
        std::vector<std::vector<std::string>> pages;
        size_t pos = 0;
        while (pos < content.size()) {
            const size_t ff = content.find('\f', pos);
            EXPECT_NE(ff, std::string::npos) << "every page ends with a form feed";
            if (ff == std::string::npos) break;
            std::string page = content.substr(pos, ff - pos);
            std::vector<std::string> lines;
            size_t at = 0;
            while (at < page.size()) {
                const size_t end = page.find("\r\n", at);
                EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
                if (end == std::string::npos) break;
                lines.push_back(page.substr(at, end - at));
                at = end + 2;
            }
            pages.push_back(lines);
            pos = ff + 1;
        }
        return pages;
    }

    std::unique_ptr<MemorySource> source;
    std::string path;

  private:
    QTemporaryDir dir_;
};

std::string Repeat(char c, int n) {
    return std::string(static_cast<size_t>(n), c);
}

TEST_F(TextReport, RegionsWithTheirTotals) {
    auto r = Regions({{"East", 10}, {"East", 20}, {"West", 5}});
    ASSERT_TRUE(r->lCreated);
    r->Activate();
    EXPECT_EQ(r->nWidth, 23);  // the page follows the report: 13 + 10 separators
    EXPECT_EQ(r->nMargin, 5);
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    const auto& p = pages[0];
    ASSERT_EQ(p.size(), 64u);
    const std::string dbl = Repeat('\xCD', 6);
    const std::string sgl = Repeat('\xC4', 6);
    const std::vector<std::string> expected = {
        "     " + dbl + " " + dbl,  // the column titles between double rules
        "     Region Amount",      "     " + dbl + " " + dbl,
        "     East       10",  // numbers right-aligned in their column
        "     East       20",
        "     " + sgl + " " + sgl,  // the group's rule
        "     Total...   30",       // and its footer with the group's sum
        "     West        5",      "     " + sgl + " " + sgl, "     Total...    5",
        "     " + dbl + " " + dbl,  // the grand total closes the last page
        "                35",
    };
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(p[i], expected[i]) << "line " << i + 1;
    for (size_t i = expected.size(); i < p.size(); ++i) EXPECT_EQ(p[i], "") << "line " << i + 1;
}

TEST_F(TextReport, GridColumnsAreBoxedWithBoxDrawingCharacters) {
    auto r = Regions({{"East", 10}}, true);
    r->Activate();
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    const auto& p = pages[0];
    const std::string dbl = Repeat('\xCD', 6);
    const std::string sgl = Repeat('\xC4', 6);
    EXPECT_EQ(p[0], "    \xD5" + dbl + "\xD1" + dbl + "\xB8");  // ╒══════╤══════╕
    EXPECT_EQ(p[1],
              "    \xB3Region\xB3"
              "Amount\xB3");  // neighbours share the bar between them
    EXPECT_EQ(p[2], "    \xC6" + dbl + "\xD8" + dbl + "\xB5");  // ╞══════╪══════╡
    EXPECT_EQ(p[3],
              "    \xB3"
              "East  \xB3    10\xB3");
    EXPECT_EQ(p[4], "    \xC0" + sgl + "\xC1" + sgl + "\xD9");  // └──────┴──────┘
}

// Column widths count characters: a region written in Greek is as wide as its Latin twin, and its
// letters the OEM code page lacks are written one "?" each.
TEST_F(TextReport, ColumnWidthsCountCharacters) {
    auto r = Regions({{"\xCE\x94\xCF\x8D\xCF\x83\xCE\xB7", 10}});  // four letters
    r->Activate();
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(r->nWidth, 23);                         // as for "Region" and "East"
    EXPECT_EQ(pages[0][3], "     ??\xE5?       10");  // sigma is in CP437, the others not
}

TEST_F(TextReport, RecordsFlowOverPagesOfSixtyFourLines) {
    std::vector<std::pair<std::string, int>> rows;
    for (int i = 1; i <= 100; ++i) rows.push_back({"All", i});
    auto r = Regions(rows);
    r->cPageTotal = "Page";
    r->Activate();
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 2u);
    for (const auto& page : pages) EXPECT_EQ(page.size(), 64u);
    // Records fill page 1 down to the row that keeps room for the totals line.
    EXPECT_EQ(pages[0][3], "     All         1");
    EXPECT_EQ(pages[0][60], "     All        58");
    EXPECT_EQ(pages[0][62], "     Page     1711");  // the running total of records 1 to 58
    EXPECT_EQ(pages[1][3], "     All        59");
    // Every record printed exactly once.
    int records = 0;
    for (const auto& page : pages)
        for (const auto& line : page) records += line.rfind("     All ", 0) == 0;
    EXPECT_EQ(records, 100);
}

}  // namespace
}  // namespace tp::test
