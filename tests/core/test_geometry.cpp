#include <gtest/gtest.h>

#include "core/geometry.h"

namespace tp {
namespace {

struct GeometryCase {
    const char* name;
    PageGeometry page;
    int horzRes, vertRes, offsetX, offsetY, physicalWidth, physicalHeight;
    double horzSizeMm, vertSizeMm;
};

TEST(PageGeometry, PixelFiguresAreWholePixelsAndSizesExactMillimetres) {
    const GeometryCase cases[] = {
        {"letter at 600 ppi, 1/6 inch margins",
         {600, 600, 215.9, 279.4, 4.2333, 4.2333, 4.2333, 4.2333},
         4900,
         6400,
         100,
         100,
         5100,
         6600,
         207.4333,
         270.9333},
        {"A4 at 300 ppi, quarter-inch margins",
         {300, 300, 210, 297, 6.35, 6.35, 6.35, 6.35},
         2330,
         3358,
         75,
         75,
         2480,
         3508,
         197.2733,
         284.3107},
        {"uneven margins keep the printable area inside the paper",
         {600, 600, 215.9, 279.4, 10, 5, 0, 20},
         4864,
         6010,
         236,
         118,
         5100,
         6600,
         205.9093,
         254.4233},
        {"no margins", {72, 72, 100, 50, 0, 0, 0, 0}, 283, 142, 0, 0, 283, 142, 99.8361, 50.0944},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PageGeometry& g = c.page;
        EXPECT_EQ(g.horzRes(), c.horzRes);
        EXPECT_EQ(g.vertRes(), c.vertRes);
        EXPECT_EQ(g.offsetX(), c.offsetX);
        EXPECT_EQ(g.offsetY(), c.offsetY);
        EXPECT_EQ(g.physicalWidth(), c.physicalWidth);
        EXPECT_EQ(g.physicalHeight(), c.physicalHeight);
        EXPECT_NEAR(g.horzSizeMm(), c.horzSizeMm, 1e-3);
        EXPECT_NEAR(g.vertSizeMm(), c.vertSizeMm, 1e-3);
        // The pixel figures of a page add up across and down.
        EXPECT_LE(g.offsetX() + g.horzRes(), g.physicalWidth());
        EXPECT_LE(g.offsetY() + g.vertRes(), g.physicalHeight());
    }
}

TEST(PageGeometry, CapabilitiesByTheNumbersApplicationsPass) {
    const PageGeometry g{600, 600, 215.9, 279.4, 4.2333, 4.2333, 4.2333, 4.2333};
    EXPECT_NEAR(g.capability(4), 207.4333, 1e-3);
    EXPECT_NEAR(g.capability(6), 270.9333, 1e-3);
    EXPECT_EQ(g.capability(8), 4900);
    EXPECT_EQ(g.capability(10), 6400);
    EXPECT_EQ(g.capability(88), 600);
    EXPECT_EQ(g.capability(90), 600);
    EXPECT_EQ(g.capability(110), 5100);
    EXPECT_EQ(g.capability(111), 6600);
    EXPECT_EQ(g.capability(112), 100);
    EXPECT_EQ(g.capability(113), 100);
    EXPECT_EQ(g.capability(12), 0);
    EXPECT_EQ(g.capability(-1), 0);
}

TEST(PageGeometry, TurnedPaperExchangesWidthAndHeightWithTheirMargins) {
    const PageGeometry portrait{600, 300, 215.9, 279.4, 10, 5, 0, 20};
    const PageGeometry landscape = portrait.turned();
    EXPECT_EQ(portrait.orientation(), Orientation::Portrait);
    EXPECT_EQ(landscape.orientation(), Orientation::Landscape);
    EXPECT_EQ(landscape.horzRes(), portrait.vertRes());
    EXPECT_EQ(landscape.vertRes(), portrait.horzRes());
    EXPECT_EQ(landscape.offsetX(), portrait.offsetY());
    EXPECT_EQ(landscape.offsetY(), portrait.offsetX());
    EXPECT_EQ(landscape.physicalWidth(), portrait.physicalHeight());
    EXPECT_DOUBLE_EQ(landscape.dpiX, 300);
    const PageGeometry back = landscape.turned();
    EXPECT_EQ(back.horzRes(), portrait.horzRes());
    EXPECT_EQ(back.offsetY(), portrait.offsetY());
}

TEST(PageGeometry, MarginsWiderThanThePaperLeaveNoPrintableArea) {
    const PageGeometry g{600, 600, 20, 20, 15, 15, 15, 15};
    EXPECT_EQ(g.horzRes(), 0);
    EXPECT_EQ(g.vertRes(), 0);
    EXPECT_EQ(g.horzSizeMm(), 0);
}

// Where aligned texts are placed, for the report (whole halves), the printer and the canvases
// (exact), and the text-file device (whole character columns).
struct AlignCase {
    const char* name;
    TextAlign align;
    CellSpan cell;
    double textWidth;
    Halving halving;
    double anchor;  // AnchorIn(cell)
    double left;    // AlignedLeft in the cell
};

TEST(TextPlacement, AlignedTextsInACellStartWhereTheirAlignmentPutsThem) {
    const AlignCase cases[] = {
        {"left ignores the text's width",
         TextAlign::Left,
         {100, 300},
         41,
         Halving::Exact,
         100,
         100},
        {"right ends at the cell's end",
         TextAlign::Right,
         {100, 300},
         41,
         Halving::Exact,
         400,
         359},
        {"right, whole halves change nothing",
         TextAlign::Right,
         {100, 300},
         41,
         Halving::Whole,
         400,
         359},
        {"centred exactly", TextAlign::Centre, {100, 300}, 41, Halving::Exact, 250, 229.5},
        {"centred, the text's half cut",
         TextAlign::Centre,
         {100, 300},
         41,
         Halving::Whole,
         250,
         230},
        {"centred, both halves cut apart",
         TextAlign::Centre,
         {100, 301},
         41,
         Halving::Whole,
         250,
         230},
        {"centred exactly in an odd cell",
         TextAlign::Centre,
         {100, 301},
         41,
         Halving::Exact,
         250.5,
         230},
        {"whole halves of fractional widths",
         TextAlign::Centre,
         {10.25, 7.5},
         3.5,
         Halving::Whole,
         13.25,
         12.25},
        {"a text wider than its cell overhangs both ends",
         TextAlign::Centre,
         {100, 40},
         100,
         Halving::Exact,
         120,
         70},
        {"a right-aligned text wider than its cell overhangs its left end",
         TextAlign::Right,
         {100, 40},
         100,
         Halving::Whole,
         140,
         40},
        {"character columns: 5 characters centred in 10",
         TextAlign::Centre,
         {0, 10},
         5,
         Halving::Whole,
         5,
         3},
        {"an empty text centred sits at the middle",
         TextAlign::Centre,
         {0, 9},
         0,
         Halving::Whole,
         4,
         4},
        {"an empty cell is its left edge", TextAlign::Right, {30, 0}, 12, Halving::Exact, 30, 18},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(AnchorIn(c.align, c.cell, c.halving), c.anchor);
        EXPECT_DOUBLE_EQ(AlignedLeft(c.align, c.cell, c.textWidth, c.halving), c.left);
        // A text placed in a cell is the same text placed at the cell's anchor.
        EXPECT_DOUBLE_EQ(AlignedLeft(c.align, c.anchor, c.textWidth, c.halving), c.left);
    }
}

TEST(TextPlacement, AtAnAnchorTheAlignedEndOrTheCentreIsTheAnchor) {
    const struct {
        TextAlign align;
        double anchor, textWidth;
        Halving halving;
        double left;
    } cases[] = {
        {TextAlign::Left, 50, 21, Halving::Exact, 50},
        {TextAlign::Left, 50, 21, Halving::Whole, 50},
        {TextAlign::Right, 50, 21, Halving::Exact, 29},
        {TextAlign::Right, 50, 21, Halving::Whole, 29},
        {TextAlign::Centre, 50, 21, Halving::Exact, 39.5},
        {TextAlign::Centre, 50, 21, Halving::Whole, 40},
        // A text may start left of the page; callers that cannot draw there clamp.
        {TextAlign::Right, 5, 21, Halving::Exact, -16},
        {TextAlign::Centre, 5, 21, Halving::Exact, -5.5},
        {TextAlign::Centre, 0.75, 2.5, Halving::Exact, -0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "align " << static_cast<int>(c.align) << " at " << c.anchor << ", width "
                     << c.textWidth << ", halving " << static_cast<int>(c.halving));
        EXPECT_DOUBLE_EQ(AlignedLeft(c.align, c.anchor, c.textWidth, c.halving), c.left);
    }
}

}  // namespace
}  // namespace tp
