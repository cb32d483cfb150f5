#include <fcntl.h>
#include <unistd.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <numbers>

#include "core/text.h"
#include "draw/painter_canvas_p.h"
#include "draw/text_measure_p.h"
#include "recording/recording_format_p.h"
#include "recording/recording_p.h"
#include "system/files.h"

namespace tp {

namespace rec = recording;
using rec::Op;

// ---------------------------------------------------------------------------------------------
// The job's shared numbering

int RecordingJob::FontIndex(const FontSpec& font) {
    // Searched from the most recent: reports switch between a few fonts they made last.
    for (std::size_t i = fonts_.size(); i-- > 0;) {
        if (fonts_[i] == font) return static_cast<int>(i);
    }
    fonts_.push_back(font);
    return static_cast<int>(fonts_.size() - 1);
}

namespace {

// The pixels' own identity, for images drawn again from a fresh copy (an application building
// its logo for every page): computed only for an image object not seen before.
std::uint64_t PixelHash(const QImage& image) {
    const std::string_view bits(reinterpret_cast<const char*>(image.constBits()),
                                static_cast<std::size_t>(image.sizeInBytes()));
    std::uint64_t h = std::hash<std::string_view>{}(bits);
    h ^= (static_cast<std::uint64_t>(image.width()) << 32) ^ image.height() ^
         (static_cast<std::uint64_t>(image.format()) << 56);
    return h;
}

}  // namespace

RecordingJob::StoredImage* RecordingJob::Find(const QImage& image) {
    if (auto it = byObject_.find(image.cacheKey()); it != byObject_.end()) {
        return &images_[it->second];
    }
    if (auto it = byPixels_.find(PixelHash(image)); it != byPixels_.end()) {
        byObject_.emplace(image.cacheKey(), it->second);
        return &images_[it->second];
    }
    return nullptr;
}

RecordingJob::StoredImage* RecordingJob::ById(std::uint64_t id) {
    return id < images_.size() ? &images_[static_cast<std::size_t>(id)] : nullptr;
}

RecordingJob::StoredImage& RecordingJob::Add(const QImage& image) {
    const std::size_t index = images_.size();
    images_.push_back(StoredImage{index, {}, 0, 0});
    byObject_[image.cacheKey()] = index;
    byPixels_[PixelHash(image)] = index;
    return images_.back();
}

// ---------------------------------------------------------------------------------------------
// Writing a page

RecordingCanvas::RecordingCanvas(std::shared_ptr<RecordingJob> job, std::string fileName,
                                 QSizeF pageSize, double dpiX, double dpiY)
    : job_(job ? std::move(job) : std::make_shared<RecordingJob>()),
      fileName_(std::move(fileName)) {
    out_.reserve(16 * 1024);
    out_.append(rec::kMagic);
    rec::Writer w(out_);
    w.U16(rec::kVersion);
    w.U16(0);
    w.F32(pageSize.width());
    w.F32(pageSize.height());
    w.F32(dpiX);
    w.F32(dpiY);
}

void RecordingCanvas::Begin(std::uint8_t op) {
    op_ = op;
    record_.clear();
}

void RecordingCanvas::Commit() {
    if (finished_) return;
    rec::Writer w(out_);
    w.U8(op_);
    w.Varint(record_.size());
    w.Bytes(record_);
    ++records_;
}

std::string RecordingCanvas::Finish() {
    Begin(static_cast<std::uint8_t>(Op::End));
    rec::Writer(record_).Varint(records_);
    Commit();
    finished_ = true;
    return std::move(out_);
}

void RecordingCanvas::Written() {
    for (std::uint64_t id : imagesStoredHere_) {
        if (RecordingJob::StoredImage* stored = job_->ById(id)) stored->file = fileName_;
    }
    imagesStoredHere_.clear();
}

void RecordingCanvas::Rect(const QRectF& rect) {
    rec::Writer w(record_);
    w.F32(rect.x());
    w.F32(rect.y());
    w.F32(rect.width());
    w.F32(rect.height());
}

void RecordingCanvas::SetTransform(const QTransform& t) {
    if (t == state_.transform) return;
    state_.transform = t;
    Begin(static_cast<std::uint8_t>(Op::Transform));
    rec::Writer w(record_);
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}) w.F64(v);
    Commit();
}

void RecordingCanvas::SetPen(const PenSpec& pen) {
    if (pen == state_.pen) return;
    state_.pen = pen;
    Begin(static_cast<std::uint8_t>(Op::Pen));
    rec::Writer w(record_);
    w.U32(pen.color);
    w.F32(pen.width);
    w.U8(static_cast<std::uint8_t>(pen.style));
    Commit();
}

void RecordingCanvas::SetBrush(const BrushSpec& brush) {
    if (brush == state_.brush) return;
    state_.brush = brush;
    Begin(static_cast<std::uint8_t>(Op::Brush));
    rec::Writer w(record_);
    w.U8(static_cast<std::uint8_t>(brush.style));
    w.U32(brush.color);
    Commit();
}

void RecordingCanvas::Save() {
    saved_.push_back(state_);
    Begin(static_cast<std::uint8_t>(Op::Save));
    Commit();
}

void RecordingCanvas::Restore() {
    if (saved_.empty()) return;
    state_ = saved_.back();
    saved_.pop_back();
    Begin(static_cast<std::uint8_t>(Op::Restore));
    Commit();
}

void RecordingCanvas::ClipRect(const QRectF& rect) {
    Begin(static_cast<std::uint8_t>(Op::Clip));
    Rect(rect);
    Commit();
}

void RecordingCanvas::TextRecord(const TextRun& run, bool deferred) {
    if (!run.font) return;
    const int font = job_->FontIndex(*run.font);
    if (static_cast<std::size_t>(font) >= fontsDefined_.size()) fontsDefined_.resize(font + 1);
    if (!fontsDefined_[font]) {
        fontsDefined_[font] = true;
        const FontSpec& f = *run.font;
        Begin(static_cast<std::uint8_t>(Op::Font));
        rec::Writer w(record_);
        w.Varint(static_cast<std::uint64_t>(font));
        w.Text(f.family);
        w.F32(f.pixelSize);
        w.U16(static_cast<std::uint16_t>(std::clamp(f.weight, 1, 1000)));
        w.U8((f.italic ? rec::kItalic : 0) | (f.underline ? rec::kUnderline : 0) |
             (f.strikeOut ? rec::kStrikeOut : 0));
        w.F32(std::clamp(f.stretch, 1.0, 4000.0));
        Commit();
    }
    const bool turned = run.escapement != 0;
    std::uint8_t flags = static_cast<std::uint8_t>(run.align) & rec::kAlignMask;
    if (turned) flags |= rec::kHasEscapement;
    if (run.background) flags |= rec::kHasBackground;
    if (run.clip) flags |= rec::kHasClip;
    if (deferred) flags |= rec::kDeferred;
    Begin(static_cast<std::uint8_t>(Op::Text));
    rec::Writer w(record_);
    w.Varint(static_cast<std::uint64_t>(font));
    w.F32(run.at.x());
    w.F32(run.at.y());
    w.U8(flags);
    w.U32(run.color & 0xffffff);
    if (turned) w.I32(run.escapement);
    if (run.background) w.U32(*run.background & 0xffffff);
    if (run.clip) Rect(*run.clip);
    w.Text(run.text);
    Commit();
}

void RecordingCanvas::Text(const TextRun& run) {
    TextRecord(run, false);
}
void RecordingCanvas::DeferredText(const TextRun& run) {
    TextRecord(run, true);
}

void RecordingCanvas::Line(QPointF from, QPointF to) {
    Begin(static_cast<std::uint8_t>(Op::Line));
    rec::Writer w(record_);
    w.F32(from.x());
    w.F32(from.y());
    w.F32(to.x());
    w.F32(to.y());
    Commit();
}

void RecordingCanvas::Polyline(std::span<const QPointF> points) {
    Begin(static_cast<std::uint8_t>(Op::Polyline));
    rec::Writer w(record_);
    w.Varint(points.size());
    for (const QPointF& p : points) {
        w.F32(p.x());
        w.F32(p.y());
    }
    Commit();
}

void RecordingCanvas::Rectangle(const QRectF& rect) {
    Begin(static_cast<std::uint8_t>(Op::Rectangle));
    Rect(rect);
    Commit();
}

void RecordingCanvas::RoundRect(const QRectF& rect, double rx, double ry) {
    Begin(static_cast<std::uint8_t>(Op::RoundRect));
    Rect(rect);
    rec::Writer w(record_);
    w.F32(rx);
    w.F32(ry);
    Commit();
}

void RecordingCanvas::Ellipse(const QRectF& rect) {
    Begin(static_cast<std::uint8_t>(Op::Ellipse));
    Rect(rect);
    Commit();
}

void RecordingCanvas::ArcShape(ArcKind kind, const QRectF& box, double startDegrees,
                               double sweepDegrees) {
    Begin(static_cast<std::uint8_t>(Op::Arc));
    rec::Writer w(record_);
    w.U8(static_cast<std::uint8_t>(kind));
    Rect(box);
    w.F32(startDegrees);
    w.F32(sweepDegrees);
    Commit();
}

void RecordingCanvas::FillRect(const QRectF& rect, const BrushSpec& brush) {
    Begin(static_cast<std::uint8_t>(Op::FillRect));
    Rect(rect);
    rec::Writer w(record_);
    w.U8(static_cast<std::uint8_t>(brush.style));
    w.U32(brush.color & 0xffffff);
    Commit();
}

void RecordingCanvas::Pixel(QPointF at, Color color) {
    Begin(static_cast<std::uint8_t>(Op::Pixel));
    rec::Writer w(record_);
    w.F32(at.x());
    w.F32(at.y());
    w.U32(color & 0xffffff);
    Commit();
}

void RecordingCanvas::Declare(const StructureElement& element) {
    if (element.id <= 0) return;
    const ElementProperties& p = element.properties;
    Begin(static_cast<std::uint8_t>(Op::Structure));
    rec::Writer w(record_);
    w.U8(static_cast<std::uint8_t>(rec::StructureRecord::Declare));
    w.Varint(static_cast<std::uint64_t>(element.id));
    w.Varint(static_cast<std::uint64_t>(std::max(element.parent, 0)));
    w.U8(static_cast<std::uint8_t>(p.type));
    w.U8(static_cast<std::uint8_t>(p.scope));
    w.Varint(static_cast<std::uint64_t>(std::max(p.columnSpan, 1)));
    w.Text(p.alt);
    w.Text(p.title);
    Commit();
}

void RecordingCanvas::Finish(int element) {
    if (element <= 0) return;
    Begin(static_cast<std::uint8_t>(Op::Structure));
    rec::Writer w(record_);
    w.U8(static_cast<std::uint8_t>(rec::StructureRecord::Finish));
    w.Varint(static_cast<std::uint64_t>(element));
    Commit();
}

void RecordingCanvas::SetDrawnAs(const DrawnAs& what) {
    if (what == drawnAs_) return;
    drawnAs_ = what;
    Begin(static_cast<std::uint8_t>(Op::Structure));
    rec::Writer w(record_);
    w.U8(static_cast<std::uint8_t>(rec::StructureRecord::DrawnAs));
    w.Varint(static_cast<std::uint64_t>(std::max(what.element, 0)));
    w.U8(what.furniture ? static_cast<std::uint8_t>(*what.furniture) + 1 : 0);
    Commit();
}

void RecordingCanvas::Outline(int level, std::string_view title, double row) {
    Begin(static_cast<std::uint8_t>(Op::Structure));
    rec::Writer w(record_);
    w.U8(static_cast<std::uint8_t>(rec::StructureRecord::Outline));
    w.Varint(static_cast<std::uint64_t>(std::max(level, 1)));
    w.F32(row);
    w.Text(title);
    Commit();
}

void RecordingCanvas::Image(const QImage& image, const QRectF& target, RasterOp op) {
    if (image.isNull() ||
        std::uint64_t(image.width()) * std::uint64_t(image.height()) > rec::kMaxImagePixels) {
        return;
    }
    RecordingJob::StoredImage* stored = job_->Find(image);
    const bool known = stored != nullptr;
    if (!known) stored = &job_->Add(image);
    const std::uint64_t id = stored->id;
    if (std::find(imagesDefined_.begin(), imagesDefined_.end(), id) == imagesDefined_.end()) {
        imagesDefined_.push_back(id);
        if (known && !stored->file.empty()) {
            Begin(static_cast<std::uint8_t>(Op::ImageRef));
            rec::Writer w(record_);
            w.Varint(id);
            w.Text(stored->file);
            w.U64(stored->offset);
            w.U32(stored->length);
            Commit();
        } else {
            // Stored here: the first page that draws it, or the pages before did not keep it.
            const std::size_t offset = out_.size();
            Begin(static_cast<std::uint8_t>(Op::ImageData));
            rec::Writer w(record_);
            w.Varint(id);
            rec::WriteImagePixels(w, image);
            Commit();
            stored->offset = offset;
            stored->length = static_cast<std::uint32_t>(out_.size() - offset);
            imagesStoredHere_.push_back(id);
        }
    }
    Begin(static_cast<std::uint8_t>(Op::Image));
    rec::Writer w(record_);
    w.Varint(id);
    Rect(target);
    w.U8(static_cast<std::uint8_t>(op));
    Commit();
}

}  // namespace tp
