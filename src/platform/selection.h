#pragma once

#include <optional>
#include <string>

#include "platform/dc.h"
#include "platform/geometry.h"

class QWidget;

// The process-wide printer selection: which printer the next context is made for, with its
// device mode. Filled on first use from the default printer; PrinterInit discards it.
namespace tp {

struct DeviceMode {
    Orientation orientation = Orientation::Portrait;
    int copies = 1;
    int paperSize = 0;      // a paper number (1 letter, 5 legal, 9 A4, 256 user size); 0: default
    int paperWidth = 0;     // user size, tenths of a millimetre
    int paperLength = 0;
    int defaultSource = 0;  // paper bin; 0: default
    int printQuality = 0;   // -1 draft, -4 high; 0: default
};

struct PrinterSelection {
    std::string name;
    std::string driver;
    std::string port;
    DeviceMode devMode;
};

struct PageRange {
    int from = 1;
    int to = 1;
};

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
