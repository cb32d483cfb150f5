#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/text.h"
#include "draw/pdf_canvas_p.h"
#include "draw/text_measure_p.h"

namespace tp {

namespace {

constexpr double kPointsPerInch = 72;
// A quarter ellipse as a cubic curve: the control points lie this far along the tangents.
constexpr double kKappa = 0.5522847498307936;

pdf::Rgb RgbOf(Color c) {
    return {static_cast<std::uint8_t>(RedOf(c)), static_cast<std::uint8_t>(GreenOf(c)),
            static_cast<std::uint8_t>(BlueOf(c))};
}

// Dashes and gaps of each pen style, in widths of the line, as screens draw them.
std::vector<double> DashOf(PenStyle style) {
    switch (style) {
        case PenStyle::Dash:
            return {4, 2};
        case PenStyle::Dot:
            return {1, 2};
        case PenStyle::DashDot:
            return {4, 2, 1, 2};
        case PenStyle::DashDotDot:
            return {4, 2, 1, 2, 1, 2};
        case PenStyle::Solid:
        case PenStyle::None:
            break;
    }
    return {};
}

double Anchor(TextAlign align) {
    switch (align) {
        case TextAlign::Centre:
            return 0.5;
        case TextAlign::Right:
            return 1;
        case TextAlign::Left:
            break;
    }
    return 0;
}

// How far a hatch line lies from the next: as far as on a screen of 96 pixels an inch.
constexpr double kHatchInches = 8.0 / 96;

// Whether every glyph of `text`, drawn from `left` on the baseline `baseline`, puts its ink
// inside `clip` (`ink`: the font's printable ASCII): a clip that cuts nothing shows nothing and
// is not written. Report cells clip each text to its column, and nearly every text fits. Only
// printable ASCII in the font's own face is looked at; anything else keeps its clip.
bool InkInside(const AsciiGlyphBox* ink, std::string_view text, double left, double baseline,
               const QRectF& clip) {
    // A little inside the edges, as positions are written to a thousandth of a point.
    constexpr double kEdge = 0.05;
    const double minX = clip.left() + kEdge, maxX = clip.right() - kEdge;
    const double minY = clip.top() + kEdge - baseline, maxY = clip.bottom() - kEdge - baseline;
    double x = left;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || !ink[byte].present) return false;
        const AsciiGlyphBox& box = ink[byte];
        const bool inks = box.right > box.left || box.bottom > box.top;
        if (inks &&
            (x + box.left < minX || x + box.right > maxX || box.top < minY || box.bottom > maxY))
            return false;
        x += box.advance;
    }
    return true;
}

}  // namespace

PdfCanvas::PdfCanvas(pdf::Writer& writer, double dpiX, double dpiY, QPointF offset)
    : writer_(writer),
      base_(QTransform::fromTranslate(offset.x(), offset.y()) *
            QTransform::fromScale(kPointsPerInch / dpiX, kPointsPerInch / dpiY)),
      pixelPoints_(kPointsPerInch / std::max(dpiX, dpiY)),
      tagged_(writer.Tagged()) {}

void PdfCanvas::PageBegun() {
    state_.dash.reset();
    saved_.clear();
    marked_.reset();
}

void PdfCanvas::Declare(const StructureElement& element) {
    writer_.DeclareElement(element.id, element.parent, element.properties);
}

void PdfCanvas::Finish(int element) {
    if (marked_ && marked_->element == element) marked_.reset();
    writer_.FinishElement(element);
}

void PdfCanvas::SetDrawnAs(const DrawnAs& what) {
    drawnAs_ = what;
}

void PdfCanvas::Outline(int level, std::string_view title, double row) {
    writer_.AddOutline(level, std::string(title), ToPoints().map(QPointF(0, row)).y());
}

void PdfCanvas::Mark(Primitive primitive) {
    if (!tagged_) return;
    DrawnAs want = drawnAs_;
    if (want.element > 0 && primitive == Primitive::Shape &&
        writer_.ElementType(want.element) != StructureType::Figure) {
        want = DrawnAs::Furniture(Artifact::Layout);
    }
    if (want.element <= 0 && !want.furniture) {
        if (primitive == Primitive::Text) {
            // A paragraph of its own: nothing said whose text it is.
            writer_.BeginContent(0);
            marked_.reset();
            return;
        }
        want = DrawnAs::Furniture(Artifact::Layout);
    }
    if (marked_ == want) return;
    if (want.element > 0) {
        writer_.BeginContent(want.element);
    } else {
        writer_.BeginArtifact(*want.furniture);
    }
    marked_ = want;
}

double PdfCanvas::PointsPerPixel() const {
    const QTransform t = ToPoints();
    return std::sqrt(std::abs(t.determinant()));
}

void PdfCanvas::SetTransform(const QTransform& transform) {
    state_.transform = transform;
}
void PdfCanvas::SetPen(const PenSpec& pen) {
    state_.pen = pen;
}
void PdfCanvas::SetBrush(const BrushSpec& brush) {
    state_.brush = brush;
}

void PdfCanvas::Save() {
    saved_.push_back(state_);
    writer_.Save();
}

void PdfCanvas::Restore() {
    if (saved_.empty()) return;
    state_ = saved_.back();
    saved_.pop_back();
    writer_.Restore();
    // The writer ends marked content begun after the Save: the next drawing says it again.
    marked_.reset();
}

void PdfCanvas::MoveTo(QPointF p) {
    p = ToPoints().map(p);
    writer_.MoveTo(p.x(), p.y());
}
void PdfCanvas::LineTo(QPointF p) {
    p = ToPoints().map(p);
    writer_.LineTo(p.x(), p.y());
}
void PdfCanvas::CurveTo(QPointF c1, QPointF c2, QPointF to) {
    const QTransform t = ToPoints();
    c1 = t.map(c1);
    c2 = t.map(c2);
    to = t.map(to);
    writer_.CurveTo(c1.x(), c1.y(), c2.x(), c2.y(), to.x(), to.y());
}

void PdfCanvas::RectPath(const QRectF& r) {
    MoveTo(r.topLeft());
    LineTo(r.topRight());
    LineTo(r.bottomRight());
    LineTo(r.bottomLeft());
    writer_.ClosePath();
}

void PdfCanvas::ArcPath(const QRectF& box, double startDegrees, double sweepDegrees, bool move) {
    const QPointF c = box.center();
    const double rx = box.width() / 2;
    const double ry = box.height() / 2;
    // Angles count counter-clockwise as the page shows them, and rows grow downwards.
    auto at = [&](double a) { return QPointF(c.x() + rx * std::cos(a), c.y() - ry * std::sin(a)); };
    auto tangent = [&](double a) { return QPointF(-rx * std::sin(a), -ry * std::cos(a)); };
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweepDegrees) / 90.0)));
    const double step = sweepDegrees / pieces * std::numbers::pi / 180;
    double a = startDegrees * std::numbers::pi / 180;
    if (move) {
        MoveTo(at(a));
    } else {
        LineTo(at(a));
    }
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double b = a + step;
        CurveTo(at(a) + k * tangent(a), at(b) - k * tangent(b), at(b));
        a = b;
    }
}

void PdfCanvas::EllipsePath(const QRectF& r) {
    ArcPath(r, 0, 360, true);
    writer_.ClosePath();
}

void PdfCanvas::StrokeWith(const PenSpec& pen) {
    // A pen of width 0 is one device pixel; a wider one scales with the mapping, as on screen.
    const double width = pen.width <= 0 ? pixelPoints_ : pen.width * PointsPerPixel();
    writer_.SetStrokeColor(RgbOf(pen.color));
    writer_.SetLineWidth(width);
    std::vector<double> dash = DashOf(pen.style);
    for (double& d : dash) d *= width;
    if (state_.dash != dash) {
        state_.dash = dash;
        writer_.SetDash(dash, 0);
    }
}

void PdfCanvas::Hatch(const BrushSpec& brush, const QRectF& bounds) {
    // The path is the clip; the hatch's lines are drawn across the shape's bounds.
    const QRectF area = ToPoints().mapRect(bounds);
    const double spacing = kHatchInches * kPointsPerInch;
    writer_.Save();
    writer_.Clip(pdf::FillRule::NonZero);
    writer_.SetStrokeColor(RgbOf(brush.color));
    writer_.SetLineWidth(pixelPoints_);
    writer_.SetDash({}, 0);
    const bool across = brush.style == BrushStyle::Horizontal || brush.style == BrushStyle::Cross;
    const bool down = brush.style == BrushStyle::Vertical || brush.style == BrushStyle::Cross;
    const bool forward =
        brush.style == BrushStyle::ForwardDiagonal || brush.style == BrushStyle::DiagonalCross;
    const bool backward =
        brush.style == BrushStyle::BackwardDiagonal || brush.style == BrushStyle::DiagonalCross;
    // Lines on a grid of the page, so that neighbouring shapes' hatches meet.
    auto first = [spacing](double from) { return std::floor(from / spacing) * spacing; };
    for (double y = first(area.top()); y <= area.bottom(); y += spacing) {
        if (!across) break;
        writer_.MoveTo(area.left(), y);
        writer_.LineTo(area.right(), y);
    }
    for (double x = first(area.left()); x <= area.right(); x += spacing) {
        if (!down) break;
        writer_.MoveTo(x, area.top());
        writer_.LineTo(x, area.bottom());
    }
    // Diagonals x - y = c (forward) and x + y = c (backward) through the area.
    const double h = area.height();
    for (double c = first(area.left() - area.bottom()); c <= area.right() - area.top();
         c += spacing) {
        if (!forward) break;
        writer_.MoveTo(c + area.top(), area.top());
        writer_.LineTo(c + area.top() + h, area.bottom());
    }
    for (double c = first(area.left() + area.top()); c <= area.right() + area.bottom();
         c += spacing) {
        if (!backward) break;
        writer_.MoveTo(c - area.top(), area.top());
        writer_.LineTo(c - area.top() - h, area.bottom());
    }
    writer_.Stroke();
    writer_.Restore();
}

namespace {

bool Hatched(const BrushSpec& brush) {
    return brush.style != BrushStyle::None && brush.style != BrushStyle::Solid;
}

}  // namespace

template <typename BuildPath>
void PdfCanvas::PaintShape(BuildPath buildPath, const QRectF& bounds, bool closed) {
    Mark(Primitive::Shape);
    if (closed && Hatched(state_.brush)) {
        buildPath();
        Hatch(state_.brush, bounds);
    }
    buildPath();
    const bool stroke = state_.pen.style != PenStyle::None;
    // A hatched interior was drawn before, with the same path as its clip.
    const bool fill = closed && state_.brush.style == BrushStyle::Solid;
    if (fill) writer_.SetFillColor(RgbOf(state_.brush.color));
    if (stroke) StrokeWith(state_.pen);
    if (fill && stroke) {
        writer_.FillStroke(pdf::FillRule::NonZero);
    } else if (fill) {
        writer_.Fill(pdf::FillRule::NonZero);
    } else if (stroke) {
        writer_.Stroke();
    } else {
        writer_.EndPath();
    }
}

void PdfCanvas::ClipRect(const QRectF& rect) {
    RectPath(rect);
    writer_.Clip(pdf::FillRule::NonZero);
}

void PdfCanvas::Line(QPointF from, QPointF to) {
    if (state_.pen.style == PenStyle::None) return;
    Mark(Primitive::Shape);
    MoveTo(from);
    LineTo(to);
    StrokeWith(state_.pen);
    writer_.Stroke();
}

void PdfCanvas::Polyline(std::span<const QPointF> points) {
    if (points.size() < 2 || state_.pen.style == PenStyle::None) return;
    Mark(Primitive::Shape);
    MoveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i]);
    StrokeWith(state_.pen);
    writer_.Stroke();
}

void PdfCanvas::Rectangle(const QRectF& rect) {
    PaintShape([&] { RectPath(rect); }, rect, true);
}

void PdfCanvas::RoundRect(const QRectF& r, double rx, double ry) {
    rx = std::min(rx, r.width() / 2);
    ry = std::min(ry, r.height() / 2);
    auto path = [&] {
        if (rx <= 0 || ry <= 0) {
            RectPath(r);
            return;
        }
        ArcPath(QRectF(r.right() - 2 * rx, r.top(), 2 * rx, 2 * ry), 0, 90, true);
        ArcPath(QRectF(r.left(), r.top(), 2 * rx, 2 * ry), 90, 90, false);
        ArcPath(QRectF(r.left(), r.bottom() - 2 * ry, 2 * rx, 2 * ry), 180, 90, false);
        ArcPath(QRectF(r.right() - 2 * rx, r.bottom() - 2 * ry, 2 * rx, 2 * ry), 270, 90, false);
        writer_.ClosePath();
    };
    PaintShape(path, r, true);
}

void PdfCanvas::Ellipse(const QRectF& rect) {
    PaintShape([&] { EllipsePath(rect); }, rect, true);
}

void PdfCanvas::ArcShape(ArcKind kind, const QRectF& box, double startDegrees,
                         double sweepDegrees) {
    auto path = [&] {
        if (kind == ArcKind::Pie) {
            MoveTo(box.center());
            ArcPath(box, startDegrees, sweepDegrees, false);
        } else {
            ArcPath(box, startDegrees, sweepDegrees, true);
        }
        if (kind != ArcKind::Arc) writer_.ClosePath();
    };
    PaintShape(path, box, kind != ArcKind::Arc);
}

void PdfCanvas::FillRect(const QRectF& rect, const BrushSpec& brush) {
    if (brush.style == BrushStyle::None) return;
    Mark(Primitive::Shape);
    FillRectOnly(rect, brush);
}

void PdfCanvas::FillRectOnly(const QRectF& rect, const BrushSpec& brush) {
    if (brush.style == BrushStyle::None) return;
    RectPath(rect);
    if (brush.style != BrushStyle::Solid) {
        Hatch(brush, rect);
        return;
    }
    writer_.SetFillColor(RgbOf(brush.color));
    writer_.Fill(pdf::FillRule::NonZero);
}

void PdfCanvas::Pixel(QPointF at, Color color) {
    Mark(Primitive::Shape);
    const QPointF corner = base_.map(QPointF(std::floor(at.x()), std::floor(at.y())));
    const QPointF far = base_.map(QPointF(std::floor(at.x()) + 1, std::floor(at.y()) + 1));
    writer_.SetFillColor(RgbOf(color));
    writer_.Rectangle(corner.x(), corner.y(), far.x() - corner.x(), far.y() - corner.y());
    writer_.Fill(pdf::FillRule::NonZero);
}

void PdfCanvas::Image(const QImage& image, const QRectF& target, RasterOp op) {
    if (image.isNull()) return;
    // Raster operations with what lies beneath have no PDF form; only an inverted copy changes
    // the picture itself.
    const std::int64_t key = image.cacheKey() * 2 + (op == RasterOp::NotCopy ? 1 : 0);
    auto it = images_.find(key);
    if (it == images_.end()) {
        QImage source = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                      : QImage::Format_RGB32);
        if (op == RasterOp::NotCopy) source.invertPixels();
        pdf::Image out;
        out.width = source.width();
        out.height = source.height();
        out.pixels.reserve(static_cast<std::size_t>(out.width) * out.height * 3);
        if (source.hasAlphaChannel())
            out.alpha.reserve(static_cast<std::size_t>(out.width) * out.height);
        for (int y = 0; y < source.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (int x = 0; x < source.width(); ++x) {
                out.pixels.push_back(static_cast<std::uint8_t>(qRed(row[x])));
                out.pixels.push_back(static_cast<std::uint8_t>(qGreen(row[x])));
                out.pixels.push_back(static_cast<std::uint8_t>(qBlue(row[x])));
                if (source.hasAlphaChannel())
                    out.alpha.push_back(static_cast<std::uint8_t>(qAlpha(row[x])));
            }
        }
        it = images_.emplace(key, writer_.AddImage(out)).first;
    }
    const QRectF points = ToPoints().mapRect(target);
    Mark(Primitive::Image);
    writer_.DrawImage(it->second, points.x(), points.y(), points.width(), points.height());
}

void PdfCanvas::Text(const TextRun& run) {
    TextOrDeferred(run, false);
}
void PdfCanvas::DeferredText(const TextRun& run) {
    TextOrDeferred(run, true);
}

void PdfCanvas::TextOrDeferred(const TextRun& run, bool deferred) {
    if (!run.font || run.text.empty()) return;
    const FontSpec& spec = *run.font;
    // Blanks that end a text put down from its left end, with nothing drawn under or through
    // them, show nothing and move nothing that follows: they are not written. Texts of fixed
    // columns end in many of them.
    const bool blanksShowNothing = !deferred && run.align == TextAlign::Left && !run.background &&
                                   !spec.underline && !spec.strikeOut;
    std::string_view shown = run.text;
    if (blanksShowNothing) {
        shown.remove_suffix(shown.size() - (shown.find_last_not_of(' ') + 1));
        if (shown.empty()) return;
    }
    const bool turned = run.escapement % 3600 != 0;
    // A clip may be left out where nothing reaches past it.
    const bool mayDropClip =
        run.clip && !deferred && !turned && !run.background && !spec.underline && !spec.strikeOut;
    // A text put down from its left end is placed without its width.
    const TextMeasure measured =
        MeasureText(spec, run.text, !deferred && !blanksShowNothing, mayDropClip);
    const pdf::Face& face = *measured.face;
    const FontMetrics metrics = measured.metrics;
    const QTransform t = ToPoints();
    // Pages are mapped without turning: the scale down gives the size, the scale across
    // stretches the advances.
    const double down = std::hypot(t.m21(), t.m22());
    const double across = std::hypot(t.m11(), t.m12());
    if (down <= 0 || across <= 0) return;
    const double sizePt = spec.pixelSize * down;
    const double stretch = spec.stretch / 100.0 * across / down;
    const pdf::Rgb ink = RgbOf(run.color);
    text_ = DecodeApiText(shown);
    Mark(Primitive::Text);

    const double baselineY = run.at.y() + metrics.ascent;
    const double width = measured.width;
    const double left = AlignedLeft(run.align, run.at.x(), width, Halving::Exact);
    const bool clip = run.clip && !(mayDropClip && InkInside(measured.asciiInk, shown, left,
                                                             baselineY, *run.clip));
    const bool keepState = turned || clip;
    const std::optional<std::vector<double>> dash = state_.dash;
    if (keepState) writer_.Save();
    if (clip) ClipRect(*run.clip);
    if (turned) {
        const QPointF c = t.map(run.at);
        const double a = run.escapement / 10.0 * std::numbers::pi / 180;
        // Counter-clockwise as the page shows it, about the text's reference point.
        const double m11 = std::cos(a), m12 = -std::sin(a), m21 = std::sin(a), m22 = std::cos(a);
        writer_.Concat(m11, m12, m21, m22, c.x() - m11 * c.x() - m21 * c.y(),
                       c.y() - m12 * c.x() - m22 * c.y());
    }
    if (deferred) {
        const QPointF p = t.map(QPointF(run.at.x(), baselineY));
        writer_.DeferredText(p.x(), p.y(), Anchor(run.align), face, sizePt, stretch, text_, ink);
    } else {
        if (run.background) {
            FillRectOnly(QRectF(left, run.at.y(), width, metrics.height()),
                         BrushSpec{BrushStyle::Solid, *run.background});
        }
        const QPointF p = t.map(QPointF(left, baselineY));
        writer_.Text(p.x(), p.y(), face, sizePt, stretch, text_, ink);
        if (spec.underline || spec.strikeOut) {
            const Decorations d = DecorationsOf(spec);
            for (auto [on, offset] :
                 {std::pair{spec.underline, d.underline}, std::pair{spec.strikeOut, d.strikeOut}}) {
                if (!on) continue;
                FillRectOnly(QRectF(left, baselineY + offset - d.thickness / 2, width, d.thickness),
                             BrushSpec{BrushStyle::Solid, run.color});
            }
        }
    }
    if (keepState) {
        writer_.Restore();
        state_.dash = dash;
    }
}

}  // namespace tp
