#pragma once
// The tagtext/ area: the tagged-text job (TTagPrint), its format, graphics and font tables, and
// the composer. It may use: builder, calibration. The map of all areas is docs/architecture.md.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/export.h"
#include "core/failure.h"
#include "device/dc.h"
#include "tagtext/font_table.h"
#include "tagtext/graphic_specs.h"

namespace tp {

class TFont;
class TPrinter;
class TReport;
class ReportDevice;

// The print job of one tagged text: a text or text file (or a list of spool files printed one
// after another) laid out line by line on printer pages in up to seven fonts, with the page
// graphics its tags describe drawn as each page starts. It runs on a one-column report and reads
// the application's calibration settings (point multiplier, graphics corrections, printer).
//
// Created with New, activated once, dropped.
class TP_EXPORT TTagPrint {
  public:
    // cTextfile: a tagged text file (OEM code page unless cEncoding or a byte-order mark says
    // otherwise), read as it prints, never held whole;
    // cText: the text itself, used instead of the file when not empty; aFonts: fonts 2 to 7
    // (default: six empty entries); aSpool: spool files printed instead of the text, deleted
    // once the document holding them has ended well (a preview prints nothing, so it deletes
    // nothing); lPreview: preview instead of printing; nLmargin: when not 0, the left x of the
    // report's column in device pixels.
    static std::shared_ptr<TTagPrint> New(const std::string& cTextfile = {},
                                          const std::string& cText = {},
                                          std::optional<FontTable> aFonts = std::nullopt,
                                          std::vector<std::string> aSpool = {},
                                          bool lPreview = false, double nLmargin = 0);
    ~TTagPrint();
    TTagPrint(const TTagPrint&) = delete;
    TTagPrint& operator=(const TTagPrint&) = delete;

    // The graphics of the page being started (while the job prints, the graphics are read page
    // by page as the pages start).
    std::vector<tagtext::GraphicSpec> aBoxSpecs;
    FontTable aFonts;
    std::vector<std::string> aSpool;
    std::string cCurdir;
    // The encoding of the text file and spool files when they have no byte-order mark ("UTF-8",
    // "CP850", "ISO-8859-7" ...); empty: the OEM code page (TAGPRINT_OEM_CP, CP437).
    std::string cEncoding;
    // Why the job printed less than its texts, naming the file: a spool file not on disk or
    // unreadable, a text file that could not be read, a document the printer did not take.
    // Empty when everything printed.
    std::string cFailure;
    // The same failure as a value: the file it names (the spool file, the text file, the
    // printer's output) and the system's reason; none when everything printed.
    std::optional<Failure> oFailure;
    // The device did not take the whole document: the printer refused it, or a preview's page
    // files could not be written (a full disk). cFailure says why.
    bool lDocFailed = false;
    std::string cIniFile;
    std::string cIniFileW;
    std::string cIniPrefx;
    std::string cLpt1;
    std::string cName = "Report";
    std::string cPrinter;
    std::string cRefDir;
    std::string cText;
    std::string cTextfile;
    bool lLpt1 = true;
    bool lPreview = false;
    // The printed pages are landscape; otherwise the job prints portrait, whatever the printer
    // was set to. A preview takes the printer's orientation.
    bool lLandscape = false;
    bool lPrnstat = true;
    bool lPrntFontN = false;
    double nBoxCor = 0;
    double nBoxCorH = 0;
    long nFor = 0;
    long nLines = 0;
    double nLmargin = 0;
    int nPage = 0;
    int nPass = 0;
    long nRecno = 0;
    std::shared_ptr<TPrinter> oDevice;
    std::shared_ptr<TFont> oFont1, oFont2, oFont3, oFont4, oFont5, oFont6, oFont7;
    std::shared_ptr<TReport> oReport;

    // A device of the application's own for the report to draw on instead of a printer or a
    // preview recording (an embedding window, a test surface). Unset: as lPreview says.
    std::shared_ptr<ReportDevice> oOutput;

    // Bitmap files of the graphics are looked for inside this directory first, then inside the
    // current one: New sets it to the text file's directory (empty for a text given as such or
    // one in the current directory). A name that is absolute or climbs out with ".." is used
    // only with lAnyBitmapPath.
    std::string cBitmapDir;
    bool lAnyBitmapPath = false;
    // The bitmaps the graphics named that were not found or could not be read, each once with
    // the reason ("LOGO.BMP: not found ..."), in the order met; those graphics were left out.
    std::vector<std::string> aBitmapsMissing;
    // The font tags left without their ">", each as it was met, as a parse failure: the text's
    // file (empty for a text given as such), the line as the job cuts it (the file's line unless
    // a line before it was longer than the job's width) and the tag's column in the line as
    // printed, graphic tags taken out. The rest of each such line was not printed.
    std::vector<Failure> aTagFailures;

    // Calibration for this job in place of the settings file's: a job on a printer the file was
    // not made for takes that printer's automatic values, for itself only, writing nothing. Set
    // between New and Activate. The job switches to its printer as to the configured one, and
    // "<Printer>" names it.
    struct Calibration {
        std::string cPrinter;
        double nMultPoint = 1;
        double nBoxCor = 0;  // signed, as the job uses it
        double nBoxCorH = 0;
    };
    std::optional<Calibration> oCalibration;

    // Where the job went, as its device told when the document ended: the printer's name, and
    // the output (a PDF file or the spooler's job; empty for a preview or the application's own
    // device). Empty until a page has started.
    std::string cPrinterUsed;
    std::string cOutput;

    // Reads the graphics, asks when the printer is not ready, switches the default printer to
    // the configured one (unless lKeepPrinter), runs the report and restores the printer.
    // False when the user declined to print on a printer that is not ready.
    bool Activate(bool lKeepPrinter = false);
    // Every graphic of the text; counts the reading passes in nPass.
    std::vector<tagtext::GraphicSpec> BoxSpecs();
    // Draws the graphics of the page being started (counted in nPage).
    void BoxWork();
    // After a 60th line: the last blank line before the next non-blank one.
    long GetTop();
    // Prints the whole text (or the spool files) into the running report.
    void SayMemo(const std::string& cPrinterName);

  private:
    TTagPrint() = default;
    void ReleaseFonts();
    std::string Section() const;
    // The job's own text: cText when given, else the text file.
    tagtext::TextPieces OpenText() const;

    // Whether a text could be read, after its alert and cFailure when it could not.
    bool TextReadable(const tagtext::TextPieces& text, const std::string& alert);
    // The steps of SayMemo.
    struct MemoRun;
    bool OpenSpool(std::size_t n, tagtext::TextPieces& text);
    double MultPoint() const;
    bool PrintText(tagtext::TextPieces text, MemoRun& run);
    void PrintLines(const tagtext::TextSurvey& survey, MemoRun& run);
    void SayLine(const std::string& line, long n, MemoRun& run);
    // Keeps the first failure of the job, as cFailure's `text` and oFailure.
    void Failed(std::string text, Failure failure);
    // The file of the text being printed: spool file `spool` (from 1), or for 0 the text file
    // unless the text is given as such.
    std::string TextName(std::size_t spool) const;
    void DeletePrintedSpoolFiles();

    std::vector<std::string> printedSpool_;  // read whole and printed, not yet deleted
    std::unique_ptr<tagtext::GraphicPages> pageGraphics_;  // while the job prints
    std::unique_ptr<tagtext::MemoLineWindow> lines_;       // the text being printed
    HDC outputContext_;                     // the printer's context as the last page started
    std::shared_ptr<TPrinter> jobPrinter_;  // the printer (or preview recording) pages went to
    // Bitmap names already looked for, with the file found ("" for none).
    std::map<std::string, std::string> bitmapFiles_;
    std::string BitmapFor(const std::string& name);
};

// The directory name a job derives from a current directory: without its leading "/", and when
// a "/" remains, the part after the last one, cut to 10 characters and trimmed
// ("/apps/reports/quarterlysums" gives "quarterlys").
TP_EXPORT std::string JobDirName(const std::string& currentDir);

}  // namespace tp
