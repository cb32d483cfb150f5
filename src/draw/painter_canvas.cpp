#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/text.h"
#include "draw/painter_canvas_p.h"
#include "draw/raw_fonts_p.h"
#include "draw/text_measure_p.h"

namespace tp {

namespace {

QPainter::CompositionMode CompositionOf(RasterOp op) {
    switch (op) {
        case RasterOp::And:
            return QPainter::RasterOp_SourceAndDestination;
        case RasterOp::Or:
            return QPainter::RasterOp_SourceOrDestination;
        case RasterOp::Xor:
            return QPainter::RasterOp_SourceXorDestination;
        case RasterOp::NotCopy:
            return QPainter::RasterOp_NotSource;
        case RasterOp::Erase:
            return QPainter::RasterOp_SourceAndNotDestination;
        case RasterOp::Copy:
            break;
    }
    return QPainter::CompositionMode_SourceOver;
}

// Glyphs are drawn from bitmaps up to this size on the surface; larger ones as outlines.
constexpr double kMaxGlyphPixels = 1024;
// Nor are glyphs drawn from bitmaps when one direction is squeezed more than this many times the
// other: the painter's glyph cache fails on a glyph flattened below a pixel and then reads a
// bitmap it never made.
constexpr double kMaxSqueeze = 16;

// Whether glyphs of `pixelSize` drawn through `t` must be filled as outlines: too large for the
// glyph cache, or squeezed far more one way than the other. The two scales of `t` are the
// singular values of its linear part.
bool NeedsOutlines(const QTransform& t, double pixelSize) {
    const double a = t.m11(), b = t.m12(), c = t.m21(), d = t.m22();
    const double sum = a * a + b * b + c * c + d * d;
    if (pixelSize * std::sqrt(sum) > kMaxGlyphPixels) return true;
    const double det = a * d - b * c;
    const double spread = std::sqrt(std::max(0.0, sum * sum - 4 * det * det));
    const double largest = std::sqrt((sum + spread) / 2);
    const double smallest = std::sqrt(std::max(0.0, (sum - spread) / 2));
    return smallest * kMaxSqueeze < largest;
}

QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

PainterCanvas::PainterCanvas(QPainter& painter, std::optional<int> pageCount)
    : painter_(painter), base_(painter.worldTransform()), pageCount_(pageCount) {}

void PainterCanvas::SetTransform(const QTransform& transform) {
    const QTransform world = transform * base_;
    if (painter_.worldTransform() != world) painter_.setWorldTransform(world);
}

void PainterCanvas::SetPen(const PenSpec& pen) {
    const QPen qpen = QPenOf(pen);
    if (painter_.pen() != qpen) painter_.setPen(qpen);
}

void PainterCanvas::SetBrush(const BrushSpec& brush) {
    const QBrush qbrush = QBrushOf(brush);
    if (painter_.brush() != qbrush) painter_.setBrush(qbrush);
}

void PainterCanvas::Save() {
    painter_.save();
}
void PainterCanvas::Restore() {
    painter_.restore();
}

void PainterCanvas::ClipRect(const QRectF& rect) {
    painter_.setClipRect(rect, Qt::IntersectClip);
}

const QFont& PainterCanvas::FontFor(const FontSpec& spec) {
    if (!haveFont_ || !(lastSpec_ == spec)) {
        lastSpec_ = spec;
        lastFont_ = QFontOf(spec);
        haveFont_ = true;
    }
    return lastFont_;
}

void PainterCanvas::Text(const TextRun& run) {
    if (!run.font) return;
    const FontSpec& spec = *run.font;
    const FontMetrics metrics = MetricsOf(spec);
    // Screens and images get the glyphs of the measured face at the measured advances; devices
    // that keep text as text (vector formats, test surfaces) get the text in the font.
    const QPaintEngine* engine = painter_.paintEngine();
    const bool glyphs = engine && (engine->type() == QPaintEngine::Raster ||
                                   engine->type() == QPaintEngine::OpenGL2);
    double width = 0;
    if (glyphs) {
        PlaceGlyphs(spec, DecodeApiText(run.text), placed_);
        for (const pdf::PlacedGlyph& g : placed_) width += g.advance;
        width *= spec.pixelSize * spec.stretch / 100.0;
    } else if (run.align != TextAlign::Left || run.background) {
        width = TextWidth(spec, run.text);
    }
    double left = AlignedLeft(run.align, run.at.x(), width, Halving::Exact);
    double top = run.at.y();
    const bool rotated = run.escapement % 3600 != 0;
    const bool keepState = run.clip.has_value() || rotated;
    if (keepState) painter_.save();
    if (run.clip) painter_.setClipRect(*run.clip, Qt::IntersectClip);
    if (rotated) {
        // Rows grow downwards, so counter-clockwise is a negative angle here.
        painter_.translate(run.at);
        painter_.rotate(-run.escapement / 10.0);
        left -= run.at.x();
        top -= run.at.y();
    }
    if (run.background) {
        painter_.fillRect(QRectF(left, top, width, metrics.height()), ToQColor(*run.background));
    }
    const QColor ink = ToQColor(run.color);
    if (painter_.pen().style() != Qt::SolidLine || painter_.pen().color() != ink) {
        painter_.setPen(QPen(ink));
    }
    const QPointF baseline(left, top + metrics.ascent);
    if (glyphs) {
        DrawGlyphs(spec, baseline, ink);
        if (spec.underline || spec.strikeOut) {
            const Decorations d = DecorationsOf(spec);
            for (auto [on, offset] :
                 {std::pair{spec.underline, d.underline}, std::pair{spec.strikeOut, d.strikeOut}}) {
                if (!on) continue;
                painter_.fillRect(
                    QRectF(left, baseline.y() + offset - d.thickness / 2, width, d.thickness), ink);
            }
        }
    } else {
        DrawWithFont(spec, baseline, ink, run.text);
    }
    if (keepState) painter_.restore();
}

void PainterCanvas::DrawGlyphs(const FontSpec& spec, QPointF baseline, const QColor& ink) {
    if (placed_.empty()) return;
    const double across = spec.stretch / 100.0;
    painter_.save();
    painter_.translate(baseline);
    if (across != 1) painter_.scale(across, 1);
    const bool outlines = NeedsOutlines(painter_.worldTransform(), spec.pixelSize);
    QPainterPath path;
    double x = 0;
    std::size_t from = 0;
    while (from < placed_.size()) {
        // One run for each stretch of characters in the same face (fallbacks have their own).
        const pdf::Face* face = placed_[from].face;
        std::size_t to = from;
        QList<quint32> indexes;
        QList<QPointF> positions;
        for (; to < placed_.size() && placed_[to].face == face; ++to) {
            const pdf::PlacedGlyph& g = placed_[to];
            indexes.push_back(g.glyph);
            positions.push_back(
                QPointF(x + g.xOffset * spec.pixelSize, -g.yOffset * spec.pixelSize));
            x += placed_[to].advance * spec.pixelSize;
        }
        const QRawFont raw = RawFontOf(*face, spec.pixelSize);
        if (raw.isValid()) {
            if (outlines) {
                // The painter would render glyphs this large (or this distorted) into its glyph
                // cache as bitmaps, which it cannot: they are filled as outlines instead.
                for (qsizetype i = 0; i < indexes.size(); ++i) {
                    path.addPath(
                        GlyphOutline(*face, indexes[i], spec.pixelSize).translated(positions[i]));
                }
            } else {
                QGlyphRun glyphRun;
                glyphRun.setRawFont(raw);
                glyphRun.setGlyphIndexes(indexes);
                glyphRun.setPositions(positions);
                painter_.drawGlyphRun(QPointF(0, 0), glyphRun);
            }
        }
        from = to;
    }
    if (outlines) painter_.fillPath(path, ink);
    painter_.restore();
}

void PainterCanvas::DrawWithFont(const FontSpec& spec, QPointF baseline, const QColor& ink,
                                 std::string_view text) {
    const QFont& font = FontFor(spec);
    if (NeedsOutlines(painter_.worldTransform(), spec.pixelSize)) {
        QPainterPath outline;
        outline.addText(baseline, font, ToQString(text));
        painter_.fillPath(outline, ink);
        return;
    }
    if (painter_.font() != font) painter_.setFont(font);
    painter_.drawText(baseline, ToQString(text));
}

void PainterCanvas::DeferredText(const TextRun& run) {
    if (!pageCount_) {
        Text(run);
        return;
    }
    const std::string filled = FillPageCount(run.text, *pageCount_);
    TextRun withCount = run;
    withCount.text = filled;
    Text(withCount);
}

void PainterCanvas::Line(QPointF from, QPointF to) {
    painter_.drawLine(from, to);
}

void PainterCanvas::Polyline(std::span<const QPointF> points) {
    painter_.drawPolyline(points.data(), static_cast<int>(points.size()));
}

void PainterCanvas::Rectangle(const QRectF& rect) {
    painter_.drawRect(rect);
}

void PainterCanvas::RoundRect(const QRectF& rect, double rx, double ry) {
    painter_.drawRoundedRect(rect, rx, ry, Qt::AbsoluteSize);
}

void PainterCanvas::Ellipse(const QRectF& rect) {
    painter_.drawEllipse(rect);
}

void PainterCanvas::ArcShape(ArcKind kind, const QRectF& box, double startDegrees,
                             double sweepDegrees) {
    QPainterPath path;
    if (kind == ArcKind::Pie) {
        path.moveTo(box.center());
    } else {
        path.arcMoveTo(box, startDegrees);
    }
    path.arcTo(box, startDegrees, sweepDegrees);
    if (kind == ArcKind::Arc) {
        painter_.strokePath(path, painter_.pen());
        return;
    }
    path.closeSubpath();
    painter_.drawPath(path);
}

void PainterCanvas::FillRect(const QRectF& rect, const BrushSpec& brush) {
    if (brush.style == BrushStyle::None) return;
    painter_.fillRect(rect, QBrushOf(brush));
}

void PainterCanvas::Pixel(QPointF at, Color color) {
    painter_.save();
    painter_.setWorldTransform(base_);
    painter_.setPen(QPen(ToQColor(color), 0));
    painter_.drawPoint(QPointF(std::floor(at.x()), std::floor(at.y())));
    painter_.restore();
}

void PainterCanvas::Image(const QImage& image, const QRectF& target, RasterOp op) {
    const QPainter::CompositionMode mode = CompositionOf(op);
    if (mode != QPainter::CompositionMode_SourceOver) painter_.setCompositionMode(mode);
    painter_.drawImage(target, image);
    if (mode != QPainter::CompositionMode_SourceOver) {
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

}  // namespace tp
