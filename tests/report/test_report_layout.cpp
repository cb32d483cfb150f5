#include <gtest/gtest.h>

#include "report/report_layout_p.h"

namespace tp::layout {
namespace {

TEST(ReportLayout, BodyMarginCentresBetweenMarginsUnlessPlaced) {
    struct Case {
        double page, left, right, body, cargo, margin;
    } cases[] = {
        {2400, 45, 60, 2000, 0, 192},    // INT((2295 − 2000) / 2) + 45
        {2400, 45, 60, 2000, 250, 250},  // the application places the body
        {2400, 45, 60, 2350, 0, 45},     // wider than the margins allow: at the left margin
        {2400, 45, 60, 2400, 0, 45},     // as wide as the page
        {2400, 60, 60, 2001, 0, 199},    // INT(279 / 2) + 60: a half pixel is dropped
        {100, 0, 0, 90, 0, 5},           // a text page of 100 characters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BodyMargin(c.page, c.left, c.right, c.body, c.cargo), c.margin)
            << c.page << " " << c.body << " " << c.cargo;
    }
}

TEST(ReportLayout, ColumnsFollowTheirNeighbourOrAFixedX) {
    const std::vector<ColumnSpan> columns = {{0, 100}, {0, 50}, {1000, 80}, {0, 20}};
    const std::vector<double> xs = ColumnPositions(192, columns, 10);
    EXPECT_EQ(xs, (std::vector<double>{192, 302, 1000, 1090}));
    // A fixed x on the first column wins over the margin.
    EXPECT_EQ(ColumnPositions(192, {{40, 10}, {0, 10}}, 5), (std::vector<double>{40, 55}));
}

TEST(ReportLayout, BodyWidthIsColumnsAndGapsOrTheWidestLineSet) {
    EXPECT_EQ(BodyWidth({{0, 100}, {0, 50}, {0, 30}}, 10, {0, 0, 0}), 200);
    EXPECT_EQ(BodyWidth({{0, 100}, {0, 50}}, 10, {400, 0, 120}), 400);
    EXPECT_EQ(BodyWidth({}, 10, {0}), 0);
}

TEST(ReportLayout, BottomRowKeepsRoomForTotalsOrSeparator) {
    struct Case {
        bool total, separator, boxOnTotal;
        double bottom, last;
    } cases[] = {
        // page 3000, footer 50, margin 60, data 50, line 50, pen 4.5
        {false, false, false, 2890, 2890},
        {true, false, false, 2790, 2765},
        {false, true, false, 2845, 2800},
        {true, true, false, 2790, 2765},  // with totals the separator needs no room of its own
        {true, false, true, 2740, 2665},
    };
    for (const Case& c : cases) {
        PageFloor f{3000, 50, 60, 50, 50, 4.5, c.total, c.separator, c.boxOnTotal};
        const double bottom = BottomRow(f);
        EXPECT_DOUBLE_EQ(bottom, c.bottom) << c.total << c.separator << c.boxOnTotal;
        EXPECT_DOUBLE_EQ(LastDataRow(f, bottom), c.last) << c.total << c.separator << c.boxOnTotal;
    }
    EXPECT_EQ(FirstDataRow(100, 50, 2, 2, 150), 350);
    EXPECT_EQ(FirstDataRow(100, 50, 0, 0, 150), 250);
}

// The room the Part's figures keep is a guess from the line heights; a thick rule or fonts made
// smaller to fit the page need more, and then the page's end must not run into the footer: the
// last rule, the totals line and the footer's text never share a row.
TEST(ReportLayout, BottomRowKeepsWhatThePageEndDraws) {
    struct Case {
        const char* what;
        bool total, boxOnTotal, closingRule;
        double rule, line, data;
        double pageEnd, bottom;
    } cases[] = {
        // page 3000, footer 50, margin 60: the footer starts at row 2890
        {"totals, lines as tall as the rule", true, false, false, 50, 50, 50, 100, 2790},
        {"totals under a thick rule", true, false, false, 80, 40, 40, 120, 2770},
        {"a data font taller than the standard one", true, false, false, 80, 40, 60, 140, 2750},
        {"totals boxed by two thick rules", true, true, false, 80, 40, 40, 200, 2690},
        {"no totals, the closing rule of a table", false, false, true, 80, 40, 40, 80, 2810},
        {"no totals, no rule", false, false, false, 80, 40, 40, 0, 2890},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double end =
            PageEndHeight(c.total, c.boxOnTotal, c.closingRule, c.rule, c.line, c.data);
        EXPECT_DOUBLE_EQ(end, c.pageEnd);
        PageFloor f{3000, 50, 60, c.data, c.line, 4.5, c.total, c.closingRule, c.boxOnTotal, end};
        EXPECT_DOUBLE_EQ(BottomRow(f), c.bottom);
        EXPECT_LE(BottomRow(f) + end, 2890);
    }
}

TEST(ReportLayout, PageBreakDecisions) {
    // A line that would reach the bottom row goes to the next page, even when it only touches it.
    EXPECT_TRUE(BreaksBeforeLine(950, 50, 1000));
    EXPECT_FALSE(BreaksBeforeLine(949, 50, 1000));
    struct Case {
        bool tagPrint;
        double row;
        bool need;
    } cases[] = {
        {false, 949, false}, {false, 950, true},  // the next standard line would reach it
        {true, 950, false},  {true, 999, false}, {true, 1000, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NeedNewPage(c.tagPrint, c.row, 50, 1000), c.need) << c.tagPrint << " " << c.row;
}

TEST(ReportLayout, PrinterRulesKeepTheFractionOfADoubleRule) {
    const double pen = 300.0 / 72;  // a 1-point pen at 300 pixels per inch: 4.1666…
    struct Case {
        RuleStyle style;
        RulePosition position;
        double height;
        std::vector<double> rows;
        double gridTop, gridHeight;
    } cases[] = {
        {RuleStyle::Single, RulePosition::Closing, 41, {20}, 0, 20},
        {RuleStyle::Single, RulePosition::Opening, 41, {20}, 20, 20},
        {RuleStyle::Single, RulePosition::Crossing, 41, {20}, 0, 41},
        {RuleStyle::Double, RulePosition::Closing, 10 * pen, {16, 25}, 0, 25},
        {RuleStyle::Double, RulePosition::Opening, 10 * pen, {16, 25}, 16, 25},
        {RuleStyle::Double, RulePosition::Crossing, 10 * pen, {16, 25}, 0, 10 * pen},
        {RuleStyle::None, RulePosition::Closing, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        const RuleBand band = PrinterRule(c.style, c.position, pen);
        EXPECT_DOUBLE_EQ(band.height, c.height);
        EXPECT_EQ(band.rows, c.rows);
        EXPECT_DOUBLE_EQ(band.gridTop, c.gridTop);
        EXPECT_DOUBLE_EQ(band.gridHeight, c.gridHeight);
    }
    EXPECT_NE(PrinterRule(RuleStyle::Double, RulePosition::Closing, pen).height, 41);
}

TEST(ReportLayout, TextRulesUseTheBoxDrawingCodePage) {
    struct Case {
        RuleStyle style;
        RulePosition position;
        unsigned char fill, middle, left, right;
    } cases[] = {
        {RuleStyle::Single, RulePosition::Closing, 0xC4, 0xC1, 0xC0, 0xD9},
        {RuleStyle::Single, RulePosition::Opening, 0xC4, 0xC2, 0xDA, 0xBF},
        {RuleStyle::Single, RulePosition::Crossing, 0xC4, 0xC5, 0xC3, 0xB4},
        {RuleStyle::Double, RulePosition::Closing, 0xCD, 0xCF, 0xD4, 0xBE},
        {RuleStyle::Double, RulePosition::Opening, 0xCD, 0xD1, 0xD5, 0xB8},
        {RuleStyle::Double, RulePosition::Crossing, 0xCD, 0xD8, 0xC6, 0xB5},
    };
    for (const Case& c : cases) {
        const RuleChars chars = TextRule(c.style, c.position);
        EXPECT_EQ(static_cast<unsigned char>(chars.fill), c.fill);
        EXPECT_EQ(static_cast<unsigned char>(chars.middle), c.middle);
        EXPECT_EQ(static_cast<unsigned char>(chars.left), c.left);
        EXPECT_EQ(static_cast<unsigned char>(chars.right), c.right);
    }
}

TEST(ReportLayout, AlignmentWordsAreExact) {
    struct Case {
        const char* word;
        int fallback, code;
    } cases[] = {
        {"LEFT", 3, 1},   {"RIGHT", 1, 2},  {"CENTER", 1, 3}, {"CENTERED", 1, 3},
        {"center", 3, 3}, {"center", 1, 1}, {"", 1, 1},       {"LEFT ", 3, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(AlignCode(c.word, c.fallback), c.code) << c.word;
}

// The numeric codes of the public operations become the one alignment, unit and side the device
// takes; a code outside them is none, never a wrong one.
TEST(ReportLayout, CodesBecomeAlignmentsUnitsAndSides) {
    const std::pair<int, std::optional<TextAlign>> aligns[] = {
        {1, TextAlign::Left}, {2, TextAlign::Right}, {3, TextAlign::Centre},
        {0, std::nullopt},    {4, std::nullopt},     {-1, std::nullopt}};
    for (const auto& [code, align] : aligns) {
        EXPECT_EQ(AlignOfCode(code), align) << code;
        if (align) {
            EXPECT_EQ(CodeOfAlign(*align), code);
        }
    }
    const std::pair<int, std::optional<Side>> sides[] = {{1, Side::Left},   {2, Side::Right},
                                                         {3, std::nullopt}, {4, Side::Top},
                                                         {5, Side::Bottom}, {0, std::nullopt}};
    for (const auto& [code, side] : sides) EXPECT_EQ(SideOfCode(code), side) << code;
    EXPECT_DOUBLE_EQ(InchesOf(2.54, UnitOfCode(2)), 1.0);
    EXPECT_DOUBLE_EQ(InchesOf(2.54, UnitOfCode(1)), 2.54);
    EXPECT_DOUBLE_EQ(InchesOf(2.54, UnitOfCode(0)), 2.54);

    // A text 41 pixels wide in the cell from 100 across 300 (halves in whole pixels).
    EXPECT_DOUBLE_EQ(AlignedLeft(TextAlign::Left, CellSpan{100, 300}, 41, Halving::Whole), 100);
    EXPECT_DOUBLE_EQ(AlignedLeft(TextAlign::Right, CellSpan{100, 300}, 41, Halving::Whole), 359);
    EXPECT_DOUBLE_EQ(AlignedLeft(TextAlign::Centre, CellSpan{100, 301}, 41, Halving::Whole), 230);
}

}  // namespace
}  // namespace tp::layout
