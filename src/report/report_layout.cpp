#include <algorithm>
#include <cmath>

#include "report/report_layout_p.h"

namespace tp::layout {

double Int(double v) {
    // Truncation differs from floor below zero: -2.5 becomes -2, not -3.
    return std::trunc(v);
}

std::optional<TextAlign> AlignOfCode(int code) {
    switch (code) {
        case 1:
            return TextAlign::Left;
        case 2:
            return TextAlign::Right;
        case 3:
            return TextAlign::Centre;
        default:
            return std::nullopt;
    }
}

int CodeOfAlign(TextAlign align) {
    switch (align) {
        case TextAlign::Right:
            return 2;
        case TextAlign::Centre:
            return 3;
        case TextAlign::Left:
            break;
    }
    return 1;
}

int AlignCode(const std::string& word, int fallback) {
    if (word == "LEFT") return CodeOfAlign(TextAlign::Left);
    if (word == "RIGHT") return CodeOfAlign(TextAlign::Right);
    if (word == "CENTER" || word == "CENTERED") return CodeOfAlign(TextAlign::Centre);
    return fallback;
}

Unit UnitOfCode(int code) {
    return code == 2 ? Unit::Centimetre : Unit::Inch;
}

double InchesOf(double value, Unit unit) {
    constexpr double kCmPerInch = 2.54;
    return unit == Unit::Centimetre ? value / kCmPerInch : value;
}

std::optional<Side> SideOfCode(int code) {
    switch (code) {
        case 1:
            return Side::Left;
        case 2:
            return Side::Right;
        case 4:
            return Side::Top;
        case 5:
            return Side::Bottom;
        default:
            return std::nullopt;
    }
}

double BodyMargin(double pageWidth, double leftMargin, double rightMargin, double bodyWidth,
                  double cargo) {
    if (cargo != 0) return cargo;
    const double avail = pageWidth - leftMargin - rightMargin;
    // With a page of 1000, margins of 50 and a body of 605, the slack of 295 gives 147 and the
    // body starts at 197. A body of 950 gives -25, which is raised to 0, so it starts at 50.
    return std::max(Int((avail - bodyWidth) / 2), 0.0) + leftMargin;
}

std::vector<double> ColumnPositions(double margin, const std::vector<ColumnSpan>& columns,
                                    double separator) {
    std::vector<double> xs;
    xs.reserve(columns.size());
    for (size_t k = 0; k < columns.size(); ++k) {
        if (columns[k].fixedX > 0) {
            xs.push_back(columns[k].fixedX);
        } else if (k == 0) {
            xs.push_back(margin);
        } else {
            // Builds on the neighbour's final x, so a fixed column also moves those after it:
            // margin 10, separator 5 and widths 100, 50, 30 with the second fixed at 200 give 10,
            // 200, 255.
            xs.push_back(xs[k - 1] + columns[k - 1].width + separator);
        }
    }
    return xs;
}

double BodyWidth(const std::vector<ColumnSpan>& columns, double separator,
                 const std::vector<double>& lineSetWidths) {
    double width = 0;
    for (const ColumnSpan& c : columns) width += c.width;
    // The size is unsigned, so without the empty check size() - 1 would wrap round to a huge count
    // of gaps.
    if (!columns.empty()) width += static_cast<double>(columns.size() - 1) * separator;
    for (double w : lineSetWidths) width = std::max(width, w);
    return width;
}

double FloorScale(double points) {
    return points > kFloorPoints ? kFloorPoints / points : 1;
}

double NextFontScale(double scale, double bodyWidth, double avail, double floor) {
    if (bodyWidth <= 0) return scale;
    // The first term forces a cut of at least 2% until the floor is reached, so repeated calls
    // make progress even when the body is barely too wide. At scale 1, a body of 1000 in 800 gives
    // 0.792; in 995 the proportion would be about 0.985, so 0.98 is taken.
    return std::max(floor, std::min(scale * 0.98, scale * avail / bodyWidth * 0.99));
}

std::optional<std::vector<double>> WrapWidths(const std::vector<FitColumn>& columns,
                                              double separator, double avail) {
    double fixed = columns.empty() ? 0 : static_cast<double>(columns.size() - 1) * separator;
    double widest = 0;
    for (const FitColumn& c : columns) {
        if (!c.wraps) fixed += c.width;
        if (c.wraps) widest = std::max(widest, c.width);
    }
    // The body with every wrapping column cut to at most `cap`, none below its least width.
    auto bodyWith = [&](double cap) {
        double width = fixed;
        for (const FitColumn& c : columns)
            if (c.wraps) width += std::max(std::min(c.width, c.minWidth), std::min(c.width, cap));
        return width;
    };
    // A cap of 0 leaves each wrapping column at its least width, so this is the narrowest body
    // there is.
    if (bodyWith(0) > avail) return std::nullopt;
    // The widest common cap that fits, to a pixel.
    double low = bodyWith(widest) <= avail ? widest : 0;
    double high = widest;
    // Bisection: `low` is a cap that fits and `high` one that does not, unless both start at
    // `widest` and the loop is skipped.
    while (high - low > 0.5) {
        const double mid = (low + high) / 2;
        (bodyWith(mid) <= avail ? low : high) = mid;
    }
    // `high` may lie just above a whole pixel that still fits, so that pixel is tried first.
    // Wrapping columns of 300 and 100, least width 50, separator 10 and avail 250 end with a cap
    // of 140 and widths 140 and 100.
    const double cap = bodyWith(std::floor(high)) <= avail ? std::floor(high) : Int(low);
    std::vector<double> widths;
    for (const FitColumn& c : columns) {
        widths.push_back(c.wraps ? std::max(std::min(c.width, c.minWidth), std::min(c.width, cap))
                                 : c.width);
    }
    return widths;
}

double BottomRow(const PageFloor& f) {
    double row = f.pageHeight - f.footerHeight - f.bottomMargin;
    if (f.total) row -= f.maxDataHeight + f.stdLineHeight;
    if (!f.total && f.separator) row -= 10 * f.horzPenWidth;
    if (f.total && f.boxOnTotal) row -= f.stdLineHeight;
    return std::min(row, f.pageHeight - f.footerHeight - f.bottomMargin - f.pageEnd);
}

double PageEndHeight(bool total, bool boxOnTotal, bool closingRule, double rule,
                     double stdLineHeight, double maxDataHeight) {
    if (!total) return closingRule ? rule : 0;
    return rule + std::max(stdLineHeight, maxDataHeight) + (boxOnTotal ? rule : 0);
}

double LastDataRow(const PageFloor& f, double bottomRow) {
    // These deductions come on top of the ones already contained in bottomRow.
    double row = bottomRow;
    if (f.total) row -= f.stdLineHeight / 2;
    if (!f.total && f.separator) row -= 10 * f.horzPenWidth;
    if (f.total && f.boxOnTotal) row -= f.stdLineHeight;
    return row;
}

double FirstDataRow(double titleRow, double stdLineHeight, int titleUpLine, int titleDnLine,
                    double titleHeight) {
    return titleRow + (titleUpLine != 0 ? stdLineHeight : 0) + titleHeight +
           (titleDnLine != 0 ? stdLineHeight : 0);
}

bool BreaksBeforeLine(double row, double height, double bottomRow) {
    // Touching the bottom row counts as reaching it: row 90 with height 10 breaks at 100.
    return row + height >= bottomRow;
}

bool NeedNewPage(bool tagPrint, double row, double stdLineHeight, double bottomRow) {
    return tagPrint ? row >= bottomRow : row + stdLineHeight >= bottomRow;
}

RuleBand PrinterRule(RuleStyle style, RulePosition position, double horzPenWidth) {
    RuleBand band;
    // Where the columns' grid lines run within the band: from its top for a closing rule, from
    // the (upper) rule for an opening one, through all of it for a crossing one.
    auto gridFor = [&band, position](double upper, double lower) {
        switch (position) {
            case RulePosition::Closing:
                band.gridTop = 0;
                band.gridHeight = lower;
                break;
            case RulePosition::Opening:
                band.gridTop = upper;
                band.gridHeight = lower;
                break;
            case RulePosition::Crossing:
                band.gridTop = 0;
                band.gridHeight = band.height;
                break;
        }
    };
    if (style == RuleStyle::Single) {
        // A pen of 1.25 gives a band of 12 with its line at 6; as a double rule it gives a band of
        // 12.5 with lines at 5 and 7.
        const double b = Int(10 * horzPenWidth);
        const double half = Int(b * 0.5);
        band.height = b;
        band.rows = {half};
        gridFor(half, half);
    } else if (style == RuleStyle::Double) {
        // The band keeps its fraction: the rows below a double rule stay fractional until the
        // device truncates them.
        const double b = 10 * horzPenWidth;
        const double upper = Int(b * 0.4);
        const double lower = Int(b * 0.6);
        band.height = b;
        band.rows = {upper, lower};
        gridFor(upper, lower);
    }
    // RuleStyle::None reaches this point with the default band: no height and no rows.
    return band;
}

RuleChars TextRule(RuleStyle style, RulePosition position) {
    // Rows: single then double; columns: closing, opening, crossing.
    static constexpr RuleChars kChars[2][3] = {
        {{'\xC4', '\xC1', '\xC0', '\xD9'},
         {'\xC4', '\xC2', '\xDA', '\xBF'},
         {'\xC4', '\xC5', '\xC3', '\xB4'}},
        {{'\xCD', '\xCF', '\xD4', '\xBE'},
         {'\xCD', '\xD1', '\xD5', '\xB8'},
         {'\xCD', '\xD8', '\xC6', '\xB5'}},
    };
    const int s = style == RuleStyle::Double ? 1 : 0;
    // The position is used as the column index, so the values of RulePosition must keep the order
    // of the table. Any style but Double takes the single row.
    return kChars[s][static_cast<int>(position)];
}

}  // namespace tp::layout
