#pragma once
// The calibration_ui/ area: the position adjustment dialog (PrnLen), which prints its test grid as
// a tagged text. It may use: tagtext. The map of all areas is docs/architecture.md.

#include <string>

#include "core/export.h"

class QWidget;

// The position adjustment of an application's printing: the printed page length in lines, the
// point multiplier of text positions and the vertical correction of page graphics, reviewed and
// corrected by the user in the "PRINTLEN" dialog, with a test grid to print and a printer to
// change (which calibrates the new printer afresh). Every value lives in the application's
// calibration settings file.
namespace tp {

// Opens the dialog for the application's settings (GetIniNam), owned by `oWnd`. nLineAdj and
// cMode are the application's and are not read (the new line adjustment reaches the host through
// SetPlAdj). Without `lDialog` only the printer fix-up, the switch to the calibrated printer and
// the switch back happen. cFix "X" forces the fix-up: the user picks the printer to use.
// While the dialog is open, the calibrated printer is the default printer; afterwards the
// previous one is again.
TP_EXPORT void PrnLen(int nLineAdj = 0, QWidget* oWnd = nullptr, const std::string& cMode = "Q",
                      bool lDialog = true, const std::string& cFix = "");

// Applies a change of nCount lines: nDirection 1 removes lines, 2 adds them, anything else grows
// the correction in its present direction. A correction that turns negative turns its polarity.
// Writes the line correction, its polarity, the point multiplier and the graphics correction
// with its sign (nBoxButton 1: "-", else "+") in one change, and hands the new line adjustment
// (24 per line, negative for added lines) to the host; nLineAdj, cPolarity and nCorrection
// receive the new values.
TP_EXPORT void PrnAdjust(int& nLineAdj, const std::string& cMode, int nDirection, int nCount,
                         std::string& cPolarity, double& nCorrection,
                         const std::string& cCorrection, double nMultPoint, double nBoxCor,
                         int nBoxButton);

// Calibrates the printer now selected afresh: stores it as the application's printer, runs the
// automatic calibration forced, and reads back every value it wrote.
TP_EXPORT void PrinterSpecs(int& nLineAdj, std::string& cPolarity, double& nCorrection,
                            std::string& cCorrection, double& nMultPoint, std::string& cPrinter,
                            double& nBoxCor, int& nBoxButton);

// The line adjustment of a correction: 24 per line, negative when lines are added ("+").
TP_EXPORT int LineAdjustment(double correction, const std::string& polarity);

}  // namespace tp
