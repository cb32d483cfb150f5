#pragma once

#include <optional>
#include <string>

#include "core/export.h"

namespace tp {

class DeviceContext;

// What automatic calibration measures of a printer context.
struct TP_EXPORT PrinterMeasures {
    double printableHeightPx = 0;  // VERTRES
    double printableWidthPx = 0;   // HORZRES
    double printableHeightMm = 0;  // VERTSIZE
    double printableWidthMm = 0;   // HORZSIZE
    double pixelsPerInchX = 0;     // LOGPIXELSX
    double offsetX = 0;            // printable area from the paper's left edge, pixels
    double offsetY = 0;            // ... from its top edge
};

TP_EXPORT PrinterMeasures MeasurePrinter(const DeviceContext& dc);

// The calibration values for a printer, as automatic calibration stores them.
struct TP_EXPORT CalibrationValues {
    double multPoint = 1;       // pixels per inch across ÷ 300, 2 decimals
    std::string multPointText;  // "2.00"
    double boxCor = 0;          // size of the vertical graphics correction, inches
    std::string boxCorText;     // width 4, 2 decimals, not trimmed
    std::string boxCorPol = "-";
    double boxCorH = 0;  // size of the horizontal graphics correction, inches
    std::string boxCorHText;
    std::string boxCorPolH = "-";
    int lineCorrection = 0;  // lines, 0 or negative; handed to the host's SetPlAdj
    // The "PrnLinCor" text; unset when the line correction is exactly 0, in which case the text
    // already stored is written back unchanged.
    std::optional<std::string> prnLinCor;
    std::string prnLinPol = "-";
};

// The arithmetic of automatic calibration. One inch from the paper's edge is compared with the
// reference of 270 points of 1/300 inch; a printer whose printable-area offset leaves no room
// before that inch (or whose resolution rounds to a multiplier of 0) cannot be measured that way,
// and its graphics corrections are 0 with the readers' default sign "-".
TP_EXPORT CalibrationValues ComputeCalibration(const PrinterMeasures& m);

// Rounds to `decimals` decimals, halves away from zero (0.145 gives 0.15, -2.5 gives -3 at 0).
TP_EXPORT double RoundHalfAway(double value, int decimals);

// Automatic calibration for the settings name `cName`: unless forced, it does nothing once an
// earlier run has marked the file ("PrnUpd" = "T"). Otherwise it makes the stored printer the
// default printer (when one is stored), measures the default printer and writes nine keys in one
// change, then hands the line correction to the host (SetPlAdj). Without a default printer
// nothing is written.
TP_EXPORT void PrintAdj(const std::string& cName = "VLMA", bool lForce = false);

}  // namespace tp
