#pragma once
// Internal to the toolkit: not part of its API.
// The recording/ area: page recordings: the display list a preview job writes and the preview
// replays. It may use: draw, system. The map of all areas is docs/architecture.md.

#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/failure.h"
#include "draw/canvas.h"

class QPainter;

// Page recordings: a preview job's pages kept as a compact list of what was drawn (see
// recording_format.h), written without shaping any text, and read back to be shown, printed,
// searched or exported. Only the page being shown is ever shaped.
namespace tp {

// What the pages of one job share while they are recorded: font numbers, and where the pixels
// of every image drawn so far are stored, so that an image drawn on every page is stored once.
class RecordingJob {
  public:
    int FontIndex(const FontSpec& font);

    struct StoredImage {
        std::uint64_t id = 0;
        std::string file;  // the page file (name only) holding the pixels; "" until written
        std::uint64_t offset = 0;
        std::uint32_t length = 0;
    };
    // The image as stored before, if it was: the same image object, or the same pixels.
    StoredImage* Find(const QImage& image);
    // A new image, to be stored in the page being recorded.
    StoredImage& Add(const QImage& image);
    StoredImage* ById(std::uint64_t id);

  private:
    std::vector<FontSpec> fonts_;
    std::vector<StoredImage> images_;
    std::unordered_map<std::int64_t, std::size_t> byObject_;  // QImage::cacheKey
    std::unordered_map<std::uint64_t, std::size_t> byPixels_;
};

// Writes one page's records. Nothing is measured or shaped: texts are kept as given, with the
// alignment that places them when they are drawn.
class RecordingCanvas final : public Canvas {
  public:
    // `fileName` is the page file's name without its directory; later pages point at images
    // stored in it by that name.
    RecordingCanvas(std::shared_ptr<RecordingJob> job, std::string fileName, QSizeF pageSize,
                    double dpiX, double dpiY);

    // The whole file: header, records and the End record. The canvas records nothing after.
    std::string Finish();
    // The file was written: later pages of the job point at the images stored in it.
    void Written();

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
    void Declare(const StructureElement& element) override;
    void Finish(int element) override;
    void SetDrawnAs(const DrawnAs& what) override;
    void Outline(int level, std::string_view title, double row) override;

  private:
    struct State {
        QTransform transform;
        PenSpec pen;
        BrushSpec brush;
    };
    void Begin(std::uint8_t op);
    void Commit();
    void Rect(const QRectF& rect);
    void TextRecord(const TextRun& run, bool deferred);

    std::shared_ptr<RecordingJob> job_;
    std::string fileName_;
    std::string out_;
    std::string record_;  // the record being written
    std::uint8_t op_ = 0;
    std::uint64_t records_ = 0;
    State state_;
    std::vector<State> saved_;
    std::vector<bool> fontsDefined_;
    std::vector<std::uint64_t> imagesDefined_;
    std::vector<std::uint64_t> imagesStoredHere_;
    DrawnAs drawnAs_;
    bool finished_ = false;
};

// Why a page file could not be read, as a sentence: "The page file fwp0102.emf cannot be read.",
// "The page file fwp0102.emf is cut short (at byte 20)."; a failure that names no file says
// its problem alone.
std::string PageFileText(const Failure& failure);

// One character of a recorded text and where it lies on the page, in page pixels.
struct RecordedText {
    std::u32string text;
    std::vector<QRectF> boxes;  // one for each character of text
};

// A recorded page read back. Every read is bounds-checked: a file that is cut short, empty,
// damaged or not a page recording at all is refused with the reason, never half-read.
class RecordedPage {
  public:
    // The page in the file `path`, or null with `failure` naming the file and saying what is
    // wrong with it: the system's reason when it cannot be read, else the damage as FromBytes
    // says it.
    static std::shared_ptr<const RecordedPage> Load(const std::string& path, Failure& failure);
    // The same with why as PageFileText says it.
    static std::shared_ptr<const RecordedPage> Load(const std::string& path, std::string& error);
    // A page from its bytes; images stored in other pages are looked for in `directory`. `error`
    // says what is wrong with the bytes, as the rest of a sentence about the page file ("is cut
    // short (at byte 20)").
    static std::shared_ptr<const RecordedPage> FromBytes(std::string bytes, std::string directory,
                                                         std::string& error);

    QSizeF Size() const { return size_; }  // the printable area, device pixels
    double DpiX() const { return dpiX_; }
    double DpiY() const { return dpiY_; }

    // Draws the page onto `canvas`, its device pixels mapped by `toTarget`. Deferred texts show
    // `pageCount` when given.
    void Replay(Canvas& canvas, const QTransform& toTarget,
                std::optional<int> pageCount = std::nullopt) const;
    // Draws the whole page stretched over `target` of the painter.
    void Replay(QPainter& painter, const QRectF& target,
                std::optional<int> pageCount = std::nullopt) const;
    // The transform that stretches the page over `target`.
    QTransform ToTarget(const QRectF& target) const;

    // Every text of the page in the order it was drawn, each character with its box.
    std::vector<RecordedText> Texts(std::optional<int> pageCount = std::nullopt) const;
    // The same texts without their boxes: what a search looks at first, without measuring.
    std::vector<std::u32string> PlainTexts(std::optional<int> pageCount = std::nullopt) const;

  private:
    friend class RecordDecoder;
    RecordedPage() = default;
    std::string bytes_;
    std::string directory_;
    QSizeF size_;
    double dpiX_ = 0;
    double dpiY_ = 0;
};

}  // namespace tp
