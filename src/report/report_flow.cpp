// Page, line and group flow of a report: line starts and ends, page breaks, page starts and
// ends with header, title, column titles, totals and footer, group starts and ends.
#include <algorithm>
#include <string>

#include "kit/kit.h"
#include "kit/progress_dialog_p.h"
#include "report/rcolumn.h"
#include "report/report.h"
#include "report/report_layout_p.h"
#include "report/report_state_p.h"
#include "report/report_structure_p.h"
#include "report/rgroup.h"
#include "report/rline.h"
#include "report/rplaced.h"

namespace tp {

namespace {

// Below this row a line end clears a page end forced by the caller: the page has started anew.
constexpr double kFreshPageRow = 90;

// The rows the rule between two records takes (Separator with its default pen): the line that
// follows it starts that much lower.
double SeparatorHeight(const TReport& r) {
    if (r.IsTextOutput()) return r.nStdLineHeight;
    return 4 * (r.aPen.empty() ? r.nPenHorzWidth : r.aPen.front()->nWidth);
}

}  // namespace

void TReport::StartLine(std::optional<double> height, bool separator) {
    const double h = height.value_or(nStdLineHeight);
    if (h == 0) return;
    // A line that follows a separator must fit below it.
    if (layout::BreaksBeforeLine(nRow, h + (separator ? SeparatorHeight(*this) : 0), nBottomRow)) {
        EndPage();
        separator = false;
    }
    if (separator) Separator();
    Shadow(h);
    Grid(h);
    CallGuarded(ReportGuard::LineStart, bStartLine, *this);
}

// The callback runs before nRow moves and still sees the row of the line just printed. lFirstRow
// is cleared before the page test because a page started by EndPage sets it again.
void TReport::EndLine(std::optional<double> height) {
    const double h = height.value_or(nStdLineHeight);
    CallGuarded(ReportGuard::LineEnd, bEndLine, *this);
    nRow += h;
    lFirstRow = false;
    if (NeedNewPage() && !lEndPgDone) EndPage();
    if (nRow < kFreshPageRow) lEndPgDone = false;
}

bool TReport::NeedNewPage() const {
    return layout::NeedNewPage(lTagPrint, nRow, nStdLineHeight, nBottomRow);
}

// On a fresh page, including one that StartLine has just begun, EndLine is left out, so no blank
// line follows the column titles.
void TReport::NewLine(std::optional<double> height) {
    StartLine(height);
    if (!lFirstRow) EndLine(height);
}

void TReport::BackLine(double nLines) {
    nRow -= nStdLineHeight * nLines;
}

void TReport::StartPage() {
    oDevice->StartPage();
    ++nPage;
    if (oRptWnd) oRptWnd->SetPage(nPage);
    ReportStructure& structure = StructureOf(*this);
    {
        const auto drawn = structure.Nothing();
        CallGuarded(ReportGuard::PageStart, bStartPage, *this);
    }
    DrawPlaced(static_cast<int>(TRPlaced::When::EveryPage), 0, 0, 0);
    if (nPage == 1) DrawPlaced(static_cast<int>(TRPlaced::When::FirstPage), 0, 0, 0);
    {
        const auto drawn = structure.Furniture(Artifact::Header);
        oHeader->Say();
    }
    {
        const auto drawn = structure.Title();
        oTitle->Say(0, "T");
    }
    if (oLabels) {
        nRow = nTitleRow;  // a label sheet has no column titles: its cells are placed
    } else {
        ColTitle();
        // The totals brought forward repeat the last page's foot: page furniture as it is.
        const auto drawn = structure.Furniture(Artifact::Header);
        BroughtForward();
    }
    lFirstRow = true;
}

void TReport::ColTitle() {
    nRow = nTitleRow + (IsFirstPage() ? nFirstPageRoom : 0);
    TotalLine(nTitleUpLine, static_cast<int>(layout::RulePosition::Opening));
    double tallest = 0;
    for (const auto& column : aColumns) tallest = std::max(tallest, column->nTitleHeight);
    ReportStructure& structure = StructureOf(*this);
    const auto row = nMaxTitle > 0 ? structure.TitleRow() : ReportStructure::Scope();
    for (int t = 1; t <= nMaxTitle; ++t) {
        for (size_t k = 0; k < aColumns.size(); ++k) {
            const auto cell = structure.Cell(k);
            aColumns[k]->SayTitle(nRow, aCols[k], t);
        }
        if (nTitleUpLine != 0) Grid(tallest);
        nRow += tallest;
    }
    TotalLine(nTitleDnLine, static_cast<int>(layout::RulePosition::Crossing));
    lFirstRow = true;
}

void TReport::EndPage() {
    ReportStructure& structure = StructureOf(*this);
    {
        const auto drawn = structure.Nothing();
        CallGuarded(ReportGuard::PageEnd, bEndPage, *this);
    }
    PageTotal();
    if (lFinish) DrawPlaced(static_cast<int>(TRPlaced::When::LastPage), 0, 0, 0);
    {
        const auto drawn = structure.Furniture(Artifact::Footer);
        oFooter->Say();
    }
    {
        const auto drawn = structure.Nothing();
        CallGuarded(ReportGuard::PageEnd, bPostPage, *this);
        if (!lBreak && lFinish) CallGuarded(ReportGuard::PageEnd, bPostEnd, *this);
    }
    oDevice->EndPage();
    if (!lFinish) StartPage();
}

void TReport::PageTotal() {
    const int closing = static_cast<int>(layout::RulePosition::Closing);
    // A label sheet has no totals; a page on which the carried group ended has none to carry.
    if (oLabels || (nCarryGroup > 0 && lTotal && !CarriesTotals())) return;
    if (!lTotal || (!lPageTotal && !lFinish)) {
        if (lSeparator || lJoin) TotalLine(nTotalLine, closing);
        return;
    }
    if (lBoxOnTotal) {
        TotalLine(nTotalLine, static_cast<int>(layout::RulePosition::Crossing));
        Grid();
    } else {
        TotalLine(nTotalLine, closing);
    }
    {
        const auto totals = StructureOf(*this).PageTotal(lFinish);
        SayTotals(lFinish ? cGrandTotal : cPageTotal);
    }
    nRow += nStdLineHeight;
    if (lBoxOnTotal) TotalLine(nTotalLine, closing);
}

// Styles other than 1 and 2 draw nothing and leave nRow alone, as does a report whose columns have
// no positions yet. Otherwise nRow ends up below the rule.
void TReport::TotalLine(int nStyle, int nPosition) {
    if (nStyle != 1 && nStyle != 2) return;
    const auto style = static_cast<layout::RuleStyle>(nStyle);
    const auto position = static_cast<layout::RulePosition>(std::clamp(nPosition, 0, 2));
    if (aColumns.empty() || aCols.size() < aColumns.size()) return;

    if (IsTextOutput()) {
        const layout::RuleChars chars = layout::TextRule(style, position);
        const double band = nStdLineHeight;
        const auto font = FontAt(bStdFont ? bStdFont() : 1);
        // Grid puts the middle character on both sides of each gridded column, the outer edges
        // included. The end characters must therefore be written after it.
        Grid(band, nRow, chars.middle);
        for (size_t k = 0; k < aColumns.size(); ++k) {
            const double width = aColumns[k]->nWidth;
            oDevice->SayOem(nRow, aCols[k],
                            std::string(static_cast<size_t>(std::max(width, 0.0)), chars.fill),
                            font, width);
        }
        if (aColumns.front()->lGrid)
            oDevice->SayOem(nRow, aCols.front() - 1, std::string(1, chars.left), font, 1);
        if (aColumns.back()->lGrid)
            oDevice->SayOem(nRow, aCols.back() + aColumns.back()->nWidth,
                            std::string(1, chars.right), font, 1);
        nRow += band;
        return;
    }

    // Joined rules reach half a separator past each column: with 20, a column from 100 to 150 is
    // ruled from 90 to 160, where Grid draws its vertical lines.
    const double j = lJoin ? nSeparator / 2 : 0;
    const layout::RuleBand band = layout::PrinterRule(style, position, nPenHorzWidth);
    for (double offset : band.rows) {
        for (size_t k = 0; k < aColumns.size(); ++k) {
            const double row = nRow + offset;
            oDevice->Line(row, aCols[k] - j, row, aCols[k] + aColumns[k]->nWidth + j, oPenHorz);
        }
    }
    Grid(band.gridHeight, nRow + band.gridTop);
    nRow += band.height;
}

void TReport::StartGroup(int g) {
    if (g < 1 || g > static_cast<int>(aGroups.size())) return;
    TRGroup& group = *aGroups[g - 1];
    group.lNeedStart = false;
    group.lEnded = false;
    if (!bWhile || !bWhile()) return;
    GroupStarted(g);
    CallGuarded(ReportGuard::GroupStart, bStartGroup, group);
    ReportStructure& structure = StructureOf(*this);
    if (group.lHeader) {
        // A header kept with its first line goes to the next page when that line would not fit.
        const double first = aDataHeight.empty() ? nStdLineHeight : aDataHeight.front();
        if (group.lKeep && !lFirstRow &&
            layout::BreaksBeforeLine(nRow, group.nHeaderHeight + first, nBottomRow))
            EndPage();
        StartLine(group.nHeaderHeight);
        structure.Outline(g, group.bHeader());
        group.nFirstPage = nPage;  // the header may have gone to a new page
        {
            const auto row = structure.GroupHeader();
            group.Header(nRow);
        }
        DrawPlaced(static_cast<int>(TRPlaced::When::GroupHeader), g, nRow, 0);
        EndLine(group.nHeaderHeight);
    } else {
        structure.Outline(g, group.cValue);
        DrawPlaced(static_cast<int>(TRPlaced::When::GroupHeader), g, nRow, 0);
    }
}

void TReport::EndGroup(int g) {
    if (g < 1 || g > static_cast<int>(aGroups.size())) return;
    TRGroup& group = *aGroups[g - 1];
    CallGuarded(ReportGuard::GroupEnd, bEndGroup, group);
    if (!lSummary && lTotal) {
        StartLine(2 * group.nFooterHeight);
        TotalLine(nGroupLine, static_cast<int>(layout::RulePosition::Closing));
    }
    if (group.lFooter) {
        StartLine(group.nFooterHeight);
        {
            const auto row = StructureOf(*this).GroupFooter();
            group.Footer(nRow);
        }
        DrawPlaced(static_cast<int>(TRPlaced::When::GroupFooter), g, nRow, 0);
        EndLine(group.nFooterHeight);
    } else {
        DrawPlaced(static_cast<int>(TRPlaced::When::GroupFooter), g, nRow, 0);
    }
    group.lEnded = true;
    GroupEnded(g);
    CallGuarded(ReportGuard::GroupEnd, bPostGroup, group);
    if (!lFirstRow && group.lEject && bWhile && bWhile() && bFor && bFor()) EndPage();
    group.Reset();
    group.lNeedStart = true;
}

}  // namespace tp
