#include <gtest/gtest.h>

#include <string>

#include "plaintext/page_layout_p.h"

namespace tp::plaintext {
namespace {

constexpr double kPt = 72 / 25.4;  // points a millimetre

// A sheet of `width` by `height` millimetres, the printer leaving `margin` on every side.
Sheet SheetMm(double width, double height, double margin = 4.2333) {
    return {width * kPt, height * kPt, margin * kPt, margin * kPt, margin * kPt, margin * kPt};
}

// Liberation Mono's figures.
constexpr FaceFigures kMono{0.6001, 1.1328};

PageLayout Laid(const Sheet& sheet, const LayoutRequest& request, FaceFigures face = kMono) {
    PageLayout layout = Arrange(sheet, request, face);
    Frame(layout, request, layout.fontSize * face.advance, layout.fontSize * face.lineHeight);
    return layout;
}

TEST(PlainTextPageLayout, PapersHoldTheirLines) {
    struct Case {
        const char* why;
        Sheet sheet;
        int leastCells;
        int leastRows;
    } cases[] = {
        {"A4 portrait: 80 characters and 60 lines at least", SheetMm(210, 297), 80, 60},
        {"A4 landscape: a line of 120 characters", SheetMm(297, 210), 120, 40},
        {"US Letter", SheetMm(215.9, 279.4), 80, 60},
        {"A5: a small paper prints too", SheetMm(148, 210), 55, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const PageLayout layout = Laid(c.sheet, {});
        EXPECT_EQ(layout.fontSize, kDefaultFontSize);
        EXPECT_GE(layout.cells, c.leastCells);
        EXPECT_GE(layout.rows, c.leastRows);
        // Every cell stays within the margins.
        EXPECT_LE(layout.textLeft + layout.cells * layout.cellWidth, layout.textRight + 1e-6);
        EXPECT_LE(layout.textTop + layout.rows * layout.lineHeight,
                  layout.pageHeight - layout.margin + 1e-6);
    }
}

TEST(PlainTextPageLayout, SizesChosenToFit) {
    // Two columns of 80 characters on landscape A4, the frame between them.
    LayoutRequest columns;
    columns.columns = 2;
    PageLayout two = Laid(SheetMm(297, 210), columns);
    EXPECT_LT(two.fontSize, kDefaultFontSize);
    EXPECT_TRUE(two.fitted);
    EXPECT_EQ(two.cells, kColumnCharacters);
    ASSERT_EQ(two.columnLeft.size(), 2u);
    ASSERT_EQ(two.frameLines.size(), 1u);
    EXPECT_GT(two.frameLines[0], two.columnLeft[0] + two.columnWidth);
    EXPECT_LT(two.frameLines[0], two.columnLeft[1]);

    // Characters a line asked for, line numbers besides.
    LayoutRequest perLine;
    perLine.charsPerLine = 132;
    perLine.numberCells = 5;
    const PageLayout wide = Laid(SheetMm(210, 297), perLine);
    EXPECT_EQ(wide.cells, 132 + 5);

    // A size asked for wins, columns or not; a column too wide for 80 at the default size
    // keeps the default.
    LayoutRequest sized = columns;
    sized.fontSize = 12;
    EXPECT_EQ(Laid(SheetMm(297, 210), sized).fontSize, 12);
    LayoutRequest onA3 = columns;
    EXPECT_EQ(Laid(SheetMm(420, 297), onA3).fontSize, kDefaultFontSize);
}

TEST(PlainTextPageLayout, PagesMadeSmallerOntoOneSheet) {
    LayoutRequest two;
    two.nUp = 2;
    // Two portrait A4 pages side by side on a landscape sheet, each at 1/sqrt(2).
    const PageLayout side = Laid(SheetMm(297, 210), two);
    ASSERT_EQ(side.pageSlots.size(), 2u);
    EXPECT_NEAR(side.pageWidth, 210 * kPt, 1e-6);
    EXPECT_NEAR(side.pageHeight, 297 * kPt, 1e-6);
    EXPECT_NEAR(side.pageSlots[0].scale, 0.7071, 1e-3);
    EXPECT_NEAR(side.pageSlots[1].x, 148.5 * kPt, 0.1);  // centred in its half
    EXPECT_EQ(side.pageSlots[0].y, side.pageSlots[1].y);
    ASSERT_EQ(side.sheetLines.size(), 1u);
    EXPECT_NEAR(side.sheetLines[0][0], 148.5 * kPt, 1e-6);
    // The page is laid out as a whole page is: as many characters a line.
    EXPECT_EQ(side.cells, Laid(SheetMm(210, 297), {}).cells);

    // Landscape pages one above the other on a portrait sheet.
    const PageLayout stacked = Laid(SheetMm(210, 297), two);
    EXPECT_NEAR(stacked.pageWidth, 297 * kPt, 1e-6);
    EXPECT_NEAR(stacked.pageSlots[1].y, 148.5 * kPt, 0.1);
    EXPECT_EQ(stacked.pageSlots[0].x, stacked.pageSlots[1].x);

    LayoutRequest four;
    four.nUp = 4;
    const PageLayout quarter = Laid(SheetMm(210, 297), four);
    ASSERT_EQ(quarter.pageSlots.size(), 4u);
    EXPECT_NEAR(quarter.pageSlots[3].scale, 0.5, 1e-9);
    EXPECT_NEAR(quarter.pageSlots[3].x, 105 * kPt, 1e-6);
    EXPECT_NEAR(quarter.pageSlots[3].y, 148.5 * kPt, 1e-6);
    EXPECT_EQ(quarter.sheetLines.size(), 2u);
}

TEST(PlainTextPageLayout, MarginsHoldWhatThePrinterCannotPrintOn) {
    // A printer leaving 15 mm: the margin grows to it, on a page made smaller by as much more.
    const PageLayout whole = Laid(SheetMm(210, 297, 15), {});
    EXPECT_NEAR(whole.margin, 15 * kPt, 1e-6);
    LayoutRequest two;
    two.nUp = 2;
    const PageLayout half = Laid(SheetMm(297, 210, 15), two);
    EXPECT_NEAR(half.margin * half.pageSlots[0].scale, 15 * kPt, 1e-6);
}

TEST(PlainTextPageLayout, HeaderAndFooterTakeTheirLines) {
    LayoutRequest bare;
    bare.header = false;
    LayoutRequest both;
    both.footer = true;
    const PageLayout none = Laid(SheetMm(210, 297), bare);
    const PageLayout furnished = Laid(SheetMm(210, 297), both);
    EXPECT_EQ(none.textTop, none.margin);
    EXPECT_EQ(furnished.headerTop, furnished.margin);
    EXPECT_GT(furnished.headerRule, furnished.headerTop + furnished.lineHeight);
    EXPECT_LT(furnished.headerRule, furnished.textTop);
    EXPECT_EQ(none.rows - furnished.rows, 3);
    EXPECT_GT(furnished.footerRule, furnished.textTop + furnished.rows * furnished.lineHeight);
    EXPECT_LT(furnished.footerRule, furnished.footerTop);
}

TEST(PlainTextPageLayout, RowsFlowDownColumnsThenPages) {
    RowFlow flow(2, 2);
    std::string shown;
    auto next = [&] {
        const RowFlow::Place p = flow.Next();
        shown += (p.newPage ? " *" : " ") + std::to_string(p.page) + "." +
                 std::to_string(p.column) + "." + std::to_string(p.row);
    };
    flow.FormFeed();  // nothing printed yet: no empty page
    for (int i = 0; i < 5; ++i) next();
    EXPECT_EQ(shown, " *1.0.0 1.0.1 1.1.0 1.1.1 *2.0.0");
    shown.clear();
    flow.FormFeed();
    flow.FormFeed();  // a second one on the new page's nothing adds no page
    next();
    EXPECT_EQ(shown, " *3.0.0");
    // A form feed after a full page breaks it once.
    next();
    next();
    next();
    flow.FormFeed();
    shown.clear();
    next();
    EXPECT_EQ(shown, " *4.0.0");
    EXPECT_EQ(flow.Pages(), 4);
}

TEST(PlainTextPageLayout, FurnitureParts) {
    struct Case {
        std::string text, left, centre, right;
    } cases[] = {
        {"a|b|c", "a", "b", "c"}, {"{file}", "{file}", "", ""}, {"|{file}|", "", "{file}", ""},
        {"a|b", "a", "b", ""},    {"a|b|c|d", "a", "b", "c|d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parts = FurnitureParts(c.text);
        EXPECT_EQ(parts[0], c.left);
        EXPECT_EQ(parts[1], c.centre);
        EXPECT_EQ(parts[2], c.right);
    }
}

}  // namespace
}  // namespace tp::plaintext
