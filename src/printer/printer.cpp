#include "printer/printer.h"

#include <QDateTime>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "errors/error_record.h"
#include "kit/event_pacing_p.h"
#include "printer/print_functions.h"
#include "printer/printer_selection.h"
#include "printers/printer_list.h"
#include "session/session_p.h"
#include "system/files.h"
#include "system/page_files_p.h"

namespace tp {

namespace {

PreviewHandler& previewHandler() {
    return TheSession().previewHandler;
}

// A name is taken when anything exists under it, a dangling link included.
bool NameTaken(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

constexpr int kCreateError = 20;
constexpr int kMaxPageSuffix = 100000;  // names of one second of page files  // the generic code of
                                        // a file that cannot be created

constexpr const char* kNoPrinters =
    "There are no printers installed!\r\nPlease exit this application and install a printer.";

// Makes `model` ("name,driver,port") the printer selection without touching the system
// profile, so the default printer of the rest of the program is never changed, not even for a
// moment. Returns false when no such printer exists.
bool SelectModel(const std::string& model) {
    const std::string name = model.substr(0, model.find(','));
    PrinterInit();
    auto entry = FindPrinter(name);
    if (!entry) return false;
    PrinterSelection& selection = CurrentSelection();
    const SelectionDefaults& defaults = GetSelectionDefaults();
    selection = PrinterSelection{entry->name,      entry->driver,       entry->port,
                                 defaults.devMode, defaults.outputFile, defaults.document};
    return true;
}

}  // namespace

void SetPreviewHandler(PreviewHandler handler) {
    previewHandler() = std::move(handler);
}

PreviewHandler GetPreviewHandler() {
    return previewHandler();
}

std::shared_ptr<TPrinter> TPrinter::New(const std::string& cDocument, bool lUser, bool lMeta,
                                        const std::optional<std::string>& cModel, bool lModal,
                                        bool lSelection) {
    std::shared_ptr<TPrinter> self(new TPrinter());
    CursorWait();

    bool noPrinter = false;
    if (lUser && !lModal) {
        self->hDC = GetPrintDC(ActiveWindow(), lSelection, PrnGetPagNums());
        if (self->hDC) self->ComposeModel();
        noPrinter = !self->hDC && ComDlgXErr() != 0;
    } else if (!cModel) {
        self->ProcStat();
        self->hDC = GetPrintDefault();
        if (self->oDlgPS) self->oDlgPS->End();
        SysRefresh();
        CursorWait();
        if (self->hDC) self->ComposeModel();
        noPrinter = !self->hDC;
    } else {
        SysRefresh();
        if (SelectModel(*cModel)) {
            self->hDC = GetPrintDefault();
        } else {
            PrinterInit();
        }
        SysRefresh();
        self->cModel = cModel;
        noPrinter = !self->hDC && !HasSelection();
    }

    if (self->hDC) {
        const QPoint offset = self->hDC->PrnOffset();
        self->nXOffset = offset.x();
        self->nYOffset = offset.y();
        self->nOrient = PrnGetOrientation();
    } else if (noPrinter) {
        MsgStop(kNoPrinters);
    } else {
        self->nOrient = 1;
    }

    self->cDocument = cDocument;
    self->nPage = 0;
    self->nPad = 0;
    self->lMeta = lMeta;
    self->lStarted = false;
    self->lModified = false;
    self->lPrvModal = lModal;

    if (!lMeta) {
        self->hDCOut = self->hDC;
        // What jobs killed earlier left in the temporary directory goes now, whatever this job is.
        RemoveStalePageDirectories(TempDir());
    } else if (!self->hDC) {
        self->aMeta.emplace();  // an inert device records nothing and needs no directory
        self->cDir = TempDir();
    } else {
        self->aMeta.emplace();
        // The pages of this job go into a directory of its own in the temporary directory.
        Failure failure;
        self->pageDir_ = PageDirectory::Create(TempDir(), &failure);
        if (!self->pageDir_) {
            ErrorRecord error =
                RecordOf(failure, "PRINTER", 2, "The page files of the preview cannot be made");
            error.GenCode = kCreateError;
            throw error;
        }
        self->cDir = self->pageDir_->Path();
    }
    CursorWait();
    return self;
}

TPrinter::~TPrinter() {
    End();
}

void TPrinter::ComposeModel() {
    cModel = GetModel() + "," + GetDriver() + "," + GetPort();
}

void TPrinter::ProcStat() {
    oDlgPS = std::make_unique<StatusWindow>("Status", "Processing...");
    SysRefresh();
}

// "fwp" + minute + second + ".emf"; a name already taken (an earlier page of this second, or a
// stale file) gets a distinguishing suffix instead of waiting for the clock. The search goes on
// from the suffix this job used last in the same second: a job recording a thousand pages a
// second would otherwise look at every name of that second again for each page.
std::string TPrinter::NextPageFile() {
    const QTime now = QTime::currentTime();
    char stem[16];
    std::snprintf(stem, sizeof stem, "fwp%02d%02d", now.minute(), now.second());
    const std::string base = JoinPath(cDir.value_or(std::string()), stem);
    int n = base == lastPageBase_ ? lastPageSuffix_ + 1 : 0;
    auto named = [&base](int suffix) {
        return suffix == 0 ? base + ".emf" : base + "_" + std::to_string(suffix) + ".emf";
    };
    std::string name = named(n);
    while (NameTaken(name) && n < kMaxPageSuffix) name = named(++n);
    lastPageBase_ = base;
    lastPageSuffix_ = n;
    return name;
}

void TPrinter::StartPage() {
    if (!hDC) return;
    // The document's properties decide how it is written, and whether its pages keep their
    // structure when they are recorded.
    hDC->SetDocumentProperties(oProperties);
    if (!lMeta && !lStarted) {
        lStarted = true;
        if (!hDC->StartDoc(cDocument)) {
            ErrorRecord error = RecordOf(hDC->LastFailure().value_or(Failure{}), "PRINTER", 1,
                                         "The print document could not be started", "StartDoc",
                                         FailureShown::Message);
            error.GenCode = ErrorRecord::kOpenError;
            throw error;
        }
    }
    ++nPage;
    CursorWait();
    if (lMeta) {
        // The name is created exclusively; should another process take it between the check and
        // the creation, the next suffix is tried.
        std::string name;
        HDC page;
        for (int attempt = 0; attempt < 8 && !page; ++attempt) {
            name = NextPageFile();
            page = CreateEnhMetaFile(hDC, name, cDocument);
            if (!page && !NameTaken(name)) break;  // not a race: the directory refuses files
        }
        hDCOut = page;
        aMeta->push_back(name);
    } else {
        hDC->StartPage();
    }
    StructurePageStarted();
}

void TPrinter::EndPage() {
    if (!hDC) return;
    CursorWait();
    if (lMeta) {
        if (aMeta->empty()) {
            MsgAlert("The temporal metafile could not be created", "Printer object Error");
        } else {
            // A page that could not be written (a full disk) is lost: the job says so, and the
            // document counts as failed, so nobody takes the preview for the whole document.
            Failure failure{aMeta->back(), ENOENT, Failure::Step::Create};
            const bool written = hDCOut && CloseEnhMetaFile(hDCOut, &failure);
            hDCOut.reset();
            // Said once a document: the pages after it fail alike.
            if ((!written || !FileExists(aMeta->back())) && !lDocFailed) {
                MsgAlert("Could not create temporary file: " + aMeta->back() +
                             "\r\n\r\nPlease check your free space on your hard drive \r\n"
                             "and the amount of files handles available.",
                         "Print preview error");
                lDocFailed = true;
                oDocFailure = failure;
                cDocError = "the preview's pages: " + failure.Text();
            }
        }
    } else {
        hDC->EndPage();
    }
    CursorWait();
}

void TPrinter::End() {
    if (hDC) {
        if (!lMeta && lStarted) {
            if (!hDC->EndDoc()) DocFailed();
            lStarted = false;
        }
        if (lMeta) {
            if (hDCOut) CloseEnhMetaFile(hDCOut);
            for (const std::string& file : aMeta.value_or(std::vector<std::string>{})) {
                StepRefresh();
                DeleteFile(file);
            }
            aMeta.emplace();
            pageDir_.reset();
        }
        hDCOut.reset();
        if (nOrient) {
            if (*nOrient == 1) {
                PrnPortrait();
            } else {
                PrnLandscape();
            }
        }
        hDC.reset();
    }
    if (oFont) {
        oFont->End();
        oFont.reset();
    }
    ClearCurrentPrintDevice();
}

void TPrinter::Preview() {
    if (!(lMeta && aMeta && !aMeta->empty() && hDC)) {
        End();
        return;
    }
    if (!previewHandler()) {
        // Nobody would ever see these pages: the application must hear of it rather than find
        // its preview silently gone. The pages go when the device is released.
        throw ErrorRecord("PRINTER", 1,
                          "No preview window to show the recorded pages: nothing registered one. "
                          "Create a tp::TrapApplication as the program's application object, or "
                          "hold a tp::PreviewRegistration while previewing",
                          "Preview", cDocument);
    }
    previewHandler()(shared_from_this());
}

// ---------------------------------------------------------------------------------------------
// Text

namespace {

// The device's alignment codes, as applications pass them: 0 left, 1 right, 2 centred.
TextAlign AlignOfPad(int code) {
    switch (code) {
        case 1:
            return TextAlign::Right;
        case 2:
            return TextAlign::Centre;
        default:
            return TextAlign::Left;
    }
}

}  // namespace

void TPrinter::Say(double nRow, double nCol, const std::string& cText, std::shared_ptr<TFont> font,
                   double nWidth, std::optional<Color> nClrText, int nBkMode,
                   std::optional<int> pad) {
    Say(nRow, nCol, cText, std::move(font), nWidth, nClrText, nBkMode,
        AlignOfPad(pad.value_or(nPad)));
}

void TPrinter::Say(double nRow, double nCol, const std::string& cText, std::shared_ptr<TFont> font,
                   double nWidth, std::optional<Color> nClrText, int nBkMode, TextAlign align) {
    if (!hDC) return;
    if (!font) font = oFont;
    CursorWait();
    if (!hDCOut) return;  // a recording job between two pages has no surface

    if (font) font->Activate(*hDCOut);
    hDCOut->SetBkMode(nBkMode);
    if (nClrText) hDCOut->SetTextColor(*nClrText);

    if (nWidth == 0) {
        // Placed here rather than by the surface, so that a text that would start left of the
        // printable area starts at its edge.
        if (align != TextAlign::Left) {
            nCol =
                std::max(0.0, AlignedLeft(align, nCol, GetTextWidth(cText, font), Halving::Exact));
        }
        hDCOut->SetTextAlign(TextAlign::Left);
        hDCOut->TextOut(nRow, nCol, cText);
    } else {
        const double x = AnchorIn(align, CellSpan{nCol, nWidth}, Halving::Exact);
        // Without any font the cell is as high as the surface's current font.
        const double height = font ? font->nHeight : hDCOut->FontHeight(hDCOut->CurrentFont());
        hDCOut->SetTextAlign(align);
        hDCOut->ExtTextOut(
            nRow, x, QRectF(QPointF(nCol, nRow), QPointF(nCol + nWidth, nRow + height)), cText);
        hDCOut->SetTextAlign(TextAlign::Left);
    }
    if (font) font->DeActivate(*hDCOut);
}

void TPrinter::SayDeferred(double nRow, double nCol, const std::string& cText,
                           std::shared_ptr<TFont> font, std::optional<Color> nClrText,
                           TextAlign align) {
    if (!hDC) return;
    if (!font) font = oFont;
    if (!hDCOut) return;
    if (font) font->Activate(*hDCOut);
    hDCOut->SetBkMode(TRANSPARENT);
    if (nClrText) hDCOut->SetTextColor(*nClrText);
    // The text's width is known only with the count in it: it is placed by its aligned end.
    hDCOut->SetTextAlign(align);
    hDCOut->DeferredTextOut(nRow, nCol, cText);
    hDCOut->SetTextAlign(TextAlign::Left);
    if (font) font->DeActivate(*hDCOut);
}

void TPrinter::CmSay(double nRow, double nCol, const std::string& cText,
                     std::shared_ptr<TFont> font, double nWidth, std::optional<Color> nClrText,
                     int nBkMode, std::optional<int> pad) {
    const auto [row, col] = Cmtr2Pix(nRow, nCol);
    Say(row, col, cText, std::move(font), nWidth, nClrText, nBkMode, pad);
}

void TPrinter::InchSay(double nRow, double nCol, const std::string& cText,
                       std::shared_ptr<TFont> font, double nWidth, std::optional<Color> nClrText,
                       int nBkMode, std::optional<int> pad) {
    const auto [row, col] = Inch2Pix(nRow, nCol);
    Say(row, col, cText, std::move(font), nWidth, nClrText, nBkMode, pad);
}

std::shared_ptr<TFont> TPrinter::SetFont(std::shared_ptr<TFont> font) {
    if (font) {
        oFont = std::move(font);
    } else if (!oFont) {
        oFont = TFont::New("COURIER", 0, -12, hDC.get());
    }
    return oFont;
}

double TPrinter::GetTextWidth(const std::string& cText, std::shared_ptr<TFont> font) {
    SetFont(std::move(font));
    if (!hDC) return 0;
    return hDC->TextExtent(cText, oFont->hFont()).width();
}

double TPrinter::GetTextHeight(const std::string&, std::shared_ptr<TFont> font) {
    return SetFont(std::move(font))->nHeight;
}

void TPrinter::CharSay(double nRow, double nCol, const std::string& cText) {
    auto font = SetFont();
    const double row = std::max(nRow - 1, 0.0);
    const double col = std::max(nCol - 1, 0.0);
    Say(row * GetTextHeight("", font), col * GetTextWidth("B", font), cText, font);
}

int TPrinter::CharWidth() {
    auto font = SetFont();
    const double width = GetTextWidth("B", font);
    return width > 0 ? static_cast<int>(nHorzRes() / width) : 0;
}

int TPrinter::CharHeight() {
    auto font = SetFont();
    const double height = GetTextHeight("", font);
    return height > 0 ? static_cast<int>(nVertRes() / height) : 0;
}

// ---------------------------------------------------------------------------------------------
// Capabilities

int TPrinter::nHorzRes() const {
    return hDC ? static_cast<int>(hDC->GetDeviceCaps(HORZRES)) : 0;
}
int TPrinter::nVertRes() const {
    return hDC ? static_cast<int>(hDC->GetDeviceCaps(VERTRES)) : 0;
}
double TPrinter::nHorzSize() const {
    return hDC ? hDC->GetDeviceCaps(HORZSIZE) : 0;
}
double TPrinter::nVertSize() const {
    return hDC ? hDC->GetDeviceCaps(VERTSIZE) : 0;
}
int TPrinter::nLogPixelX() const {
    return hDC ? static_cast<int>(hDC->GetDeviceCaps(LOGPIXELSX)) : 0;
}
int TPrinter::nLogPixelY() const {
    return hDC ? static_cast<int>(hDC->GetDeviceCaps(LOGPIXELSY)) : 0;
}

// ---------------------------------------------------------------------------------------------
// Printer settings

int TPrinter::GetOrientation() const {
    return PrnGetOrientation();
}
void TPrinter::SetPortrait() {
    PrnPortrait();
    Rebuild();
}
void TPrinter::SetLandscape() {
    PrnLandscape();
    Rebuild();
}
void TPrinter::SetCopies(int nCopies) {
    PrnSetCopies(nCopies);
    Rebuild();
}
void TPrinter::SetSize(int nWidth, int nHeight) {
    PrnSetSize(nWidth, nHeight);
    Rebuild();
}
void TPrinter::SetPage(int nPaperSize) {
    PrnSetPage(nPaperSize);
    Rebuild();
}
void TPrinter::SetBin(int nPaperSource) {
    PrnBinSource(nPaperSource);
    Rebuild();
}
void TPrinter::DraftMode(bool lDraft) {
    tp::DraftMode(lDraft);
    Rebuild();
}
void TPrinter::Setup() {
    PrinterSetup(ActiveWindow());
    Rebuild();
}

void TPrinter::DocFailed() {
    lDocFailed = true;
    oDocFailure = hDC->LastFailure();
    cDocError = hDC->LastError();
}

void TPrinter::Rebuild() {
    keepsStructure_.reset();  // a new context may write another kind of document
    if (lStarted && !hDC->EndDoc()) DocFailed();
    if (hDC) {
        hDC = GetPrintDefault();
        lStarted = false;
        lModified = true;
    }
    if (hDC && !lMeta) hDCOut = hDC;
}

void TPrinter::ResetDC() {
    if (hDC) hDC->ResetDC(CurrentSelection());
}

std::string TPrinter::GetModel() const {
    return PrnGetName();
}
std::string TPrinter::GetDriver() const {
    return PrnGetDrive();
}
std::string TPrinter::GetPort() const {
    return PrnGetPort();
}

}  // namespace tp
