#pragma once
// Internal to the toolkit: not part of its API.

#include <QFont>
#include <optional>
#include <vector>

#include "draw/canvas.h"
#include "fonts/font_library.h"

class QPainter;

namespace tp {

// Draws on a QPainter: screens, images, test surfaces. Every transform it is given is applied on
// top of the one the painter had when the canvas was made, so a page replays into wherever the
// caller placed it.
class PainterCanvas final : public Canvas {
  public:
    // `pageCount` fills deferred texts; without it they show as written.
    explicit PainterCanvas(QPainter& painter, std::optional<int> pageCount = std::nullopt);

    QPainter& painter() { return painter_; }
    void SetPageCount(std::optional<int> pages) { pageCount_ = pages; }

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

  private:
    const QFont& FontFor(const FontSpec& spec);
    void DrawGlyphs(const FontSpec& spec, QPointF baseline, const QColor& ink);
    void DrawWithFont(const FontSpec& spec, QPointF baseline, const QColor& ink,
                      std::string_view text);

    QPainter& painter_;
    QTransform base_;
    std::optional<int> pageCount_;
    FontSpec lastSpec_;
    QFont lastFont_;
    bool haveFont_ = false;
    std::vector<pdf::PlacedGlyph> placed_;
};

}  // namespace tp
