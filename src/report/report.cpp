#include "report/report.h"

#include <algorithm>

#include "kit/kit.h"
#include "kit/progress_dialog_p.h"
#include "kit/resources_p.h"
#include "printer/printer.h"
#include "report/rcolumn.h"
#include "report/report_layout_p.h"
#include "report/report_state_p.h"
#include "report/report_structure_p.h"
#include "report/rgroup.h"
#include "report/rline.h"
#include "report_devices/rfile.h"

namespace tp {

namespace {

// The device's copy of a caller font given in points: its width and height in whole device
// pixels, every other attribute as the caller's, never marked as chosen by the user.
// `scale` makes it smaller for a report that fits its page.
std::shared_ptr<TFont> DeviceFont(const TFont& caller, int logPixX, int logPixY, double scale = 1) {
    TFont::Options options;
    options.fromUser = false;
    options.bold = caller.lBold;
    options.escapement = caller.nEscapement;
    options.orientation = caller.nOrientation;
    options.weight = caller.nWeight;
    options.italic = caller.lItalic;
    options.underline = caller.lUnderline;
    options.strikeOut = caller.lStrikeOut;
    options.charSet = caller.nCharSet;
    options.outPrecision = caller.nOutPrecision;
    options.clipPrecision = caller.nClipPrecision;
    options.quality = caller.nQuality;
    // A point is 1/72 inch: a height of -10 at 600 pixels per inch is -83.3 before Int. The sign
    // is kept, and a width of 0 stays 0.
    const double width = layout::Int(caller.nWidth * scale * logPixX / 72);
    const double height = layout::Int(caller.nHeight * scale * logPixY / 72);
    return TFont::New(caller.cFaceName, width, height, options);
}

// The printer flag wins over the screen flag, and both win over a file name; with none of them the
// printer is used. The flags are references so that the caller's copies match the device opened.
std::shared_ptr<ReportDevice> OpenDevice(bool& lPrinter, bool& lScreen, const std::string& cFile,
                                         const std::optional<std::string>& cName) {
    const std::string document = cName.value_or(TPrinter::kDefaultDocument);
    if (lPrinter) return AsReportDevice(TPrinter::New(document));
    if (lScreen) return AsReportDevice(TPrinter::New(document, true, true, std::nullopt, true));
    if (!cFile.empty()) {
        lPrinter = false;
        return TRFile::New(cFile);
    }
    lPrinter = true;
    return AsReportDevice(TPrinter::New(document));
}

}  // namespace

// The result is never null, even when no device could be had; lCreated tells the two cases apart.
std::shared_ptr<TReport> TReport::New(
    TextLines aTitle, TextLines aHeader, TextLines aFooter,
    std::vector<std::shared_ptr<TFont>> aFonts, std::vector<std::shared_ptr<TPen>> aPens,
    bool lSummary, std::string cRptFile, std::string cResName, bool lPrinter, bool lScreen,
    std::string cFile, std::shared_ptr<ReportDevice> oDevice, std::optional<std::string> cName,
    const std::string& cTitleAlign, const std::string& cHeaderAlign,
    const std::string& cFooterAlign) {
    CursorWait();
    std::shared_ptr<TReport> self(new TReport());
    TReport& r = *self;
    r.bStdFont = [] { return 1; };
    r.bPreview = [](std::shared_ptr<ReportDevice> device) {
        if (device) device->Preview();
    };
    r.lSummary = lSummary;
    r.cRptFile = std::move(cRptFile);
    r.cResName = std::move(cResName);
    r.cFile = std::move(cFile);

    const int titleAlign = layout::AlignCode(cTitleAlign, 3);
    const int headerAlign = layout::AlignCode(cHeaderAlign, 1);
    const int footerAlign = layout::AlignCode(cFooterAlign, 1);

    // A device handed in decides the output flags itself; the lPrinter and lScreen arguments are
    // then ignored.
    if (oDevice) {
        r.oDevice = std::move(oDevice);
        r.lScreen = r.oDevice->IsRecording();
        // A text file handed in is still a text file: it is never asked whether it is too wide.
        r.lPrinter = !r.lScreen && !r.oDevice->IsTextFile();
    } else {
        r.lPrinter = lPrinter;
        r.lScreen = lScreen;
        r.oDevice = OpenDevice(r.lPrinter, r.lScreen, r.cFile, cName);
    }

    // The caller's name comes first, then the device's document name, then a fixed text, so cName
    // is never empty.
    r.cName = cName.value_or(std::string());
    if (r.cName.empty()) {
        const std::string document = r.oDevice ? r.oDevice->DocumentName() : std::string();
        r.cName = document.empty() ? "Printing report" : document;
    }
    // Leaves before fonts, pens and line sets exist: oHeader, oTitle and oFooter are null in such
    // a report. End() still works, as it tests lCreated.
    if (!r.oDevice || !r.oDevice->IsReady()) return self;

    r.lCreated = true;
    ReportDevice& device = *r.oDevice;
    r.nWidth = device.nHorzRes();
    r.nHeight = device.nVertRes();
    r.nLogPixX = device.nLogPixelX();
    r.nLogPixY = device.nLogPixelY();

    if (aFonts.empty()) {
        auto temporary = TFont::New("ARIAL", 0, -10);
        aFonts.push_back(temporary);
    }
    // callerFonts_ and aFont grow together, so index i means the same font in both; ScaleFonts
    // relies on this. A null entry gets the default font rather than being dropped, which keeps
    // the later font numbers right.
    for (auto font : aFonts) {
        if (!font) font = TFont::New("ARIAL", 0, -10);
        r.callerFonts_.push_back(font);
        r.aFont.push_back(DeviceFont(*font, r.nLogPixX, r.nLogPixY));
    }

    if (aPens.empty()) aPens.push_back(TPen::New(0, 1, 0));
    const TPen& first = aPens.front() ? *aPens.front() : *TPen::New(0, 1, 0);
    // A 1-point pen at 600 pixels per inch gives 8.33 here, while the pen itself is made 8 wide.
    r.nPenHorzWidth = first.nWidth * static_cast<double>(r.nLogPixX) / 72;
    r.oPenHorz = TPen::New(first.nStyle, static_cast<int>(r.nPenHorzWidth), first.nColor);
    for (const auto& pen : aPens) {
        const TPen& p = pen ? *pen : first;
        r.aPen.push_back(TPen::New(
            p.nStyle, static_cast<int>(layout::Int(p.nWidth * r.nLogPixX / 72.0)), p.nColor));
    }

    // One colour per font, under the same number; SetTxtColor accepts no number beyond this list.
    r.aClrText.assign(r.aFont.size(), 0);
    // Margins start at 0.2 inch: 120 pixels at 600 per inch.
    r.nLeftMargin = r.nRightMargin = layout::Int(r.nLogPixX * 0.2);
    r.nTopMargin = r.nDnMargin = layout::Int(r.nLogPixY * 0.2);

    r.oHeader = TRLine::New(std::move(aHeader), self.get(), headerAlign);
    r.oTitle = TRLine::New(std::move(aTitle), self.get(), titleAlign);
    r.oFooter = TRLine::New(std::move(aFooter), self.get(), footerAlign);
    CursorWait();
    return self;
}

// Defaulted here and not in the header, where TRLine and ProgressDialog are only declared:
// unique_ptr needs the complete types to delete them.
TReport::~TReport() = default;

ReportStructure& StructureOf(TReport& report) {
    if (!report.structure_) report.structure_ = std::make_unique<ReportStructure>(report);
    return *report.structure_;
}

// ---------------------------------------------------------------------------------------------
// Columns and groups

void TReport::AddColumn(std::shared_ptr<TRColumn> oColumn) {
    // The column must not be null, since CellView goes through the list without testing.
    aColumns.push_back(std::move(oColumn));
}

// Columns count from 1 and a number outside the list is ignored. Those after the removed one move
// down by one.
void TReport::DelColumn(int n) {
    if (n >= 1 && n <= static_cast<int>(aColumns.size()))
        aColumns.erase(aColumns.begin() + (n - 1));
}

// An out-of-range place is brought to the nearest valid one: with 3 columns, 0 inserts first and
// 99 inserts fourth, at the end.
std::shared_ptr<TRColumn> TReport::InsColumn(std::shared_ptr<TRColumn> oColumn, int n) {
    const int at = std::clamp(n, 1, static_cast<int>(aColumns.size()) + 1);
    aColumns.insert(aColumns.begin() + (at - 1), oColumn);
    return oColumn;
}

void TReport::AddGroup(std::shared_ptr<TRGroup> oGroup) {
    aGroups.push_back(std::move(oGroup));
}

// Like DelColumn, ignores a number outside the list.
void TReport::DelGroup(int n) {
    if (n >= 1 && n <= static_cast<int>(aGroups.size())) aGroups.erase(aGroups.begin() + (n - 1));
}

// ---------------------------------------------------------------------------------------------
// Small operations

void TReport::CellView() {
    // Turns the grid on only in columns added so far; a column added afterwards keeps its own
    // lGrid.
    lJoin = lSeparator = lBoxOnTotal = true;
    for (auto& column : aColumns) column->lGrid = true;
}

// Gives 0 without a device or resolution, which also avoids dividing by zero. 5100 pixels at 600
// per inch are 8.5 inches, or 21.59 centimetres for any unit but 1.
double TReport::PhyWidth(int nUnit) const {
    if (!oDevice || nLogPixX == 0) return 0;
    const double inches = oDevice->PhysicalSize().width() / static_cast<double>(nLogPixX);
    return nUnit == 1 ? inches : inches * 2.54;
}

// Uses the vertical resolution, which may differ from the horizontal one.
double TReport::PhyHeight(int nUnit) const {
    if (!oDevice || nLogPixY == 0) return 0;
    const double inches = oDevice->PhysicalSize().height() / static_cast<double>(nLogPixY);
    return nUnit == 1 ? inches : inches * 2.54;
}

// A missing colour or an unknown font number changes nothing; unlike TextColorOf, it does not fall
// back to font 1.
void TReport::SetTxtColor(std::optional<Color> nColor, int nFont) {
    if (!nColor || nFont < 1 || nFont > static_cast<int>(aClrText.size())) return;
    aClrText[nFont - 1] = *nColor;
}

void TReport::SetShdColor(Color nColor) {
    nClrShadow = nColor;
}

// Null when the list is empty, as after a set-up that found no ready device.
std::shared_ptr<TFont> TReport::FontAt(int n) const {
    if (aFont.empty()) return nullptr;
    if (n < 1 || n > static_cast<int>(aFont.size())) n = 1;
    return aFont[n - 1];
}

Color TReport::TextColorOf(int n) const {
    if (aClrText.empty()) return 0;
    if (n < 1 || n > static_cast<int>(aClrText.size())) n = 1;
    return aClrText[n - 1];
}

// The fallback pen is itself null when New stopped early.
std::shared_ptr<TPen> TReport::PenAt(int n) const {
    if (n >= 1 && n <= static_cast<int>(aPen.size())) return aPen[n - 1];
    return oPenHorz;
}

// Listed pens give their whole-pixel width, but the fallback keeps its fraction, such as 8.33.
double TReport::PenWidthOf(int n) const {
    if (n >= 1 && n <= static_cast<int>(aPen.size())) return aPen[n - 1]->nWidth;
    return nPenHorzWidth;
}

void TReport::ScaleFonts(double scale) {
    fontScale_ = scale;
    for (size_t i = 0; i < aFont.size() && i < callerFonts_.size(); ++i) {
        if (aFont[i]) aFont[i]->End();
        aFont[i] = DeviceFont(*callerFonts_[i], nLogPixX, nLogPixY, scale);
    }
    // A gap measured in the pattern shrinks with the fonts.
    if (separatorFromPattern_) nSeparator = 0;
}

bool TReport::IsTextOutput() const {
    return !lPrinter && !lScreen;
}

// ---------------------------------------------------------------------------------------------
// End of a run

void TReport::ReleaseDrawObjects() {
    // Fonts and pens are ended but stay in their lists, while the brush pointer is cleared.
    // callerFonts_ is left alone, since those fonts may be the caller's own.
    if (oShdBrush) oShdBrush->End();
    oShdBrush.reset();
    for (auto& font : aFont)
        if (font) font->End();
    for (auto& pen : aPen)
        if (pen) pen->End();
    if (oPenHorz) oPenHorz->End();
}

// Clearing the flag makes a second call harmless.
void TReport::RestoreResources() {
    if (!resourcesSwitched_) return;
    SetResources(hOldRes);
    resourcesSwitched_ = false;
}

void TReport::End() {
    // A report is run once; ending it again (an application's own End after a failed set-up)
    // must not print a second last page.
    if (ended_) return;
    ended_ = true;
    lFinish = true;
    // A width still to be measured is measured while its font and device still stand.
    SayPosition();
    if (!lCreated || !lStable) {
        ReleaseDrawObjects();
        if (oDevice) oDevice->End();
        RestoreResources();
        return;
    }
    if (!lBreak && bEnd) bEnd(*this);
    EndPage();
    StructureOf(*this).End();
    RestoreResources();
    if (!lScreen) oDevice->End();
    ReleaseDrawObjects();
}

}  // namespace tp
