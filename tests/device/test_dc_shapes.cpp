#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <cmath>

#include "device/dc.h"
#include "device/drawing_objects.h"
#include "support/recording_surface.h"

namespace tp {
namespace {

const PageGeometry kPage{600, 600, 215.9, 279.4, 4.2333, 4.2333, 4.2333, 4.2333};

class ShapesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        surface = RecordingSurface::Make(kPage);
        dc = CreateSurfaceDC(surface.get(), kPage);
        ASSERT_TRUE(dc);
    }
    const std::vector<SurfaceItem>& Finish() {
        dc.reset();
        return surface->items();
    }
    std::unique_ptr<RecordingSurface> surface;
    HDC dc;
};

TEST_F(ShapesTest, BoxIsRowFirstRoundRectColumnFirst) {
    dc->Rectangle(100, 200, 300, 600);          // top, left, bottom, right
    dc->RoundRect(100, 200, 300, 600, 40, 40);  // left, top, right, bottom
    dc->Ellipse(100, 200, 300, 600);
    const auto& items = Finish();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, "rect");
    EXPECT_EQ(items[0].rect, QRectF(200, 100, 400, 200));
    EXPECT_EQ(items[1].kind, "path");
    EXPECT_EQ(items[1].rect, QRectF(100, 200, 200, 400));
    EXPECT_EQ(items[2].kind, "ellipse");
    EXPECT_EQ(items[2].rect, QRectF(200, 100, 400, 200));
}

TEST_F(ShapesTest, NewContextOutlinesBlackOnePixelAndFillsWhite) {
    dc->Rectangle(0, 0, 10, 10);
    auto pen = TPen::New(1, 3, nRGB(0, 0, 255));
    auto brush = TBrush::Solid(nRGB(192, 192, 192));
    const QPen oldPen = dc->SelectPen(pen->hPen());
    const QBrush oldBrush = dc->SelectBrush(brush->hBrush());
    dc->Ellipse(0, 0, 10, 10);
    dc->SelectPen(oldPen);
    dc->SelectBrush(TBrush::New("NULL")->hBrush());
    dc->Rectangle(0, 0, 10, 10);
    const auto& items = Finish();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].penColor(), 0u);
    EXPECT_EQ(items[0].pen.widthF(), 0);  // one device pixel
    EXPECT_EQ(items[0].brushColor(), nRGB(255, 255, 255));
    EXPECT_TRUE(items[0].filled());
    EXPECT_EQ(items[1].penColor(), nRGB(0, 0, 255));
    EXPECT_EQ(items[1].pen.style(), Qt::DashLine);
    EXPECT_EQ(items[1].pen.widthF(), 3);
    EXPECT_EQ(items[1].brushColor(), nRGB(192, 192, 192));
    EXPECT_FALSE(items[2].filled());
    EXPECT_EQ(oldBrush.color(), QColor(Qt::white));
}

TEST_F(ShapesTest, LinesRunFromTheCurrentPosition) {
    dc->MoveTo(100, 50);
    dc->LineTo(100, 450);  // along row 100
    dc->LineTo(900, 450);  // then down column 450
    const auto lines = [&] {
        dc.reset();
        return surface->items("line");
    }();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].from, QPointF(50, 100));
    EXPECT_EQ(lines[0].to, QPointF(450, 100));
    EXPECT_EQ(lines[1].from, QPointF(450, 100));
    EXPECT_EQ(lines[1].to, QPointF(450, 900));
}

TEST_F(ShapesTest, FillsPixelsAndImages) {
    dc->FillRect(QRectF(10, 20, 30, 40), TBrush::Solid(nRGB(1, 2, 3))->hBrush());
    dc->FillRect(QRectF(10, 20, 30, 40), TBrush::New("NULL")->hBrush());  // paints nothing
    dc->SetPixel(7, 5, nRGB(255, 0, 0));
    QImage bitmap(16, 8, QImage::Format_RGB32);
    bitmap.fill(Qt::black);
    dc->DrawImage(100, 200, bitmap);            // natural size
    dc->DrawImage(100, 200, bitmap, 64, 0);     // one size missing: natural
    dc->DrawImage(100, 200, bitmap, 64, 32);    // stretched
    dc->DrawImage(100, 200, QImage(), 64, 32);  // nothing to draw
    const auto& items = Finish();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].kind, "rect");
    EXPECT_EQ(items[0].rect, QRectF(10, 20, 30, 40));
    EXPECT_EQ(items[0].brushColor(), nRGB(1, 2, 3));
    EXPECT_FALSE(items[0].outlined());
    EXPECT_EQ(items[1].kind, "point");
    EXPECT_EQ(items[1].from, QPointF(5, 7));
    EXPECT_EQ(items[1].penColor(), nRGB(255, 0, 0));
    EXPECT_EQ(items[2].kind, "image");
    EXPECT_EQ(items[2].rect, QRectF(200, 100, 16, 8));
    EXPECT_EQ(items[3].rect, QRectF(200, 100, 16, 8));
    EXPECT_EQ(items[4].rect, QRectF(200, 100, 64, 32));
}

// A 100 x 100 image with one shape drawn in a box from (10, 10) to (90, 90).
class ArcPixels : public ::testing::Test {
  protected:
    void SetUp() override {
        image = QImage(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        dc = CreateSurfaceDC(&image, PageGeometry{100, 100, 25.4, 25.4, 0, 0, 0, 0});
        ASSERT_TRUE(dc);
        pen = TPen::New(0, 3, 0);
        dc->SelectPen(pen->hPen());
    }
    bool Ink(int x, int y) const { return qGray(image.pixel(x, y)) < 128; }
    // Ink on the ellipse at `degrees` counter-clockwise from three o'clock.
    bool InkAt(double degrees) const {
        const double r = degrees * 3.14159265358979 / 180;
        const int x = static_cast<int>(std::lround(50 + 40 * std::cos(r)));
        const int y = static_cast<int>(std::lround(50 - 40 * std::sin(r)));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Ink(x + dx, y + dy)) return true;
        return false;
    }
    QImage image;
    HDC dc;
    std::shared_ptr<TPen> pen;
};

TEST_F(ArcPixels, ArcRunsCounterClockwiseFromStartToEnd) {
    // From three o'clock to twelve o'clock: the upper right quarter only.
    dc->Arc(10, 10, 90, 90, QPointF(95, 50), QPointF(50, 0));
    dc.reset();
    EXPECT_TRUE(InkAt(45));
    EXPECT_FALSE(InkAt(135));
    EXPECT_FALSE(InkAt(225));
    EXPECT_FALSE(InkAt(315));
}

TEST_F(ArcPixels, SwappedEndsDrawTheOtherThreeQuarters) {
    dc->Arc(10, 10, 90, 90, QPointF(50, 0), QPointF(95, 50));
    dc.reset();
    EXPECT_FALSE(InkAt(45));
    EXPECT_TRUE(InkAt(135));
    EXPECT_TRUE(InkAt(225));
    EXPECT_TRUE(InkAt(315));
}

TEST_F(ArcPixels, PieFillsItsWedgeWithTheBrush) {
    dc->SelectBrush(QBrush(Qt::black));
    // From twelve o'clock to nine o'clock: the upper left quarter.
    dc->Pie(10, 10, 90, 90, QPointF(50, 0), QPointF(0, 50));
    dc.reset();
    EXPECT_TRUE(Ink(35, 35));
    EXPECT_FALSE(Ink(65, 35));
    EXPECT_FALSE(Ink(35, 65));
    EXPECT_FALSE(Ink(65, 65));
}

TEST_F(ArcPixels, ChordClosesTheArcWithAStraightLine) {
    dc->SelectBrush(QBrush(Qt::black));
    // The half below the line from nine to three o'clock.
    dc->Chord(10, 10, 90, 90, QPointF(0, 50), QPointF(100, 50));
    dc.reset();
    EXPECT_TRUE(Ink(50, 70));
    EXPECT_FALSE(Ink(50, 30));
}

TEST_F(ShapesTest, MappingModesScaleAndFlip) {
    // LOMETRIC: tenths of a millimetre, y upwards. 600 ppi: 1 mm = 23.622 px.
    dc->SetMapMode(MM_LOMETRIC);
    dc->Rectangle(-100, 100, -200, 200);
    // ANISOTROPIC with own extents and a moved origin.
    EXPECT_EQ(dc->SetMapMode(MM_ANISOTROPIC), MM_LOMETRIC);
    dc->SetWindowExt(100, 100);
    dc->SetViewportExt(200, 400);
    dc->SetViewportOrg(50, 60);
    dc->Rectangle(0, 0, 10, 10);
    // ISOTROPIC keeps one unit as long across as down: the smaller scale wins.
    dc->SetMapMode(MM_ISOTROPIC);
    dc->SetWindowExt(100, 100);
    dc->SetViewportExt(200, 400);
    dc->Rectangle(0, 0, 10, 10);
    // Back to pixels; extents set there are ignored.
    dc->SetMapMode(MM_TEXT);
    EXPECT_EQ(dc->SetWindowExt(5, 5), QSize(1, 1));
    dc->SetViewportOrg(0, 0);
    dc->Rectangle(0, 0, 10, 10);
    const auto& items = Finish();
    ASSERT_EQ(items.size(), 4u);
    const double mm = 600 / 25.4;
    EXPECT_NEAR(items[0].rect.left(), 10 * mm, 0.01);
    EXPECT_NEAR(items[0].rect.top(), 10 * mm, 0.01);
    EXPECT_NEAR(items[0].rect.width(), 10 * mm, 0.01);
    EXPECT_NEAR(items[0].rect.height(), 10 * mm, 0.01);
    EXPECT_EQ(items[1].rect, QRectF(50, 60, 20, 40));
    EXPECT_EQ(items[2].rect, QRectF(50, 60, 20, 20));
    EXPECT_EQ(items[3].rect, QRectF(0, 0, 10, 10));
}

TEST_F(ShapesTest, TextStaysUprightWhereLogicalYGrowsUpwards) {
    auto font = TFont::New("ARIAL", 0, -100);  // 100 tenths of a millimetre
    dc->SelectFont(font->hFont());
    dc->SetBkMode(TRANSPARENT);
    dc->SetMapMode(MM_LOMETRIC);
    const QSizeF extent = dc->TextExtent("Up");
    dc->TextOut(-100, 100, "Up");
    const auto texts = [&] {
        dc.reset();
        return surface->items("text");
    }();
    ASSERT_EQ(texts.size(), 1u);
    const double scale = 600 / 254.0;
    EXPECT_NEAR(texts[0].rect.top(), 100 * scale, 1.0);
    EXPECT_NEAR(texts[0].rect.left(), 100 * scale, 1.0);
    EXPECT_NEAR(texts[0].rect.height(), extent.height() * scale, 2.0);
    // The baseline lies below the top of the cell on the page.
    EXPECT_GT(texts[0].from.y(), texts[0].rect.top());
}

// A font's escapement turns its text about the reference point, counter-clockwise; the font it
// replaced writes straight again.
TEST_F(ShapesTest, EscapementTurnsTheText) {
    TFont::Options upward;
    upward.escapement = 900;
    auto turned = TFont::New("ARIAL", 0, -100, upward);
    dc->SetBkMode(TRANSPARENT);
    const QSizeF extent = dc->TextExtent("Upward", turned->hFont());
    turned->Activate(*dc);
    dc->TextOut(1000, 300, "Upward");
    turned->DeActivate(*dc);
    EXPECT_EQ(dc->TextEscapement(), 0);
    dc->TextOut(1000, 300, "Level");
    const auto texts = [&] {
        dc.reset();
        return surface->items("text");
    }();
    ASSERT_EQ(texts.size(), 2u);
    // Read upwards from the point: the cell stands above it, the text's height wide.
    EXPECT_NEAR(texts[0].rect.bottom(), 1000, 1.0);
    EXPECT_NEAR(texts[0].rect.top(), 1000 - extent.width(), 2.0);
    EXPECT_NEAR(texts[0].rect.left(), 300, 1.0);
    EXPECT_NEAR(texts[0].rect.width(), extent.height(), 2.0);
    EXPECT_NEAR(texts[1].rect.top(), 1000, 1.0);
    EXPECT_NEAR(texts[1].rect.left(), 300, 1.0);
}

TEST_F(ShapesTest, SaveAndRestoreTheWholeDrawingState) {
    const QFont font = dc->CurrentFont();
    EXPECT_EQ(dc->SaveDC(), 1);
    dc->SelectPen(QPen(Qt::red, 5));
    dc->SelectBrush(QBrush(Qt::blue));
    dc->SelectFont(TFont::New("COURIER", 0, -77)->hFont());
    dc->SetMapMode(MM_TWIPS);
    dc->SetViewportOrg(300, 300);
    dc->SetTextColor(nRGB(9, 9, 9));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextAlign(TextAlign::Right);
    EXPECT_EQ(dc->SaveDC(), 2);
    dc->SetMapMode(MM_HIMETRIC);
    EXPECT_TRUE(dc->RestoreDC(-1));
    EXPECT_EQ(dc->GetMapMode(), MM_TWIPS);
    EXPECT_TRUE(dc->RestoreDC(1));
    EXPECT_FALSE(dc->RestoreDC(-1));  // nothing saved any more
    EXPECT_FALSE(dc->RestoreDC(3));
    EXPECT_EQ(dc->GetMapMode(), MM_TEXT);
    EXPECT_EQ(dc->CurrentFont(), font);
    EXPECT_EQ(dc->SetTextColor(0), 0u);
    EXPECT_EQ(dc->SetBkMode(OPAQUE), OPAQUE);
    EXPECT_EQ(dc->SetTextAlign(TextAlign::Left), TextAlign::Left);
    EXPECT_EQ(dc->SetViewportOrg(0, 0), QPoint(0, 0));
    dc->Rectangle(0, 0, 10, 10);
    const auto& items = Finish();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].rect, QRectF(0, 0, 10, 10));
    EXPECT_EQ(items[0].penColor(), 0u);
    EXPECT_EQ(items[0].brushColor(), nRGB(255, 255, 255));
}

TEST(Bitmaps, FilesAreReadByTheirPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(12, 7, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (const char* name : {"logo.bmp", "logo.png"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        ASSERT_TRUE(picture.save(path));
        const QImage loaded = LoadBitmapFile(path.toStdString());
        EXPECT_EQ(loaded.size(), QSize(12, 7));
        EXPECT_EQ(loaded.pixelColor(3, 3), QColor(Qt::red));
    }
    EXPECT_TRUE(LoadBitmapFile(dir.filePath("missing.bmp").toStdString()).isNull());
    EXPECT_TRUE(LoadBitmapFile("").isNull());
}

}  // namespace
}  // namespace tp
