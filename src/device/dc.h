#pragma once
// The device/ area: device contexts over printers and recordings; fonts, pens and brushes made for
// a device. It may use: recording, printers, kit. The map of all areas is docs/architecture.md.

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QTransform>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/export.h"
#include "core/failure.h"
#include "core/geometry.h"
#include "draw/canvas.h"
#include "pdf/document.h"

class QPaintDevice;

namespace tp {

class DeviceContext;
struct PrinterSelection;
class RecordedPage;
class RecordingJob;
using HDC = std::shared_ptr<DeviceContext>;  // null: no context

// Background modes.
enum BkMode : int { TRANSPARENT = 1, OPAQUE = 2 };
// Mapping modes, with the numbers applications pass.
enum MapMode : int {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOINCH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8
};

// A device context: what is measured (geometry, capabilities, text extents) and, while a page
// is open, the canvas drawing goes to. Printer contexts print documents (to the spooler or a
// virtual printer's PDF); recording contexts write one page file; surface contexts draw on any
// paint device (previews, test images, logging devices). The context keeps the drawing state
// (font, pen, brush, colours, mapping) and hands its canvas each primitive with what it needs.
//
// Positions are device pixels from the printable area's top-left corner; like every device
// operation, drawing calls take the row before the column.
class TP_EXPORT DeviceContext {
  public:
    enum class Kind { Printer, Recording, Surface };

    virtual ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    Kind kind() const { return kind_; }
    const PageGeometry& geometry() const { return geometry_; }
    double GetDeviceCaps(int index) const { return geometry_.capability(index); }
    QPoint PrnOffset() const;  // {x, y} pixels
    QSize PrnGetSize() const;  // physical page, pixels

    // Text width and height of an application's `text` in `font`, in device pixels; every
    // context measures alike (see text_measure.h).
    QSizeF TextExtent(const std::string& text, const QFont& font) const;
    QSizeF TextExtent(const std::string& text) const { return TextExtent(text, font_); }
    double FontAscent(const QFont& font) const;
    double FontHeight(const QFont& font) const;  // ascent + descent

    // The canvas drawing goes to; null while no page is open.
    virtual Canvas* surface() { return nullptr; }
    // What the pages recorded on this context (as their reference) share.
    const std::shared_ptr<RecordingJob>& recordingJob();

    // Document control. Only printer contexts have documents; the others return false.
    virtual bool StartDoc(const std::string& documentName);
    virtual bool StartPage();
    virtual bool EndPage();
    virtual bool EndDoc();
    // Applies a changed device mode (orientation, paper) to this context in place: the mode of
    // `current` when it selects this context's printer.
    virtual bool ResetDC(const PrinterSelection& current);
    // Where the last document went, once it has ended: a PDF's path, or the spooler's job
    // ("job Queue-12").
    virtual std::string OutputDescription() const { return {}; }
    // The printer a printer context prints on and the device mode it prints with (copies,
    // paper, the file it writes to); null for the other contexts.
    virtual const PrinterSelection* Selection() const { return nullptr; }
    // Why the last document could not be started or written: the output it names and the
    // system's reason; none when it could.
    virtual std::optional<Failure> LastFailure() const { return std::nullopt; }
    // The same as one line ("cannot write out/a.pdf: No space left on device"); empty when it
    // could.
    std::string LastError() const;
    // Escapes: whether the driver knows `escape` (19 pass-through, 33 EPS printing).
    virtual bool QueryEscape(int /*escape*/) const { return false; }
    virtual void SetEscape(int /*escape*/, int /*value*/) {}

    // --- drawing state, kept per context as the printing system keeps it ---
    QFont SelectFont(const QFont& font);  // returns the previous one
    const QFont& CurrentFont() const { return font_; }
    // The angle text is written at, in tenths of a degree counter-clockwise from the x axis (the
    // escapement of the font selected); returns the previous one.
    int SetTextEscapement(int tenthsOfDegree);
    int TextEscapement() const { return escapement_; }
    QPen SelectPen(const QPen& pen);
    QBrush SelectBrush(const QBrush& brush);
    const QBrush& CurrentBrush() const { return brush_; }
    int SetBkMode(int mode);  // returns the previous mode
    Color SetTextColor(Color color);
    Color SetBkColor(Color color);
    // Where TextOut's column lies against the text; returns the previous alignment.
    TextAlign SetTextAlign(TextAlign align);

    int SetMapMode(int mode);  // returns the previous mode
    int GetMapMode() const { return mapMode_; }
    QSize SetWindowExt(int x, int y);  // return the previous extents
    QSize SetViewportExt(int x, int y);
    QPoint SetViewportOrg(int x, int y);
    int SaveDC();
    bool RestoreDC(int level = -1);

    // --- drawing; each does nothing while there is no surface ---
    void TextOut(double row, double col, const std::string& text);
    // With `clip`, text outside the rectangle is not drawn.
    void ExtTextOut(double row, double col, const std::optional<QRectF>& clip,
                    const std::string& text);
    // Text holding "{pages}", which shows the document's page count: filled in when the document
    // ends (PDF), when the page is shown (recordings), or at once when the count is known.
    void DeferredTextOut(double row, double col, const std::string& text);
    void MoveTo(double row, double col);
    void LineTo(double row, double col);
    void Rectangle(double top, double left, double bottom, double right);
    void RoundRect(double left, double top, double right, double bottom, double cornerWidth,
                   double cornerHeight);
    // Arc, Chord and Pie: the box, then the start and end points (x, y); drawn
    // counter-clockwise from the start point's radial to the end point's.
    void Arc(double top, double left, double bottom, double right, QPointF start, QPointF end);
    void Chord(double top, double left, double bottom, double right, QPointF start, QPointF end);
    void Pie(double top, double left, double bottom, double right, QPointF start, QPointF end);
    void Ellipse(double top, double left, double bottom, double right);
    void Polyline(const std::vector<QPointF>& points);  // (x, y) points
    void SetPixel(double row, double col, Color color);
    void FillRect(const QRectF& rect, const QBrush& brush);
    // Draws `image` with its top-left at (row, col): natural size when width or height is 0,
    // else stretched. `rop` is a raster operation (0x00CC0020 source copy when not given).
    void DrawImage(double row, double col, const QImage& image, double width = 0, double height = 0,
                   std::uint32_t rop = 0x00CC0020);
    // Plays a recorded page stretched over `target`; its deferred texts show `pageCount` when
    // given, else the count of the document being drawn.
    void PlayPage(const RecordedPage& page, const QRectF& target,
                  std::optional<int> pageCount = std::nullopt);

    // --- the document's structure (draw/structure.h) ---
    // Whether this context's documents keep their structure: a printer context writing an
    // accessible PDF, or a page recorded for one. Programs may skip saying it where not.
    virtual bool KeepsStructure() const { return false; }
    // An element of the document, declared before anything is drawn in it; between pages (or on
    // a page left out) it waits for the next page drawn.
    void DeclareElement(const StructureElement& element);
    // Nothing more is drawn in the element.
    void FinishElement(int element);
    // What the drawing from here on is: kept with the drawing state (not saved by SaveDC).
    void SetDrawnAs(const DrawnAs& what) {
        drawnAs_ = what;
        structureSaid_ = structureSaid_ || what != DrawnAs{};
    }
    const DrawnAs& GetDrawnAs() const { return drawnAs_; }
    // An outline entry (a bookmark) at `level` leading to the page being drawn at `row`.
    void Outline(int level, const std::string& title, double row);
    // The document's properties and PDF standards (pdf/document.h): `own` over the selection's
    // (the command line's, the printer's PdfStandard). Printer contexts only; set before the
    // document starts.
    virtual void SetDocumentProperties(const pdf::DocumentProperties& /*own*/) {}
    virtual pdf::DocumentProperties DocumentPropertiesInForce() const { return {}; }

  protected:
    DeviceContext(Kind kind, const PageGeometry& geometry);
    // The canvas, given the mapping, pen, brush and what is drawn for one primitive; null
    // without a page. Declarations waiting for a page are handed over first.
    Canvas* begin();

    PageGeometry geometry_;

  private:
    struct Saved;
    void Text(double row, double col, const std::optional<QRectF>& clip, const std::string& text,
              bool deferred);
    // `font` as the measures know it, at this context's resolution.
    const FontSpec& MeasuredSpec(const QFont& font) const;
    Kind kind_;
    QFont font_;
    FontSpec fontSpec_;
    std::vector<std::pair<QFont, FontSpec>> recentFonts_;
    // The fonts measured without being selected (a report measures every cell's text), with
    // the resolution they were sized at.
    struct MeasuredFont {
        QFont font;
        double dpiY;
        FontSpec spec;
    };
    mutable std::vector<MeasuredFont> measuredFonts_;
    int escapement_ = 0;
    QPen pen_;
    PenSpec penSpec_;
    QBrush brush_;
    BrushSpec brushSpec_;
    int bkMode_ = OPAQUE;
    Color textColor_ = 0;
    Color bkColor_ = nRGB(255, 255, 255);
    TextAlign textAlign_ = TextAlign::Left;
    int mapMode_ = MM_TEXT;
    QSize windowExt_{1, 1};
    QSize viewportExt_{1, 1};
    QPoint viewportOrg_{0, 0};
    QPointF position_;
    std::vector<Saved> saved_;
    std::shared_ptr<RecordingJob> recordingJob_;
    DrawnAs drawnAs_;
    bool structureSaid_ = false;  // what is drawn was ever said: canvases are told it
    // Declarations (id > 0) and finishes (-id) made while no page was drawn on.
    std::vector<std::pair<int, StructureElement>> pendingStructure_;
    Canvas* Surface();  // the canvas, with the pending declarations handed over
    QTransform mapping() const;
};

// Printer contexts, for a printer of the printer list with a device mode (see selection.h).
struct PrinterSelection;
TP_EXPORT HDC CreatePrinterDC(const PrinterSelection& selection);

// A context drawing on `device` with `geometry` (its painter is begun at once and ended with the
// context). For previews, images and tests.
TP_EXPORT HDC CreateSurfaceDC(QPaintDevice* device, const PageGeometry& geometry);

// Page recordings (see recording.h). CreateEnhMetaFile creates `path` exclusively, readable by
// its owner only (an existing file or link of that name is never opened) and returns null when
// it cannot; the recording takes the reference context's geometry, and shares fonts and images
// with the other pages recorded on that context. CloseEnhMetaFile writes the page and releases
// the context; the file stays.
TP_EXPORT HDC CreateEnhMetaFile(const HDC& reference, const std::string& path,
                                const std::string& description);
// A page that cannot be written (a full disk) is false, and `failure`, when given, names the page
// file and the reason.
TP_EXPORT bool CloseEnhMetaFile(HDC& recording, Failure* failure = nullptr);
// The page in `path`; null when it cannot be read, with `failure` saying why (the file and what
// is wrong with it).
TP_EXPORT std::shared_ptr<const RecordedPage> GetEnhMetaFile(const std::string& path,
                                                             Failure& failure);
// The same with why as a sentence ("The page file fwp0102.emf is cut short (at byte 20).").
TP_EXPORT std::shared_ptr<const RecordedPage> GetEnhMetaFile(const std::string& path,
                                                             std::string& error);
TP_EXPORT std::shared_ptr<const RecordedPage> GetEnhMetaFile(const std::string& path);

// Bitmaps: a .bmp or .png file, or a bundle image (see resources.h).
TP_EXPORT QImage LoadBitmapFile(const std::string& path);

}  // namespace tp
