#include "report/rline.h"

#include <algorithm>

#include "report/report_layout_p.h"
#include "report_devices/page_placeholders.h"

namespace tp {

namespace {

TextCallback Blank() {
    return [] { return std::string(); };
}

FontCallback FontOne() {
    return [] { return 1; };
}

}  // namespace

std::unique_ptr<TRLine> TRLine::New(TextLines aLine, TReport* oReport, int nPad) {
    std::unique_ptr<TRLine> self(new TRLine());
    // At least one line is kept, and null callbacks become blank ones, since later code calls each
    // entry without a test.
    if (aLine.empty()) aLine.push_back(Blank());
    for (auto& line : aLine)
        if (!line) line = Blank();
    self->oReport = oReport;
    self->aLine = std::move(aLine);
    self->aFont.assign(self->aLine.size(), FontOne());
    self->aPad.assign(self->aLine.size(), nPad);
    self->aWidth.assign(self->aLine.size(), 0);
    self->aRow.assign(self->aLine.size(), std::nullopt);
    return self;
}

bool TRLine::IsEmpty() const {
    // Calls the first line's callback anew, so the answer can differ from page to page while
    // nHeight stays as last laid out.
    return aLine.empty() || aLine.front()().empty();
}

int TRLine::FontOf(size_t i) const {
    return aFont[i] ? aFont[i]() : 1;
}

void TRLine::Stabilize(double nRow, double nColumn) {
    // Old rows go before the empty test: a block found empty here keeps no rows, and Say skips its
    // lines until a layout finds text.
    aRow.assign(aLine.size(), std::nullopt);
    nCol = nColumn;
    nWidth = 0;
    if (IsEmpty()) {
        std::fill(aWidth.begin(), aWidth.end(), 0);
        nHeight = 0;
        return;
    }
    ReportDevice& device = *oReport->oDevice;
    double y = nRow;
    for (size_t i = 0; i < aLine.size(); ++i) {
        const std::string text = aLine[i]();
        const auto font = oReport->FontAt(FontOf(i));
        // The row is taken before the line's height is added. From nRow 2 with heights 1 and 3,
        // the rows are 2 and 3, y ends at 5 and nHeight is 3 + 1 = 4.
        aRow[i] = y;
        y += device.GetTextHeight(text, font);
        aWidth[i] = device.GetTextWidth(text, font);
        nWidth = std::max(nWidth, aWidth[i]);
    }
    nHeight = y - nRow;
}

void TRLine::Say(double nRowOffset, const std::string& cMode) {
    if (IsEmpty()) return;
    ReportDevice& device = *oReport->oDevice;
    const int titleFont = oReport->aFont.size() > 2 ? 3 : 1;
    const bool titleMode = cMode == "T";
    // Right and centred texts of a line are aligned across the report body.
    const CellSpan body{oReport->nMargin, oReport->nRptWidth};
    for (size_t i = 0; i < aLine.size(); ++i) {
        const std::string text = aLine[i]();
        const int own = FontOf(i);
        const auto font = oReport->FontAt(titleMode ? titleFont : own);
        const TextAlign align = layout::AlignOfCode(aPad[i]).value_or(TextAlign::Left);
        // A line added after the last layout has no row yet; it prints from the next layout on.
        if (!aRow[i]) continue;
        const double row = *aRow[i] + nRowOffset;
        if (text.find(kPagesPlaceholder) != std::string::npos) {
            // The page count is filled in by the device when the document has ended, and the
            // device places the text by the end or the middle it is aligned on, so that the
            // count's own width is taken into account.
            const double anchor =
                align == TextAlign::Left ? nCol : AnchorIn(align, body, Halving::Whole);
            device.SayDeferred(row, anchor, text, font, oReport->TextColorOf(own), align);
            continue;
        }
        const double w = device.GetTextWidth(text, font);
        const double x =
            align == TextAlign::Left ? nCol : AlignedLeft(align, body, w, Halving::Whole);
        device.Say(row, x, text, font, 0, oReport->TextColorOf(own));
    }
}

void TRLine::Add(TextCallback bLine, FontCallback bFont, int nPad) {
    aLine.push_back(bLine ? std::move(bLine) : Blank());
    // Without a font callback the line shares that of the first line, or font 1 when no lines are
    // left.
    aFont.push_back(bFont ? std::move(bFont) : (aFont.empty() ? FontOne() : aFont.front()));
    aPad.push_back(nPad);
    aWidth.push_back(0);
    aRow.push_back(std::nullopt);
    Relayout();
}

void TRLine::Ins(int nPos, TextCallback bLine, FontCallback bFont, int nPad) {
    // Turns the 1-based position into an index and keeps it within the list: with 3 lines, nPos 0
    // gives index 0 and nPos 9 gives index 3, which appends.
    const size_t at =
        static_cast<size_t>(std::clamp(nPos, 1, static_cast<int>(aLine.size()) + 1) - 1);
    FontCallback font = bFont ? std::move(bFont) : (aFont.empty() ? FontOne() : aFont.front());
    aLine.insert(aLine.begin() + at, bLine ? std::move(bLine) : Blank());
    aFont.insert(aFont.begin() + at, std::move(font));
    aPad.insert(aPad.begin() + at, nPad);
    aWidth.insert(aWidth.begin() + at, 0);
    aRow.insert(aRow.begin() + at, std::nullopt);
    Relayout();
}

void TRLine::Del(int nFrom, std::optional<int> nTo) {
    const int last = static_cast<int>(aLine.size());
    const int from = std::max(nFrom, 1);
    // Without nTo just line nFrom goes. With 3 lines, Del(2, 9) becomes 2 to 3 and erases indexes
    // 1 and 2, while Del(4) gives from 4 and to 3 and leaves everything as it is, with no new
    // layout.
    const int to = std::min(nTo.value_or(nFrom), last);
    if (from > to) return;
    auto erase = [&](auto& list) { list.erase(list.begin() + (from - 1), list.begin() + to); };
    erase(aLine);
    erase(aFont);
    erase(aRow);
    erase(aWidth);
    erase(aPad);
    Relayout();
}

void TRLine::Relayout() {
    // Before the first layout there are no rows to renew, so edits made while the report is being
    // built cost no measuring.
    if (oReport && oReport->lStable) oReport->Stabilize();
}

}  // namespace tp
