// Page and line flow, page breaks and the callbacks' re-entrancy guards.
#include "report/report_state_p.h"
#include "report_fixture.h"

namespace tp::test {
namespace {

// A laid-out report whose first page has started: lines are 50 high, the bottom row is 1000.
class ReportFlow : public ReportTest {
  protected:
    void SetUp() override {
        ReportTest::SetUp();
        r = Make();
        Column(*r, 5);
        r->Stabilize();
        ASSERT_TRUE(r->lStable);
        r->nBottomRow = 1000;
        r->StartPage();
    }
    std::shared_ptr<TReport> r;
};

TEST_F(ReportFlow, ALineThatWouldReachTheBottomRowGoesToTheNextPage) {
    struct Case {
        double row;
        int page;
    } cases[] = {{949, 1}, {950, 2}, {990, 2}};
    for (const Case& c : cases) {
        SetUp();
        r->nRow = c.row;
        r->StartLine(50);
        EXPECT_EQ(r->nPage, c.page) << c.row;
        if (c.page == 2) {
            EXPECT_DOUBLE_EQ(r->nRow, r->nTitleRow + 2 * (10 * 300.0 / 72) + 50);
        }
    }
}

TEST_F(ReportFlow, StartLineOfHeightZeroDoesNothing) {
    int calls = 0;
    r->bStartLine = [&](TReport&) { ++calls; };
    r->nRow = 999;
    r->StartLine(0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(r->nPage, 1);
    r->StartLine();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r->nPage, 2);
}

TEST_F(ReportFlow, LineEndPageBreakDependsOnTagPrintAndForcedPageEnds) {
    struct Case {
        bool tagPrint, endPgDone;
        double rowBefore;
        int page;
        bool endPgDoneAfter;
    } cases[] = {
        {false, false, 899, 1, false},  // 949 + 50 < 1000
        {false, false, 900, 2, false},  // 950 + 50 reaches it
        {true, false, 900, 1, false},   // tagged text: only the row itself counts
        {true, false, 950, 2, false},
        {false, true, 900, 1, true},  // the caller just forced a page end
        {true, true, 960, 1, true},
        {false, true, 20, 1, false},  // a line end high on the page clears it (row 70 < 90)
    };
    for (const Case& c : cases) {
        SetUp();
        r->lTagPrint = c.tagPrint;
        r->lEndPgDone = c.endPgDone;
        r->nRow = c.rowBefore;
        r->EndLine(50);
        EXPECT_EQ(r->nPage, c.page) << c.tagPrint << c.endPgDone << " " << c.rowBefore;
        EXPECT_EQ(r->lEndPgDone, c.endPgDoneAfter)
            << c.tagPrint << c.endPgDone << " " << c.rowBefore;
    }
}

TEST_F(ReportFlow, AfterAForcedPageEndTheNextLineStartBreaks) {
    r->lEndPgDone = true;
    r->nRow = 960;
    r->EndLine(50);
    EXPECT_EQ(r->nPage, 1);
    EXPECT_EQ(r->nRow, 1010);
    r->StartLine(50);
    EXPECT_EQ(r->nPage, 2);
}

TEST_F(ReportFlow, AFinalPageEndStartsNoNewPage) {
    r->lFinish = true;
    r->EndPage();
    EXPECT_EQ(r->nPage, 1);
    EXPECT_EQ(device->events, (std::vector<std::string>{"start 1", "end 1"}));
}

TEST_F(ReportFlow, NewLineOnTheFirstLineOfAPageDoesNotAdvance) {
    const double top = r->nRow;
    r->NewLine();
    EXPECT_EQ(r->nRow, top);
    r->EndLine();
    r->NewLine();
    EXPECT_EQ(r->nRow, top + 100);
    r->BackLine(2);
    EXPECT_EQ(r->nRow, top);
}

TEST_F(ReportFlow, APageEndCallbackThatEndsAPageDoesNotSeeItsCallbacksAgain) {
    int endPage = 0, postPage = 0;
    r->bEndPage = [&](TReport& rep) {
        ++endPage;
        rep.EndPage();
    };
    r->bPostPage = [&](TReport&) { ++postPage; };
    r->EndPage();
    EXPECT_EQ(endPage, 1);
    EXPECT_EQ(postPage, 1);  // the nested page end ran without its callbacks
    EXPECT_EQ(r->nPage, 3);  // one extra page end, each starting the next page
    EXPECT_EQ(device->pagesEnded, 2);
    EXPECT_FALSE(IsGuardSet(ReportGuard::PageEnd));
}

TEST_F(ReportFlow, ARecordMoveCallbackThatMovesIsNotCalledAgain) {
    int changes = 0;
    long moves = 0;
    r->bSkip = [&](long n) {
        moves += n;
        return Value(true);
    };
    r->bChange = [&](TReport& rep) {
        ++changes;
        rep.Skip(1);
    };
    const Value result = r->Skip(1);
    EXPECT_EQ(result, Value(true));  // the replacing move's result is Skip's
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(r->nCounter, 2);
}

TEST_F(ReportFlow, AGuardIsClearedWhenItsCallbackThrows) {
    r->bStartLine = [](TReport&) { throw std::runtime_error("callback failed"); };
    EXPECT_THROW(r->StartLine(), std::runtime_error);
    EXPECT_FALSE(IsGuardSet(ReportGuard::LineStart));
}

TEST_F(ReportFlow, LineCallbacksComeLastAtStartAndFirstAtEnd) {
    std::vector<double> rows;
    r->bStartLine = [&](TReport& rep) { rows.push_back(rep.nRow); };
    r->bEndLine = [&](TReport& rep) { rows.push_back(rep.nRow); };
    const double top = r->nRow;
    r->StartLine();
    r->EndLine();
    EXPECT_EQ(rows, (std::vector<double>{top, top}));
    EXPECT_EQ(r->nRow, top + 50);
    EXPECT_FALSE(r->lFirstRow);
}

TEST_F(ReportFlow, ADoubleRuleLeavesTheRowFractional) {
    // The column titles sit between two double rules of 10 pen widths each.
    const double band = 10 * 300.0 / 72;
    EXPECT_DOUBLE_EQ(r->nRow, r->nTitleRow + band + 50 + band);
    EXPECT_NE(r->nRow, static_cast<int>(r->nRow));
    // Both rules of each double rule are drawn at whole rows.
    ASSERT_EQ(device->lines.size(), 4u);
    EXPECT_EQ(device->lines[0].top, r->nTitleRow + 16);
    EXPECT_EQ(device->lines[1].top, r->nTitleRow + 25);
}

}  // namespace
}  // namespace tp::test
