#include "calibration/print_adj.h"

#include <algorithm>
#include <cmath>

#include "calibration/host.h"
#include "calibration/settings_file.h"
#include "core/geometry.h"
#include "device/dc.h"
#include "printer/print_functions.h"
#include "printer/printer_selection.h"
#include "system/output_file.h"

namespace tp {

namespace {

constexpr double kReferenceDpi = 300;     // a multiplier of 1 is a 300-dots-per-inch printer
constexpr double kReferencePoints = 270;  // one inch from the paper's edge, in its points
constexpr double kVerticalOffset = 0.06;
constexpr double kHorizontalOffset = 0.04;
constexpr double kPixelsPerLine = 52.61;
constexpr int kLinesPerPage = 60;

// (270 - d) / d for the distance d in points, rounded to 2 decimals; 0 when d cannot be measured.
double RelativeError(double distance) {
    if (!(distance > 0) || !std::isfinite(distance)) return 0;
    return RoundHalfAway((kReferencePoints - distance) / distance, 2);
}

// Distance from the printable area's edge to one inch from the paper's edge, in points.
double InchInPoints(double pixels, double millimetres, double offset, double multPoint) {
    if (!(millimetres > 0) || !(multPoint > 0)) return 0;
    const double inch = pixels / (millimetres / kMmPerInch);  // pixels per inch, as measured
    // The division leaves a residue of a few 1e-14 pixels where the offset is exactly an inch:
    // that is no room before the inch either.
    const double room = inch - offset;
    return room > inch * 1e-9 ? room / multPoint : 0;
}

}  // namespace

double RoundHalfAway(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    const double whole = std::trunc(scaled);
    double rounded = std::round(scaled);
    // A half that the binary form holds a hair below .5 (0.145 × 100 = 14.4999...) still rounds
    // away from zero, as it does written in decimals.
    if (std::fabs(std::fabs(scaled - whole) - 0.5) < 1e-7) rounded = whole + (scaled < 0 ? -1 : 1);
    return rounded / scale;
}

PrinterMeasures MeasurePrinter(const DeviceContext& dc) {
    PrinterMeasures m;
    m.printableHeightPx = dc.GetDeviceCaps(VERTRES);
    m.printableWidthPx = dc.GetDeviceCaps(HORZRES);
    m.printableHeightMm = dc.GetDeviceCaps(VERTSIZE);
    m.printableWidthMm = dc.GetDeviceCaps(HORZSIZE);
    m.pixelsPerInchX = dc.GetDeviceCaps(LOGPIXELSX);
    QPoint offset = dc.PrnOffset();
    m.offsetX = offset.x();
    m.offsetY = offset.y();
    return m;
}

CalibrationValues ComputeCalibration(const PrinterMeasures& m) {
    CalibrationValues v;
    v.multPoint = RoundHalfAway(m.pixelsPerInchX / kReferenceDpi, 2);
    v.multPointText = SettingsNumberText(v.multPoint, 5, 2, true);

    const double a = InchInPoints(m.printableHeightPx, m.printableHeightMm, m.offsetY, v.multPoint);
    const double b = InchInPoints(m.printableWidthPx, m.printableWidthMm, m.offsetX, v.multPoint);

    if (a > 0) {
        double vertical = RelativeError(a) + kVerticalOffset;
        v.boxCorPol = vertical < 0 ? "-" : "+";
        v.boxCor = std::fabs(vertical);
    }
    v.boxCorText = SettingsNumberText(v.boxCor, 4, 2, false);

    // The horizontal sign letters are the other way round from the vertical ones.
    if (b > 0) {
        double horizontal = RelativeError(b) - kHorizontalOffset;
        v.boxCorPolH = horizontal < 0 ? "+" : "-";
        v.boxCorH = std::fabs(horizontal);
    }
    v.boxCorHText = SettingsNumberText(v.boxCorH, 4, 2, false);

    int n =
        static_cast<int>(RoundHalfAway(m.printableHeightPx / kPixelsPerLine, 0)) - kLinesPerPage;
    v.prnLinPol = "-";
    if (n > 0) {
        n = 0;
        v.prnLinCor = "0";
    } else if (n < 0) {
        v.prnLinCor = std::to_string(-n);
    }
    v.lineCorrection = n;
    return v;
}

void PrintAdj(const std::string& cName, bool lForce) {
    namespace key = settings_key;
    CalibrationSettings settings(cName);
    // Whether to calibrate and what to keep are read under the same lock as the values are
    // written: two programs starting at once calibrate once, one after the other.
    const SettingsLock lock(settings.File());

    std::string lineCorrectionText;
    std::string printerName;
    if (!lForce) {
        if (settings.Get(key::kPrnUpd, "F") == "T") return;
        lineCorrectionText = settings.Get(key::kPrnLinCor, "0");
        printerName = settings.Get(key::kPrinterSpecs, "");
    }

    if (!printerName.empty()) {
        // The calibrated printer becomes the default printer and stays so; the selection is
        // re-read so that the context measured below is that printer's.
        SetPrintDefault(printerName);
        PrinterInit();
    }
    HDC dc = GetPrintDefault();
    if (!dc) return;
    if (printerName.empty()) printerName = PrnGetName();

    CalibrationValues v = ComputeCalibration(MeasurePrinter(*dc));
    dc.reset();

    settings.SetAll({
        {key::kPrnLinCor, v.prnLinCor.value_or(lineCorrectionText)},
        {key::kPrnLinPol, v.prnLinPol},
        {key::kMultPoint, v.multPointText},
        {key::kPrnUpd, "T"},
        {key::kPrinterSpecs, printerName},
        {key::kBoxCor, v.boxCorText},
        {key::kBoxCorPol, v.boxCorPol},
        {key::kBoxCorH, v.boxCorHText},
        {key::kBoxCorPolH, v.boxCorPolH},
    });
    SetPlAdj(v.lineCorrection);
}

}  // namespace tp
