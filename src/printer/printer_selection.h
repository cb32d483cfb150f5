#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/dc.h"
#include "printers/device_mode.h"

class QWidget;

// The process-wide printer selection: which printer the next context is made for, with its
// device mode. Filled on first use from the default printer; PrinterInit discards it.
namespace tp {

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
