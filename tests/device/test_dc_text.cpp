#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "device/dc.h"
#include "device/drawing_objects.h"
#include "draw/painter_canvas_p.h"
#include "support/recording_surface.h"

namespace tp {
namespace {

const PageGeometry kPage{600, 600, 215.9, 279.4, 4.2333, 4.2333, 4.2333, 4.2333};

// A page-sized logging surface with a context on it and a 50-pixel Arial selected.
class TextOutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        surface = RecordingSurface::Make(kPage);
        dc = CreateSurfaceDC(surface.get(), kPage);
        ASSERT_TRUE(dc);
        font = TFont::New("ARIAL", 0, -50);
        dc->SelectFont(font->hFont());
    }
    // Ends the painter so everything drawn has reached the surface.
    std::vector<SurfaceItem> Finish(const std::string& kind) {
        dc.reset();
        return surface->items(kind);
    }

    std::unique_ptr<RecordingSurface> surface;
    HDC dc;
    std::shared_ptr<TFont> font;
};

TEST_F(TextOutTest, AlignmentPlacesTheCellAgainstTheColumn) {
    const double width = dc->TextExtent("Total 1,234.50").width();
    const double ascent = dc->FontAscent(dc->CurrentFont());
    ASSERT_GT(width, 100);
    struct Case {
        TextAlign align;
        double left;
    };
    const Case cases[] = {{TextAlign::Left, 2000},
                          {TextAlign::Right, 2000 - width},
                          {TextAlign::Centre, 2000 - width / 2}};
    for (const Case& c : cases) {
        dc->SetTextAlign(c.align);
        dc->TextOut(300, 2000, "Total 1,234.50");
    }
    const auto texts = Finish("text");
    ASSERT_EQ(texts.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(static_cast<int>(cases[i].align));
        EXPECT_EQ(texts[i].text, QString("Total 1,234.50"));
        EXPECT_NEAR(texts[i].rect.left(), cases[i].left, 1.0);
        EXPECT_NEAR(texts[i].rect.width(), width, 2.0);
        // The row is the top of the cell: the baseline lies one ascent below it.
        EXPECT_NEAR(texts[i].from.y(), 300 + ascent, 0.01);
        EXPECT_NEAR(texts[i].rect.top(), 300, 1.0);
    }
}

TEST_F(TextOutTest, TextCarriesFontAndTextColour) {
    TFont::Options bold;
    bold.bold = true;
    auto heading = TFont::New("TIMES NEW ROMAN", 0, -12, bold, dc.get());
    heading->Activate(*dc);
    dc->SetTextColor(nRGB(200, 0, 0));
    dc->TextOut(10, 20, "Heading");
    heading->DeActivate(*dc);
    dc->SetTextColor(0);
    dc->TextOut(110, 20, "Body");
    const auto texts = Finish("text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].family(), "TIMES NEW ROMAN");
    EXPECT_EQ(texts[0].pixelSize(), 100);
    EXPECT_TRUE(texts[0].bold());
    EXPECT_EQ(texts[0].penColor(), nRGB(200, 0, 0));
    EXPECT_EQ(texts[1].pixelSize(), 50);
    EXPECT_FALSE(texts[1].bold());
    EXPECT_EQ(texts[1].penColor(), 0u);
}

TEST_F(TextOutTest, OpaqueFillsTheCellWithTheBackgroundColourFirst) {
    dc->SetBkColor(nRGB(0, 255, 0));
    dc->SetBkMode(OPAQUE);
    dc->TextOut(100, 100, "Shaded");
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(300, 100, "Clear");
    dc.reset();
    const auto& items = surface->items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, "rect");
    EXPECT_EQ(items[0].brushColor(), nRGB(0, 255, 0));
    EXPECT_FALSE(items[0].outlined());
    EXPECT_EQ(items[1].kind, "text");
    EXPECT_NEAR(items[0].rect.top(), 100, 0.01);
    EXPECT_NEAR(items[0].rect.left(), items[1].rect.left(), 0.01);
    EXPECT_NEAR(items[0].rect.width(), items[1].rect.width(), 2.0);
    EXPECT_NEAR(items[0].rect.height(), items[1].rect.height(), 2.0);
    EXPECT_EQ(items[2].kind, "text");  // transparent: no fill before it
    EXPECT_EQ(items[2].text, QString("Clear"));
}

TEST_F(TextOutTest, ClipRectangleReachesTheSurfaceOnlyForThatText) {
    dc->ExtTextOut(100, 200, QRectF(200, 100, 300, 60), "A long text cut to its cell");
    dc->TextOut(300, 200, "Unclipped");
    const auto texts = Finish("text");
    ASSERT_EQ(texts.size(), 2u);
    ASSERT_TRUE(texts[0].clip.has_value());
    EXPECT_EQ(*texts[0].clip, QRectF(200, 100, 300, 60));
    EXPECT_FALSE(texts[1].clip.has_value());
}

TEST_F(TextOutTest, AnsiTextIsDecodedAsCp1252) {
    dc->TextOut(0, 0, "\x80 12,50 \xe9t\xe9 \x93quoted\x94");
    const auto texts = Finish("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, QString::fromUtf8("€ 12,50 été “quoted”"));
}

TEST_F(TextOutTest, ExtentsAreMeasuredAtThePrintersResolution) {
    auto courier = TFont::New("COURIER", 0, -12, dc.get());  // 100 px at 600 ppi: 60 px a character
    const QSizeF extent = dc->TextExtent("ABCD", courier->hFont());
    EXPECT_NEAR(extent.width(), 240, 0.5);
    const QFontMetricsF metrics(courier->hFont());
    EXPECT_NEAR(extent.height(), metrics.ascent() + metrics.descent(), 1.0);
    EXPECT_DOUBLE_EQ(dc->FontHeight(courier->hFont()), extent.height());
    // Measuring again gives the same figures (kept, not re-measured differently).
    EXPECT_EQ(dc->TextExtent("ABCD", courier->hFont()), extent);
    EXPECT_EQ(dc->TextExtent("", courier->hFont()).width(), 0);
}

TEST_F(TextOutTest, FontsGivenInPointsAreSizedForTheContext) {
    QFont points("Arial");
    points.setPointSizeF(12);
    dc->SelectFont(points);
    EXPECT_EQ(dc->CurrentFont().pixelSize(), 100);
}

TEST_F(TextOutTest, NothingIsDrawnWithoutASurface) {
    // A context that cannot open its painter is not made at all.
    EXPECT_FALSE(CreateSurfaceDC(nullptr, kPage));
}

// Pixels where only pixels tell: text clipped by ExtTextOut leaves no ink past the clip.
TEST(TextPixels, ClippedTextLeavesNoInkOutsideTheRectangle) {
    const PageGeometry page{100, 100, 101.6, 25.4, 0, 0, 0, 0};  // 400 x 100 pixels
    QImage image(page.horzRes(), page.vertRes(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        HDC dc = CreateSurfaceDC(&image, page);
        auto font = TFont::New("ARIAL", 0, -40);
        dc->SelectFont(font->hFont());
        dc->SetBkMode(TRANSPARENT);
        dc->ExtTextOut(20, 10, QRectF(10, 20, 100, 45), "WWWWWWWWWWWW");
    }
    int inkInside = 0, inkOutside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) > 128) continue;
            (x >= 10 && x < 110 && y >= 20 && y < 65 ? inkInside : inkOutside)++;
        }
    }
    EXPECT_GT(inkInside, 200);
    EXPECT_EQ(inkOutside, 0);
}

// Pixels with any ink at all: text flattened below a pixel leaves only faint grey.
int InkedPixels(const QImage& image) {
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) inked += qGray(image.pixel(x, y)) < 255;
    }
    return inked;
}

// Text squeezed far more one way than the other (a page shown as a thin strip, a font stretched
// to a sliver) is drawn, not crashed on: the painter's glyph cache fails on glyphs flattened
// below a pixel and then reads a bitmap it never made, so such text is filled as outlines.
TEST(TextPixels, FlattenedTextIsDrawn) {
    const FontSpec font{"Times New Roman", 82, 400, false, false, false, 122};
    std::string text;
    for (char c = ' '; c < 0x7F; ++c) text += c;
    text += "\xC2\xA0\xC3\xA9\xC3\x9F\xE2\x80\x94";
    for (const QTransform& squeeze :
         {QTransform(10.5, 0, 0, 0.0044, 29251, 0.98), QTransform(0.0044, 0, 0, 10.5, 0.98, 29251),
          QTransform(0, 0.0044, 10.5, 0, 0, 0)}) {
        SCOPED_TRACE(testing::Message() << "squeezed " << squeeze.m11() << " " << squeeze.m12()
                                        << " " << squeeze.m21() << " " << squeeze.m22());
        // Centred on the image's middle, as a preview with smoothing shows it: however thin, the
        // text leaves a line of ink across the image.
        {
            QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            PainterCanvas canvas(painter);
            canvas.SetTransform(squeeze);
            TextRun run;
            run.font = &font;
            run.at = squeeze.inverted().map(QPointF(200, 200));
            run.align = TextAlign::Centre;
            run.text = text;
            canvas.Text(run);
            painter.end();
            EXPECT_GT(InkedPixels(image), 200);
        }
        // Where the page that found the fault drew it, mostly beside the image.
        QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        PainterCanvas canvas(painter);
        canvas.SetTransform(squeeze);
        for (double x : {0.0, -2700.0, 1963.4}) {
            TextRun run;
            run.font = &font;
            run.at = QPointF(x, 20);
            run.text = text;
            canvas.Text(run);
        }
    }
}

}  // namespace
}  // namespace tp
