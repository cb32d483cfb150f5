#pragma once
// Internal to the toolkit: not part of its API.

#include <QTransform>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "draw/canvas.h"
#include "pdf/writer.h"

namespace tp {

// Draws a device's pages with the streaming PDF writer: device pixels become points of the
// paper, text is written in the faces and at the advances it was measured with.
class PdfCanvas final : public Canvas {
  public:
    // `writer` outlives the canvas. Device pixels are `dpiX` × `dpiY` an inch, from the
    // printable area's corner, which lies `offset` pixels from the paper's.
    PdfCanvas(pdf::Writer& writer, double dpiX, double dpiY, QPointF offset);

    // A new page of the document begins: the writer's drawing state starts afresh.
    void PageBegun();

    void SetTransform(const QTransform& transform) override;
    void SetPen(const PenSpec& pen) override;
    void SetBrush(const BrushSpec& brush) override;
    void Save() override;
    void Restore() override;
    void ClipRect(const QRectF& rect) override;
    void Text(const TextRun& run) override;
    void DeferredText(const TextRun& run) override;
    void Line(QPointF from, QPointF to) override;
    void Polyline(std::span<const QPointF> points) override;
    void Rectangle(const QRectF& rect) override;
    void RoundRect(const QRectF& rect, double rx, double ry) override;
    void Ellipse(const QRectF& rect) override;
    void ArcShape(ArcKind kind, const QRectF& box, double startDegrees,
                  double sweepDegrees) override;
    void FillRect(const QRectF& rect, const BrushSpec& brush) override;
    void Pixel(QPointF at, Color color) override;
    void Image(const QImage& image, const QRectF& target, RasterOp op) override;
    void Declare(const StructureElement& element) override;
    void Finish(int element) override;
    void SetDrawnAs(const DrawnAs& what) override;
    void Outline(int level, std::string_view title, double row) override;

  private:
    struct State {
        QTransform transform;
        PenSpec pen;
        BrushSpec brush;
        // The dash pattern the writer draws with (it keeps colours and widths itself).
        std::optional<std::vector<double>> dash;
    };
    enum class Paint { Stroke, Fill, FillStroke };

    QTransform ToPoints() const { return state_.transform * base_; }
    double PointsPerPixel() const;  // along the current transform, for widths
    void MoveTo(QPointF p);
    void LineTo(QPointF p);
    void CurveTo(QPointF c1, QPointF c2, QPointF to);
    void RectPath(const QRectF& rect);
    void EllipsePath(const QRectF& rect);
    void ArcPath(const QRectF& box, double startDegrees, double sweepDegrees, bool move);
    void StrokeWith(const PenSpec& pen);
    // Paints the path `buildPath` makes with the pen and the brush, as a shape drawn on a page
    // is: a hatched interior first (clipped to the path, lines across `bounds`), then the
    // solid fill and the outline.
    template <typename BuildPath>
    void PaintShape(BuildPath buildPath, const QRectF& bounds, bool closed);
    // Fills the path just built with a hatch brush's lines, across `bounds` (device pixels).
    void Hatch(const BrushSpec& brush, const QRectF& bounds);
    void TextOrDeferred(const TextRun& run, bool deferred);
    void FillRectOnly(const QRectF& rect, const BrushSpec& brush);
    // Opens in the writer the marked content a primitive of this kind is drawn in, as DrawnAs
    // says: texts in their element (or a paragraph of their own), images in their element,
    // shapes in a figure; anything else as furniture.
    enum class Primitive { Text, Image, Shape };
    void Mark(Primitive primitive);

    pdf::Writer& writer_;
    QTransform base_;  // device pixels to points of the paper
    double pixelPoints_;
    State state_;
    std::vector<State> saved_;
    std::unordered_map<std::int64_t, int> images_;  // QImage::cacheKey to the writer's number
    std::u32string text_;
    DrawnAs drawnAs_;
    bool tagged_;  // the writer's document keeps its structure
    // The marked content the writer has open for this page's drawing.
    std::optional<DrawnAs> marked_;
};

}  // namespace tp
