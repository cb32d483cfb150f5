// The report's drawing primitives: Say and its running position, margins, boxes, separators,
// shading and grids.
#include "report/report_state_p.h"
#include "report_fixture.h"

namespace tp::test {
namespace {

// Two columns laid out: column 1 at x 1045 and 100 wide, column 2 at x 1155 and 200 wide.
class ReportSay : public ReportTest {
  protected:
    void SetUp() override {
        ReportTest::SetUp();
        r = Make();
        Column(*r, 10);
        Column(*r, 20);
        r->Stabilize();
        ASSERT_EQ(r->aCols, (std::vector<double>{1045, 1155}));
        r->nRow = 500;
    }
    std::shared_ptr<TReport> r;
};

TEST_F(ReportSay, AlignmentCodesPlaceTextAndCarryTheRunningPosition) {
    struct Step {
        int column;
        Value text;
        int font, pad;
        double x;
        double anchor;
        TextAlign align;
        double running;
    } steps[] = {
        {1, Value("Total"), 1, 1, 0, 1045, TextAlign::Left, 1095},
        {1, Value("abc"), 1, 6, 0, 1095, TextAlign::Left, 1125},    // continues right after "Total"
        {2, Value("abc"), 1, 2, 0, 1355, TextAlign::Right, 1385},   // right edge of column 2
        {2, Value("abc"), 1, 3, 0, 1255, TextAlign::Centre, 1285},  // centre of column 2
        {1, Value("x"), 2, 7, 300, 300, TextAlign::Left,
         310},  // starts at 300 (font 2 is font 1 here)
        {1, Value("yz"), 1, 6, 0, 310, TextAlign::Left, 330},  // and goes on from there
        {1, Value("x"), 1, 1, 250, 250, TextAlign::Left,
         260},  // an explicit x replaces the column's
        {9, Value(12.5), 5, 1, 0, 1045, TextAlign::Left, 1085},  // out of range: column 1, font 1
        {1, Value("   "), 1, 1, 0, 1045, TextAlign::Left,
         0},  // blank text: the position falls back
        {1, Value("z"), 1, 4, 0, 1045, TextAlign::Left, 1055},  // any other code is left
    };
    for (const Step& s : steps) {
        device->texts.clear();
        r->Say(s.column, s.text, s.font, s.pad, std::nullopt, s.x);
        ASSERT_EQ(device->texts.size(), 1u);
        const auto& t = device->texts[0];
        EXPECT_EQ(t.text, ToText(s.text));
        EXPECT_EQ(t.col, s.anchor) << ToText(s.text) << " code " << s.pad;
        EXPECT_EQ(t.align, s.align) << ToText(s.text) << " code " << s.pad;
        EXPECT_EQ(t.row, 500);
        EXPECT_EQ(t.width, 0);  // no clipping
        EXPECT_EQ(SayPosition(), s.running) << ToText(s.text) << " code " << s.pad;
    }
}

TEST_F(ReportSay, TheRunningPositionIsSharedByAllReports) {
    auto other = Make();
    Column(*other, 3);
    other->Stabilize();
    r->Say(1, Value("Total"), 1, 1);
    device->texts.clear();
    other->Say(1, Value("go on"), 1, 6, 100);
    ASSERT_EQ(device->texts.size(), 1u);
    EXPECT_EQ(device->texts[0].col, 1095);
    EXPECT_EQ(device->texts[0].row, 100);
}

// Measuring a text costs as much as printing it: a piece placed at its own x is measured only
// when a continued piece needs to know where it ended, and a report that ends measures what is
// still owed while its fonts and device stand.
TEST_F(ReportSay, TextIsMeasuredOnlyWhenAPieceContinuesIt) {
    const int before = device->widthsMeasured;
    r->Say(1, Value("ab"), 1, 7, std::nullopt, 300);
    r->Say(1, Value("cd"), 1, 7, std::nullopt, 400);
    EXPECT_EQ(device->widthsMeasured, before);
    r->Say(1, Value("ef"), 1, 6);
    EXPECT_EQ(device->widthsMeasured, before + 1);
    EXPECT_EQ(device->texts.back().col, 420);

    r->Say(1, Value("Total"), 1, 1);
    r->End();
    EXPECT_EQ(SayPosition(), 1095);
}

TEST_F(ReportSay, MarginsTakeInchesOrCentimetres) {
    struct Case {
        double value;
        int side, unit;
        double left, right, top, bottom;
    } cases[] = {
        {2.54, 1, 2, 300, 60, 60, 60},  // one inch
        {1, 2, 1, 60, 300, 60, 60},    {0.5, 4, 1, 60, 60, 150, 60},
        {0.25, 5, 1, 60, 60, 60, 75},  {0.5, 3, 1, 60, 60, 60, 60},  // not a side: nothing changes
    };
    for (const Case& c : cases) {
        SetUp();
        r->Margin(c.value, c.side, c.unit);
        EXPECT_EQ(r->nLeftMargin, c.left);
        EXPECT_EQ(r->nRightMargin, c.right);
        EXPECT_EQ(r->nTopMargin, c.top);
        EXPECT_EQ(r->nDnMargin, c.bottom);
        EXPECT_FALSE(r->lStable);
    }
}

TEST_F(ReportSay, BoxesAndLinesArePlacedInInchesOrCentimetres) {
    r->Box(1, 1, 2, 3);
    r->Line(2.54, 0, 5.08, 2.54, 1, 2);
    ASSERT_EQ(device->lines.size(), 2u);
    const auto& box = device->lines[0];
    EXPECT_EQ(box.top, 300);
    EXPECT_EQ(box.left, 300);
    EXPECT_EQ(box.bottom, 600);
    EXPECT_EQ(box.right, 900);
    const auto& line = device->lines[1];
    EXPECT_DOUBLE_EQ(line.top, 300);
    EXPECT_DOUBLE_EQ(line.left, 0);
    EXPECT_DOUBLE_EQ(line.bottom, 600);
    EXPECT_DOUBLE_EQ(line.right, 300);
}

TEST_F(ReportSay, TheSeparatorBandIsFourPenWidths) {
    struct Case {
        int pen;
        double band;
    } cases[] = {{1, 16}, {5, 4 * 300.0 / 72}};  // pen 1, or the horizontal pen
    for (const Case& c : cases) {
        SetUp();
        r->StartPage();
        r->lFirstRow = false;
        const double before = r->nRow;
        device->lines.clear();
        r->Separator(c.pen);
        EXPECT_DOUBLE_EQ(r->nRow - before, c.band);
        EXPECT_EQ(device->lines.size(), 2u);  // one rule per column
    }
}

TEST_F(ReportSay, ShadingAndGridsCoverOnlyTheirColumns) {
    r->Grid();
    r->Shadow();
    EXPECT_TRUE(device->lines.empty());
    EXPECT_TRUE(device->fills.empty());

    r->aColumns[1]->lShadow = true;
    r->aColumns[1]->lGrid = true;
    r->Stabilize();
    r->nRow = 500;
    r->Shadow(50);
    ASSERT_EQ(device->fills.size(), 1u);
    // Widened by twice the column's pen width (4) on each side for a grid column.
    EXPECT_EQ(device->fills[0].rect, (std::array<double, 4>{500, 1147, 550, 1363}));
    r->Grid(50);
    ASSERT_EQ(device->lines.size(), 2u);
    EXPECT_EQ(device->lines[0].left, 1155 - 5);  // the middle of the gap
    EXPECT_EQ(device->lines[1].left, 1355 + 5);
    EXPECT_EQ(device->lines[0].bottom, 550);
}

TEST_F(ReportSay, SmallOperations) {
    r->SetTxtColor(255, 1);
    r->SetTxtColor(65280, 0);  // no such font
    r->SetTxtColor(65280, 2);
    r->SetTxtColor(std::nullopt, 1);
    EXPECT_EQ(r->aClrText, std::vector<Color>{255});

    r->SetPenColor(std::nullopt);
    EXPECT_DOUBLE_EQ(r->nPenHorzWidth, 300.0 / 72);
    r->SetPenColor(255);
    EXPECT_EQ(r->nPenHorzWidth, 4);
    EXPECT_EQ(r->oPenHorz->nColor, 255u);

    EXPECT_DOUBLE_EQ(r->PhyWidth(), 2500.0 / 300);
    EXPECT_DOUBLE_EQ(r->PhyHeight(2), 3100.0 / 300 * 2.54);

    r->CellView();
    EXPECT_TRUE(r->lJoin && r->lSeparator && r->lBoxOnTotal);
    EXPECT_TRUE(r->aColumns[0]->lGrid && r->aColumns[1]->lGrid);

    auto first = TRColumn::New();
    EXPECT_EQ(r->InsColumn(first, 1), first);
    ASSERT_EQ(r->aColumns.size(), 3u);
    EXPECT_EQ(r->aColumns[0], first);
    r->DelColumn(1);
    r->DelColumn(7);  // no such column
    EXPECT_EQ(r->aColumns.size(), 2u);
}

}  // namespace
}  // namespace tp::test
