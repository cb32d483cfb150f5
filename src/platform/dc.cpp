#include "platform/dc.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "platform/dc_internal.h"
#include "platform/drawobj.h"

namespace tp {

struct DeviceContext::Saved {
    QFont font;
    int escapement;
    QPen pen;
    QBrush brush;
    int bkMode;
    Color textColor;
    Color bkColor;
    int textAlign;
    int mapMode;
    QSize windowExt;
    QSize viewportExt;
    QPoint viewportOrg;
    QPointF position;
};

namespace {

using dc_detail::ApiTextToQString;

// Metrics of one font on one measuring device. Reports measure every line they print, mostly
// in a handful of fonts, so the metrics object and the widths of repeated texts are kept.
struct FontMeasure {
    FontMeasure(const QFont& f, QPaintDevice* d) : font(f), device(d), metrics(f, d) {
        ascent = metrics.ascent();
        height = metrics.ascent() + metrics.descent();
    }
    double Width(const std::string& text) {
        auto it = widths.find(text);
        if (it != widths.end()) return it->second;
        const double width = metrics.horizontalAdvance(ApiTextToQString(text));
        if (widths.size() >= kMaxWidths) widths.clear();
        widths.emplace(text, width);
        return width;
    }

    static constexpr std::size_t kMaxWidths = 4096;
    QFont font;
    QPaintDevice* device;
    QFontMetricsF metrics;
    double ascent = 0;
    double height = 0;
    std::unordered_map<std::string, double> widths;
};

FontMeasure& Measure(const QFont& font, QPaintDevice* device) {
    // Never destroyed: font metrics must not outlive the application's font database, and the
    // process ends soon after the application anyway.
    static auto* cache = new std::vector<std::unique_ptr<FontMeasure>>();
    static std::size_t last = 0;
    constexpr std::size_t kMaxFonts = 64;
    if (last < cache->size()) {
        FontMeasure& hit = *(*cache)[last];
        if (hit.device == device && hit.font == font) return hit;
    }
    for (std::size_t i = 0; i < cache->size(); ++i) {
        FontMeasure& entry = *(*cache)[i];
        if (entry.device == device && entry.font == font) {
            last = i;
            return entry;
        }
    }
    if (cache->size() >= kMaxFonts) cache->erase(cache->begin());
    cache->push_back(std::make_unique<FontMeasure>(font, device));
    last = cache->size() - 1;
    return *cache->back();
}

// Fonts are held in device pixels. A font given in points (a caller's own QFont) is sized for
// the context's resolution once, so that drawing it on a page recording or a preview does
// not size it again for that device's resolution.
QFont InDevicePixels(const QFont& font, double dpiY) {
    if (font.pixelSize() > 0) return font;
    QFont sized = font;
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    // 10 points at 600 dpi give 10 * 600 / 72 = 83.3, so 83 pixels; tiny sizes are raised to 1, as
    // Qt refuses 0.
    sized.setPixelSize(std::max(1, static_cast<int>(std::lround(points * dpiY / 72.0))));
    return sized;
}

QFont DefaultFont(double dpiY) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    return InDevicePixels(font, dpiY);
}

// Units per inch of the fixed mapping modes; their y axis points up.
int UnitsPerInch(int mode) {
    switch (mode) {
        case MM_LOMETRIC:
            return 254;
        case MM_HIMETRIC:
            return 2540;
        case MM_LOINCH:
            return 100;
        case MM_HIENGLISH:
            return 1000;
        case MM_TWIPS:
            return 1440;
        default:
            // Zero marks a mode without a fixed scale, which makes SetMapMode go on to its next
            // case.
            return 0;
    }
}

}  // namespace

DeviceContext::DeviceContext(Kind kind, const PageGeometry& geometry)
    : geometry_(geometry),
      kind_(kind),
      font_(DefaultFont(geometry.dpiY)),
      pen_(QColor(Qt::black), 0),
      brush_(QColor(Qt::white)) {}

DeviceContext::~DeviceContext() = default;

QPoint DeviceContext::PrnOffset() const {
    return {geometry_.offsetX(), geometry_.offsetY()};
}
QSize DeviceContext::PrnGetSize() const {
    return {geometry_.physicalWidth(), geometry_.physicalHeight()};
}

QSizeF DeviceContext::TextExtent(const std::string& text, const QFont& font) const {
    FontMeasure& m = Measure(InDevicePixels(font, geometry_.dpiY), measureDevice());
    return {m.Width(text), m.height};
}

double DeviceContext::FontAscent(const QFont& font) const {
    return Measure(InDevicePixels(font, geometry_.dpiY), measureDevice()).ascent;
}

double DeviceContext::FontHeight(const QFont& font) const {
    return Measure(InDevicePixels(font, geometry_.dpiY), measureDevice()).height;
}

bool DeviceContext::StartDoc(const std::string&) {
    return false;
}
bool DeviceContext::StartPage() {
    return false;
}
bool DeviceContext::EndPage() {
    return false;
}
bool DeviceContext::EndDoc() {
    return false;
}
bool DeviceContext::ResetDC() {
    return false;
}

QFont DeviceContext::SelectFont(const QFont& font) {
    QFont previous = font_;
    font_ = InDevicePixels(font, geometry_.dpiY);
    return previous;
}

int DeviceContext::SetTextEscapement(int tenthsOfDegree) {
    return std::exchange(escapement_, tenthsOfDegree);
}

QPen DeviceContext::SelectPen(const QPen& pen) {
    QPen previous = pen_;
    pen_ = pen;
    return previous;
}

QBrush DeviceContext::SelectBrush(const QBrush& brush) {
    QBrush previous = brush_;
    brush_ = brush;
    return previous;
}

int DeviceContext::SetBkMode(int mode) {
    const int previous = bkMode_;
    // An unknown mode changes nothing, yet the current mode is still returned.
    if (mode == TRANSPARENT || mode == OPAQUE) bkMode_ = mode;
    return previous;
}

Color DeviceContext::SetTextColor(Color color) {
    const Color previous = textColor_;
    textColor_ = color & 0xffffff;
    return previous;
}

Color DeviceContext::SetBkColor(Color color) {
    const Color previous = bkColor_;
    bkColor_ = color & 0xffffff;
    return previous;
}

int DeviceContext::SetTextAlign(int align) {
    const int previous = textAlign_;
    textAlign_ = align;
    return previous;
}

int DeviceContext::SetMapMode(int mode) {
    // Valid modes start at 1, so a result of 0 can only mean that the mode was refused.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    const int previous = mapMode_;
    mapMode_ = mode;
    const int dpiX = static_cast<int>(std::lround(geometry_.dpiX));
    const int dpiY = static_cast<int>(std::lround(geometry_.dpiY));
    if (mode == MM_TEXT) {
        windowExt_ = {1, 1};
        viewportExt_ = {1, 1};
    } else if (const int units = UnitsPerInch(mode)) {
        windowExt_ = {units, units};
        // The negative height turns the y axis upwards. In MM_LOMETRIC at 600 dpi, 254 units span
        // 600 pixels, so y = 127 lies 300 pixels above the viewport origin.
        viewportExt_ = {dpiX, -dpiY};
    } else if (mode == MM_ISOTROPIC) {
        // Starts as tenths of a millimetre until the application sets its own extents.
        windowExt_ = {254, 254};
        viewportExt_ = {dpiX, -dpiY};
    }
    // MM_ANISOTROPIC keeps the extents of the mode before it.
    return previous;
}

QSize DeviceContext::SetWindowExt(int x, int y) {
    const QSize previous = windowExt_;
    const bool scalable = mapMode_ == MM_ISOTROPIC || mapMode_ == MM_ANISOTROPIC;
    // Zero is refused because mapping() divides by these extents; negative values are accepted and
    // flip the axis.
    if (scalable && x != 0 && y != 0) windowExt_ = {x, y};
    return previous;
}

QSize DeviceContext::SetViewportExt(int x, int y) {
    const QSize previous = viewportExt_;
    const bool scalable = mapMode_ == MM_ISOTROPIC || mapMode_ == MM_ANISOTROPIC;
    if (scalable && x != 0 && y != 0) viewportExt_ = {x, y};
    return previous;
}

QPoint DeviceContext::SetViewportOrg(int x, int y) {
    const QPoint previous = viewportOrg_;
    viewportOrg_ = {x, y};
    return previous;
}

QTransform DeviceContext::mapping() const {
    // The cast keeps the fraction: 600 / 254 would be 2 in integers instead of 2.36.
    double sx = static_cast<double>(viewportExt_.width()) / windowExt_.width();
    double sy = static_cast<double>(viewportExt_.height()) / windowExt_.height();
    if (mapMode_ == MM_ISOTROPIC) {
        // One unit is as long across as down: the smaller scale wins, the directions stay.
        const double s = std::min(std::abs(sx), std::abs(sy));
        // A window of 100 by 100 on a viewport of 200 by -300 gives 2 and -3; s is 2, so the
        // scales become 2 and -2.
        sx = std::copysign(s, sx);
        sy = std::copysign(s, sy);
    }
    return QTransform(sx, 0, 0, sy, viewportOrg_.x(), viewportOrg_.y());
}

int DeviceContext::SaveDC() {
    saved_.push_back(Saved{font_, escapement_, pen_, brush_, bkMode_, textColor_, bkColor_,
                           textAlign_, mapMode_, windowExt_, viewportExt_, viewportOrg_,
                           position_});
    return static_cast<int>(saved_.size());
}

bool DeviceContext::RestoreDC(int level) {
    const int count = static_cast<int>(saved_.size());
    const int index = level < 0 ? count + level : level - 1;
    if (level == 0 || index < 0 || index >= count) return false;
    const Saved& s = saved_[index];
    font_ = s.font;
    escapement_ = s.escapement;
    pen_ = s.pen;
    brush_ = s.brush;
    bkMode_ = s.bkMode;
    textColor_ = s.textColor;
    bkColor_ = s.bkColor;
    textAlign_ = s.textAlign;
    mapMode_ = s.mapMode;
    windowExt_ = s.windowExt;
    viewportExt_ = s.viewportExt;
    viewportOrg_ = s.viewportOrg;
    position_ = s.position;
    saved_.resize(index);
    return true;
}

QPainter* DeviceContext::begin() {
    QPainter* p = surface();
    if (!p) return nullptr;
    // Only what changed is handed on: a page recording stores every state change it is given.
    const QTransform map = mapping();
    if (p->worldTransform() != map) p->setWorldTransform(map);
    if (p->pen() != pen_) p->setPen(pen_);
    if (p->brush() != brush_) p->setBrush(brush_);
    if (p->font() != font_) p->setFont(font_);
    return p;
}

void DeviceContext::TextOut(double row, double col, const std::string& text) {
    ExtTextOut(row, col, std::nullopt, text);
}

void DeviceContext::ExtTextOut(double row, double col, const std::optional<QRectF>& clip,
                               const std::string& text) {
    QPainter* p = begin();
    if (!p) return;
    FontMeasure& m = Measure(font_, measureDevice());
    const bool centred = (textAlign_ & TA_CENTER) == TA_CENTER;
    const bool right = !centred && (textAlign_ & TA_RIGHT) == TA_RIGHT;
    const bool opaque = bkMode_ == OPAQUE;
    const double width = (centred || right || opaque) ? m.Width(text) : 0;

    double left = col;
    if (centred)
        left -= width / 2;
    else if (right)
        left -= width;
    double top = row;
    constexpr int kBaseline = 24;
    constexpr int kBottom = 8;
    if ((textAlign_ & kBaseline) == kBaseline)
        top -= m.ascent;
    else if (textAlign_ & kBottom)
        top -= m.height;

    const QTransform map = mapping();
    const bool flipped = map.m11() < 0 || map.m22() < 0;
    const bool rotated = escapement_ % 3600 != 0;
    const bool keepState = clip.has_value() || flipped || rotated;
    if (keepState) p->save();
    if (clip) p->setClipRect(*clip, Qt::IntersectClip);
    if (flipped) {
        // Where logical y grows upwards the text still stands upright: its cell is laid out
        // downwards from the mapped reference point, at the mapping's size.
        const QPointF origin = map.map(QPointF(col, row));
        p->setWorldTransform(
            QTransform(std::abs(map.m11()), 0, 0, std::abs(map.m22()), origin.x(), origin.y()));
    } else if (rotated) {
        p->translate(col, row);
    }
    if (flipped || rotated) {
        left -= col;
        top -= row;
    }
    // The text turns about its reference point; rows grow downwards, so counter-clockwise is a
    // negative angle here.
    if (rotated) p->rotate(-escapement_ / 10.0);
    if (opaque) p->fillRect(QRectF(left, top, width, m.height), ToQColor(bkColor_));
    const QColor ink = ToQColor(textColor_);
    if (p->pen().style() != Qt::SolidLine || p->pen().color() != ink) p->setPen(QPen(ink));
    p->drawText(QPointF(left, top + m.ascent), ApiTextToQString(text));
    if (keepState) p->restore();
}

void DeviceContext::MoveTo(double row, double col) {
    // Kept in logical units, so a mapping changed before LineTo also moves the line's start.
    position_ = QPointF(col, row);
}

void DeviceContext::LineTo(double row, double col) {
    const QPointF to(col, row);
    if (QPainter* p = begin()) p->drawLine(position_, to);
    position_ = to;
}

}  // namespace tp
