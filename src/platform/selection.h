#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dc.h"
#include "platform/geometry.h"

class QWidget;

// The process-wide printer selection: which printer the next context is made for, with its
// device mode. Filled on first use from the default printer; PrinterInit discards it.
namespace tp {

struct PageRange {
    int from = 1;
    int to = 1;
};

// Two-sided printing, with the numbers device modes use; Printer leaves it to the printer.
enum class Duplex { Printer = 0, Simplex = 1, LongEdge = 2, ShortEdge = 3 };

struct DeviceMode {
    Orientation orientation = Orientation::Portrait;
    int copies = 1;
    int paperSize = 0;   // a paper number (1 letter, 5 legal, 9 A4, 256 user size); 0: default
    int paperWidth = 0;  // user size, tenths of a millimetre
    int paperLength = 0;
    int defaultSource = 0;  // paper bin; 0: default
    int printQuality = 0;   // -1 draft, -4 high; 0: default
    Duplex duplex = Duplex::Printer;
    // The pages of each document that are printed, counted from 1; empty: all. The printer's
    // context leaves the others out itself, on every kind of printer (a spooler is not asked to
    // select them again), and a document none of whose pages is selected is not printed at all.
    std::vector<PageRange> pages;
};

// Page ranges as people write them: "2-5,9", "7-" (to the last page), "3". None when the text is
// not such a list (a page 0, a range that runs backwards, anything else).
std::optional<std::vector<PageRange>> ParsePageRanges(std::string_view text);
bool PageSelected(const std::vector<PageRange>& pages, int page);  // every page when empty
// A paper by name, "A4", "Letter" or "Legal" in any letter case, or a size "WIDTHxHEIGHTmm"
// ("210x297mm", decimals allowed), put into `mode`. False, `mode` unchanged, for anything else.
bool SetPaper(DeviceMode& mode, std::string_view text);

struct PrinterSelection {
    std::string name;
    std::string driver;
    std::string port;
    DeviceMode devMode;
    std::string outputFile;  // not empty: documents are written to this file, not the printer's
};

// What every printer selection of this program starts with besides its printer: a device mode and
// the file documents go to. A program that prints for a user from a command line sets them once
// (copies, paper, orientation, "-o FILE"); unset, a selection has the printer's own.
struct SelectionDefaults {
    DeviceMode devMode;
    std::string outputFile;
};
void SetSelectionDefaults(SelectionDefaults defaults);  // and discards the selection
const SelectionDefaults& GetSelectionDefaults();

// The default printer of this program alone, held in memory and never written to the system
// profile: a run or a job that prints on a printer of its choice leaves tagprint's default printer
// as it was whenever and however it ends (killed, aborted), and programs running side by side do
// not change each other's printer. While one is in force, every reading of the default printer
// (the selection after PrinterInit, IsPrinter) gives it; when it ends, the one before it (or the
// system profile's) is the default again and the selection is re-read.
class ProgramPrinter {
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
std::string ModelPrinterName(const std::string& model);

PrinterSelection& CurrentSelection();  // filled from the default printer on first use
bool HasSelection();                   // a printer could be selected
void PrinterInit();                    // discard; the next use re-reads the default printer

HDC GetPrintDefault();  // a context for the selection; null when there is no printer

// The print dialog. The printer chosen fills the selection. `offerSelection` enables the
// "selection" range; `preselect` chooses a page range when given. Returns null when cancelled
// or when no printer is installed (then ComDlgXErr() ≠ 0).
HDC GetPrintDC(QWidget* parent, bool offerSelection, std::optional<PageRange> preselect);
int ComDlgXErr();
std::optional<PageRange> PrnGetPagNums();  // the last dialog closed with a page range
bool PrinterSetup(QWidget* parent);        // the setup dialog; true when accepted

std::string PrnGetName();
std::string PrnGetDrive();
std::string PrnGetPort();
// The default printer can print: a spooler queue that is not stopped and reports no error
// reason (offline, paper out ...); a virtual printer whose Ready key is not 0.
bool IsPrinter();

void PrnPortrait();
void PrnLandscape();
int PrnGetOrientation();  // 1 portrait, 2 landscape
void PrnSetCopies(int copies);
void PrnSetSize(int widthTenthsMm, int heightTenthsMm);
void PrnSetPage(int paperSize);
void PrnBinSource(int bin);
void DraftMode(bool draft);

}  // namespace tp
