#include "report/rcolumn.h"

#include <algorithm>

#include "core/text.h"
#include "data/picture.h"
#include "kit/event_pacing_p.h"
#include "kit/kit.h"
#include "report/report_layout_p.h"

namespace tp {

namespace {

FontCallback FontOne() {
    return [] { return 1; };
}

std::string TrimLeft(const std::string& s) {
    const size_t at = s.find_first_not_of(' ');
    return at == std::string::npos ? std::string() : s.substr(at);
}

bool IsBlank(std::string_view s) {
    return s.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

void Tally::Add(const Value& v) {
    if (v.IsNumber()) {
        const double n = v.AsNumber();
        sum += n;
        min = numbers == 0 ? n : std::min(min, n);
        max = numbers == 0 ? n : std::max(max, n);
        ++numbers;
        ++values;
    } else if (!v.IsNone() && !(v.IsText() && IsBlank(v.AsText()))) {
        ++values;
    }
}

double Tally::Of(TotalKind kind) const {
    switch (kind) {
        case TotalKind::Sum:
            return sum;
        case TotalKind::Count:
            return static_cast<double>(values);
        case TotalKind::Average:
            return numbers == 0 ? 0 : sum / static_cast<double>(numbers);
        case TotalKind::Min:
            return min;
        case TotalKind::Max:
            return max;
    }
    return sum;
}

std::shared_ptr<TRColumn> TRColumn::New(
    std::optional<TextLines> aTitle, double nCol, std::optional<std::vector<DataCallback>> aData,
    double nSize, std::optional<std::vector<std::string>> aPicture, FontCallback bDataFont,
    bool lTotal, std::function<bool()> bTotalExpr, std::optional<std::string> cAlign, bool lShadow,
    bool lGrid, int nPen, TReport* oReport) {
    std::shared_ptr<TRColumn> self(new TRColumn());
    self->oReport = oReport;
    self->aTitle = aTitle ? std::move(*aTitle) : TextLines{[] { return std::string(); }};
    // Calling an empty std::function throws, so empty entries are replaced here and later code
    // calls titles unchecked. The data callbacks below are treated alike.
    for (auto& title : self->aTitle)
        if (!title) title = [] { return std::string(); };
    self->aData = aData ? std::move(*aData) : std::vector<DataCallback>{[] { return Value(""); }};
    for (auto& data : self->aData)
        if (!data) data = [] { return Value(""); };
    self->aPicture = aPicture ? std::move(*aPicture) : std::vector<std::string>{""};
    self->nCol = nCol;
    self->nSize = nSize;
    self->bDataFont = bDataFont ? std::move(bDataFont) : FontOne();
    self->bTotalFont = self->bDataFont;
    self->bTitleFont = FontOne();
    self->lTotal = lTotal;
    // Must be noted before the move below, after which bTotalExpr can no longer be relied on.
    self->lTotalExpr = static_cast<bool>(bTotalExpr);
    self->bTotalExpr = std::move(bTotalExpr);
    if (!cAlign) {
        // This calls the first data callback while the column is still being built, so its source
        // must be readable by now.
        const bool numeric = !self->aData.empty() && self->aData.front()().IsNumber();
        cAlign = numeric ? "RIGHT" : "LEFT";
    }
    self->nPad = layout::AlignCode(*cAlign, 1);
    self->lShadow = lShadow;
    self->lGrid = lGrid;
    self->nPen = nPen;
    // The first picture formats the total and also each data line that has none: three data lines
    // with the one picture "999" all get "999". DataText indexes aPicture by data line and relies
    // on this padding.
    self->cTotalPict = self->aPicture.empty() ? std::string() : self->aPicture.front();
    while (self->aPicture.size() < self->aData.size()) self->aPicture.push_back(self->cTotalPict);
    return self;
}

// Call only when oReport and its oDevice are set, as both are dereferenced directly.
ReportDevice& TRColumn::Device() const {
    return *oReport->oDevice;
}

int TRColumn::DataFont() const {
    return bDataFont ? bDataFont() : 1;
}
int TRColumn::TitleFont() const {
    return bTitleFont ? bTitleFont() : 1;
}
int TRColumn::TotalFont() const {
    return bTotalFont ? bTotalFont() : 1;
}

// Lines count from 1, and a line outside aData gives an empty text. Each call runs the data
// callback again.
std::string TRColumn::DataText(int nLine) const {
    if (nLine < 1 || nLine > static_cast<int>(aData.size())) return {};
    return Transform(aData[nLine - 1](), aPicture[nLine - 1]);
}

// Measures the repeated pattern as one string, so the device's spacing and rounding apply to the
// whole run, not to one pattern multiplied.
double TRColumn::PatternWidth(size_t chars, int font) const {
    std::string pattern;
    pattern.reserve(chars * oReport->cCharPattern.size());
    for (size_t i = 0; i < chars; ++i) pattern += oReport->cCharPattern;
    return Device().GetTextWidth(pattern, oReport->FontAt(font));
}

double TRColumn::TextWidth(std::string_view text, int font) const {
    return Device().GetTextWidth(std::string(text), oReport->FontAt(font));
}

void TRColumn::Stabilize(int order) {
    ReportDevice& device = Device();
    const std::string& pattern = oReport->cCharPattern;
    nDataHeight = device.GetTextHeight(pattern, oReport->FontAt(DataFont()));
    nTitleHeight = device.GetTextHeight(pattern, oReport->FontAt(TitleFont()));
    titleLines_.clear();
    if (nFixedWidth > 0) {
        nWidth = nFixedWidth;
        nOrder = order;
        return;
    }
    if (nSize != 0) {
        nWidth = PatternWidth(static_cast<size_t>(nSize), DataFont());
        return;
    }
    if (oReport->lFitPage) {
        // As wide as its texts are drawn, measured anew with every font the fitting tries.
        nWidth = 0;
        for (int i = 1; i <= static_cast<int>(aData.size()); ++i)
            nWidth = std::max(nWidth, TextWidth(DataText(i), DataFont()));
        for (const auto& text : aFitTexts) nWidth = std::max(nWidth, TextWidth(text, DataFont()));
        for (const auto& title : aTitle) nWidth = std::max(nWidth, TextWidth(title(), TitleFont()));
        nOrder = order;
        return;
    }
    for (int i = 1; i <= static_cast<int>(aData.size()); ++i)
        nWidth = std::max(nWidth, PatternWidth(CharCount(DataText(i)), DataFont()));
    for (const auto& text : aFitTexts) nWidth = std::max(nWidth, TextWidth(text, DataFont()));
    for (const auto& title : aTitle)
        nWidth = std::max(nWidth, PatternWidth(CharCount(title()), TitleFont()));
    nOrder = order;
}

double TRColumn::TotalValue() const {
    return nTotalKind == TotalKind::Sum ? nTotal : oTally.Of(nTotalKind);
}

void TRColumn::Cell(double nRow, double x, const std::string& text, int font,
                    std::optional<Color> color) {
    Put(nRow, x, oReport->lFitPage ? FitLines(text, font).front() : text, font, color);
}

void TRColumn::Put(double nRow, double x, const std::string& shown, int font,
                   std::optional<Color> color) {
    Device().Say(nRow, x, shown, oReport->FontAt(font), nWidth,
                 color.value_or(oReport->TextColorOf(font)), TRANSPARENT,
                 layout::AlignOfCode(nPad).value_or(TextAlign::Left));
}

std::vector<std::string> TRColumn::FitLines(const std::string& text, int font) const {
    FitCache& cache = fitCache_;
    // The last answer is kept because DataLineCount, SayData and Cell may ask for the same text in
    // turn.
    if (cache.width == nWidth && cache.font == font && cache.text == text) return cache.lines;
    cache = FitCache{text, font, nWidth, {}};
    // A pixel to spare: widths are measured in fractions the device rounds.
    const double room = nWidth + 0.5;
    const auto measure = [this, font](std::string_view t) { return TextWidth(t, font); };
    if (measure(text) <= room) {
        cache.lines = {text};
    } else if (nPad == layout::CodeOfAlign(TextAlign::Left)) {
        cache.lines = WrapByWidth(text, room, measure);
    } else {
        // A text that cannot go over several lines shows where it is cut.
        static const std::string kEllipsis = "\u2026";
        // Whole characters are taken off, so no UTF-8 sequence is split. When not even the
        // ellipsis fits, kept ends empty and the ellipsis stands alone.
        std::string_view kept = text;
        while (!kept.empty() && measure(std::string(kept) + kEllipsis) > room)
            kept = CharPrefix(kept, CharCount(kept) - 1);
        cache.lines = {std::string(kept) + kEllipsis};
    }
    return cache.lines;
}

int TRColumn::DataLineCount(int nLine) const {
    if (!oReport->lFitPage || nLine < 1 || nLine > static_cast<int>(aData.size())) return 1;
    const Value value = aData[nLine - 1]();
    if (value.IsLongText()) return 1;
    pending_ = {oReport->nCounter, nLine,
                FitLines(Transform(value, aPicture[nLine - 1]), DataFont())};
    return static_cast<int>(pending_.lines.size());
}

int TRColumn::WrapTitles() {
    titleLines_.clear();
    for (const auto& title : aTitle)
        for (auto& line : FitLines(title(), TitleFont())) titleLines_.push_back(std::move(line));
    return static_cast<int>(titleLines_.size());
}

void TRColumn::SayTitle(double nRow, std::optional<double> x, int nLine) {
    if (!titleLines_.empty()) {
        // Titles wrapped to the width of a report that fits its page.
        if (nLine < 1 || nLine > static_cast<int>(titleLines_.size())) return;
        nCurLine = nLine;
        Cell(nRow, x.value_or(nCol), titleLines_[nLine - 1], TitleFont());
        return;
    }
    if (nLine < 1 || nLine > static_cast<int>(aTitle.size())) return;
    // Set before the title callback runs, so that the callback can read which line is wanted.
    nCurLine = nLine;
    Cell(nRow, x.value_or(nCol), aTitle[nLine - 1](), TitleFont());
}

void TRColumn::SayData(double nRow, std::optional<double> x, int nLine) {
    if (nLine < 1 || nLine > static_cast<int>(aData.size())) return;
    nCurLine = nLine;
    // (A cell style may choose another font: its cell is fitted again in that one.)
    if (oReport->lFitPage && !bStyle && pending_.record == oReport->nCounter &&
        pending_.line == nLine) {
        // Measured for the line's height a moment ago: the lines stand one under the other.
        const std::vector<std::string> lines = std::move(pending_.lines);
        pending_ = {};
        for (size_t i = 0; i < lines.size(); ++i)
            Put(nRow + static_cast<double>(i) * nDataHeight, x.value_or(nCol), lines[i],
                DataFont());
        if (lUnderline) Underline(lTextUnd, lDobleUnd, nLine, nRow + nDataHeight);
        return;
    }
    const Value value = aData[nLine - 1]();
    if (value.IsLongText()) {
        SayMemo(value.AsText(), "", *oReport);
        return;
    }
    const std::string text = Transform(value, aPicture[nLine - 1]);
    CellStyle style{};
    if (bStyle) style = bStyle();
    const int font = style.font.value_or(DataFont());
    const double left = x.value_or(nCol);
    if (oReport->lFitPage) {
        // The lines of a wrapped cell stand one under the other.
        const auto lines = FitLines(text, font);
        if (style.shade)
            Shade(nRow, left, nRow + static_cast<double>(lines.size()) * nDataHeight, *style.shade);
        for (size_t i = 0; i < lines.size(); ++i)
            Put(nRow + static_cast<double>(i) * nDataHeight, left, lines[i], font, style.color);
    } else {
        if (style.shade) Shade(nRow, left, nRow + nDataHeight, *style.shade);
        Cell(nRow, left, text, font, style.color);
    }
    if (lUnderline) Underline(lTextUnd, lDobleUnd, nLine, nRow + nDataHeight);
}

void TRColumn::SayTotal(double nRow, std::optional<double> x) {
    if (!lTotal) return;
    Cell(nRow, x.value_or(nCol), Transform(Value(TotalValue()), cTotalPict), TotalFont());
}

void TRColumn::Shade(double top, double left, double bottom, Color color) {
    if (!styleBrush_ || styleBrush_->nColor != color) styleBrush_ = TBrush::Solid(color);
    Device().SetTransparent();
    Device().FillRect({top, left, bottom, left + nWidth}, styleBrush_);
}

void TRColumn::Underline(std::optional<bool> lText, std::optional<bool> lDouble, int nLine,
                         std::optional<double> nRow) {
    const bool text = lText.value_or(lTextUnd);
    const bool twice = lDouble.value_or(lDobleUnd);
    const double row = nRow.value_or(oReport->nRow);
    double from = nCalCol;
    double to = nCalCol + nWidth;
    if (!text && lGrid) {
        from = nCalCol + layout::Int(oReport->nSeparator / 2);
        to = from + nWidth + layout::Int(oReport->nSeparator / 2);
    } else if (text) {
        std::string shown = DataText(nLine);
        const size_t first = shown.find_first_not_of(' ');
        shown = first == std::string::npos
                    ? std::string()
                    : shown.substr(first, shown.find_last_not_of(' ') - first + 1);
        const double w = Device().GetTextWidth(shown, oReport->FontAt(DataFont()));
        from = AlignedLeft(layout::AlignOfCode(nPad).value_or(TextAlign::Left),
                           CellSpan{nCalCol, nWidth}, w, Halving::Whole);
        to = from + w;
    }
    const auto pen = oReport->PenAt(nPen);
    if (!twice) {
        Device().Line(row, from, row, to, pen);
        return;
    }
    const double p = oReport->PenWidthOf(nPen);
    Device().Line(row - p, from, row - p, to, pen);
    Device().Line(row + p, from, row + p, to, pen);
}

void TRColumn::Separator(std::optional<double> nRow, bool lForce) {
    if (!lSeparator && !lForce) return;
    // On a grid the line reaches half a separator past both edges: column 100, width 50 and
    // separator 10 give 95 to 155, without a grid 100 to 150.
    const double g = lGrid ? layout::Int(oReport->nSeparator / 2) : 0;
    const double row = nRow.value_or(oReport->nRow);
    Device().Line(row, nCalCol - g, row, nCalCol + nWidth + g, oReport->PenAt(nPen));
}

void TRColumn::SayMemo(const std::string& cText, const std::string& cAlt, TReport& report) {
    const std::string& text = IsBlank(cAlt) && !IsBlank(cText) ? cText : cAlt;
    // Cut once: asking for any line then costs the same however long the text is.
    const MemoLines lines(text, kMemoWidth);
    const long n = lines.Count();
    const int column = report.aColumns.size() > 3 ? 2 : 1;
    int sinceSkip = 0;
    for (long i = 1; i <= n; ++i) {
        const std::string line = lines.Line(i);
        if (i > 3 && TrimLeft(line).rfind("Page No.", 0) == 0) {
            report.EndPage();
            sinceSkip = 0;
        }
        bool ended = false;
        if (report.nRow < 325) {
            report.EndLine();
            ended = true;
        }
        if (i == 1 && !ended) report.NewLine();
        report.StartLine();
        report.Say(column, Value(line), 1, 1);
        report.EndLine();
        if (++sinceSkip == 60) {
            i = GetTop(lines, i, n);
            sinceSkip = 0;
        }
        StepRefresh();
    }
}

long TRColumn::GetTop(const std::string& cText, long nLine, long nLast) const {
    return GetTop(MemoLines(cText, kMemoWidth), nLine, nLast);
}

// When only blank lines follow, the result is nLast, which ends the loop in SayMemo. The search
// can ask for line nLast + 1, so Line has to accept that index.
long TRColumn::GetTop(const MemoLines& lines, long nLine, long nLast) const {
    bool blank = true;
    while (blank && nLine <= nLast) {
        ++nLine;
        blank = IsBlank(lines.Line(nLine));
    }
    return nLine - 1;
}

// Does nothing once a width is set. The heights cover all lines together, so two data lines of
// height 20 give 40, where Stabilize stores the height of one. Titles do not widen the column
// here.
void TRColumn::TitleHeight(int) {
    if (nWidth != 0) return;
    nDataHeight = static_cast<double>(aData.size()) *
                  Device().GetTextHeight(oReport->cCharPattern, oReport->FontAt(DataFont()));
    nTitleHeight = static_cast<double>(aTitle.size()) *
                   Device().GetTextHeight(oReport->cCharPattern, oReport->FontAt(TitleFont()));
    for (int i = 1; i <= static_cast<int>(aData.size()); ++i)
        nWidth = std::max(nWidth, PatternWidth(CharCount(DataText(i)), DataFont()));
}

}  // namespace tp
