#include <fcntl.h>
#include <unistd.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "core/text.h"
#include "draw/painter_canvas_p.h"
#include "draw/text_measure_p.h"
#include "recording/recording_format_p.h"
#include "recording/recording_p.h"
#include "system/files.h"

// Reading recorded pages back: every record is checked before anything is drawn from it.
namespace tp {

namespace rec = recording;
using rec::Op;

namespace {

// Limits no page of ours comes near; a file beyond them is not one of ours.
constexpr double kMaxPagePixels = 1e6;
constexpr double kMaxFontPixels = 1e5;
constexpr int kMaxSavedStates = 10000;
constexpr std::uint32_t kMaxImageRecord = 1u << 30;

// A canvas that draws nothing: reading a page through it checks every record.
class NullCanvas : public Canvas {
  public:
    void SetTransform(const QTransform&) override {}
    void SetPen(const PenSpec&) override {}
    void SetBrush(const BrushSpec&) override {}
    void Save() override {}
    void Restore() override {}
    void ClipRect(const QRectF&) override {}
    void Text(const TextRun&) override {}
    void DeferredText(const TextRun&) override {}
    void Line(QPointF, QPointF) override {}
    void Polyline(std::span<const QPointF>) override {}
    void Rectangle(const QRectF&) override {}
    void RoundRect(const QRectF&, double, double) override {}
    void Ellipse(const QRectF&) override {}
    void ArcShape(ArcKind, const QRectF&, double, double) override {}
    void FillRect(const QRectF&, const BrushSpec&) override {}
    void Pixel(QPointF, Color) override {}
    void Image(const QImage&, const QRectF&, RasterOp) override {}
};

// Collects the texts of a page with the box of every character, in page pixels.
class TextCollector final : public NullCanvas {
  public:
    explicit TextCollector(bool boxes = true) : boxes_(boxes) {}
    std::vector<RecordedText> texts;

    void SetTransform(const QTransform& t) override { transform_ = t; }
    void Save() override { saved_.push_back(transform_); }
    void Restore() override {
        if (saved_.empty()) return;
        transform_ = saved_.back();
        saved_.pop_back();
    }
    void Text(const TextRun& run) override { Collect(run); }
    void DeferredText(const TextRun& run) override { Collect(run); }

  private:
    void Collect(const TextRun& run) {
        RecordedText text;
        text.text = DecodeApiText(run.text);
        if (!boxes_) {
            texts.push_back(std::move(text));
            return;
        }
        CharacterAdvances(*run.font, text.text, advances_);
        double width = 0;
        for (double a : advances_) width += a;
        const double left = AlignedLeft(run.align, run.at.x(), width, Halving::Exact);
        const double height = MetricsOf(*run.font).height();
        QTransform place = transform_;
        if (run.escapement % 3600 != 0) {
            QTransform turn;
            turn.translate(run.at.x(), run.at.y());
            turn.rotate(-run.escapement / 10.0);
            turn.translate(-run.at.x(), -run.at.y());
            place = turn * transform_;
        }
        double x = left;
        for (double advance : advances_) {
            text.boxes.push_back(place.mapRect(QRectF(x, run.at.y(), advance, height)));
            x += advance;
        }
        texts.push_back(std::move(text));
    }

    bool boxes_;
    QTransform transform_;
    std::vector<QTransform> saved_;
    std::vector<double> advances_;
};

// Images stored in another page, kept while pages after it are shown: a logo on every page is
// read from its page once, not once a page.
class StoredImages {
  public:
    QImage Get(const std::string& path, std::uint64_t offset, std::uint32_t length,
               std::uint64_t id) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->path == path && it->offset == offset) {
                entries_.splice(entries_.begin(), entries_, it);
                return entries_.front().image;
            }
        }
        QImage image = Read(path, offset, length, id);
        if (image.isNull()) return image;
        entries_.push_front({path, offset, image});
        if (entries_.size() > kKept) entries_.pop_back();
        return image;
    }

  private:
    static constexpr std::size_t kKept = 8;
    struct Entry {
        std::string path;
        std::uint64_t offset;
        QImage image;
    };

    static QImage Read(const std::string& path, std::uint64_t offset, std::uint32_t length,
                       std::uint64_t id) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return {};
        std::string bytes(length, '\0');
        const ssize_t got = ::pread(fd, bytes.data(), length, static_cast<off_t>(offset));
        ::close(fd);
        if (got != static_cast<ssize_t>(length)) return {};
        rec::Reader in(bytes);
        const auto op = static_cast<Op>(in.U8());
        const std::string_view payload = in.Bytes(static_cast<std::size_t>(in.Varint()));
        if (!in.ok() || !in.AtEnd() || op != Op::ImageData) return {};
        rec::Reader fields(payload);
        if (fields.Varint() != id) return {};
        QImage image = rec::ReadImagePixels(fields);
        return fields.ok() && fields.AtEnd() ? image : QImage();
    }

    std::mutex mutex_;
    std::list<Entry> entries_;
};

StoredImages& ImagesOfOtherPages() {
    static auto* images = new StoredImages();
    return *images;
}

// The fields of an image record without unpacking its pixels: enough to know it is whole.
bool SkipImagePixels(rec::Reader& in) {
    const std::uint32_t width = in.U32();
    const std::uint32_t height = in.U32();
    const std::uint8_t alpha = in.U8();
    in.Text();
    return in.ok() && width > 0 && height > 0 && alpha <= 1 &&
           std::uint64_t(width) * height <= rec::kMaxImagePixels;
}

bool PlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

QRectF ReadRect(rec::Reader& in) {
    const double x = in.F32();
    const double y = in.F32();
    const double w = in.F32();
    const double h = in.F32();
    return QRectF(x, y, w, h);
}

}  // namespace

// Reads the records of a page and hands each to a canvas.
class RecordDecoder {
  public:
    RecordDecoder(const RecordedPage& page, Canvas& canvas, const QTransform& toTarget,
                  std::optional<int> pageCount, bool drawImages)
        : page_(page),
          canvas_(canvas),
          toTarget_(toTarget),
          pageCount_(pageCount),
          drawImages_(drawImages) {}

    // False with the reason (and the byte it was found at) when a record is cut or damaged.
    bool Run(std::string& error) {
        rec::Reader in(page_.bytes_);
        in.Bytes(rec::kHeaderSize);
        std::uint64_t records = 0;
        while (true) {
            const std::size_t at = in.Position();
            if (in.AtEnd()) return Fail(error, "is cut short: its last record is missing", at);
            const std::uint8_t op = in.U8();
            const std::uint64_t length = in.Varint();
            const std::string_view payload =
                in.Bytes(static_cast<std::size_t>(std::min<std::uint64_t>(length, SIZE_MAX)));
            if (!in.ok()) return Fail(error, "is cut short", at);
            rec::Reader fields(payload);
            if (static_cast<Op>(op) == Op::End) {
                if (fields.Varint() != records || !fields.ok() || !fields.AtEnd()) {
                    return Fail(error, "is damaged: its records do not add up", at);
                }
                if (!in.AtEnd()) return Fail(error, "has data after its end", in.Position());
                return true;
            }
            std::string what;
            if (!Record(static_cast<Op>(op), fields, what) || !fields.ok() || !fields.AtEnd()) {
                if (what.empty()) what = "is damaged";
                return Fail(error, what, at);
            }
            ++records;
        }
    }

  private:
    static bool Fail(std::string& error, const std::string& what, std::size_t at) {
        error = what + " (at byte " + std::to_string(at) + ")";
        return false;
    }

    // Reads one record of kind `op` and hands it to the canvas. False when it is damaged, with
    // `what` saying how where a plain "is damaged" would tell too little.
    bool Record(Op op, rec::Reader& in, std::string& what) {
        switch (op) {
            case Op::Font:
                return FontRecord(in);
            case Op::Transform:
                return TransformRecord(in);
            case Op::Pen:
                return PenRecord(in);
            case Op::Brush:
                return BrushRecord(in);
            case Op::Save:
                return SaveRecord();
            case Op::Restore:
                return RestoreRecord(what);
            case Op::Clip:
                canvas_.ClipRect(ReadRect(in));
                return true;
            case Op::Text:
                return TextRecord(in, what);
            case Op::Line:
                return LineRecord(in);
            case Op::Polyline:
                return PolylineRecord(in);
            case Op::Rectangle:
                return RectangleRecord(in);
            case Op::RoundRect:
                return RoundRectRecord(in);
            case Op::Ellipse:
                return EllipseRecord(in);
            case Op::Arc:
                return ArcRecord(in);
            case Op::FillRect:
                return FillRectRecord(in);
            case Op::Pixel:
                return PixelRecord(in);
            case Op::ImageData:
                return ImageDataRecord(in);
            case Op::ImageRef:
                return ImageRefRecord(in);
            case Op::Image:
                return ImageRecord(in, what);
            case Op::Structure:
                return StructureRecord(in);
            case Op::End:
                break;
        }
        what = "holds a record of an unknown kind (" + std::to_string(static_cast<int>(op)) + ")";
        return false;
    }

    // What the page's program said of its structure; an id or a kind out of range is damage.
    bool StructureRecord(rec::Reader& in) {
        constexpr std::uint64_t kMaxId = 0x7FFFFFFF;
        switch (static_cast<rec::StructureRecord>(in.U8())) {
            case rec::StructureRecord::Declare: {
                StructureElement e;
                const std::uint64_t id = in.Varint(), parent = in.Varint();
                const std::uint8_t type = in.U8(), scope = in.U8();
                const std::uint64_t span = in.Varint();
                e.properties.alt = std::string(in.Text());
                e.properties.title = std::string(in.Text());
                if (!in.ok() || id == 0 || id > kMaxId || parent > kMaxId || span == 0 ||
                    span > 100000 || type > static_cast<std::uint8_t>(StructureType::Span) ||
                    scope > static_cast<std::uint8_t>(HeaderScope::Both)) {
                    return false;
                }
                e.id = static_cast<int>(id);
                e.parent = static_cast<int>(parent);
                e.properties.type = static_cast<StructureType>(type);
                e.properties.scope = static_cast<HeaderScope>(scope);
                e.properties.columnSpan = static_cast<int>(span);
                canvas_.Declare(e);
                return true;
            }
            case rec::StructureRecord::Finish: {
                const std::uint64_t id = in.Varint();
                if (!in.ok() || id == 0 || id > kMaxId) return false;
                canvas_.Finish(static_cast<int>(id));
                return true;
            }
            case rec::StructureRecord::DrawnAs: {
                const std::uint64_t element = in.Varint();
                const std::uint8_t furniture = in.U8();
                if (!in.ok() || element > kMaxId ||
                    furniture > static_cast<std::uint8_t>(Artifact::Page) + 1) {
                    return false;
                }
                DrawnAs what;
                what.element = static_cast<int>(element);
                if (furniture) what.furniture = static_cast<Artifact>(furniture - 1);
                canvas_.SetDrawnAs(what);
                return true;
            }
            case rec::StructureRecord::Outline: {
                const std::uint64_t level = in.Varint();
                const double row = in.F32();
                const std::string_view title = in.Text();
                if (!in.ok() || level == 0 || level > 1000) return false;
                canvas_.Outline(static_cast<int>(level), title, row);
                return true;
            }
        }
        return false;
    }

    // The page's own transform: the canvas gets it followed by the one onto the target.
    bool TransformRecord(rec::Reader& in) {
        double m[6];
        for (double& v : m) v = in.F64();
        transform_ = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
        canvas_.SetTransform(transform_ * toTarget_);
        return true;
    }

    bool PenRecord(rec::Reader& in) {
        PenSpec pen;
        pen.color = in.U32();
        pen.width = in.F32();
        const std::uint8_t style = in.U8();
        if (pen.color > 0xffffff || pen.width < 0 ||
            style > static_cast<std::uint8_t>(PenStyle::None)) {
            return false;
        }
        pen.style = static_cast<PenStyle>(style);
        canvas_.SetPen(pen);
        return true;
    }

    bool BrushRecord(rec::Reader& in) {
        const auto brush = ReadBrush(in);
        if (!brush) return false;
        canvas_.SetBrush(*brush);
        return true;
    }

    bool SaveRecord() {
        if (++depth_ > kMaxSavedStates) return false;
        saved_.push_back(transform_);
        canvas_.Save();
        return true;
    }

    bool RestoreRecord(std::string& what) {
        if (depth_ == 0) {
            what = "is damaged: a state is restored that was never saved";
            return false;
        }
        --depth_;
        transform_ = saved_.back();
        saved_.pop_back();
        canvas_.Restore();
        return true;
    }

    // The shapes: drawn only when every field could be read.
    bool LineRecord(rec::Reader& in) {
        const double x1 = in.F32(), y1 = in.F32(), x2 = in.F32(), y2 = in.F32();
        if (in.ok()) canvas_.Line(QPointF(x1, y1), QPointF(x2, y2));
        return true;
    }

    bool PolylineRecord(rec::Reader& in) {
        const std::uint64_t n = in.Varint();
        if (n > in.Remaining() / 8) return false;
        points_.clear();
        for (std::uint64_t i = 0; i < n; ++i) {
            const double x = in.F32();
            const double y = in.F32();
            points_.emplace_back(x, y);
        }
        if (in.ok()) canvas_.Polyline(points_);
        return true;
    }

    bool RectangleRecord(rec::Reader& in) {
        const QRectF r = ReadRect(in);
        if (in.ok()) canvas_.Rectangle(r);
        return true;
    }

    bool RoundRectRecord(rec::Reader& in) {
        const QRectF r = ReadRect(in);
        const double rx = in.F32(), ry = in.F32();
        if (in.ok()) canvas_.RoundRect(r, rx, ry);
        return true;
    }

    bool EllipseRecord(rec::Reader& in) {
        const QRectF r = ReadRect(in);
        if (in.ok()) canvas_.Ellipse(r);
        return true;
    }

    bool ArcRecord(rec::Reader& in) {
        const std::uint8_t kind = in.U8();
        const QRectF box = ReadRect(in);
        const double start = in.F32(), sweep = in.F32();
        if (kind > static_cast<std::uint8_t>(ArcKind::Pie)) return false;
        if (in.ok()) canvas_.ArcShape(static_cast<ArcKind>(kind), box, start, sweep);
        return true;
    }

    bool FillRectRecord(rec::Reader& in) {
        const QRectF r = ReadRect(in);
        const auto brush = ReadBrush(in);
        if (!brush) return false;
        if (in.ok()) canvas_.FillRect(r, *brush);
        return true;
    }

    // The canvas draws a pixel outside the page's transforms: its place is mapped onto the target
    // here.
    bool PixelRecord(rec::Reader& in) {
        const double x = in.F32(), y = in.F32();
        const std::uint32_t color = in.U32();
        if (color > 0xffffff) return false;
        if (in.ok()) canvas_.Pixel(toTarget_.map(QPointF(x, y)), color);
        return true;
    }

    static std::optional<BrushSpec> ReadBrush(rec::Reader& in) {
        const std::uint8_t style = in.U8();
        BrushSpec brush;
        brush.color = in.U32();
        if (brush.color > 0xffffff || style > static_cast<std::uint8_t>(BrushStyle::DiagonalCross))
            return std::nullopt;
        brush.style = static_cast<BrushStyle>(style);
        return brush;
    }

    bool FontRecord(rec::Reader& in) {
        const std::uint64_t index = in.Varint();
        FontSpec font;
        font.family = std::string(in.Text());
        font.pixelSize = in.F32();
        font.weight = in.U16();
        const std::uint8_t style = in.U8();
        font.stretch = in.F32();
        if (!in.ok() || font.pixelSize <= 0 || font.pixelSize > kMaxFontPixels || font.weight < 1 ||
            font.weight > 1000 || style > 7 || !(font.stretch >= 1 && font.stretch <= 4000)) {
            return false;
        }
        font.italic = style & rec::kItalic;
        font.underline = style & rec::kUnderline;
        font.strikeOut = style & rec::kStrikeOut;
        fonts_[index] = std::move(font);
        return true;
    }

    bool TextRecord(rec::Reader& in, std::string& what) {
        const std::uint64_t index = in.Varint();
        TextRun run;
        const double x = in.F32();
        const double y = in.F32();
        run.at = QPointF(x, y);
        const std::uint8_t flags = in.U8();
        run.color = in.U32();
        if (flags & rec::kHasEscapement) run.escapement = in.I32();
        if (flags & rec::kHasBackground) run.background = in.U32();
        if (flags & rec::kHasClip) run.clip = ReadRect(in);
        run.text = in.Text();
        const std::uint8_t align = flags & rec::kAlignMask;
        constexpr std::uint8_t kKnown = rec::kAlignMask | rec::kHasEscapement |
                                        rec::kHasBackground | rec::kHasClip | rec::kDeferred;
        if (!in.ok() || (flags & ~kKnown) || align > static_cast<std::uint8_t>(TextAlign::Centre) ||
            run.color > 0xffffff || (run.background && *run.background > 0xffffff)) {
            return false;
        }
        const auto font = fonts_.find(index);
        if (font == fonts_.end()) {
            what = "is damaged: a text names a font the page does not define";
            return false;
        }
        run.font = &font->second;
        run.align = static_cast<TextAlign>(align);
        if (!(flags & rec::kDeferred)) {
            canvas_.Text(run);
        } else if (pageCount_) {
            const std::string filled = FillPageCount(run.text, *pageCount_);
            run.text = filled;
            canvas_.Text(run);
        } else {
            canvas_.DeferredText(run);
        }
        return true;
    }

    bool ImageDataRecord(rec::Reader& in) {
        const std::uint64_t id = in.Varint();
        if (!drawImages_) {
            if (!SkipImagePixels(in)) return false;
            images_.emplace(id, QImage());
            return true;
        }
        const QImage image = rec::ReadImagePixels(in);
        // Pixels that cannot be unpacked leave the image out; the rest of the page is drawn.
        images_[id] = image;
        return in.ok();
    }

    bool ImageRefRecord(rec::Reader& in) {
        const std::uint64_t id = in.Varint();
        const std::string_view file = in.Text();
        const std::uint64_t offset = in.U64();
        const std::uint32_t length = in.U32();
        if (!in.ok() || !PlainFileName(file) || length > kMaxImageRecord) return false;
        QImage image;
        if (drawImages_) {
            image = ImagesOfOtherPages().Get(JoinPath(page_.directory_, std::string(file)), offset,
                                             length, id);
        }
        images_[id] = image;
        return true;
    }

    bool ImageRecord(rec::Reader& in, std::string& what) {
        const std::uint64_t id = in.Varint();
        const QRectF target = ReadRect(in);
        const std::uint8_t op = in.U8();
        if (!in.ok() || op > static_cast<std::uint8_t>(RasterOp::Erase)) return false;
        const auto image = images_.find(id);
        if (image == images_.end()) {
            what = "is damaged: an image is drawn that the page does not hold";
            return false;
        }
        if (drawImages_ && !image->second.isNull()) {
            canvas_.Image(image->second, target, static_cast<RasterOp>(op));
        }
        return true;
    }

    const RecordedPage& page_;
    Canvas& canvas_;
    QTransform toTarget_;
    std::optional<int> pageCount_;
    bool drawImages_;
    QTransform transform_;
    std::vector<QTransform> saved_;
    int depth_ = 0;
    std::unordered_map<std::uint64_t, FontSpec> fonts_;
    std::unordered_map<std::uint64_t, QImage> images_;
    std::vector<QPointF> points_;
};

std::string PageFileText(const Failure& failure) {
    if (failure.path.empty()) return failure.Text();
    // The system's reason is left out: a page file is the program's own, not the user's.
    return "The page file " + failure.path + " " +
           (failure.problem.empty() ? "cannot be read" : failure.problem) + ".";
}

std::shared_ptr<const RecordedPage> RecordedPage::Load(const std::string& path, Failure& failure) {
    std::optional<std::string> bytes = ReadFile(path, &failure);
    if (!bytes) return nullptr;
    const auto slash = path.find_last_of('/');
    std::string reason;
    auto page = FromBytes(std::move(*bytes),
                          slash == std::string::npos ? "." : path.substr(0, slash), reason);
    if (!page) failure = Failure{path, 0, Failure::Step::Read, reason};
    return page;
}

std::shared_ptr<const RecordedPage> RecordedPage::Load(const std::string& path,
                                                       std::string& error) {
    Failure failure;
    auto page = Load(path, failure);
    if (!page) error = PageFileText(failure);
    return page;
}

std::shared_ptr<const RecordedPage> RecordedPage::FromBytes(std::string bytes,
                                                            std::string directory,
                                                            std::string& error) {
    if (bytes.empty()) {
        error = "is empty";
        return nullptr;
    }
    if (bytes.compare(0, rec::kMagic.size(), rec::kMagic) != 0) {
        error = "is not a page recording";
        return nullptr;
    }
    rec::Reader header(bytes);
    header.Bytes(rec::kMagic.size());
    const std::uint16_t version = header.U16();
    header.U16();
    const double width = header.F32();
    const double height = header.F32();
    const double dpiX = header.F32();
    const double dpiY = header.F32();
    if (!header.ok()) {
        error = "is cut short (at byte " + std::to_string(bytes.size()) + ")";
        return nullptr;
    }
    if (version < 1 || version > rec::kVersion) {
        error = "was recorded in a page format this program does not read (version " +
                std::to_string(version) + ")";
        return nullptr;
    }
    auto sane = [](double v) { return v > 0 && v <= kMaxPagePixels; };
    if (!sane(width) || !sane(height) || !sane(dpiX) || !sane(dpiY)) {
        error = "is damaged: its page size is impossible";
        return nullptr;
    }
    std::shared_ptr<RecordedPage> page(new RecordedPage());
    page->bytes_ = std::move(bytes);
    page->directory_ = std::move(directory);
    page->size_ = QSizeF(width, height);
    page->dpiX_ = dpiX;
    page->dpiY_ = dpiY;
    NullCanvas checker;
    if (!RecordDecoder(*page, checker, QTransform(), std::nullopt, false).Run(error)) {
        return nullptr;
    }
    return page;
}

QTransform RecordedPage::ToTarget(const QRectF& target) const {
    return QTransform(target.width() / size_.width(), 0, 0, target.height() / size_.height(),
                      target.x(), target.y());
}

void RecordedPage::Replay(Canvas& canvas, const QTransform& toTarget,
                          std::optional<int> pageCount) const {
    canvas.Save();
    canvas.SetTransform(toTarget);
    canvas.SetPen(PenSpec{});
    canvas.SetBrush(BrushSpec{});
    std::string ignored;  // the page was checked when it was read
    RecordDecoder(*this, canvas, toTarget, pageCount, true).Run(ignored);
    canvas.Restore();
}

void RecordedPage::Replay(QPainter& painter, const QRectF& target,
                          std::optional<int> pageCount) const {
    if (target.isEmpty()) return;
    PainterCanvas canvas(painter, pageCount);
    Replay(canvas, ToTarget(target), pageCount);
}

std::vector<RecordedText> RecordedPage::Texts(std::optional<int> pageCount) const {
    TextCollector collector;
    std::string ignored;
    RecordDecoder(*this, collector, QTransform(), pageCount, false).Run(ignored);
    return std::move(collector.texts);
}

std::vector<std::u32string> RecordedPage::PlainTexts(std::optional<int> pageCount) const {
    TextCollector collector(false);
    std::string ignored;
    RecordDecoder(*this, collector, QTransform(), pageCount, false).Run(ignored);
    std::vector<std::u32string> texts;
    texts.reserve(collector.texts.size());
    for (RecordedText& text : collector.texts) texts.push_back(std::move(text.text));
    return texts;
}

}  // namespace tp
