// What the engine does besides its lines: totals carried from page to page, pages numbered in
// each group (counted by a first run that draws nothing), items placed on the page and with the
// bands, and sheets of labels.
#include <algorithm>
#include <cmath>

#include "kit/kit.h"
#include "report/rcolumn.h"
#include "report/report.h"
#include "report/report_layout_p.h"
#include "report/report_structure_p.h"
#include "report/rgroup.h"
#include "report/rplaced.h"
#include "sources/record_source.h"

namespace tp {

namespace {

// A device that measures as the report's own does and draws nothing: the run that counts the
// pages of each group lays the report out exactly as the printing run will.
class CountingDevice final : public ReportDevice {
  public:
    explicit CountingDevice(std::shared_ptr<ReportDevice> device) : d_(std::move(device)) {}

    bool IsReady() const override { return d_->IsReady(); }
    bool IsRecording() const override { return d_->IsRecording(); }
    bool IsTextFile() const override { return d_->IsTextFile(); }
    std::string DocumentName() const override { return d_->DocumentName(); }

    void StartPage() override {}
    void EndPage() override {}
    void End() override {}
    void Preview() override {}

    void Say(double, double, const std::string&, const std::shared_ptr<TFont>&, double,
             std::optional<Color>, int, TextAlign) override {}
    void SayOem(double, double, const std::string&, const std::shared_ptr<TFont>&,
                double) override {}
    void SayDeferred(double, double, const std::string&, const std::shared_ptr<TFont>&,
                     std::optional<Color>, TextAlign) override {}
    bool CanDeferPageCount() const override { return d_->CanDeferPageCount(); }
    double GetTextWidth(const std::string& cText, const std::shared_ptr<TFont>& oFont) override {
        return d_->GetTextWidth(cText, oFont);
    }
    double GetTextHeight(const std::string& cText, const std::shared_ptr<TFont>& oFont) override {
        return d_->GetTextHeight(cText, oFont);
    }

    int nHorzRes() const override { return d_->nHorzRes(); }
    int nVertRes() const override { return d_->nVertRes(); }
    int nLogPixelX() const override { return d_->nLogPixelX(); }
    int nLogPixelY() const override { return d_->nLogPixelY(); }
    QSize PhysicalSize() const override { return d_->PhysicalSize(); }
    int GetOrientation() const override { return d_->GetOrientation(); }
    const DeviceContext* Context() const override { return d_->Context(); }
    std::array<double, 2> Inch2Pix(double nRow, double nCol) override {
        return d_->Inch2Pix(nRow, nCol);
    }
    std::array<double, 2> Cmtr2Pix(double nRow, double nCol) override {
        return d_->Cmtr2Pix(nRow, nCol);
    }

  private:
    std::shared_ptr<ReportDevice> d_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pages numbered in each group

int TReport::GroupPage() const {
    if (nPageGroup < 1 || nPageGroup > static_cast<int>(aGroups.size())) return nPage;
    const TRGroup& group = *aGroups[nPageGroup - 1];
    // Before the first group starts, and on a page begun after a group ended (a new page per
    // group), the page is the first of the group that comes.
    if (groupRun_ == 0) return nPage;
    if (group.lEnded && nPage > groupEndPage_) return 1;
    return std::max(1, nPage - group.nFirstPage + 1);
}

std::optional<int> TReport::GroupPages() const {
    if (nPageGroup < 1 || nPageGroup > static_cast<int>(aGroups.size()) || lCounting)
        return std::nullopt;
    const TRGroup& group = *aGroups[nPageGroup - 1];
    const bool coming = groupRun_ == 0 || (group.lEnded && nPage > groupEndPage_);
    const int run = coming ? groupRun_ : groupRun_ - 1;
    if (run < 0 || run >= static_cast<int>(groupPages_.size())) return std::nullopt;
    return groupPages_[static_cast<size_t>(run)];
}

bool TReport::IsFirstPage() const {
    return nPageGroup >= 1 && nPageGroup <= static_cast<int>(aGroups.size()) ? GroupPage() == 1
                                                                             : nPage == 1;
}

void TReport::GroupStarted(int g) {
    aGroups[g - 1]->nFirstPage = nPage;
    if (g == nPageGroup) ++groupRun_;
}

void TReport::GroupEnded(int g) {
    if (g != nPageGroup) return;
    groupEndPage_ = nPage;
    if (lCounting) groupPages_.push_back(nPage - aGroups[g - 1]->nFirstPage + 1);
}

void TReport::CountGroupPages() {
    groupPages_.clear();
    if (!lGroupPages || nPageGroup < 1 || nPageGroup > static_cast<int>(aGroups.size()) || bSkip ||
        !IsOpenSource(oSource))
        return;
    const std::shared_ptr<ReportDevice> device = oDevice;
    oDevice = std::make_shared<CountingDevice>(device);
    lCounting = true;
    PlayRecords();
    lCounting = false;
    oDevice = device;
    // The counting device keeps no structure: the printing run asks its own device afresh.
    structure_.reset();

    // Back to where the run starts: the first page not begun, nothing totalled, the source on
    // its first printed record and the groups measured on it, as Activate left them.
    nPage = 0;
    nRow = 0;
    lFinish = false;
    lFirstRow = true;
    lEndPgDone = false;
    groupRun_ = 0;
    groupEndPage_ = 0;
    label_ = 0;
    for (auto& column : aColumns) {
        column->nTotal = 0;
        column->oTally.Reset();
    }
    oSource->GoTop();
    while (!aGroups.empty() && bWhile() && !bFor()) Skip(1);
    nCounter = 0;
    for (auto& group : aGroups) {
        group->Reset();
        group->cOldValue = group->cValue = ToText(group->bGroup());
        group->lNeedStart = false;
        group->lEnded = false;
        group->nFirstPage = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Carried totals

TRGroup* TReport::CarryGroup() const {
    if (nCarryGroup < 1 || nCarryGroup > static_cast<int>(aGroups.size())) return nullptr;
    return aGroups[nCarryGroup - 1].get();
}

bool TReport::CarriesTotals() const {
    const TRGroup* group = CarryGroup();
    return !group || (group->nCounter > 0 && !group->lEnded);
}

void TReport::SayTotals(const std::string& label) {
    if (!IsEmpty(Value(label)) && !aCols.empty()) {
        const int font = bStdFont ? bStdFont() : 1;
        oDevice->Say(nRow, aCols.front(), label, FontAt(font), 0, TextColorOf(font), OPAQUE);
    }
    if (TRGroup* group = CarryGroup()) {
        group->Total(nRow);
        return;
    }
    ReportStructure& structure = StructureOf(*this);
    for (size_t k = 0; k < aColumns.size(); ++k) {
        const auto cell = structure.Cell(k);
        aColumns[k]->SayTotal(nRow, aCols[k]);
    }
}

void TReport::BroughtForward() {
    if (cBroughtForward.empty() || nPage <= 1 || !lTotal || !CarriesTotals()) return;
    SayTotals(cBroughtForward);
    nRow += nStdLineHeight;
}

// ---------------------------------------------------------------------------------------------
// Placed items and labels

void TReport::AddPlaced(std::shared_ptr<TRPlaced> oItem) {
    if (oItem) aPlaced.push_back(std::move(oItem));
}

void TReport::DrawPlaced(int when, int group, double bandRow, double bandCol) {
    // The text file draws no shapes and no pictures; its placed texts would have no place.
    if (aPlaced.empty() || IsTextOutput()) return;
    const auto moment = static_cast<TRPlaced::When>(when);
    const bool groupBand =
        moment == TRPlaced::When::GroupHeader || moment == TRPlaced::When::GroupFooter;
    const bool band = groupBand || moment == TRPlaced::When::Record;
    for (const auto& item : aPlaced) {
        if (item->nWhen != moment || (groupBand && item->nGroup != group)) continue;
        if (item->bWhen && !item->bWhen()) continue;
        if (!band || item->lOnPage) {
            item->Draw(*this);
        } else if (oLabels && moment == TRPlaced::When::Record) {
            item->Draw(*this, bandRow, bandCol);
        } else {
            item->Draw(*this, bandRow);
        }
    }
}

void TReport::PrintLabel() {
    const TRLabels& sheet = *oLabels;
    const long across = std::max(1, sheet.nAcross);
    // A page holds the rows whose lines fit on it: a sheet taller than the page goes on on the
    // next, and no label is left off.
    double lines = 0;
    for (const double h : aDataHeight) lines += h;
    const double pitch = sheet.nHeight + sheet.nGapY;
    const double room = nHeight - sheet.nTop - lines;
    const long fitting =
        pitch > 0 && room >= 0 ? static_cast<long>(std::floor(room / pitch + 1e-9)) + 1 : 1;
    const long perPage =
        across * std::clamp(fitting, 1L, static_cast<long>(std::max(1, sheet.nDown)));
    const long index = label_ % perPage;
    if (label_ > 0 && index == 0) EndPage();
    ++label_;
    const double top =
        sheet.nTop + static_cast<double>(index / across) * (sheet.nHeight + sheet.nGapY);
    const double left =
        sheet.nLeft + static_cast<double>(index % across) * (sheet.nWidth + sheet.nGapX);
    double row = top;
    for (int l = 1; l <= nMaxData; ++l) {
        nDataLine = l;
        for (size_t k = 0; k < aColumns.size(); ++k)
            aColumns[k]->SayData(row, left + (aCols[k] - nMargin), l);
        row += aDataHeight[l - 1];
    }
    nRow = top;
    DrawPlaced(static_cast<int>(TRPlaced::When::Record), 0, top, left);
}

}  // namespace tp
