#pragma once
// Internal to the toolkit: not part of its API.

#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"

// The report's layout figures and page-flow decisions as plain functions, apart from any device,
// so that they can be checked with tables of cases. Sizes are device pixels.
namespace tp::layout {

// INT(): the integer part, towards zero.
double Int(double v);

// The report's alignment codes, as its public members and operations take them: 1 left,
// 2 right, 3 centred. Anything else is no alignment.
std::optional<TextAlign> AlignOfCode(int code);
int CodeOfAlign(TextAlign align);
// "LEFT" 1, "RIGHT" 2, "CENTER" / "CENTERED" 3, compared exactly; any other word gives
// `fallback`.
int AlignCode(const std::string& word, int fallback);

// Measures given in inches or centimetres: the report's unit codes 1 and 2.
enum class Unit { Inch, Centimetre };
// The code 2 is centimetres; anything else inches.
Unit UnitOfCode(int code);
double InchesOf(double value, Unit unit);

// The sides of the page a margin is set for: the report's codes 1 left, 2 right, 4 top,
// 5 bottom; anything else is no side.
enum class Side { Left, Right, Top, Bottom };
std::optional<Side> SideOfCode(int code);

// Left x of the report body: `cargo` when it is not 0 (the application places the body),
// otherwise the body centred between the margins and never left of the left margin.
double BodyMargin(double pageWidth, double leftMargin, double rightMargin, double bodyWidth,
                  double cargo);

// One column as the layout sees it: a fixed x (0 = placed by the layout) and its width.
struct ColumnSpan {
    double fixedX = 0;
    double width = 0;
};
// Left x of every column: a fixed x wins, the others follow their left neighbour after a gap.
std::vector<double> ColumnPositions(double margin, const std::vector<ColumnSpan>& columns,
                                    double separator);

// Width of the report body: the columns and the gaps between them, or the widest line set.
double BodyWidth(const std::vector<ColumnSpan>& columns, double separator,
                 const std::vector<double>& lineSetWidths);

// A report that fits its page (TReport::lFitPage): what it does when its columns are wider than
// the space between the margins. First the page turns to landscape, then the fonts get smaller,
// down to kFloorPoints, then text columns wrap their texts over several lines; only when all of
// that is not enough is the user asked.
inline constexpr double kFloorPoints = 7;
// A wrapping column keeps room for this many characters of the measuring pattern.
inline constexpr int kNarrowestWrap = 6;

// The scale that takes fonts from `points` down to at most the floor; 1 for fonts already as
// small as it.
double FloorScale(double points);
// The next font scale to try for a body `bodyWidth` wide in `avail`, never below `floor`: the
// proportion that would fit, a little less since text widths do not shrink exactly with fonts.
double NextFontScale(double scale, double bodyWidth, double avail, double floor);

struct FitColumn {
    double width = 0;     // as wide as its texts
    double minWidth = 0;  // the narrowest it may wrap to
    bool wraps = false;   // a text column, whose texts may go over several lines
};
// The widths with which the columns and the gaps between them fit `avail`: the widest wrapping
// columns are narrowed first, all to one common width where they must, none below its minWidth;
// the other columns keep theirs. Empty when even that is too wide.
std::optional<std::vector<double>> WrapWidths(const std::vector<FitColumn>& columns,
                                              double separator, double avail);

// What the bottom of a page must keep free, and the rows that follow from it.
struct PageFloor {
    double pageHeight = 0;
    double footerHeight = 0;
    double bottomMargin = 0;
    double maxDataHeight = 0;
    double stdLineHeight = 0;
    double horzPenWidth = 0;  // unrounded
    bool total = false;       // some column totals
    bool separator = false;   // a rule separates records
    bool boxOnTotal = false;
    double pageEnd = 0;  // what a page's end draws below its last line (PageEndHeight)
};
// Lowest row a line may reach: room is kept for the totals line and its rules, or for the
// separator rule of a report without totals; never less than what the page's end draws, so that
// its last rule and totals stay above the footer whatever the fonts and the pen.
double BottomRow(const PageFloor& f);
// What a page's end draws below its last line: with totals, the rule above the totals line, the
// line (as tall as the taller of a standard and a data line) and, boxed, the rule below it;
// without, the closing rule of a report whose records are separated or joined. `rule` is the
// height of one such rule, 0 when the report draws none.
double PageEndHeight(bool total, bool boxOnTotal, bool closingRule, double rule,
                     double stdLineHeight, double maxDataHeight);
// Last usable data row, for the application's callbacks.
double LastDataRow(const PageFloor& f, double bottomRow);
// First usable data row: below the column titles and their rules.
double FirstDataRow(double titleRow, double stdLineHeight, int titleUpLine, int titleDnLine,
                    double titleHeight);

// A line of height h starting at `row` does not fit above the bottom row: the page ends first.
bool BreaksBeforeLine(double row, double height, double bottomRow);
// After a line has ended: the next standard line (or, for tagged text, this row) reaches the
// bottom row.
bool NeedNewPage(bool tagPrint, double row, double stdLineHeight, double bottomRow);

// Rule styles and where a rule sits in the grid.
enum class RuleStyle { None = 0, Single = 1, Double = 2 };
enum class RulePosition { Closing = 0, Opening = 1, Crossing = 2 };

// A horizontal rule on a printer: the band it takes, the rows of its lines (one or two) and the
// part of the band the vertical grid lines cover. All relative to the band's top.
struct RuleBand {
    double height = 0;
    std::vector<double> rows;
    double gridTop = 0;
    double gridHeight = 0;
};
RuleBand PrinterRule(RuleStyle style, RulePosition position, double horzPenWidth);

// A horizontal rule on the text file: characters of the OEM box-drawing code page.
struct RuleChars {
    char fill;
    char middle;
    char left;
    char right;
};
RuleChars TextRule(RuleStyle style, RulePosition position);

}  // namespace tp::layout
