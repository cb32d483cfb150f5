#include "device/dc.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "core/text.h"
#include "device/drawing_objects.h"
#include "draw/text_measure_p.h"
#include "recording/recording_p.h"

namespace tp {

struct TP_HIDDEN DeviceContext::Saved {
    QFont font;
    FontSpec fontSpec;
    int escapement;
    QPen pen;
    PenSpec penSpec;
    QBrush brush;
    BrushSpec brushSpec;
    int bkMode;
    Color textColor;
    Color bkColor;
    TextAlign textAlign;
    int mapMode;
    QSize windowExt;
    QSize viewportExt;
    QPoint viewportOrg;
    QPointF position;
};

namespace {

// Fonts are held in device pixels. A font given in points (a caller's own QFont) is sized for
// the context's resolution once, so that drawing it on a page recording or a preview does
// not size it again for that device's resolution.
QFont InDevicePixels(const QFont& font, double dpiY) {
    if (font.pixelSize() > 0) return font;
    QFont sized = font;
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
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
            return 0;
    }
}

}  // namespace

DeviceContext::DeviceContext(Kind kind, const PageGeometry& geometry)
    : geometry_(geometry),
      kind_(kind),
      font_(DefaultFont(geometry.dpiY)),
      fontSpec_(FontSpecOf(font_)),
      pen_(QColor(Qt::black), 0),
      penSpec_(PenSpecOf(pen_)),
      brush_(QColor(Qt::white)),
      brushSpec_(BrushSpecOf(brush_)) {}

DeviceContext::~DeviceContext() = default;

QPoint DeviceContext::PrnOffset() const {
    return {geometry_.offsetX(), geometry_.offsetY()};
}
QSize DeviceContext::PrnGetSize() const {
    return {geometry_.physicalWidth(), geometry_.physicalHeight()};
}

const FontSpec& DeviceContext::MeasuredSpec(const QFont& font) const {
    if (&font == &font_) return fontSpec_;
    for (const MeasuredFont& known : measuredFonts_) {
        if (known.dpiY == geometry_.dpiY && known.font == font) return known.spec;
    }
    constexpr std::size_t kMeasuredFonts = 8;
    if (measuredFonts_.size() >= kMeasuredFonts) measuredFonts_.erase(measuredFonts_.begin());
    measuredFonts_.push_back(
        {font, geometry_.dpiY, FontSpecOf(InDevicePixels(font, geometry_.dpiY))});
    return measuredFonts_.back().spec;
}

QSizeF DeviceContext::TextExtent(const std::string& text, const QFont& font) const {
    const FontSpec& spec = MeasuredSpec(font);
    return {TextWidth(spec, text), MetricsOf(spec).height()};
}

double DeviceContext::FontAscent(const QFont& font) const {
    return MetricsOf(MeasuredSpec(font)).ascent;
}

double DeviceContext::FontHeight(const QFont& font) const {
    return MetricsOf(MeasuredSpec(font)).height();
}

const std::shared_ptr<RecordingJob>& DeviceContext::recordingJob() {
    if (!recordingJob_) recordingJob_ = std::make_shared<RecordingJob>();
    return recordingJob_;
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
bool DeviceContext::ResetDC(const PrinterSelection&) {
    return false;
}

std::string DeviceContext::LastError() const {
    const std::optional<Failure> failure = LastFailure();
    return failure ? failure->Text() : std::string();
}

QFont DeviceContext::SelectFont(const QFont& font) {
    // Reports select a font for every text and the one before it again after it: the font
    // already selected costs a comparison.
    const bool sized = font.pixelSize() > 0;
    if (sized && font == font_) return font_;
    QFont inPixels = sized ? font : InDevicePixels(font, geometry_.dpiY);
    if (inPixels == font_) return font_;
    QFont previous = std::exchange(font_, std::move(inPixels));
    // Reports switch between the same few fonts for every piece of text they print: what each
    // is as a recorded font is kept rather than worked out again.
    for (const auto& [known, spec] : recentFonts_) {
        if (known == font_) {
            fontSpec_ = spec;
            return previous;
        }
    }
    fontSpec_ = FontSpecOf(font_);
    constexpr std::size_t kRecentFonts = 8;
    if (recentFonts_.size() >= kRecentFonts) recentFonts_.erase(recentFonts_.begin());
    recentFonts_.emplace_back(font_, fontSpec_);
    return previous;
}

int DeviceContext::SetTextEscapement(int tenthsOfDegree) {
    return std::exchange(escapement_, tenthsOfDegree);
}

QPen DeviceContext::SelectPen(const QPen& pen) {
    QPen previous = pen_;
    pen_ = pen;
    penSpec_ = PenSpecOf(pen);
    return previous;
}

QBrush DeviceContext::SelectBrush(const QBrush& brush) {
    QBrush previous = brush_;
    brush_ = brush;
    brushSpec_ = BrushSpecOf(brush);
    return previous;
}

int DeviceContext::SetBkMode(int mode) {
    const int previous = bkMode_;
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

TextAlign DeviceContext::SetTextAlign(TextAlign align) {
    return std::exchange(textAlign_, align);
}

int DeviceContext::SetMapMode(int mode) {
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
    double sx = static_cast<double>(viewportExt_.width()) / windowExt_.width();
    double sy = static_cast<double>(viewportExt_.height()) / windowExt_.height();
    if (mapMode_ == MM_ISOTROPIC) {
        // One unit is as long across as down: the smaller scale wins, the directions stay.
        const double s = std::min(std::abs(sx), std::abs(sy));
        sx = std::copysign(s, sx);
        sy = std::copysign(s, sy);
    }
    return QTransform(sx, 0, 0, sy, viewportOrg_.x(), viewportOrg_.y());
}

int DeviceContext::SaveDC() {
    saved_.push_back(Saved{font_, fontSpec_, escapement_, pen_, penSpec_, brush_, brushSpec_,
                           bkMode_, textColor_, bkColor_, textAlign_, mapMode_, windowExt_,
                           viewportExt_, viewportOrg_, position_});
    return static_cast<int>(saved_.size());
}

bool DeviceContext::RestoreDC(int level) {
    const int count = static_cast<int>(saved_.size());
    const int index = level < 0 ? count + level : level - 1;
    if (level == 0 || index < 0 || index >= count) return false;
    const Saved& s = saved_[index];
    font_ = s.font;
    fontSpec_ = s.fontSpec;
    escapement_ = s.escapement;
    pen_ = s.pen;
    penSpec_ = s.penSpec;
    brush_ = s.brush;
    brushSpec_ = s.brushSpec;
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

Canvas* DeviceContext::Surface() {
    Canvas* canvas = surface();
    if (!canvas || pendingStructure_.empty()) return canvas;
    for (const auto& [id, element] : pendingStructure_) {
        if (id > 0) {
            canvas->Declare(element);
        } else {
            canvas->Finish(-id);
        }
    }
    pendingStructure_.clear();
    return canvas;
}

Canvas* DeviceContext::begin() {
    Canvas* canvas = Surface();
    if (!canvas) return nullptr;
    // Canvases keep what they were given last and pass on only what changed.
    canvas->SetTransform(mapping());
    canvas->SetPen(penSpec_);
    canvas->SetBrush(brushSpec_);
    if (structureSaid_) canvas->SetDrawnAs(drawnAs_);
    return canvas;
}

void DeviceContext::DeclareElement(const StructureElement& element) {
    if (element.id <= 0) return;
    if (Canvas* canvas = Surface()) {
        canvas->Declare(element);
    } else {
        pendingStructure_.emplace_back(element.id, element);
    }
}

void DeviceContext::FinishElement(int element) {
    if (element <= 0) return;
    if (Canvas* canvas = Surface()) {
        canvas->Finish(element);
    } else {
        pendingStructure_.emplace_back(-element, StructureElement{});
    }
}

void DeviceContext::Outline(int level, const std::string& title, double row) {
    if (Canvas* canvas = begin()) canvas->Outline(level, ApiTextToUtf8(title), row);
}

void DeviceContext::TextOut(double row, double col, const std::string& text) {
    Text(row, col, std::nullopt, text, false);
}

void DeviceContext::ExtTextOut(double row, double col, const std::optional<QRectF>& clip,
                               const std::string& text) {
    Text(row, col, clip, text, false);
}

void DeviceContext::DeferredTextOut(double row, double col, const std::string& text) {
    Text(row, col, std::nullopt, text, true);
}

void DeviceContext::Text(double row, double col, const std::optional<QRectF>& clip,
                         const std::string& text, bool deferred) {
    Canvas* canvas = Surface();
    if (!canvas) return;
    if (structureSaid_) canvas->SetDrawnAs(drawnAs_);
    TextRun run;
    run.font = &fontSpec_;
    run.align = textAlign_;
    run.color = textColor_;
    run.escapement = escapement_;
    if (bkMode_ == OPAQUE) run.background = bkColor_;
    const double top = row;  // the top of the text's cell

    const QTransform map = mapping();
    if (map.m11() < 0 || map.m22() < 0) {
        // Where logical y grows upwards the text still stands upright: its cell is laid out
        // downwards from the mapped reference point, at the mapping's size.
        const QPointF origin = map.map(QPointF(col, row));
        const QTransform upright(std::abs(map.m11()), 0, 0, std::abs(map.m22()), origin.x(),
                                 origin.y());
        canvas->SetTransform(upright);
        run.at = QPointF(0, top - row);
        if (clip) run.clip = upright.inverted().mapRect(map.mapRect(*clip));
    } else {
        canvas->SetTransform(map);
        run.at = QPointF(col, top);
        run.clip = clip;
    }
    // Texts are recorded and drawn as UTF-8; an application's bytes that are not are read as
    // the ANSI code page.
    std::string converted;
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) converted = ApiTextToUtf8(text);
    run.text = ascii ? std::string_view(text) : std::string_view(converted);
    if (deferred) {
        canvas->DeferredText(run);
    } else {
        canvas->Text(run);
    }
}

void DeviceContext::MoveTo(double row, double col) {
    position_ = QPointF(col, row);
}

void DeviceContext::LineTo(double row, double col) {
    const QPointF to(col, row);
    if (Canvas* canvas = begin()) canvas->Line(position_, to);
    position_ = to;
}

}  // namespace tp
