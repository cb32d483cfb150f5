#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/export.h"
#include "device/dc.h"
#include "printers/device_mode.h"

class QWidget;

// The process-wide printer selection: which printer the next context is made for, with its
// device mode. Filled on first use from the default printer; PrinterInit discards it.
namespace tp {

// What every printer selection of this program starts with besides its printer: a device mode and
// the file documents go to. A program that prints for a user from a command line sets them once
// (copies, paper, orientation, "-o FILE"); unset, a selection has the printer's own. This is how
// a program writes a document to exactly one file: with the built-in "PDF" printer made the
// run's printer (ProgramPrinter), SetSelectionDefaults({.outputFile = "out/notice.pdf"}) before
// the job begins.
struct TP_EXPORT SelectionDefaults {
    DeviceMode devMode;
    std::string outputFile;
    // Title, author, subject, keywords, language, the PDF standards, links and attached files of
    // the documents printed (the command line's --title, --pdfa, --accessible ...).
    pdf::DocumentProperties document;
};
TP_EXPORT void SetSelectionDefaults(SelectionDefaults defaults);  // and discards the selection
TP_EXPORT const SelectionDefaults& GetSelectionDefaults();

// The default printer of this program alone, held in memory and never written to the system
// profile: a run or a job that prints on a printer of its choice leaves tagprint's default printer
// as it was whenever and however it ends (killed, aborted), and programs running side by side do
// not change each other's printer. While one is in force, every reading of the default printer
// (the selection after PrinterInit, IsPrinter) gives it; when it ends, the one before it (or the
// system profile's) is the default again and the selection is re-read.
class TP_EXPORT ProgramPrinter {
  public:
    explicit ProgramPrinter(std::string name);  // empty: the default printer stays as it is
    ~ProgramPrinter() { Restore(); }
    ProgramPrinter(const ProgramPrinter&) = delete;
    ProgramPrinter& operator=(const ProgramPrinter&) = delete;
    void Restore();

  private:
    bool active_ = false;
    std::string previous_;
};

// The printer's name in a model or profile entry "name,driver,port" (a name may hold commas).
TP_EXPORT std::string ModelPrinterName(const std::string& model);

TP_EXPORT PrinterSelection& CurrentSelection();  // filled from the default printer on first use
TP_EXPORT bool HasSelection();                   // a printer could be selected
TP_EXPORT void PrinterInit();  // discard; the next use re-reads the default printer

TP_EXPORT HDC GetPrintDefault();  // a context for the selection; null when there is no printer

// The print dialog. The printer chosen fills the selection. `offerSelection` enables the
// "selection" range; `preselect` chooses a page range when given. Returns null when cancelled
// or when no printer is installed (then ComDlgXErr() ≠ 0).
TP_EXPORT HDC GetPrintDC(QWidget* parent, bool offerSelection, std::optional<PageRange> preselect);
TP_EXPORT int ComDlgXErr();
TP_EXPORT std::optional<PageRange> PrnGetPagNums();  // the last dialog closed with a page range
TP_EXPORT bool PrinterSetup(QWidget* parent);        // the setup dialog; true when accepted

TP_EXPORT std::string PrnGetName();
TP_EXPORT std::string PrnGetDrive();
TP_EXPORT std::string PrnGetPort();
// The default printer can print: a spooler queue that is not stopped and reports no error
// reason (offline, paper out ...); a virtual printer whose Ready key is not 0.
TP_EXPORT bool IsPrinter();

TP_EXPORT void PrnPortrait();
TP_EXPORT void PrnLandscape();
TP_EXPORT int PrnGetOrientation();  // 1 portrait, 2 landscape
TP_EXPORT void PrnSetCopies(int copies);
TP_EXPORT void PrnSetSize(int widthTenthsMm, int heightTenthsMm);
TP_EXPORT void PrnSetPage(int paperSize);
TP_EXPORT void PrnBinSource(int bin);
TP_EXPORT void DraftMode(bool draft);

}  // namespace tp
