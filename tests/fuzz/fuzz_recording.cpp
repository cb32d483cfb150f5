// Page recordings as the preview reads them back: any bytes are a page or refused with a reason;
// a page that was taken replays onto every kind of canvas and gives its texts.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <string>

#include "draw/canvas.h"
#include "fuzz_check.h"
#include "recording/recording_p.h"

namespace {

// Takes every primitive and looks at what it was given, as a canvas that draws would.
class ReadingCanvas final : public tp::Canvas {
  public:
    void SetTransform(const QTransform& t) override { Use(t.m11() + t.dx()); }
    void SetPen(const tp::PenSpec& pen) override { Use(pen.width); }
    void SetBrush(const tp::BrushSpec& brush) override { Use(brush.color); }
    void Save() override { ++depth_; }
    void Restore() override { --depth_; }
    void ClipRect(const QRectF& rect) override { Use(rect.width()); }
    void Text(const tp::TextRun& run) override {
        FUZZ_CHECK(run.font != nullptr);
        Use(run.font->pixelSize + run.text.size() + run.at.x());
    }
    void DeferredText(const tp::TextRun& run) override { Text(run); }
    void Line(QPointF from, QPointF to) override { Use(from.x() + to.y()); }
    void Polyline(std::span<const QPointF> points) override {
        for (QPointF p : points) Use(p.x() + p.y());
    }
    void Rectangle(const QRectF& rect) override { Use(rect.width()); }
    void RoundRect(const QRectF& rect, double rx, double ry) override { Use(rect.x() + rx + ry); }
    void Ellipse(const QRectF& rect) override { Use(rect.height()); }
    void ArcShape(tp::ArcKind, const QRectF& box, double start, double sweep) override {
        Use(box.x() + start + sweep);
    }
    void FillRect(const QRectF& rect, const tp::BrushSpec& brush) override {
        Use(rect.y() + brush.color);
    }
    void Pixel(QPointF at, tp::Color color) override { Use(at.x() + color); }
    void Image(const QImage& image, const QRectF& target, tp::RasterOp) override {
        if (!image.isNull()) Use(image.pixel(0, 0) + target.x());
    }

  private:
    void Use(double v) { sum_ = sum_ + v; }
    volatile double sum_ = 0;
    int depth_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    tp::fuzz::QuietMessages();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);  // fonts for the painter's replay
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tp;
    std::string error;
    // Images stored in other pages are looked for in a directory that does not exist.
    const auto page = RecordedPage::FromBytes(
        std::string(reinterpret_cast<const char*>(data), size), "/nonexistent/fuzz-pages", error);
    if (!page) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    ReadingCanvas reading;
    page->Replay(reading, page->ToTarget(QRectF(0, 0, 40, 30)), 7);
    page->Texts(3);
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    page->Replay(painter, QRectF(0, 0, 40, 30), 12);
    return 0;
}
