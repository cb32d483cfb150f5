#include "tagtext/tag_print.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <filesystem>

#include "builder/report_builder.h"
#include "calibration/host.h"
#include "calibration/settings_file.h"
#include "core/numtext.h"
#include "core/text.h"
#include "device/drawing_objects.h"
#include "errors/error_record.h"
#include "kit/event_pacing_p.h"
#include "kit/kit.h"
#include "kit/progress_dialog_p.h"
#include "kit/resources_p.h"
#include "printer/print_functions.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "report/report.h"
#include "sources/record_source.h"
#include "system/files.h"
#include "system/ini_file_p.h"
#include "tagtext/font_pieces_p.h"
#include "tagtext/tag_text_p.h"
#include "tagtext/text_pieces.h"
#include "tagtext/text_structure_p.h"

namespace tp {

namespace {

namespace key = settings_key;

constexpr int kColumnCharacters = 76;
constexpr int kLinesPerTextPage = 60;
constexpr int kFirstPageHeaderLine = 4;  // "Page No." in the first three lines breaks nothing
constexpr const char* kReportName = "Text Printout";
constexpr const char* kNotReady =
    "Printer not connected on Lpt1.\r\nIf printer connected on other than Lpt1, reply YES to "
    "continue.";
constexpr const char* kSpoolMissing = "Error: spool file not on disk.";
constexpr const char* kSpoolUnreadable = "Error: spool file could not be read.";
constexpr const char* kTextUnreadable = "Error: text file could not be read.";
constexpr const char* kUnclosedFontTag = "Error: \">\" code missing at end of font spec.";

// Directories of the product whose name says nothing: the host's settings name the real one.
constexpr std::array<const char*, 5> kProductDirs = {"VELMA", "VELMASRV", "VELMWIN", "VLMA",
                                                     "VELMAX"};
constexpr std::size_t kHostDirElement = 27;

// The job's directory name: the current directory's, or, where that is a directory of the
// product, the one the host's settings name.
std::string CurrentJobDir() {
    std::string dir = JobDirName(CurDir());
    const std::string upperDir = Upper(dir);
    if (std::find(kProductDirs.begin(), kProductDirs.end(), upperDir) != kProductDirs.end()) {
        auto settingsArray = GetASet();
        if (settingsArray.size() >= kHostDirElement) dir = settingsArray[kHostDirElement - 1];
    }
    return dir;
}

// A font tag without its ">": `rest` is the rest of the line as written, without the blanks
// that pad it to its width.
void AlertUnclosedFontTag(std::string rest) {
    rest.erase(rest.find_last_not_of(' ') + 1);
    MsgAlert(std::string(kUnclosedFontTag) + "\r\n" + rest);
}

std::shared_ptr<TFont> MakeFont(const FontChoice& choice) {
    TFont::Options options;
    options.bold = choice.bold;
    options.italic = choice.italic;
    options.underline = choice.underline;
    return TFont::New(choice.face, choice.width, choice.height, options);
}

// The font tag of line `line` of the text `name` that has no ">": the first tag of `rest`, the
// part of the printed line `printed` that was being cut when it was met.
Failure UnclosedFontTag(const std::string& name, long line, std::string_view printed,
                        std::string_view rest) {
    const std::size_t restAt = printed.size() - std::min(rest.size(), printed.size());
    const std::size_t tag = std::min(rest.find("<f"), rest.size());
    return Failure::Parse(name, line,
                          static_cast<long>(CharCount(printed.substr(0, restAt)) +
                                            CharCount(rest.substr(0, tag)) + 1),
                          "\">\" code missing at end of font spec");
}

}  // namespace

std::string JobDirName(const std::string& currentDir) {
    std::string dir = currentDir;
    if (!dir.empty() && dir.front() == '/') dir.erase(0, 1);
    if (dir.find('/') != std::string::npos) dir = Trim(BaseName(dir).substr(0, 10));
    return dir;
}

std::shared_ptr<TTagPrint> TTagPrint::New(const std::string& cTextfile, const std::string& cText,
                                          std::optional<FontTable> aFonts,
                                          std::vector<std::string> aSpool, bool lPreview,
                                          double nLmargin) {
    // The report's record loop must find no source open, so that it prints nothing of its own.
    CloseAllSources();

    std::shared_ptr<TTagPrint> job(new TTagPrint);
    job->aFonts = aFonts ? std::move(*aFonts) : DefaultFontTable();
    job->aSpool = std::move(aSpool);
    job->cText = cText;
    job->cTextfile = cTextfile;
    // A text file's bitmaps are found beside it (its directory is empty when it is the current
    // one).
    if (cText.empty()) job->cBitmapDir = std::filesystem::path(cTextfile).parent_path().string();
    job->lPreview = lPreview;
    job->nLmargin = nLmargin;
    job->cPrinter = PrnGetName();
    CompleteFontTable(job->aFonts);

    job->cRefDir = GetRefDir();
    job->cCurdir = job->cRefDir.empty() ? JobDirName(CurDir()) : Upper(Trim(job->cRefDir));
    job->cIniPrefx = GetIniNam();
    if (job->cIniPrefx.empty()) job->cIniPrefx = job->cCurdir;
    job->cIniFile = CurrentDirSettingsFile(job->cIniPrefx);
    job->cIniFileW = LocateSettingsFile(job->cIniPrefx);

    CalibrationSettings settings(job->cIniFileW, job->Section());
    job->lPrntFontN = settings.Get(key::kPrintFontN, "T") == "T";
    job->nBoxCor =
        SignedCorrection(settings.Get(key::kBoxCor, ".0"), settings.Get(key::kBoxCorPol, "-"));
    job->nBoxCorH =
        SignedCorrection(settings.Get(key::kBoxCorH, ".0"), settings.Get(key::kBoxCorPolH, "-"));
    job->cLpt1 = settings.Get(key::kLpt1, "T");
    job->lLpt1 = job->cLpt1.starts_with("T");

    SysRefresh();
    return job;
}

TTagPrint::~TTagPrint() {
    ReleaseFonts();
}

std::string TTagPrint::Section() const {
    return cIniPrefx.empty() ? cCurdir : cIniPrefx;
}

tagtext::TextPieces TTagPrint::OpenText() const {
    if (!cText.empty()) return tagtext::TextPieces::OfText(cText);
    if (!cTextfile.empty())
        return tagtext::TextPieces::OfFile(cTextfile, false, tagtext::TextPieces::kPieceSize,
                                           cEncoding);
    return {};
}

void TTagPrint::ReleaseFonts() {
    for (auto* font : {&oFont1, &oFont2, &oFont3, &oFont4, &oFont5, &oFont6, &oFont7}) {
        if (*font) (*font)->End();
    }
}

bool TTagPrint::Activate(bool lKeepPrinter) {
    CalibrationSettings settings(cIniFileW, Section());
    // The graphics are read a page ahead of the printing, from a reading of the text of their own.
    ++nPass;
    pageGraphics_ = std::make_unique<tagtext::GraphicPages>(OpenText(), [] { StepRefresh(); });
    aBoxSpecs.clear();

    if (lLpt1 && !IsPrinter()) {
        lPrnstat = MsgYesNo(kNotReady);
        // Asked once: later jobs of this application go on without the question. Should the
        // answer not be kept, the job still prints; the user is told why it will be asked again.
        if (lPrnstat) {
            try {
                settings.Set(key::kLpt1, "F");
            } catch (const ErrorRecord& e) {
                MsgAlert(e.what());
            }
        }
    }
    if (!lPrnstat) return false;

    // The configured printer is this program's default while the job runs, chosen in memory: the
    // system profile is never written, so a job that stops at any moment leaves it as it was.
    const std::string configured =
        oCalibration ? oCalibration->cPrinter : settings.Get(key::kPrinterSpecs, "");
    if (oCalibration) {
        nBoxCor = oCalibration->nBoxCor;
        nBoxCorH = oCalibration->nBoxCorH;
    }
    ProgramPrinter switched(lKeepPrinter ? std::string() : configured);

    std::shared_ptr<ReportDevice> device = oOutput;
    if (!device && !lPreview) {
        oDevice = TPrinter::New(cName, true);
        if (lLandscape) {
            oDevice->SetLandscape();
        } else {
            oDevice->SetPortrait();
        }
        device = AsReportDevice(oDevice);
    }

    oFont1 = MakeFont(BaseFont(cPrinter, lPrntFontN));
    std::shared_ptr<TFont>* tableFonts[] = {&oFont2, &oFont3, &oFont4, &oFont5, &oFont6, &oFont7};
    for (int i = 0; i < kFontTableEntries; ++i)
        *tableFonts[i] = MakeFont(ResolveFontEntry(aFonts[i]));

    RptBegin({}, {}, {}, {oFont1, oFont2, oFont3, oFont4, oFont5, oFont6, oFont7}, {}, false, {},
             {}, false, lPreview && !oOutput, {}, device, std::string(kReportName));
    RptAddColumn(TextLines{}, 0, std::vector<DataCallback>{[] { return Value(" "); }},
                 kColumnCharacters, std::vector<std::string>{});
    oReport = RptEnd();

    if (!oReport->lCreated) {
        oReport->End();
        ReleaseFonts();
        oReport.reset();
        return lPrnstat;
    }

    oReport->nTitleUpLine = 0;
    oReport->nTitleDnLine = 0;
    oReport->Margin(0.15, 1);
    oReport->Margin(0.25, 4);
    oReport->Margin(0.25, 5);
    if (nLmargin != 0) oReport->Cargo = Value(nLmargin);

    oReport->Activate(
        {}, {}, [this, configured](TReport&) { SayMemo(configured); }, {},
        [this](TReport&) { BoxWork(); },
        [this](TReport& report) {
            if (nFor == nLines + 1) {
                report.lBreak = true;
                if (report.oRptWnd) report.oRptWnd->End();
            }
        });

    ReleaseFonts();
    oReport.reset();
    pageGraphics_.reset();
    // The document has ended: its context can tell where it went.
    if (outputContext_) cOutput = outputContext_->OutputDescription();
    outputContext_.reset();
    DeletePrintedSpoolFiles();
    switched.Restore();
    return lPrnstat;
}

bool TTagPrint::TextReadable(const tagtext::TextPieces& text, const std::string& alert) {
    const std::optional<Failure>& failure = text.Failure();
    if (!failure) return true;
    MsgAlert(alert + "\r\n" + failure->path + ": " + failure->Reason());
    Failed(failure->Text(), *failure);
    return false;
}

void TTagPrint::Failed(std::string text, Failure failure) {
    if (!cFailure.empty()) return;
    cFailure = std::move(text);
    oFailure = std::move(failure);
}

std::string TTagPrint::TextName(std::size_t spool) const {
    if (spool > 0) return aSpool[spool - 1];
    return cText.empty() ? cTextfile : std::string();
}

// Spool files go once the document that holds them is safe: printed by a printer that took it,
// or drawn on the application's own device. A preview has printed nothing; a document the
// printer refused has lost nothing yet, as long as its spool files stay.
void TTagPrint::DeletePrintedSpoolFiles() {
    const bool printed = oOutput || (!lPreview && oDevice && !oDevice->lDocFailed);
    // The printer the pages went to: the job's own, or the preview's recording.
    const std::shared_ptr<TPrinter> device = oDevice ? oDevice : jobPrinter_;
    jobPrinter_.reset();
    if (device && device->lDocFailed) {
        lDocFailed = true;
        const std::string said = device->cDocError.empty()
                                     ? "the printer did not take the document " + cName
                                     : device->cDocError;
        Failed(said, device->oDocFailure.value_or(Failure{.problem = said}));
    }
    if (printed) {
        for (const std::string& file : printedSpool_) {
            if (FileExists(file)) DeleteFile(file);
        }
    }
    printedSpool_.clear();
}

std::vector<tagtext::GraphicSpec> TTagPrint::BoxSpecs() {
    ++nPass;
    return tagtext::ReadGraphicSpecs(OpenText(), [] { StepRefresh(); });
}

void TTagPrint::BoxWork() {
    ++nPage;
    if (oReport && oReport->oDevice) {
        if (auto printer = oReport->oDevice->Printer()) {
            cPrinterUsed = ModelPrinterName(printer->cModel.value_or(std::string()));
            if (printer->hDC) outputContext_ = printer->hDC;
            jobPrinter_ = printer;
        }
    }
    if (pageGraphics_) aBoxSpecs = pageGraphics_->Page(nPage);
    if (!oReport) return;
    const int penCount = std::max<int>(1, static_cast<int>(oReport->aPen.size()));
    auto steps = tagtext::PageGraphics(aBoxSpecs, nPage, nBoxCor, nBoxCorH, penCount);
    if (steps.empty()) return;

    std::shared_ptr<TBrush> shade;
    for (const auto& step : steps) {
        using Op = tagtext::DrawStep::Op;
        switch (step.op) {
            case Op::Box:
                oReport->Box(step.top, step.left, step.bottom, step.right, step.pen, 1);
                break;
            case Op::Line:
                oReport->Line(step.top, step.left, step.bottom, step.right, step.pen, 1);
                break;
            case Op::Fill: {
                // One brush of the shading colour serves every shaded graphic of the page.
                if (!shade) shade = TBrush::Solid(oReport->nClrShadow);
                auto& device = *oReport->oDevice;
                auto topLeft = device.Inch2Pix(step.top, step.left);
                auto bottomRight = device.Inch2Pix(step.bottom, step.right);
                device.FillRect({topLeft[0], topLeft[1], bottomRight[0], bottomRight[1]}, shade);
                break;
            }
            case Op::Bitmap: {
                const std::string file = BitmapFor(step.bitmap);
                if (!file.empty())
                    oReport->SayBitmap(step.top, step.left, file, step.width, step.height, 1);
                break;
            }
        }
    }
    if (shade) shade->End();
}

// The file a graphic's bitmap is drawn from. A name that is no file is handed on as it is: the
// device takes it for an image of the current resource bundle; when the bundle has none either,
// the bitmap is missing. A name that may not be used, or a file that is no image, is not drawn.
// Each name is looked for once.
std::string TTagPrint::BitmapFor(const std::string& name) {
    if (auto known = bitmapFiles_.find(name); known != bitmapFiles_.end()) return known->second;
    std::string& file = bitmapFiles_[name];
    const tagtext::BitmapFile found = tagtext::FindBitmapFile(name, cBitmapDir, lAnyBitmapPath);
    if (!found.path.empty()) {
        file = found.path;
        return file;
    }
    if (!found.refused) file = name;
    if (found.refused || LoadResourceImage(GetResources(), name).isNull())
        aBitmapsMissing.push_back((name.empty() ? "(none)" : name) + ": " + found.problem);
    return file;
}

long TTagPrint::GetTop() {
    if (!lines_) return nFor;  // no text is being printed
    long k = nFor;
    bool blank = true;
    while (blank && k <= nLines) {
        ++k;
        blank = tagtext::IsBlankLine(lines_->Line(k));
        StepRefresh();
    }
    return k - 1;
}

// What printing the texts of one SayMemo takes from line to line and from text to text.
struct TTagPrint::MemoRun {
    std::string printerName;           // what "<Printer>" becomes
    double multPoint = 1;              // dots to device pixels
    const char* unreadable = nullptr;  // the alert for a text that cannot be read
    tagtext::LineState state;
    int pageLine = 0;       // lines printed on the page so far
    std::size_t spool = 0;  // the spool file being printed, from 1; 0: the job's own text
    std::optional<TextStructure> structure;
};

void TTagPrint::SayMemo(const std::string& cPrinterName) {
    if (!oReport) return;
    TReport& report = *oReport;
    report.lTagPrint = true;

    const std::size_t spoolCount = aSpool.size();
    tagtext::TextPieces text;
    if (spoolCount > 0) {
        if (!OpenSpool(1, text)) return;
    } else {
        text = OpenText();
    }
    MemoRun run;
    run.structure.emplace(*report.oDevice);
    run.printerName = cPrinterName;
    run.unreadable = spoolCount > 0 ? kSpoolUnreadable : kTextUnreadable;
    cCurdir = CurrentJobDir();
    run.multPoint = MultPoint();
    CursorWait();

    const std::size_t texts = spoolCount > 0 ? spoolCount : 1;
    for (std::size_t n = 1; n <= texts; ++n) {
        run.spool = spoolCount > 0 ? n : 0;
        if (run.spool) run.structure->BeginFile(aSpool[n - 1], report.nRow);
        const bool printed = PrintText(std::move(text), run);
        if (run.spool) run.structure->EndFile();
        if (!printed) return;
        // Deleted only once the document holding it has ended well (DeletePrintedSpoolFiles).
        if (spoolCount > 0) printedSpool_.push_back(aSpool[n - 1]);
        if (n < spoolCount) {
            if (!OpenSpool(n + 1, text)) return;
            // The next file's first line takes the row of the last line printed.
            report.nRow -= report.nStdLineHeight;
        }
        SysRefresh();
        CursorWait();
    }
    if (!lPreview && oDevice) oDevice->ResetDC();
}

// Opens spool file n (from 1); false, after the message, when it is not on disk or cannot be
// read. Either stops the job there and leaves that file and those after it alone.
bool TTagPrint::OpenSpool(std::size_t n, tagtext::TextPieces& text) {
    if (!FileExists(aSpool[n - 1])) {
        MsgAlert(kSpoolMissing);
        Failed("spool file not on disk: " + aSpool[n - 1], {aSpool[n - 1], ENOENT});
        return false;
    }
    text = tagtext::TextPieces::OfFile(aSpool[n - 1], true, tagtext::TextPieces::kPieceSize,
                                       cEncoding);
    return TextReadable(text, kSpoolUnreadable);
}

double TTagPrint::MultPoint() const {
    return oCalibration ? oCalibration->nMultPoint
                        : ReadNumber(GetPvProfString(cIniPrefx, key::kMultPoint, "1", cIniFileW));
}

// The text is read twice, piece by piece: once for what its printing needs to know of it as a
// whole (its width, its line count at 76 characters), once to cut and print its lines. However
// long it is, a few pieces are held at a time. False when it could not be read to its end.
bool TTagPrint::PrintText(tagtext::TextPieces text, MemoRun& run) {
    const auto survey = tagtext::Survey(text);
    // A text that cannot be read to its end prints nothing of it: the survey has read it
    // through once, so a failing medium shows here, before its first line.
    if (!TextReadable(text, run.unreadable)) return false;
    nLines = survey.plainLines;
    lines_ = std::make_unique<tagtext::MemoLineWindow>(std::move(text), survey.Width());
    PrintLines(survey, run);
    const bool readWhole = TextReadable(lines_->Pieces(), run.unreadable);
    lines_.reset();  // done with this text (and its file)
    return readWhole;
}

// The lines of the text in lines_, with the page breaks its "Page No." lines or form feeds ask
// for, and the 60-line rule.
void TTagPrint::PrintLines(const tagtext::TextSurvey& survey, MemoRun& run) {
    TReport& report = *oReport;
    bool formFeed = false;
    for (long n = 1; n <= nLines; ++n) {
        lines_->Forget(n);
        std::string line = lines_->Line(n);
        if (line.empty()) break;  // past the text's own lines at its width
        // After "<end>" nothing more is printed, not even a page break for a "Page No."
        // line following it, which would leave an empty page at the end.
        if (run.state.endFlag) {
            report.lFinish = true;
            break;
        }
        // A form feed in a text without "Page No." lines starts a page with the next line
        // printed, unless the page holds nothing yet; a line of nothing else is not printed.
        if (!survey.pageNumbers && tagtext::TakeFormFeeds(line)) {
            formFeed = formFeed || !report.lFirstRow;
            if (tagtext::IsBlankLine(line)) continue;
        }
        if (formFeed || (n >= kFirstPageHeaderLine && tagtext::IsPageHeader(line))) {
            formFeed = false;
            report.EndPage();
            report.lEndPgDone = true;
            run.pageLine = 0;
        }
        SayLine(line, n, run);
        if (++run.pageLine == kLinesPerTextPage) {
            nFor = n;
            n = GetTop();
            run.pageLine = 0;
        }
        StepRefresh();
    }
}

// One line as printed: its tags replaced or taken out, cut into font pieces, each piece said.
void TTagPrint::SayLine(const std::string& line, long n, MemoRun& run) {
    TReport& report = *oReport;
    report.StartLine();
    const std::string printed =
        tagtext::RemoveGraphicTags(tagtext::ReplacePrinterTag(line, run.printerName));
    tagtext::CutLine cut = tagtext::CutPieces(printed, run.multPoint, run.state);
    std::vector<std::string_view> texts;
    if (run.structure->On())
        for (const auto& piece : cut.pieces) texts.emplace_back(piece.text);
    TextStructure::Line drawn(*run.structure, texts,
                              run.structure->On() && tagtext::IsPageHeader(line));
    for (const auto& piece : cut.pieces) {
        drawn.Piece(piece.text);
        report.Say(1, Value(piece.text), piece.font, static_cast<int>(piece.placement),
                   std::nullopt, piece.x);
    }
    if (cut.finishNow) report.lFinish = true;
    if (cut.unclosedRest) {
        AlertUnclosedFontTag(*cut.unclosedRest);
        aTagFailures.push_back(UnclosedFontTag(TextName(run.spool), n, printed, *cut.unclosedRest));
    }
    report.EndLine();
}

}  // namespace tp
