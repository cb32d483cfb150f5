#pragma once
// The draw/ area: canvases: where drawing ends, on a Qt painter or a PDF page; text measured the
// same for both. It may use: pdf, core. The map of all areas is docs/architecture.md.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/export.h"
#include "core/geometry.h"
#include "draw/structure.h"

class QBrush;
class QFont;
class QPen;

// What a device context hands its output: primitives in device pixels with the drawing state
// they need, already resolved. One canvas draws on a QPainter (screens, images, test surfaces),
// one records the page, one writes PDF; a recorded page replays onto any of them.
namespace tp {

// A font as pages record and draw it. Sizes are device pixels of the page.
struct TP_EXPORT FontSpec {
    std::string family;
    double pixelSize = 16;  // the em
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    double stretch = 100;  // percent of the face's own width, with its fraction

    bool operator==(const FontSpec&) const = default;
};
TP_EXPORT FontSpec FontSpecOf(const QFont& font);  // a font sized in pixels
TP_EXPORT QFont QFontOf(const FontSpec& spec);
// Makes `font` `percent` of its face's width (1 to 4000). A QFont's stretch is a whole percent,
// which would make a font asked for 22 pixels a character 21.91 wide; the fraction is kept as
// percentage letter spacing, which scales the advances as a stretch does, and FontSpecOf gives
// the two back as one figure.
TP_EXPORT void SetStretch(QFont& font, double percent);

enum class PenStyle : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, None };
struct TP_EXPORT PenSpec {
    Color color = 0;
    double width = 0;  // 0: one device pixel, however the page is scaled
    PenStyle style = PenStyle::Solid;

    bool operator==(const PenSpec&) const = default;
};
TP_EXPORT PenSpec PenSpecOf(const QPen& pen);
TP_EXPORT QPen QPenOf(const PenSpec& spec);

enum class BrushStyle : std::uint8_t {
    None,
    Solid,
    Horizontal,
    Vertical,
    ForwardDiagonal,
    BackwardDiagonal,
    Cross,
    DiagonalCross
};
struct TP_EXPORT BrushSpec {
    BrushStyle style = BrushStyle::Solid;
    Color color = nRGB(255, 255, 255);

    bool operator==(const BrushSpec&) const = default;
};
TP_EXPORT BrushSpec BrushSpecOf(const QBrush& brush);
TP_EXPORT QBrush QBrushOf(const BrushSpec& spec);
// A colour (red in the low byte) as Qt draws it.
TP_EXPORT QColor ToQColor(Color color);

// One piece of text. `at` is the top of the text's cell: its left end, right end or centre as
// `align` says; the text turns counter-clockwise about `at` by `escapement` tenths of a degree.
struct TP_EXPORT TextRun {
    const FontSpec* font = nullptr;
    QPointF at;
    TextAlign align = TextAlign::Left;
    Color color = 0;
    int escapement = 0;
    std::optional<Color> background;  // the cell painted first
    std::optional<QRectF> clip;       // nothing outside is drawn
    std::string_view text;            // UTF-8
};

// The text the page count is put into when the document ends.
inline constexpr std::string_view kPageCountField = "{pages}";

enum class ArcKind : std::uint8_t { Arc, Chord, Pie };
enum class RasterOp : std::uint8_t { Copy, And, Or, Xor, NotCopy, Erase };

class TP_EXPORT Canvas {
  public:
    virtual ~Canvas() = default;

    // Device pixels to the canvas's own; kept until changed.
    virtual void SetTransform(const QTransform& transform) = 0;
    virtual void SetPen(const PenSpec& pen) = 0;        // outlines and lines
    virtual void SetBrush(const BrushSpec& brush) = 0;  // interiors of shapes
    virtual void Save() = 0;                            // transform, pen, brush and clip
    virtual void Restore() = 0;
    virtual void ClipRect(const QRectF& rect) = 0;  // narrows the clip

    virtual void Text(const TextRun& run) = 0;
    // Text holding kPageCountField, which is replaced by the document's page count when that
    // is known (at once, or when the document ends).
    virtual void DeferredText(const TextRun& run) = 0;
    virtual void Line(QPointF from, QPointF to) = 0;
    virtual void Polyline(std::span<const QPointF> points) = 0;
    virtual void Rectangle(const QRectF& rect) = 0;
    // The corner ellipse's radii.
    virtual void RoundRect(const QRectF& rect, double rx, double ry) = 0;
    virtual void Ellipse(const QRectF& rect) = 0;
    // Counter-clockwise from `startDegrees` over `sweepDegrees` of the ellipse in `box`.
    virtual void ArcShape(ArcKind kind, const QRectF& box, double startDegrees,
                          double sweepDegrees) = 0;
    virtual void FillRect(const QRectF& rect, const BrushSpec& brush) = 0;
    // The one device pixel at `at` (which the caller has mapped already).
    virtual void Pixel(QPointF at, Color color) = 0;
    virtual void Image(const QImage& image, const QRectF& target, RasterOp op) = 0;

    // --- the document's structure (draw/structure.h); canvases that only draw ignore it ---
    virtual void Declare(const StructureElement& /*element*/) {}
    virtual void Finish(int /*element*/) {}
    virtual void SetDrawnAs(const DrawnAs& /*what*/) {}
    // An outline entry (a bookmark) at `level` (1 outermost) leading to this page at `row`
    // (device pixels, mapped by the transform as drawing is).
    virtual void Outline(int /*level*/, std::string_view /*title*/, double /*row*/) {}
};

// The page count a deferred text shows: kPageCountField replaced by `pages`.
TP_EXPORT std::string FillPageCount(std::string_view text, int pages);

}  // namespace tp
