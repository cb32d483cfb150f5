#pragma once
// The report_devices/ area: what a report draws on: the printer device and the text-file device,
// and the page placeholders they fill. It may use: printer, data. The map of all areas is
// docs/architecture.md.

#include <QImage>
#include <QSize>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/export.h"
#include "core/geometry.h"
#include "device/dc.h"
#include "device/drawing_objects.h"

namespace tp {

class TPrinter;

// What a report draws on: a printer device (printing or recording preview pages) or the
// text-file device. The report needs only this narrow set of operations; positions are the
// device's pixels (characters for the text file), row before column, as on TPrinter.
class TP_EXPORT ReportDevice {
  public:
    virtual ~ReportDevice() = default;

    // The device can be used: a printer context exists, or the text file was created.
    virtual bool IsReady() const = 0;
    // The device records preview pages (a TPrinter preview job).
    virtual bool IsRecording() const { return false; }
    // The device writes a text file of character cells.
    virtual bool IsTextFile() const { return false; }
    virtual std::string DocumentName() const { return {}; }
    // The printer device behind this one; null for the text file.
    virtual std::shared_ptr<TPrinter> Printer() const { return nullptr; }

    // --- pages ---
    virtual void StartPage() = 0;
    virtual void EndPage() = 0;
    virtual void End() = 0;
    // Shows a recorded job in the preview window, or ends the device.
    virtual void Preview() { End(); }

    // --- text ---
    // Without a width, nCol is the text's left end, right end or centre as `align` says; with a
    // width, the text is placed in the cell from nCol across nWidth and clipped to it.
    virtual void Say(double nRow, double nCol, const std::string& cText,
                     const std::shared_ptr<TFont>& oFont, double nWidth = 0,
                     std::optional<Color> nClrText = std::nullopt, int nBkMode = TRANSPARENT,
                     TextAlign align = TextAlign::Left) = 0;
    // Box-drawing characters given as bytes of the OEM code page (rules and grids of the text
    // file). Devices that draw text convert them to UTF-8 first.
    virtual void SayOem(double nRow, double nCol, const std::string& cOemText,
                        const std::shared_ptr<TFont>& oFont, double nWidth = 0);
    // Text holding the document's page count, kPagesPlaceholder ("{pages}"), which the device fills
    // in when the document has ended; placed as Say places a text without a clipping width.
    // A device that cannot wait for the count shows "?" in its place (see CanDeferPageCount).
    virtual void SayDeferred(double nRow, double nCol, const std::string& cText,
                             const std::shared_ptr<TFont>& oFont,
                             std::optional<Color> nClrText = std::nullopt,
                             TextAlign align = TextAlign::Left);
    // Whether SayDeferred fills in the real page count.
    virtual bool CanDeferPageCount() const { return false; }
    virtual double GetTextWidth(const std::string& cText, const std::shared_ptr<TFont>& oFont) = 0;
    virtual double GetTextHeight(const std::string& cText, const std::shared_ptr<TFont>& oFont) = 0;

    // --- capabilities ---
    virtual int nHorzRes() const = 0;
    virtual int nVertRes() const = 0;
    virtual int nLogPixelX() const = 0;
    virtual int nLogPixelY() const = 0;
    virtual QSize PhysicalSize() const = 0;  // the paper, in device pixels
    virtual int GetOrientation() const = 0;  // 1 portrait, 2 landscape
    virtual void SetLandscape() {}
    // The text file's page width follows the report; printers keep their paper.
    virtual void SetWidth(int /*nChars*/) {}
    // The context fonts are made for (null for the text file).
    virtual const DeviceContext* Context() const { return nullptr; }

    // --- conversions from the paper's top-left corner ---
    virtual std::array<double, 2> Inch2Pix(double /*nRow*/, double /*nCol*/) { return {0, 0}; }
    virtual std::array<double, 2> Cmtr2Pix(double /*nRow*/, double /*nCol*/) { return {0, 0}; }

    // --- shapes and pictures; the text file draws none of them ---
    virtual void Line(double /*nTop*/, double /*nLeft*/, double /*nBottom*/, double /*nRight*/,
                      const std::shared_ptr<TPen>& /*oPen*/) {}
    virtual void Box(double /*nTop*/, double /*nLeft*/, double /*nBottom*/, double /*nRight*/,
                     const std::shared_ptr<TPen>& /*oPen*/) {}
    virtual void FillRect(const std::array<double, 4>& /*aRect*/,
                          const std::shared_ptr<TBrush>& /*oBrush*/) {}
    virtual void SayBitmap(double /*nRow*/, double /*nCol*/, const std::string& /*cBitmap*/,
                           double /*nWidth*/, double /*nHeight*/) {}
    // An image already read (an SVG drawn at the size it is shown at), nWidth × nHeight pixels.
    virtual void SayImage(double /*nRow*/, double /*nCol*/, const QImage& /*oImage*/,
                          double /*nWidth*/, double /*nHeight*/) {}
    virtual void SetTransparent() {}  // background mode of the output surface

    // --- the document's structure (draw/structure.h); devices that only draw ignore it ---
    // Whether the document keeps its structure (an accessible PDF, or a preview of one): a
    // report or a job says what it draws only then.
    virtual bool KeepsStructure() { return false; }
    // Declares a new element as a part of `parent` (0: the document): its number, 0 when the
    // document keeps no structure.
    virtual int OpenElement(const ElementProperties& /*properties*/, int /*parent*/) { return 0; }
    // Nothing more is drawn in the element.
    virtual void CloseElement(int /*element*/) {}
    // What the drawing from here on is, until said otherwise.
    virtual void DrawAs(const DrawnAs& /*what*/) {}
    // An outline entry (a bookmark) at `level` (1 outermost) leading to the current page at
    // nRow. Every PDF has its outline, whether or not it keeps its structure.
    virtual void Outline(int /*level*/, const std::string& /*title*/, double /*nRow*/) {}
};

// The report's view of a TPrinter.
TP_EXPORT std::shared_ptr<ReportDevice> AsReportDevice(std::shared_ptr<TPrinter> printer);

}  // namespace tp
