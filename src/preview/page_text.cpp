#include "preview/page_text.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPicture>
#include <QTextItem>
#include <unordered_map>

namespace tp::preview {

namespace {

// A font's measures, and the advance of each character as it is first met: a page draws
// thousands of characters in a few fonts.
struct Metrics {
    explicit Metrics(const QFont& font)
        : measure(font), ascent(measure.ascent()), height(measure.height()) {}
    double Advance(const QString& text, int i) {
        const QChar c = text[i];
        if (c.isLowSurrogate()) return 0;  // the pair's advance went with its first half
        if (c.isHighSurrogate()) {
            return i + 1 < text.size() ? measure.horizontalAdvance(text.mid(i, 2)) : 0;
        }
        const auto known = advances.find(c.unicode());
        if (known != advances.end()) return known->second;
        const double advance = measure.horizontalAdvance(c);
        advances.emplace(c.unicode(), advance);
        return advance;
    }
    QFontMetricsF measure;
    double ascent;
    double height;
    std::unordered_map<char16_t, double> advances;
};

// The measures of every font met so far, kept from page to page: a job uses a few fonts on all
// its pages.
Metrics& MetricsOf(const QFont& font) {
    thread_local std::unordered_map<QString, Metrics> fonts;
    const QString key = font.key();
    auto known = fonts.find(key);
    if (known == fonts.end()) known = fonts.emplace(key, Metrics(font)).first;
    return known->second;
}

// A paint engine that draws nothing and keeps every piece of text with its boxes.
class TextCollector final : public QPaintEngine {
  public:
    explicit TextCollector(PageText& out) : QPaintEngine(QPaintEngine::AllFeatures), out_(out) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
    }

    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        const QString text = item.text();
        if (text.isEmpty()) return;
        Metrics& metrics = MetricsOf(item.font());
        // Characters one after another along the baseline, each as high as the font.
        TextRun run{text, {}};
        run.boxes.reserve(static_cast<std::size_t>(text.size()));
        double x = at.x();
        const double top = at.y() - metrics.ascent;
        for (int i = 0; i < text.size(); ++i) {
            const double advance = metrics.Advance(text, i);
            run.boxes.push_back(transform_.mapRect(QRectF(x, top, advance, metrics.height)));
            x += advance;
        }
        out_.push_back(std::move(run));
    }

    // Everything else is drawn nowhere.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}

  private:
    PageText& out_;
    QTransform transform_;
};

// A device of the page's size at the recording's own resolution, so the page replays unscaled.
class TextDevice final : public QPaintDevice {
  public:
    TextDevice(const QPicture& page, PageText& out)
        : size_(page.boundingRect().size()),
          dpiX_(page.logicalDpiX()),
          dpiY_(page.logicalDpiY()),
          engine_(out) {}
    ~TextDevice() override = default;
    QPaintEngine* paintEngine() const override { return &engine_; }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmDpiX:
            case PdmPhysicalDpiX:
                return dpiX_;
            case PdmDpiY:
            case PdmPhysicalDpiY:
                return dpiY_;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return 1 << 24;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return QPaintDevice::metric(metric);
        }
    }

  private:
    QSize size_;
    int dpiX_;
    int dpiY_;
    mutable TextCollector engine_;
};

}  // namespace

PageText ReadPageText(const QPicture& page) {
    PageText runs;
    TextDevice device(page, runs);
    QPainter painter;
    if (!painter.begin(&device)) return runs;
    painter.drawPicture(QPointF(0, 0), page);
    painter.end();
    return runs;
}

}  // namespace tp::preview
