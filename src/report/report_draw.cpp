// Drawing primitives of a report: text at column or running positions, bitmaps, boxes and lines
// in inches or centimetres, shading, grid lines and the rule between records.
#include <array>
#include <string>

#include "report/rcolumn.h"
#include "report/report.h"
#include "report/report_layout_p.h"
#include "report/report_state_p.h"

namespace tp {

namespace {

// Single bytes of the OEM code page, not UTF-8: they have to go out through SayOem, not Say.
constexpr char kRuleFill = '\xC4';
constexpr char kRuleCross = '\xC5';
constexpr char kRuleLeft = '\xC3';
constexpr char kRuleRight = '\xB4';

// TReport::Say's codes beside the alignment codes: continue at the running position, or start at
// a given x.
enum SayCode { kContinue = 6, kStartAt = 7 };

// A point given in inches or centimetres from the paper's corner, in the device's pixels.
std::array<double, 2> DevicePoint(ReportDevice& device, layout::Unit unit, double row, double col) {
    return unit == layout::Unit::Centimetre ? device.Cmtr2Pix(row, col) : device.Inch2Pix(row, col);
}

}  // namespace

// Goes through inches to pixels, with the horizontal resolution for left and right and the
// vertical one for top and bottom: half an inch at 600 pixels per inch gives 300. An unknown side
// code changes no margin but still clears lStable.
void TReport::Margin(double nValue, int nSide, int nUnit) {
    const double inches = layout::InchesOf(nValue, layout::UnitOfCode(nUnit));
    if (const std::optional<layout::Side> side = layout::SideOfCode(nSide)) {
        switch (*side) {
            case layout::Side::Left:
                nLeftMargin = layout::Int(nLogPixX * inches);
                break;
            case layout::Side::Right:
                nRightMargin = layout::Int(nLogPixX * inches);
                break;
            case layout::Side::Top:
                nTopMargin = layout::Int(nLogPixY * inches);
                break;
            case layout::Side::Bottom:
                nDnMargin = layout::Int(nLogPixY * inches);
                break;
        }
    }
    lStable = false;
}

void TReport::Say(int nColumn, const Value& xText, int nFont, int nPad, std::optional<double> row,
                  double nX) {
    double running = 0;  // where a continued text starts
    if (nPad == kStartAt) {
        running = nX;
        nPad = kContinue;
    } else if (nPad == kContinue) {
        running = SayPosition();
    }
    if (nColumn < 1 || nColumn > static_cast<int>(aColumns.size())) nColumn = 1;
    if (nFont < 1 || nFont > static_cast<int>(aFont.size())) nFont = 1;
    const std::string text = ToText(xText);

    const double columnX = nColumn <= static_cast<int>(aCols.size()) ? aCols[nColumn - 1] : 0;
    const double columnWidth =
        nColumn <= static_cast<int>(aColumns.size()) ? aColumns[nColumn - 1]->nWidth : 0;
    // Right and centred texts are placed by the column's right end or middle.
    const TextAlign align =
        nPad == kContinue ? TextAlign::Left : layout::AlignOfCode(nPad).value_or(TextAlign::Left);
    double anchor = 0;
    if (nPad == kContinue) {
        anchor = running;
    } else if (align == TextAlign::Left) {
        anchor = nX != 0 ? nX : columnX;
    } else {
        anchor = AnchorIn(align, CellSpan{columnX, columnWidth}, Halving::Whole);
    }
    const auto font = FontAt(nFont);
    oDevice->Say(row.value_or(nRow), anchor, text, font, 0, TextColorOf(nFont), TRANSPARENT, align);
    if (IsEmpty(Value(text))) {
        SetSayPosition(0);
        return;
    }
    SetSayPositionAfter(anchor, oDevice, text, font);
}

void TReport::SayBitmap(double nRowPos, double nCol, const std::string& cBitmap, double nBmpWidth,
                        double nBmpHeight, int nUnit) {
    // The position is converted by the device, which measures from the paper's corner. The size
    // has no origin, so it is only turned into inches here and scaled by the resolution below.
    const layout::Unit unit = layout::UnitOfCode(nUnit);
    const std::array<double, 2> at = DevicePoint(*oDevice, unit, nRowPos, nCol);
    nBmpWidth = layout::InchesOf(nBmpWidth, unit);
    nBmpHeight = layout::InchesOf(nBmpHeight, unit);
    // The width goes with the vertical resolution and the height with the horizontal one; they
    // are equal on the printers reports are made for.
    oDevice->SayBitmap(at[0], at[1], cBitmap, nLogPixY * nBmpWidth, nLogPixX * nBmpHeight);
}

// Both corners are measured from the paper's corner, so neither the margins nor nRow shift the
// box, and nRow stays where it is.
void TReport::Box(double nTop, double nLeft, double nBottom, double nRight, int nPen, int nUnit) {
    const auto from = DevicePoint(*oDevice, layout::UnitOfCode(nUnit), nTop, nLeft);
    const auto to = DevicePoint(*oDevice, layout::UnitOfCode(nUnit), nBottom, nRight);
    oDevice->Box(from[0], from[1], to[0], to[1], PenAt(nPen));
}

void TReport::Line(double nTop, double nLeft, double nBottom, double nRight, int nPen, int nUnit) {
    const auto from = DevicePoint(*oDevice, layout::UnitOfCode(nUnit), nTop, nLeft);
    const auto to = DevicePoint(*oDevice, layout::UnitOfCode(nUnit), nBottom, nRight);
    oDevice->Line(from[0], from[1], to[0], to[1], PenAt(nPen));
}

// Shades the band from nRow down, for columns with their own lShadow and only if the report's
// lShadow is set too. Columns without a position in aCols yet are skipped.
void TReport::Shadow(std::optional<double> height) {
    if (!lShadow) return;
    const double h = height.value_or(nStdLineHeight);
    // Made at the first shading and reused for later lines.
    if (!oShdBrush) oShdBrush = TBrush::Solid(nClrShadow);
    for (size_t k = 0; k < aColumns.size() && k < aCols.size(); ++k) {
        const TRColumn& column = *aColumns[k];
        if (!column.lShadow) continue;
        // Widens the shading on both sides of a gridded column so that it reaches out towards the
        // grid lines: at 100, 50 wide, with a pen of 3, g is 6 and the fill runs from 94 to 156.
        const double g = column.lGrid ? 2 * PenWidthOf(column.nPen) : 0;
        oDevice->SetTransparent();
        oDevice->FillRect({nRow, aCols[k] - g, nRow + h, aCols[k] + column.nWidth + g}, oShdBrush);
    }
}

// Draws the two sides of each gridded column over the given height without moving nRow, so callers
// can lay it over a line they are about to print.
void TReport::Grid(std::optional<double> height, std::optional<double> row, char cChar) {
    const double h = height.value_or(nStdLineHeight);
    if (!lGrid || h == 0) return;
    const double top = row.value_or(nRow);
    const bool text = IsTextOutput();
    const auto font = FontAt(bStdFont ? bStdFont() : 1);
    for (size_t k = 0; k < aColumns.size() && k < aCols.size(); ++k) {
        const TRColumn& column = *aColumns[k];
        if (!column.lGrid) continue;
        const double left = aCols[k];
        const double right = aCols[k] + column.nWidth;
        if (text) {
            // The bars fill the whole gap: with a separator of 1, a column at 10 that is 8 wide
            // gets them in cells 9 and 18. A negative separator is raised to 0 before the
            // conversion to an unsigned count.
            const std::string bars(static_cast<size_t>(std::max(nSeparator, 0.0)), cChar);
            oDevice->SayOem(top, left - nSeparator, bars, font, nSeparator);
            oDevice->SayOem(top, right, bars, font, nSeparator);
        } else {
            const auto pen = PenAt(column.nPen);
            oDevice->SetTransparent();
            // The lines run down the middle of the gap: with a separator of 20, a column from 100
            // to 150 gets them at 90 and 160. Where the next column starts at 170, both columns
            // draw the same line.
            oDevice->Line(top, left - nSeparator / 2, top + h, left - nSeparator / 2, pen);
            oDevice->Line(top, right + nSeparator / 2, top + h, right + nSeparator / 2, pen);
        }
    }
}

void TReport::Separator(int nPen, std::optional<double> row) {
    const double at = row.value_or(nRow);
    if (IsTextOutput()) {
        // Built as one string across the columns: widths 3 and 2 give left end, three fills,
        // cross, two fills, right end.
        std::string rule(1, kRuleLeft);
        for (size_t k = 0; k < aColumns.size(); ++k) {
            if (k > 0) rule += kRuleCross;
            rule.append(static_cast<size_t>(std::max(aColumns[k]->nWidth, 0.0)), kRuleFill);
        }
        rule += kRuleRight;
        oDevice->SayOem(at, nMargin - nSeparator, rule, FontAt(bStdFont ? bStdFont() : 1));
        Shadow(nStdLineHeight);
        // Moves nRow directly, so no page break is checked and no line callbacks run, unlike the
        // NewLine used for printers below.
        nRow += nStdLineHeight;
        return;
    }
    // A pen number outside aPen falls back to the width of the horizontal rule pen. The width sets
    // the height of the band: a pen of 3 takes 12 pixels.
    const double penWidth =
        nPen >= 1 && nPen <= static_cast<int>(aPen.size()) ? aPen[nPen - 1]->nWidth : nPenHorzWidth;
    for (auto& column : aColumns) column->Separator(at);
    NewLine(4 * penWidth);
}

// Without a colour the present pen stays. Otherwise the old pen is ended before it is replaced,
// and nPenHorzWidth changes with it, which TotalLine uses to space its rules.
void TReport::SetPenColor(std::optional<Color> nColor) {
    if (!nColor) return;
    if (oPenHorz) oPenHorz->End();
    // A 72nd of an inch: at 300 pixels per inch, 4.17 becomes 4. The factor 1.0 keeps the division
    // from being done in integers.
    nPenHorzWidth = layout::Int(1.0 * nLogPixX / 72);
    oPenHorz = TPen::New(0, static_cast<int>(nPenHorzWidth), *nColor);
}

}  // namespace tp
