// The run of a report: preparation, layout, the record loop inside the progress dialog.
#include <algorithm>

#include "kit/event_pacing_p.h"
#include "kit/kit.h"
#include "kit/progress_dialog_p.h"
#include "kit/resources_p.h"
#include "report/rcolumn.h"
#include "report/report.h"
#include "report/report_layout_p.h"
#include "report/report_measure_p.h"
#include "report/report_state_p.h"
#include "report/report_structure_p.h"
#include "report/rgroup.h"
#include "report/rline.h"
#include "report/rplaced.h"
#include "sources/record_source.h"

namespace tp {

namespace {

constexpr const char* kResourceLibrary = "prev32.dll";
constexpr int kTooWideText = 5;
constexpr int kTooWideCaption = 6;

// A callback already set on the report wins over the argument. Activate replaces missing aFor and
// aWhile with defaults first, so bFor and bWhile are set afterwards and can be called without a
// test.
template <class F>
void StoreIfUnset(F& member, F argument) {
    if (!member && argument) member = std::move(argument);
}

}  // namespace

void TReport::Activate(std::function<bool()> aFor, std::function<bool()> aWhile,
                       ReportCallback aInit, ReportCallback aEnd, ReportCallback aStartPage,
                       ReportCallback aEndPage, GroupCallback aStartGroup, GroupCallback aEndGroup,
                       ReportCallback aStartLine, ReportCallback aEndLine, ReportCallback aChange,
                       ReportCallback aPostEnd, ReportCallback aPostPage,
                       GroupCallback aPostGroup) {
    if (!oSource) oSource = CurrentSource();
    if (!aFor) aFor = [] { return true; };
    if (!aWhile) aWhile = [this] { return IsOpenSource(oSource) && !oSource->Eof(); };
    SysRefresh();

    hOldRes = GetResources();
    if (SetResources(kResourceLibrary) < 32) {
        MsgStop("Prev32.dll not found", "Error");
        SetResources(hOldRes);
        return;
    }
    resourcesSwitched_ = true;

    StoreIfUnset(bFor, std::move(aFor));
    StoreIfUnset(bWhile, std::move(aWhile));
    StoreIfUnset(bInit, std::move(aInit));
    StoreIfUnset(bEnd, std::move(aEnd));
    StoreIfUnset(bStartPage, std::move(aStartPage));
    StoreIfUnset(bEndPage, std::move(aEndPage));
    StoreIfUnset(bStartGroup, std::move(aStartGroup));
    StoreIfUnset(bEndGroup, std::move(aEndGroup));
    StoreIfUnset(bStartLine, std::move(aStartLine));
    StoreIfUnset(bEndLine, std::move(aEndLine));
    StoreIfUnset(bChange, std::move(aChange));
    StoreIfUnset(bPostEnd, std::move(aPostEnd));
    StoreIfUnset(bPostPage, std::move(aPostPage));
    StoreIfUnset(bPostGroup, std::move(aPostGroup));
    if (lMeasureAll && lCreated) MeasureAllRecords(*this);

    // Groups are measured on the first record that is printed.
    if (!aGroups.empty()) {
        while (bWhile() && !bFor()) {
            StepRefresh();
            Skip(1);
        }
    }
    if (!lCreated) {
        End();
        return;
    }
    Stabilize();
    if (lIsNarrow) {
        oDevice->SetLandscape();
        nWidth = oDevice->nHorzRes();
        nHeight = oDevice->nVertRes();
        Stabilize();
    }
    if (!lStable) {
        End();
        return;
    }

    oRptWnd = std::make_unique<ProgressDialog>(lScreen ? "PREVIEW_PROC" : "PRINT_PROC", cName,
                                               !lNoCancel);
    oRptWnd->Run([this] { Play(); }, [this] { lBreak = true; });
    if (lScreen && bPreview) bPreview(oDevice);
}

// Measures everything without placing it; Stabilize gives the positions afterwards. It may run
// several times for one layout, as FitPage calls it after each change of font scale, so the
// maxima, callback tables and flags are rebuilt from scratch.
void TReport::MeasureLayout() {
    ReportDevice& device = *oDevice;
    const auto stdFont = FontAt(bStdFont ? bStdFont() : 1);
    // A separator of 0 means one width of the character pattern. The flag keeps the knowledge that
    // the gap came from the font and not from a set value.
    if (nSeparator == 0) {
        nSeparator = device.GetTextWidth(cCharPattern, stdFont);
        separatorFromPattern_ = true;
    }
    nStdLineHeight = device.GetTextHeight(cCharPattern, stdFont);

    nMaxTitle = nMaxData = 0;
    for (const auto& column : aColumns) {
        nMaxTitle = std::max(nMaxTitle, static_cast<int>(column->aTitle.size()));
        nMaxData = std::max(nMaxData, static_cast<int>(column->aData.size()));
    }
    const TextCallback noText = [] { return std::string(); };
    const DataCallback noData = [] { return Value(""); };
    // Columns with fewer lines are padded with callbacks that give empty text, so each column can
    // be asked for each line. With data lines of 1 and 3, nMaxData is 3 and the first column gets
    // two fillers.
    aText.assign(aColumns.size(), std::vector<TextCallback>(nMaxTitle, noText));
    aData.assign(aColumns.size(), std::vector<DataCallback>(nMaxData, noData));
    for (size_t k = 0; k < aColumns.size(); ++k) {
        std::copy(aColumns[k]->aTitle.begin(), aColumns[k]->aTitle.end(), aText[k].begin());
        std::copy(aColumns[k]->aData.begin(), aColumns[k]->aData.end(), aData[k].begin());
    }

    lGroup = !aGroups.empty();

    // Row and margin are 0 because only the sizes matter here; Stabilize calls these three again
    // with their real places.
    oHeader->Stabilize(0, 0);
    oFooter->Stabilize(0, 0);
    oTitle->Stabilize(0, 0);
    for (size_t g = 0; g < aGroups.size(); ++g) {
        SysRefresh();
        CursorWait();
        aGroups[g]->Stabilize(static_cast<int>(g) + 1);
    }
    for (size_t k = 0; k < aColumns.size(); ++k) {
        SysRefresh();
        CursorWait();
        aColumns[k]->Stabilize(static_cast<int>(k) + 1);
    }

    // The flags are combined with "or" below, so a true left from an earlier pass would stick
    // without this reset.
    lTotal = lShadow = lGrid = false;
    for (const auto& column : aColumns) {
        lTotal = lTotal || column->lTotal;
        lShadow = lShadow || column->lShadow;
        lGrid = lGrid || column->lGrid;
    }
    nRptWidth = std::max({ColumnsWidth(), oTitle->nWidth, oHeader->nWidth, oFooter->nWidth});
}

double TReport::ColumnsWidth() const {
    std::vector<layout::ColumnSpan> spans;
    for (const auto& column : aColumns) spans.push_back({column->nCol, column->nWidth});
    // BodyWidth adds widths and gaps only, so a fixed nCol has no influence. The empty list leaves
    // out title, header and footer, which means FitPage fits the columns and not those lines.
    return layout::BodyWidth(spans, nSeparator, {});
}

// Tries the remedies in turn and returns true when Stabilize may go on, including when the user
// accepts a body that is too wide. Before returning false it clears lStable, and Stabilize then
// stops at once.
bool TReport::FitPage(double avail) {
    ReportDevice& device = *oDevice;
    if (!lIsNarrow && device.GetOrientation() == 1) {
        // Landscape first: Activate turns the page and lays the report out again.
        lStable = false;
        lIsNarrow = true;
        return false;
    }
    const int std = bStdFont ? bStdFont() : 1;
    // The font number counts from 1, hence the index std - 1. A number outside the list is treated
    // as 10 points, which gives a floor of 7 / 10 = 0.7.
    const double stdPoints = std >= 1 && std <= static_cast<int>(callerFonts_.size())
                                 ? callerFonts_[std - 1]->nHeight
                                 : 10;
    const double floor = layout::FloorScale(stdPoints);
    // ColumnsWidth reads the widths stored in the columns, so each new scale must be followed by
    // MeasureLayout before the condition is tested again. The loop ends when the columns fit, the
    // floor is reached or twelve tries are used up.
    for (int tries = 0; ColumnsWidth() > avail && fontScale_ > floor && tries < 12; ++tries) {
        ScaleFonts(layout::NextFontScale(fontScale_, ColumnsWidth(), avail, floor));
        MeasureLayout();
    }
    if (ColumnsWidth() <= avail) return true;

    std::vector<layout::FitColumn> columns;
    for (const auto& column : aColumns) {
        const double narrowest = device.GetTextWidth(
            std::string(layout::kNarrowestWrap, cCharPattern.empty() ? 'B' : cCharPattern[0]),
            FontAt(column->DataFont()));
        // Only left-aligned columns without a fixed x may wrap; the others enter WrapWidths with a
        // width that stays as it is.
        columns.push_back(
            {column->nWidth, narrowest,
             column->nPad == layout::CodeOfAlign(TextAlign::Left) && column->nCol == 0});
    }
    if (const auto widths = layout::WrapWidths(columns, nSeparator, avail)) {
        // The new widths must be in the columns before ColumnsWidth is called on the next line, or
        // nRptWidth would still hold the old total.
        for (size_t k = 0; k < aColumns.size(); ++k) aColumns[k]->nWidth = (*widths)[k];
        nRptWidth = std::max({ColumnsWidth(), oTitle->nWidth, oHeader->nWidth, oFooter->nWidth});
        return true;
    }
    const int res = GetResources();
    if (!MsgYesNo(LoadString(res, kTooWideText), LoadString(res, kTooWideCaption))) {
        lStable = false;
        return false;
    }
    return true;
}

void TReport::Stabilize() {
    // Without columns, or without a device to measure on, there is nothing to lay out.
    if (aColumns.empty() || !oHeader) {
        lCreated = false;
        return;
    }
    ReportDevice& device = *oDevice;
    MeasureLayout();

    if (IsTextOutput()) {
        device.SetWidth(static_cast<int>(nRptWidth + 10 * nSeparator));
        nWidth = device.nHorzRes();
    }
    if (lFitPage && !IsTextOutput()) {
        const double avail = nWidth - nLeftMargin - nRightMargin;
        if (ColumnsWidth() > avail && !FitPage(avail)) return;
    } else if (nRptWidth > nWidth && !IsTextOutput()) {
        if (lAutoLand && !lIsNarrow && device.GetOrientation() == 1) {
            lStable = false;
            lIsNarrow = true;
            return;
        }
        const int res = GetResources();
        if (!MsgYesNo(LoadString(res, kTooWideText), LoadString(res, kTooWideCaption))) {
            lStable = false;
            return;
        }
    }
    nRptWidth = std::min(nRptWidth, nWidth);
    // Titles wider than their columns go over several lines.
    if (lFitPage)
        for (const auto& column : aColumns) nMaxTitle = std::max(nMaxTitle, column->WrapTitles());

    std::vector<layout::ColumnSpan> spans;
    for (const auto& column : aColumns) spans.push_back({column->nCol, column->nWidth});
    const double cargo = Cargo.IsNumber() ? Cargo.AsNumber() : 0;
    nMargin = layout::BodyMargin(nWidth, nLeftMargin, nRightMargin, nRptWidth, cargo);
    aCols = layout::ColumnPositions(nMargin, spans, nSeparator);
    for (size_t k = 0; k < aColumns.size(); ++k) aColumns[k]->nCalCol = aCols[k];

    oHeader->Stabilize(nTopMargin, nMargin);
    oTitle->Stabilize(oHeader->nHeight + nTopMargin, nMargin);
    oFooter->Stabilize(nHeight - nDnMargin - oFooter->nHeight, nMargin);

    double maxData = 0;
    double maxTitle = 0;
    for (const auto& column : aColumns) {
        maxData = std::max(maxData, column->nDataHeight);
        maxTitle = std::max(maxTitle, column->nTitleHeight);
    }
    nTitleRow = oHeader->nHeight + oTitle->nHeight + nTopMargin;
    // The rules a page's end draws are nTotalLine's, a line of characters on the text file.
    double rule = 0;
    if (nTotalLine == 1 || nTotalLine == 2) {
        rule = IsTextOutput() ? nStdLineHeight
                              : layout::PrinterRule(static_cast<layout::RuleStyle>(nTotalLine),
                                                    layout::RulePosition::Closing, nPenHorzWidth)
                                    .height;
    }
    const layout::PageFloor floor{nHeight,
                                  oFooter->nHeight,
                                  nDnMargin,
                                  maxData,
                                  nStdLineHeight,
                                  nPenHorzWidth,
                                  lTotal,
                                  lSeparator,
                                  lBoxOnTotal,
                                  layout::PageEndHeight(lTotal, lBoxOnTotal, lSeparator || lJoin,
                                                        rule, nStdLineHeight, maxData)};
    nBottomRow = layout::BottomRow(floor);
    nTitleHeight = nMaxTitle * maxTitle;
    aDataHeight.assign(nMaxData, maxData);
    nFirstdrow =
        layout::FirstDataRow(nTitleRow, nStdLineHeight, nTitleUpLine, nTitleDnLine, nTitleHeight);
    nLastdrow = layout::LastDataRow(floor, nBottomRow);
    lStable = true;
    lFinish = false;
}

double TReport::DataLineHeight(int l) {
    // Lines count from 1. The column that needs the most lines decides: a height of 40 with counts
    // of 1 and 3 gives 120.
    const double height = aDataHeight[l - 1];
    if (!lFitPage) return height;
    int lines = 1;
    for (const auto& column : aColumns) lines = std::max(lines, column->DataLineCount(l));
    return lines * height;
}

void TReport::Play() {
    CountGroupPages();
    PlayRecords();
    End();
}

void TReport::PlayRecords() {
    StartPage();
    Init();
    for (auto& group : aGroups) group->Reset();
    for (int g = 1; g <= static_cast<int>(aGroups.size()); ++g) StartGroup(g);

    while (!lBreak && bWhile()) {
        StepRefresh();
        if (!bFor()) {
            Skip(1);
            continue;
        }
        if (lGroup)
            for (auto& group : aGroups) group->Evaluate();
        if (bStartRecord) bStartRecord(*this);

        const double lastHeight = oLabels ? 0 : PrintRecordLines();
        if (oLabels) PrintLabel();
        Skip(1);

        if (lGroup) {
            while (bWhile() && !bFor()) Skip(1);
            for (int g = static_cast<int>(aGroups.size()); g >= 1; --g) {
                if (aGroups[g - 1]->Check()) {
                    EndGroup(g);
                    if (lDblSpace) EndLine(lastHeight);
                }
            }
            for (int g = 1; g <= static_cast<int>(aGroups.size()); ++g)
                if (aGroups[g - 1]->lNeedStart) StartGroup(g);
        }
    }
    if (lGroup)
        for (int g = static_cast<int>(aGroups.size()); g >= 1; --g)
            if (aGroups[g - 1]->nCounter > 0) EndGroup(g);
}

double TReport::PrintRecordLines() {
    double lastHeight = 0;
    ReportStructure& structure = StructureOf(*this);
    std::optional<ReportStructure::Scope> record;
    if (!lSummary) record.emplace(structure.Record());
    for (int l = 1; l <= nMaxData; ++l) {
        nDataLine = l;
        const double height = lSummary ? aDataHeight[l - 1] : DataLineHeight(l);
        if (!lSummary) StartLine(height, lSeparator && !lFirstRow && l == 1);
        const double row = nRow;
        for (size_t k = 0; k < aColumns.size(); ++k) {
            TRColumn& column = *aColumns[k];
            if (!lSummary) {
                const auto cell = structure.Cell(k);
                column.SayData(nRow, aCols[k], l);
            }
            if (lTotal && column.lTotal && (!column.lTotalExpr || column.bTotalExpr())) {
                const Value v = aData[k][l - 1]();
                column.oTally.Add(v);
                if (lGroup)
                    for (auto& group : aGroups)
                        if (k < group->aTally.size()) group->aTally[k].Add(v);
                if (v.IsNumber()) {
                    column.nTotal += v.AsNumber();
                    if (lGroup)
                        for (auto& group : aGroups)
                            if (k < group->aTotal.size()) group->aTotal[k] += v.AsNumber();
                }
            }
        }
        // What is placed with every record stands beside its first line.
        if (l == 1 && !lSummary) DrawPlaced(static_cast<int>(TRPlaced::When::Record), 0, row, 0);
        if (!lSummary) {
            EndLine(height);
            if (lDblSpace) EndLine(height);
        }
        lastHeight = height;
    }
    return lastHeight;
}

void TReport::Init() {
    if (bInit) bInit(*this);
}

// bChange runs before the move and so sees the record being left. nCounter rises by one per call
// whatever n is, and rejected records count as well. When bSkip is set it replaces the move of
// oSource, and its result is passed on.
Value TReport::Skip(long n) {
    ++nCounter;
    CallGuarded(ReportGuard::RecordMove, bChange, *this);
    if (bSkip) return bSkip(n);
    if (IsOpenSource(oSource)) oSource->Skip(n);
    return Value();
}

}  // namespace tp
