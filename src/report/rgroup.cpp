#include "report/rgroup.h"

#include <algorithm>

#include "data/picture.h"
#include "report/rcolumn.h"
#include "report/report_layout_p.h"
#include "report/report_structure_p.h"

namespace tp {

std::shared_ptr<TRGroup> TRGroup::New(DataCallback bGroup, TextCallback bHeader,
                                      TextCallback bFooter, FontCallback bFont, bool lEject,
                                      TReport* oReport) {
    std::shared_ptr<TRGroup> self(new TRGroup());
    self->oReport = oReport;
    // Every callback gets a default, so the other methods call them without testing for null.
    self->bGroup = bGroup ? std::move(bGroup) : [] { return Value(""); };
    self->bHeader = bHeader ? std::move(bHeader) : [] { return std::string(); };
    self->bFooter = bFooter ? std::move(bFooter) : [] { return std::string("Total..."); };
    if (!bFont) bFont = [] { return 1; };
    self->bHeadFont = bFont;
    self->bFootFont = bFont;
    self->lEject = lEject;
    return self;
}

void TRGroup::Reset() {
    std::fill(aTotal.begin(), aTotal.end(), 0);
    for (auto& tally : aTally) tally.Reset();
    nCounter = 0;
    cValue = cOldValue;
}

void TRGroup::Stabilize(int order) {
    ReportDevice& device = *oReport->oDevice;
    aTotal.assign(oReport->aColumns.size(), 0);
    aTally.assign(oReport->aColumns.size(), Tally());
    cOldValue = cValue = ToText(bGroup());
    const std::string header = bHeader();
    const std::string footer = bFooter();
    nHeaderHeight = header.empty() ? 0 : device.GetTextHeight(header, oReport->FontAt(bHeadFont()));
    nFooterHeight = footer.empty() ? 0 : device.GetTextHeight(footer, oReport->FontAt(bFootFont()));
    nHeaderHeight = std::max(nHeaderHeight, nHeaderRoom);
    nFooterHeight = std::max(nFooterHeight, nFooterRoom);
    lHeader = !header.empty() || nHeaderRoom > 0;
    lFooter = !footer.empty() || nFooterRoom > 0;
    nOrder = order;
}

void TRGroup::Caption(double nRow, const std::string& text, int font) {
    if (text.empty()) return;  // a band that is only room for what is placed with it
    oReport->oDevice->Say(nRow, oReport->nMargin, text, oReport->FontAt(font), 0,
                          oReport->TextColorOf(font), OPAQUE);
}

bool TRGroup::Header(double nRow) {
    if (!lHeader) return false;
    Caption(nRow, bHeader(), bHeadFont());
    // In a summary report whose group has no footer text, the totals go out with the header.
    if (bFooter().empty() && oReport->lSummary) Total(nRow);
    return true;
}

bool TRGroup::Footer(double nRow) {
    if (!lFooter) {
        // The totals still print here without a footer caption; false tells only that no caption
        // was printed.
        if (!oReport->lSummary) Total(nRow);
        return false;
    }
    Caption(nRow, bFooter(), bFootFont());
    Total(nRow);
    return true;
}

void TRGroup::Total(double) {
    if (!oReport->lTotal) return;
    ReportDevice& device = *oReport->oDevice;
    for (size_t k = 0; k < oReport->aColumns.size(); ++k) {
        const TRColumn& column = *oReport->aColumns[k];
        if (!column.lTotal) continue;
        const double total = TotalOf(k);
        const std::string text = Transform(Value(total), column.cTotalPict);
        const auto font = oReport->FontAt(column.TotalFont());
        const double x0 = k < oReport->aCols.size() ? oReport->aCols[k] : column.nCalCol;
        const double w = device.GetTextWidth(text, font);
        const double x = AlignedLeft(layout::AlignOfCode(column.nPad).value_or(TextAlign::Left),
                                     CellSpan{x0, column.nWidth}, w, Halving::Whole);
        const auto cell = StructureOf(*oReport).Cell(k);
        device.Say(oReport->nRow, x, text, font, 0, oReport->TextColorOf(column.TotalFont()));
    }
}

long TRGroup::Evaluate() {
    // The count returned includes the present call, so the first one after Reset gives 1.
    return ++nCounter;
}

double TRGroup::TotalOf(size_t k) const {
    const TotalKind kind =
        k < oReport->aColumns.size() ? oReport->aColumns[k]->nTotalKind : TotalKind::Sum;
    if (kind == TotalKind::Sum) return k < aTotal.size() ? aTotal[k] : 0;
    return k < aTally.size() ? aTally[k].Of(kind) : 0;
}

bool TRGroup::Check() {
    cOldValue = ToText(bGroup());
    return cOldValue != cValue;
}

}  // namespace tp
