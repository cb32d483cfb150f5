#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include "device/dc.h"
#include "device/drawing_objects.h"
#include "fonts/font_library.h"

namespace tp {
namespace {

const PageGeometry kStrip{100, 100, 101.6, 25.4, 0, 0, 0, 0};  // 400 x 100 pixels

QImage Blank() {
    QImage image(kStrip.horzRes(), kStrip.vertRes(), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QRect InkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 160) bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// Vowelled Arabic on the screen: the letters joined and drawn from the right, the vowel marks
// moved by the shaper's offsets onto their letters. The same face drawn by Qt's own text engine
// (which shapes with HarfBuzz too) is the yardstick: the ink covers the same box.
TEST(ShapedTextPixels, MarksSitWhereTheShaperPutThem) {
    const char* text = "بَيْتٌ";
    const pdf::Face& arial = pdf::FontLibrary::Instance().Match({"Arial", 400, false});
    std::vector<pdf::PlacedGlyph> placed;
    ASSERT_TRUE(pdf::FontLibrary::Instance().Layout(arial, U"بَيْتٌ", placed));
    const pdf::Face& face = *placed[0].face;  // the fallback face that has Arabic

    QImage ours = Blank();
    {
        HDC dc = CreateSurfaceDC(&ours, kStrip);
        auto font = TFont::New("ARIAL", 0, -48);
        dc->SelectFont(font->hFont());
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(10, 100, text);
    }
    QImage theirs = Blank();
    {
        QPainter painter(&theirs);
        QFont font(QString::fromStdString(face.Family()));
        font.setPixelSize(48);
        font.setHintingPreference(QFont::PreferNoHinting);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // TextOut's row is the top of the line, the baseline the text's own face's ascent below.
        painter.drawText(QPointF(100, 10 + 48 * arial.Ascent()), QString::fromUtf8(text));
    }
    const QRect a = InkBounds(ours), b = InkBounds(theirs);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NEAR(a.left(), b.left(), 1.5);
    EXPECT_NEAR(a.right(), b.right(), 1.5);
    EXPECT_NEAR(a.top(), b.top(), 1.5);
    EXPECT_NEAR(a.bottom(), b.bottom(), 1.5);
}

}  // namespace
}  // namespace tp
