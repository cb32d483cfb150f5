#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <cmath>
#include <numbers>

#include "platform/dc.h"
#include "platform/drawobj.h"

// The shapes, fills, images and recorded pages a context draws.
namespace tp {

namespace {

// Angle, in degrees counter-clockwise as the page shows it, of the ellipse point whose radial
// passes through `point`. Qt places arc ends by this (parametric) angle of the ellipse, so a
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

QPainter::CompositionMode RasterMode(std::uint32_t rop) {
    switch (rop) {
        case 0x008800C6:
            return QPainter::RasterOp_SourceAndDestination;  // SRCAND
        case 0x00EE0086:
            return QPainter::RasterOp_SourceOrDestination;  // SRCPAINT
        case 0x00660046:
            return QPainter::RasterOp_SourceXorDestination;  // SRCINVERT
        case 0x00330008:
            return QPainter::RasterOp_NotSource;  // NOTSRCCOPY
        case 0x00440328:
            return QPainter::RasterOp_SourceAndNotDestination;  // SRCERASE
        default:
            return QPainter::CompositionMode_SourceOver;  // SRCCOPY and others
    }
}

}  // namespace

void DeviceContext::Rectangle(double top, double left, double bottom, double right) {
    if (QPainter* p = begin()) p->drawRect(Box(top, left, bottom, right));
}

void DeviceContext::RoundRect(double left, double top, double right, double bottom,
                              double cornerWidth, double cornerHeight) {
    // The corner sizes are the corner ellipse's width and height, not its radii.
    if (QPainter* p = begin()) {
        p->drawRoundedRect(Box(top, left, bottom, right), std::abs(cornerWidth) / 2,
                           std::abs(cornerHeight) / 2, Qt::AbsoluteSize);
    }
}

namespace {

// The counter-clockwise arc of an arc, chord or pie: from the box's edge for the outline shapes,
// from its centre for a pie wedge.
enum class ArcFrom { Edge, Centre };
QPainterPath ArcPath(const QRectF& box, const QPointF& start, const QPointF& end, ArcFrom from) {
    const ArcSpan span = CounterClockwise(box, start, end);
    QPainterPath path;
    if (from == ArcFrom::Centre) {
        path.moveTo(box.center());
    } else {
        path.arcMoveTo(box, span.start);
    }
    path.arcTo(box, span.start, span.sweep);
    return path;
}

}  // namespace

void DeviceContext::Arc(double top, double left, double bottom, double right, QPointF start,
                        QPointF end) {
    const QRectF box = Box(top, left, bottom, right);
    if (box.isEmpty()) return;
    if (QPainter* p = begin()) p->strokePath(ArcPath(box, start, end, ArcFrom::Edge), p->pen());
}

void DeviceContext::Chord(double top, double left, double bottom, double right, QPointF start,
                          QPointF end) {
    const QRectF box = Box(top, left, bottom, right);
    if (box.isEmpty()) return;
    if (QPainter* p = begin()) {
        QPainterPath path = ArcPath(box, start, end, ArcFrom::Edge);
        path.closeSubpath();
        p->drawPath(path);
    }
}

void DeviceContext::Pie(double top, double left, double bottom, double right, QPointF start,
                        QPointF end) {
    const QRectF box = Box(top, left, bottom, right);
    if (box.isEmpty()) return;
    if (QPainter* p = begin()) {
        QPainterPath path = ArcPath(box, start, end, ArcFrom::Centre);
        path.closeSubpath();
        p->drawPath(path);
    }
}

void DeviceContext::Ellipse(double top, double left, double bottom, double right) {
    if (QPainter* p = begin()) p->drawEllipse(Box(top, left, bottom, right));
}

void DeviceContext::SetPixel(double row, double col, Color color) {
    QPainter* p = begin();
    if (!p) return;
    // One device pixel, whatever the mapping.
    const QPointF at = mapping().map(QPointF(col, row));
    p->setWorldTransform(QTransform());
    p->setPen(QPen(ToQColor(color), 0));
    p->drawPoint(QPointF(std::floor(at.x()), std::floor(at.y())));
}

void DeviceContext::FillRect(const QRectF& rect, const QBrush& brush) {
    if (brush.style() == Qt::NoBrush) return;
    if (QPainter* p = begin()) p->fillRect(rect.normalized(), brush);
}

void DeviceContext::DrawImage(double row, double col, const QImage& image, double width,
                              double height, std::uint32_t rop) {
    if (image.isNull()) return;
    QPainter* p = begin();
    if (!p) return;
    const bool natural = width == 0 || height == 0;
    const QRectF target(col, row, natural ? image.width() : width,
                        natural ? image.height() : height);
    const QPainter::CompositionMode mode = RasterMode(rop);
    if (mode != QPainter::CompositionMode_SourceOver) p->setCompositionMode(mode);
    p->drawImage(target.normalized(), image);
    if (mode != QPainter::CompositionMode_SourceOver) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

void DeviceContext::PlayPicture(const QPicture& picture, const QRectF& target) {
    const QRect frame = picture.boundingRect();
    if (frame.isEmpty() || target.isEmpty()) return;
    QPainter* p = begin();
    if (!p) return;
    p->save();
    QTransform t = mapping();
    t.translate(target.x(), target.y());
    t.scale(target.width() / frame.width(), target.height() / frame.height());
    t.translate(-frame.x(), -frame.y());
    // A recording replays scaled by the device's resolution over its own. Pages are recorded
    // in the printer's pixels, so that scaling is undone: the frame lands on the target.
    const QPaintDevice* device = p->device();
    if (device && device->logicalDpiX() > 0 && device->logicalDpiY() > 0) {
        t.scale(static_cast<double>(picture.logicalDpiX()) / device->logicalDpiX(),
                static_cast<double>(picture.logicalDpiY()) / device->logicalDpiY());
    }
    p->setWorldTransform(t);
    p->drawPicture(QPointF(0, 0), picture);
    p->restore();
}

}  // namespace tp
