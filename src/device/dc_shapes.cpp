#include <cmath>
#include <numbers>

#include "device/dc.h"
#include "device/drawing_objects.h"
#include "recording/recording_p.h"

// The shapes, fills, images and recorded pages a context draws.
namespace tp {

namespace {

// Angle, in degrees counter-clockwise as the page shows it, of the ellipse point whose radial
// passes through `point`. Arc ends are placed by this (parametric) angle of the ellipse, so a
// radial through any point lands exactly where the line from the centre crosses the curve.
double RadialAngle(const QRectF& box, const QPointF& point) {
    const QPointF centre = box.center();
    const double dx = (point.x() - centre.x()) / (box.width() / 2);
    const double dy = -(point.y() - centre.y()) / (box.height() / 2);
    return std::atan2(dy, dx) * 180.0 / std::numbers::pi;
}

struct ArcSpan {
    double start;
    double sweep;  // positive: counter-clockwise
};

// From the start radial counter-clockwise to the end radial; the same radial twice is the
// whole ellipse.
ArcSpan CounterClockwise(const QRectF& box, const QPointF& start, const QPointF& end) {
    const double from = RadialAngle(box, start);
    double sweep = RadialAngle(box, end) - from;
    while (sweep <= 0) sweep += 360.0;
    while (sweep > 360.0) sweep -= 360.0;
    return {from, sweep};
}

QRectF Box(double top, double left, double bottom, double right) {
    return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
}

RasterOp RasterOpOf(std::uint32_t rop) {
    switch (rop) {
        case 0x008800C6:
            return RasterOp::And;  // SRCAND
        case 0x00EE0086:
            return RasterOp::Or;  // SRCPAINT
        case 0x00660046:
            return RasterOp::Xor;  // SRCINVERT
        case 0x00330008:
            return RasterOp::NotCopy;  // NOTSRCCOPY
        case 0x00440328:
            return RasterOp::Erase;  // SRCERASE
        default:
            return RasterOp::Copy;  // SRCCOPY and others
    }
}

}  // namespace

void DeviceContext::Rectangle(double top, double left, double bottom, double right) {
    if (Canvas* canvas = begin()) canvas->Rectangle(Box(top, left, bottom, right));
}

void DeviceContext::RoundRect(double left, double top, double right, double bottom,
                              double cornerWidth, double cornerHeight) {
    // The corner sizes are the corner ellipse's width and height, not its radii.
    if (Canvas* canvas = begin()) {
        canvas->RoundRect(Box(top, left, bottom, right), std::abs(cornerWidth) / 2,
                          std::abs(cornerHeight) / 2);
    }
}

void DeviceContext::Arc(double top, double left, double bottom, double right, QPointF start,
                        QPointF end) {
    const QRectF box = Box(top, left, bottom, right);
    if (box.isEmpty()) return;
    const ArcSpan span = CounterClockwise(box, start, end);
    if (Canvas* canvas = begin()) canvas->ArcShape(ArcKind::Arc, box, span.start, span.sweep);
}

void DeviceContext::Chord(double top, double left, double bottom, double right, QPointF start,
                          QPointF end) {
    const QRectF box = Box(top, left, bottom, right);
    if (box.isEmpty()) return;
    const ArcSpan span = CounterClockwise(box, start, end);
    if (Canvas* canvas = begin()) canvas->ArcShape(ArcKind::Chord, box, span.start, span.sweep);
}

void DeviceContext::Pie(double top, double left, double bottom, double right, QPointF start,
                        QPointF end) {
    const QRectF box = Box(top, left, bottom, right);
    if (box.isEmpty()) return;
    const ArcSpan span = CounterClockwise(box, start, end);
    if (Canvas* canvas = begin()) canvas->ArcShape(ArcKind::Pie, box, span.start, span.sweep);
}

void DeviceContext::Ellipse(double top, double left, double bottom, double right) {
    if (Canvas* canvas = begin()) canvas->Ellipse(Box(top, left, bottom, right));
}

void DeviceContext::Polyline(const std::vector<QPointF>& points) {
    if (points.size() < 2) return;
    if (Canvas* canvas = begin()) canvas->Polyline(points);
}

void DeviceContext::SetPixel(double row, double col, Color color) {
    Canvas* canvas = begin();
    if (!canvas) return;
    // One device pixel, whatever the mapping.
    canvas->Pixel(mapping().map(QPointF(col, row)), color);
}

void DeviceContext::FillRect(const QRectF& rect, const QBrush& brush) {
    if (brush.style() == Qt::NoBrush) return;
    if (Canvas* canvas = begin()) canvas->FillRect(rect.normalized(), BrushSpecOf(brush));
}

void DeviceContext::DrawImage(double row, double col, const QImage& image, double width,
                              double height, std::uint32_t rop) {
    if (image.isNull()) return;
    Canvas* canvas = begin();
    if (!canvas) return;
    const bool natural = width == 0 || height == 0;
    const QRectF target(col, row, natural ? image.width() : width,
                        natural ? image.height() : height);
    canvas->Image(image, target.normalized(), RasterOpOf(rop));
}

void DeviceContext::PlayPage(const RecordedPage& page, const QRectF& target,
                             std::optional<int> pageCount) {
    if (target.isEmpty()) return;
    Canvas* canvas = begin();
    if (!canvas) return;
    page.Replay(*canvas, page.ToTarget(target) * mapping(), pageCount);
}

}  // namespace tp
