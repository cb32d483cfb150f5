#include "calibration_ui/prn_len.h"

#include <cmath>

#include "calibration/host.h"
#include "calibration/print_adj.h"
#include "calibration/settings_file.h"
#include "calibration_ui/position_dialog_p.h"
#include "kit/kit.h"
#include "kit/launch_p.h"
#include "kit/resources_p.h"
#include "printer/print_functions.h"
#include "printer/printer_selection.h"
#include "sources/record_source.h"

namespace tp {

namespace {

namespace key = settings_key;

constexpr int kAdjustmentPerLine = 24;
constexpr const char* kLibrary = "printp32.dll";
constexpr const char* kHelpFile = "Printpos.hlp";
constexpr const char* kFixPrinter =
    "To correct a problem with default printer, on the \r\nnext dialog box, select the printer "
    "you want to use.";

// Makes `name` the default printer, letting pending events through on both sides of the switch.
void SwitchDefaultPrinter(const std::string& name) {
    SetPrintDefault(name);
    SysRefresh();
    PrinterInit();
    SysRefresh();
}

// The resource source current before the dialog's library, made current again when the dialog
// is done: an application's own strings and templates are not left hidden behind the library's.
class ResourceSourceRestore {
  public:
    ResourceSourceRestore() : previous_(GetResources()) {}
    ~ResourceSourceRestore() { SetResources(previous_); }
    ResourceSourceRestore(const ResourceSourceRestore&) = delete;
    ResourceSourceRestore& operator=(const ResourceSourceRestore&) = delete;

  private:
    int previous_;
};

}  // namespace

int LineAdjustment(double correction, const std::string& polarity) {
    const int adjustment = static_cast<int>(std::lround(correction * kAdjustmentPerLine));
    return polarity == "+" ? -adjustment : adjustment;
}

void PrnAdjust(int& nLineAdj, const std::string&, int nDirection, int nCount,
               std::string& cPolarity, double& nCorrection, const std::string&, double nMultPoint,
               double nBoxCor, int nBoxButton) {
    // "-" counts lines removed and "+" lines added. The size shrinks when lines are removed from
    // added ones or added to removed ones; otherwise, and without a direction, it grows.
    const bool shrinks =
        (nDirection == 1 && cPolarity == "+") || (nDirection == 2 && cPolarity == "-");
    double corrected = shrinks ? nCorrection - nCount : nCorrection + nCount;
    if (corrected < 0) {
        cPolarity = cPolarity == "-" ? "+" : "-";
        corrected = -corrected;
    }
    nCorrection = corrected;

    CalibrationSettings settings(GetIniNam());
    settings.SetAll({
        {key::kPrnLinCor, SettingsNumberText(nCorrection, 2, 0, true)},
        {key::kPrnLinPol, cPolarity},
        {key::kMultPoint, SettingsNumberText(nMultPoint, 5, 2, true)},
        {key::kBoxCor, SettingsNumberText(nBoxCor, 5, 2, true)},
        {key::kBoxCorPol, nBoxButton == 1 ? "-" : "+"},
    });
    nLineAdj = LineAdjustment(nCorrection, cPolarity);
    SetPlAdj(nLineAdj);
}

void PrinterSpecs(int& nLineAdj, std::string& cPolarity, double& nCorrection,
                  std::string& cCorrection, double& nMultPoint, std::string& cPrinter,
                  double& nBoxCor, int& nBoxButton) {
    const std::string name = GetIniNam();
    cPrinter = PrnGetName();
    CalibrationSettings(name).Set(key::kPrinterSpecs, cPrinter);
    SysRefresh();

    PrintAdj(name, true);

    // Located again: the calibration may have created the file.
    const CalibrationSettings settings(name);
    cCorrection = settings.Get(key::kPrnLinCor, "0");
    cPolarity = settings.Get(key::kPrnLinPol, "-");
    nMultPoint = settings.GetNumber(key::kMultPoint, "1");
    nBoxCor = settings.GetNumber(key::kBoxCor, "0");
    const std::string boxPolarity = settings.Get(key::kBoxCorPol, "-");

    nCorrection = SettingsNumber(cCorrection);
    nLineAdj = LineAdjustment(nCorrection, cPolarity);
    nBoxButton = boxPolarity == "-" ? 1 : 2;
    CloseAllSources();
}

void PrnLen(int nLineAdj, QWidget* oWnd, const std::string&, bool lDialog,
            const std::string& cFix) {
    std::string fix = cFix;
    const std::string name = GetIniNam();
    CloseAllSources();

    ResourceSourceRestore restoreResources;
    const int library = SetResources(kLibrary);
    if (library < 32) {
        MsgStop("Printp32.dll not found", "Error");
        return;
    }
    SetHelpFile(kHelpFile);

    PositionValues values = LoadPositionValues(CalibrationSettings(name));

    // The printer fix-up: without a usable default printer the user picks the one to use, and it
    // is the default printer afterwards.
    std::string restorePrinter;
    if (!GetPrintDefault()) fix = "X";
    if (fix != "X") {
        restorePrinter = PrnGetName();
    } else {
        MsgInfo(kFixPrinter, "Fix printer selection...");
        PrinterSetup(oWnd);
        SysRefresh();
        restorePrinter = PrnGetName();
    }
    if (!values.cPrinter.empty()) SwitchDefaultPrinter(values.cPrinter);

    if (lDialog) {
        PositionDialog dialog(library, oWnd, values, nLineAdj);
        dialog.Exec();
    }
    if (!restorePrinter.empty()) SwitchDefaultPrinter(restorePrinter);
}

}  // namespace tp
