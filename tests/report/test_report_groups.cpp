// The record loop: records, totals, groups with their headers, footers and ejects, cancelling.
#include <QTimer>
#include <chrono>
#include <thread>

#include "report_fixture.h"
#include "sources/source_memory.h"

namespace tp::test {
namespace {

// Runs small in-memory record sets through a report and checks which texts come out and in what
// order. Records fills the source, Build composes a report through the builder, Activate runs the
// loop, and Printed reads back what the fake device received. The column and group callbacks
// capture the fixture and read its current source, so a test calls Records before it builds, and
// may replace the rows and the device before building again. Most expectations compare that flat
// list of texts; some also log or count callbacks, or look at rows and rules.
class ReportLoop : public ReportTest {
  protected:
    // Region and amount per record, in the order given.
    void Records(std::vector<std::pair<std::string, int>> rows) {
        std::vector<ValueList> values;
        for (auto& [region, amount] : rows) values.push_back({Value(region), Value(amount)});
        source = std::make_unique<MemorySource>(std::vector<std::string>{"Region", "Amount"},
                                                std::move(values));
    }
    // Two columns, Region and a totalled Amount, through the builder.
    std::shared_ptr<TReport> Build(bool grouped, bool eject = false) {
        RptBegin({}, {}, {}, {}, {}, false, {}, {}, false, false, {}, device);
        // Field counts from 1, so 1 is Region and 2 is Amount. The lambda captures the fixture
        // rather than the source, so it follows a later Records call.
        RptAddColumn(Lines({"Region"}), 0,
                     std::vector<DataCallback>{[this] { return source->Field(1); }}, 8);
        RptAddColumn(Lines({"Amount"}), 0,
                     std::vector<DataCallback>{[this] { return source->Field(2); }}, 8,
                     std::nullopt, {}, true);
        if (grouped) RptAddGroup([this] { return source->Field(1); }, {}, {}, {}, eject);
        return RptEnd();
    }
    // The texts that reached the device, with page breaks as "|".
    std::vector<std::string> Printed() const {
        std::vector<std::string> out;
        int page = 1;
        // The list keeps drawing order, not position on the page. A page that received no text
        // leaves no mark of its own.
        for (const auto& t : device->texts) {
            if (t.page != page) {
                out.push_back("|");
                page = t.page;
            }
            out.push_back(t.text);
        }
        return out;
    }

    std::unique_ptr<MemorySource> source;
};

TEST_F(ReportLoop, GroupsEndWithTheirTotalsBeforeTheNextStarts) {
    Records({{"East", 10}, {"East", 20}, {"West", 5}});
    auto r = Build(true);
    std::vector<std::string> events;
    // The seventh and eighth arguments hear each group start and end. East totals 10 + 20 = 30 and
    // West 5; the closing 35 is the grand total, printed without a caption.
    r->Activate(
        {}, {}, {}, {}, {}, {}, [&](TRGroup& g) { events.push_back("start " + g.cValue); },
        [&](TRGroup& g) { events.push_back("end " + g.cValue); });
    EXPECT_EQ(events,
              (std::vector<std::string>{"start East", "end East", "start West", "end West"}));
    EXPECT_EQ(Printed(),
              (std::vector<std::string>{"Region", "Amount", "East", "10", "East", "20", "Total...",
                                        "30", "West", "5", "Total...", "5", "35"}));
    // The group total is right-aligned in its numeric column; the footer starts at the body.
    const auto footer = device->Find("Total...");
    EXPECT_EQ(footer[0].col, r->nMargin);
    EXPECT_EQ(footer[0].bkMode, OPAQUE);
    const auto total = device->Find("30")[0];
    // The column is 8 pattern characters of 10 pixels, 80 in all, and "30" takes 20, so the
    // right-aligned total starts 60 pixels into the column.
    EXPECT_EQ(total.col, r->aCols[1] + 80 - 20);
}

TEST_F(ReportLoop, AnEjectingGroupStartsTheNextGroupOnANewPage) {
    Records({{"East", 10}, {"West", 5}, {"West", 6}});
    Build(true, true)->Activate();
    // After East's own total comes the running total of the page, also 10, because the eject
    // closes the page. West adds 5 + 6 = 11, and the last total is 10 + 11 = 21.
    EXPECT_EQ(Printed(), (std::vector<std::string>{"Region", "Amount", "East", "10", "Total...",
                                                   "10", "10", "|", "Region", "Amount", "West", "5",
                                                   "West", "6", "Total...", "11", "21"}));
}

TEST_F(ReportLoop, AGroupWithoutFooterPrintsOnlyItsRule) {
    Records({{"East", 10}, {"West", 5}});
    RptBegin({}, {}, {}, {}, {}, false, {}, {}, false, false, {}, device);
    RptAddColumn(Lines({"Amount"}), 0,
                 std::vector<DataCallback>{[this] { return source->Field(2); }}, 8, std::nullopt,
                 {}, true);
    // The empty footer text drops the footer line together with its group total, so neither 10 nor
    // 5 appears a second time; only the grand total 15 follows the records.
    RptAddGroup([this] { return source->Field(1); }, [] { return std::string("Region"); },
                [] { return std::string(); });
    auto r = RptEnd();
    const size_t rulesBefore = device->lines.size();
    r->Activate();
    EXPECT_EQ(Printed(), (std::vector<std::string>{"Amount", "Region", "10", "Region", "5", "15"}));
    EXPECT_GT(device->lines.size(), rulesBefore);
}

TEST_F(ReportLoop, RecordsThatFailTheFilterAreSkippedAndNeverCounted) {
    Records({{"East", 10}, {"East", 20}, {"West", 5}});
    auto r = Build(true);
    // Only East's 20 exceeds 10, so the group and grand totals are both 20, and West never opens a
    // group.
    r->Activate([this] { return source->Field(2).AsNumber() > 10; });
    EXPECT_EQ(Printed(),
              (std::vector<std::string>{"Region", "Amount", "East", "20", "Total...", "20", "20"}));

    // No record qualifies: no group footer at all.
    device = std::make_shared<FakeDevice>();
    Records({{"East", 10}, {"West", 5}});
    Build(true)->Activate([] { return false; });
    EXPECT_EQ(Printed(), (std::vector<std::string>{"Region", "Amount", "0"}));
}

TEST_F(ReportLoop, PageTotalsAreRunningTotals) {
    // Set before the build, because construction reads the page size from the device. With
    // 50-pixel lines the data starts at row 210 and the bottom row is 440: records at 210 to 360
    // fit, while one at 410 would end at 460.
    device->vertRes = 600;  // four records a page
    Records({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}});
    auto r = Build(false);
    r->cPageTotal = "Subtotal";
    r->cGrandTotal = "Total";
    r->Activate();
    // The first page shows 1 + 2 + 3 + 4 = 10; the second carries that on to 21 instead of showing
    // its own 11.
    EXPECT_EQ(Printed(), (std::vector<std::string>{
                             "Region", "Amount", "a", "1",        "b",  "2",     "c",
                             "3",      "d",      "4", "Subtotal", "10", "|",     "Region",
                             "Amount", "e",      "5", "f",        "6",  "Total", "21"}));
}

TEST_F(ReportLoop, WithoutPageTotalsOnlyTheLastPageHasTheTotal) {
    device->vertRes = 600;
    Records({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}});
    auto r = Build(false);
    // Page one still breaks after four records: the room for a totals line is kept even when no
    // page total is printed there.
    r->lPageTotal = false;
    r->Activate();
    EXPECT_EQ(Printed(),
              (std::vector<std::string>{"Region", "Amount", "a", "1", "b", "2", "c", "3", "d", "4",
                                        "|", "Region", "Amount", "e", "5", "15"}));
}

TEST_F(ReportLoop, ATotalFilterKeepsRecordsOutOfTheTotal) {
    Records({{"a", 1}, {"b", 2}, {"c", 3}});
    auto r = Build(false);
    r->aColumns[1]->bTotalExpr = [this] { return source->Field(1).AsText() != "b"; };
    r->aColumns[1]->lTotalExpr = true;
    r->Activate();
    // Record b is left out of the sum, 1 + 3 = 4. The grand total is the last text the run draws.
    EXPECT_EQ(device->texts.back().text, "4");
}

TEST_F(ReportLoop, CancellingFinishesTheRecordAndEndsGroupsAndPage) {
    Records({{"East", 10}, {"East", 20}, {"West", 5}});
    auto r = Build(true);
    int ends = 0, postEnds = 0;
    // nCounter is still 0 when the first record starts, so the break is raised as the second one
    // starts. That record is nonetheless printed and counted, which gives 30.
    r->bStartRecord = [](TReport& rep) {
        if (rep.nCounter == 1) rep.lBreak = true;  // as the cancel button does
    };
    // The fourth and twelfth arguments are the end callbacks; a cancelled run calls neither,
    // though the device is still ended.
    r->Activate(
        {}, {}, {}, [&](TReport&) { ++ends; }, {}, {}, {}, {}, {}, {}, {},
        [&](TReport&) { ++postEnds; });
    EXPECT_EQ(Printed(), (std::vector<std::string>{"Region", "Amount", "East", "10", "East", "20",
                                                   "Total...", "30", "30"}));
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(postEnds, 0);
    EXPECT_EQ(device->events.back(), "end-device");
}

// The record loop processes pending messages by time, not at every record: a cancel that
// arrives while it runs (a click, here a timer) is taken within a few milliseconds. Each record
// takes a millisecond, so 50 records after the click are 50 ms.
TEST_F(ReportLoop, ACancelArrivingWhileItRunsStopsTheLoopSoon) {
    std::vector<std::pair<std::string, int>> rows;
    for (int i = 0; i < 2000; ++i) rows.emplace_back("East", i);
    Records(rows);
    auto r = Build(false);
    long clickedAt = -1;
    r->bStartRecord = [&clickedAt](TReport& rep) {
        if (rep.nCounter == 100) {
            clickedAt = rep.nCounter;
            QTimer::singleShot(0, [&rep] { rep.lBreak = true; });  // as the cancel button does
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    r->Activate();
    ASSERT_EQ(clickedAt, 100);
    EXPECT_GT(r->nCounter, 100);
    EXPECT_LT(r->nCounter, 150) << "the cancel waited for " << r->nCounter - 100 << " records";
}

TEST_F(ReportLoop, TwoDataLinesWithDoubleSpacingEachEndTwice) {
    Records({{"a", 1}, {"b", 2}});
    RptBegin({}, {}, {}, {}, {}, false, {}, {}, false, false, {}, device);
    RptAddColumn(Lines({"Two"}), 0,
                 std::vector<DataCallback>{[this] { return source->Field(1); },
                                           [this] { return source->Field(2); }},
                 4);
    auto r = RptEnd();
    r->lDblSpace = true;
    std::vector<double> rows;
    r->bEndLine = [&](TReport& rep) { rows.push_back(rep.nRow); };
    r->Activate();
    // Two records of two lines, each line ended twice, give 2 × 2 × 2 = 8 calls, all 50 pixels
    // apart.
    ASSERT_EQ(rows.size(), 8u);
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_DOUBLE_EQ(rows[i] - rows[i - 1], 50);
}

TEST_F(ReportLoop, ASeparatorRuleStandsBetweenRecordsButNotFirstOnAPage) {
    Records({{"a", 1}, {"b", 2}, {"c", 3}});
    auto r = Build(false);
    // A separator takes four times 4 pixels, so the records stand 50 + 16 = 66 pixels apart
    // instead of 50.
    r->lSeparator = true;
    int separators = 0;
    r->Activate();
    const double firstRow = device->Find("a")[0].row;
    // Only horizontal lines strictly below the first record's row count, which leaves out vertical
    // rules and whatever is drawn above the data.
    for (const auto& line : device->lines)
        if (line.top == line.bottom && line.top > firstRow) ++separators;
    // Two separators of two columns each, then the closing rules of the totals line.
    EXPECT_EQ(device->Find("b")[0].row - firstRow, 50 + 4 * 4);
    EXPECT_GE(separators, 4);
}

TEST_F(ReportLoop, GroupsAreMeasuredOnTheFirstPrintedRecord) {
    Records({{"skipped", 1}, {"East", 2}});
    auto r = Build(true);
    std::vector<std::string> starts;
    // The first source record fails the filter. Were the group value taken before filtering, a
    // group "skipped" would start ahead of East.
    r->Activate([this] { return source->Field(2).AsNumber() > 1; }, {}, {}, {}, {}, {},
                [&](TRGroup& g) { starts.push_back(g.cValue); });
    EXPECT_EQ(starts, std::vector<std::string>{"East"});
    EXPECT_EQ(Printed(),
              (std::vector<std::string>{"Region", "Amount", "East", "2", "Total...", "2", "2"}));
}

// Lines 20 high under rules 40 high (a pen of 4 pixels, a rule ten pens): room counted in lines
// would be too little, and the page's last rule or totals line would cross the footer's text.
// Nothing a page draws reaches the footer's row, whichever way the page ends.
TEST_F(ReportLoop, NothingAPageDrawsReachesItsFooter) {
    struct Case {
        const char* what;
        bool cells, total, separator;
    } cases[] = {
        {"page totals", false, true, false},
        {"records separated, no totals", false, false, true},
        {"cells with totals", true, true, false},
        {"cells without totals", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device = std::make_shared<FakeDevice>();
        device->lineHeight = 20;
        Records(std::vector<std::pair<std::string, int>>(300, {"East", 1}));
        RptBegin({}, {}, Lines({"Footer"}), {}, {}, false, {}, {}, false, false, {}, device);
        RptAddColumn(Lines({"Region"}), 0,
                     std::vector<DataCallback>{[this] { return source->Field(1); }}, 8);
        RptAddColumn(Lines({"Amount"}), 0,
                     std::vector<DataCallback>{[this] { return source->Field(2); }}, 8,
                     std::nullopt, {}, c.total);
        auto r = RptEnd();
        if (c.cells) r->CellView();
        r->lSeparator = r->lSeparator || c.separator;
        r->Activate();
        const auto footers = device->Find("Footer");
        ASSERT_GE(footers.size(), 3u);
        for (const auto& footer : footers) {
            for (const auto& line : device->lines) {
                if (line.page == footer.page) {
                    EXPECT_LT(std::max(line.top, line.bottom), footer.row)
                        << "page " << footer.page;
                }
            }
            for (const auto& text : device->texts) {
                if (text.page == footer.page && text.text != "Footer") {
                    EXPECT_LE(text.row + 20, footer.row) << text.text << " on page " << footer.page;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tp::test
