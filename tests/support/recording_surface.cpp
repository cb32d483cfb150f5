#include "support/recording_surface.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>
#include <climits>
#include <cmath>

#include "device/drawing_objects.h"

namespace tp {

namespace {

// Alpha is dropped, so a half-transparent black gives the same number as a solid one.
Color ToColor(const QColor& c) {
    return nRGB(c.red(), c.green(), c.blue());
}

}  // namespace

Color SurfaceItem::penColor() const {
    return ToColor(pen.color());
}
Color SurfaceItem::brushColor() const {
    return ToColor(brush.color());
}

// Takes every primitive as the painter gives it (no emulation: the engine claims every
// feature) and maps it through the painter's transform itself.
class RecordingSurface::Engine : public QPaintEngine {
  public:
    explicit Engine(RecordingSurface* surface) : QPaintEngine(AllFeatures), surface_(surface) {}

    // A new painter starts without transform or clip. Items logged by an earlier painter stay.
    bool begin(QPaintDevice*) override {
        transform_ = QTransform();
        clip_.reset();
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the parts flagged as changed are valid news; the rest keeps its last value. The
    // transform is taken first because the clip cases below map through it.
    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags flags = state.state();
        if (flags & DirtyTransform) transform_ = state.transform();
        if (flags & DirtyPen) pen_ = state.pen();
        if (flags & DirtyBrush) brush_ = state.brush();
        if (flags & DirtyFont) font_ = state.font();
        // A clip is kept as its upright bounding box, so a rotated or irregular clip is logged
        // larger than it is.
        if (flags & DirtyClipRegion) {
            Clip(state.clipOperation(), transform_.map(state.clipRegion()).boundingRect());
        }
        if (flags & DirtyClipPath) {
            Clip(state.clipOperation(), transform_.map(state.clipPath()).boundingRect());
        }
        // Comes after the clip cases, so a state that brings a clip but has clipping switched off
        // ends with none.
        if ((flags & DirtyClipEnabled) && !state.isClipEnabled()) clip_.reset();
    }

    // Under rotation mapRect() gives the enclosing upright box: 10 by 20 turned by 90 degrees is
    // logged as 20 by 10.
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) Add("rect", transform_.mapRect(rects[i]));
    }
    void drawRects(const QRect* rects, int count) override {
        for (int i = 0; i < count; ++i) Add("rect", transform_.mapRect(QRectF(rects[i])));
    }
    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            SurfaceItem& item = Add("line", {});
            item.from = transform_.map(lines[i].p1());
            item.to = transform_.map(lines[i].p2());
            // from and to keep the drawing direction, while the box is normalized: a line from
            // (50, 10) to (10, 10) has left 10, width 40 and height 0.
            item.rect = QRectF(item.from, item.to).normalized();
        }
    }
    void drawLines(const QLine* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            const QLineF line(lines[i]);
            drawLines(&line, 1);
        }
    }
    void drawEllipse(const QRectF& rect) override { Add("ellipse", transform_.mapRect(rect)); }
    void drawEllipse(const QRect& rect) override { drawEllipse(QRectF(rect)); }
    // The path is mapped before its box is taken, which under rotation can give a tighter box than
    // mapping the box would.
    void drawPath(const QPainterPath& path) override {
        Add("path", transform_.map(path).boundingRect());
    }
    void drawPoints(const QPointF* points, int count) override {
        for (int i = 0; i < count; ++i) {
            const QPointF at = transform_.map(points[i]);
            // A point has no extent, so it gets a box of one pixel; from holds its exact position.
            Add("point", QRectF(at, QSizeF(1, 1))).from = at;
        }
    }
    void drawPoints(const QPoint* points, int count) override {
        for (int i = 0; i < count; ++i) {
            const QPointF point(points[i]);
            drawPoints(&point, 1);
        }
    }
    // The mode is not logged: an open polyline and a closed polygon with the same corners look
    // alike, and filled() tells the painter's brush for both.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i) polygon << points[i];
        Add("polygon", transform_.map(polygon).boundingRect());
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i) polygon << QPointF(points[i]);
        drawPolygon(polygon.constData(), count, mode);
    }
    // Just the target box is kept, neither the pixels nor the source part.
    void drawPixmap(const QRectF& rect, const QPixmap&, const QRectF&) override {
        Add("image", transform_.mapRect(rect));
    }
    void drawImage(const QRectF& rect, const QImage&, const QRectF&,
                   Qt::ImageConversionFlags) override {
        Add("image", transform_.mapRect(rect));
    }
    void drawTiledPixmap(const QRectF& rect, const QPixmap&, const QPointF&) override {
        Add("image", transform_.mapRect(rect));
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        // The painter gives the baseline, so the cell starts one ascent above it: baseline 100,
        // ascent 12 and descent 3 give a cell from 88 to 103.
        const QRectF cell(at.x(), at.y() - item.ascent(), item.width(),
                          item.ascent() + item.descent());
        SurfaceItem& logged = Add("text", transform_.mapRect(cell));
        logged.text = item.text();
        // Replaces the font Add() copied from the state with the one the text item itself carries.
        logged.font = item.font();
        logged.from = transform_.map(at);
    }

  private:
    // The returned reference points into a vector and is good only until the next Add(). Pen
    // widths and font sizes stay in the painter's units; the geometry alone is mapped.
    SurfaceItem& Add(const char* kind, const QRectF& rect) {
        SurfaceItem item;
        item.kind = kind;
        item.rect = rect;
        item.font = font_;
        item.pen = pen_;
        item.brush = brush_;
        item.clip = clip_;
        surface_->items_.push_back(std::move(item));
        return surface_->items_.back();
    }

    // Intersecting with no clip in force takes the new bounds as they are. Boxes that do not
    // overlap leave an empty rectangle, which still counts as a clip, unlike nullopt.
    void Clip(Qt::ClipOperation operation, const QRectF& bounds) {
        if (operation == Qt::NoClip)
            clip_.reset();
        else if (operation == Qt::IntersectClip && clip_)
            clip_ = clip_->intersected(bounds);
        else
            clip_ = bounds;
    }

    // Not owned: the surface owns this engine and so outlives it.
    RecordingSurface* surface_;
    QTransform transform_;
    QPen pen_;
    QBrush brush_;
    QFont font_;
    std::optional<QRectF> clip_;
};

// items_ is declared after engine_ and does not exist yet here, so the engine's constructor may
// store the pointer but not use it.
RecordingSurface::RecordingSurface(const PageGeometry& geometry)
    : geometry_(geometry), engine_(std::make_unique<Engine>(this)) {}

// Defined here because unique_ptr needs the complete Engine to delete it, and the header only
// declares that class.
RecordingSurface::~RecordingSurface() = default;

// The constructor is private, out of reach of make_unique, hence the plain new.
std::unique_ptr<RecordingSurface> RecordingSurface::Make(const PageGeometry& geometry) {
    return std::unique_ptr<RecordingSurface>(new RecordingSurface(geometry));
}

std::vector<SurfaceItem> RecordingSurface::items(const std::string& kind) const {
    std::vector<SurfaceItem> out;
    for (const SurfaceItem& item : items_) {
        if (item.kind == kind) out.push_back(item);
    }
    return out;
}

std::vector<QString> RecordingSurface::texts() const {
    std::vector<QString> out;
    for (const SurfaceItem& item : items_) {
        if (item.kind == "text") out.push_back(item.text);
    }
    return out;
}

QPaintEngine* RecordingSurface::paintEngine() const {
    return engine_.get();
}

int RecordingSurface::metric(PaintDeviceMetric metric) const {
    switch (metric) {
        case PdmWidth:
            return geometry_.horzRes();
        case PdmHeight:
            return geometry_.vertRes();
        // Qt takes whole millimetres here, so sizes are rounded: 203.2 is reported as 203.
        case PdmWidthMM:
            return static_cast<int>(std::lround(geometry_.horzSizeMm()));
        case PdmHeightMM:
            return static_cast<int>(std::lround(geometry_.vertSizeMm()));
        // The number of colours at 32 bits does not fit an int, so the largest int stands for it.
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return static_cast<int>(std::lround(geometry_.dpiX));
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return static_cast<int>(std::lround(geometry_.dpiY));
        case PdmDevicePixelRatio:
            return 1;
        // Qt divides this value by the same scale, which gives back the ratio of 1.
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
    }
}

}  // namespace tp
