#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <list>

#include "device/dc.h"
#include "device/drawing_objects.h"

namespace tp {
namespace {

PageGeometry PageAt(double dpi) {
    return PageGeometry{dpi, dpi, 215.9, 279.4, 0, 0, 0, 0};
}

// A context whose resolution fonts are scaled by; it never draws.
class FontTest : public ::testing::Test {
  protected:
    HDC ContextAt(double dpi) {
        images_.emplace_back(8, 8, QImage::Format_RGB32);
        return CreateSurfaceDC(&images_.back(), PageAt(dpi));
    }
    std::list<QImage> images_;
};

TEST_F(FontTest, ReportedSizesFollowTheDeviceResolution) {
    const HDC printer300 = ContextAt(300);
    const HDC printer600 = ContextAt(600);
    struct Case {
        const char* name;
        double width, height;
        const DeviceContext* device;
        double nWidth, nHeight;
        int pixelSize;
    };
    const Case cases[] = {
        {"12 points on 300 ppi: 50 px, width 0.44 of it", 0, -12, printer300.get(), 22, 50, 50},
        {"12 points on 600 ppi", 0, -12, printer600.get(), 44, 100, 100},
        {"10 points on 300 ppi: whole pixels, cut", 0, -10, printer300.get(), 0.44 * 41, 41, 41},
        {"given width scaled like the height", 6, -12, printer300.get(), 25, 50, 50},
        {"without a device the figures are pixels", 0, -50, nullptr, 22, 50, 50},
        {"given width without a device", 30, -50, nullptr, 30, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto font = TFont::New("ARIAL", c.width, c.height, c.device);
        EXPECT_NEAR(font->nWidth, c.nWidth, 1e-9);
        EXPECT_DOUBLE_EQ(font->nHeight, c.nHeight);
        EXPECT_EQ(font->hFont().pixelSize(), c.pixelSize);
        EXPECT_TRUE(font->IsValid());
    }
}

TEST_F(FontTest, PositiveHeightIsTheWholeCell) {
    auto cell = TFont::New("Arial", 0, 56);
    auto character = TFont::New("Arial", 0, -56);
    const QFontMetricsF cellMetrics(cell->hFont());
    EXPECT_NEAR(cellMetrics.ascent() + cellMetrics.descent(), 56, 1.5);
    EXPECT_LT(cell->hFont().pixelSize(), character->hFont().pixelSize());
    EXPECT_DOUBLE_EQ(cell->nHeight, 56);
}

TEST_F(FontTest, WidthSetsTheAverageCharacterWidth) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    auto natural = TFont::New("ARIAL", 0, -50);
    auto sameWidth = TFont::New("ARIAL", 22, -50);  // what 0.44 × height gives anyway
    auto narrow = TFont::New("ARIAL", 11, -50);
    const double naturalWidth = QFontMetricsF(natural->hFont()).horizontalAdvance(text.c_str());
    const double sameWidthWidth = QFontMetricsF(sameWidth->hFont()).horizontalAdvance(text.c_str());
    const double narrowWidth = QFontMetricsF(narrow->hFont()).horizontalAdvance(text.c_str());
    EXPECT_NEAR(sameWidthWidth / naturalWidth, 1.0, 0.03);
    EXPECT_NEAR(narrowWidth / naturalWidth, 0.5, 0.05);
}

// A typewriter face asked for a width gives exactly that width a character: a stretch held to a
// whole percent made the tagged text's 22-pixel Courier 21.91 wide, its 76-character column
// 7 pixels narrow. Measured, and through the figures a page recording keeps.
TEST_F(FontTest, AGivenWidthIsTheTypewriterFacesAdvanceExactly) {
    const HDC dc = ContextAt(300);
    struct Case {
        const char* face;
        double width, height;
    } cases[] = {{"COURIER", 22, 50},
                 {"COURIER NEW", 17, 40},
                 {"COURIER", 25, -41},
                 {"COURIER NEW", 9.5, -20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.width));
        auto font = TFont::New(c.face, c.width, c.height);
        const double line = dc->TextExtent(std::string(76, 'B'), font->hFont()).width();
        EXPECT_NEAR(line, 76 * c.width, 0.5);
        const FontSpec spec = FontSpecOf(font->hFont());
        EXPECT_EQ(FontSpecOf(QFontOf(spec)).stretch, spec.stretch);
    }
}

TEST_F(FontTest, BoldItalicUnderlineAndWeight) {
    TFont::Options bold;
    bold.bold = true;
    auto b = TFont::New("ARIAL", 0, -20, bold);
    EXPECT_EQ(b->nWeight, 700);
    EXPECT_TRUE(b->lBold);
    EXPECT_EQ(b->hFont().weight(), QFont::Bold);

    TFont::Options styled;
    styled.italic = true;
    styled.underline = true;
    styled.weight = 300;
    auto s = TFont::New("ARIAL", 0, -20, styled);
    EXPECT_EQ(s->nWeight, 300);
    EXPECT_FALSE(s->lBold);
    EXPECT_TRUE(s->hFont().italic());
    EXPECT_TRUE(s->hFont().underline());
    EXPECT_EQ(s->hFont().weight(), 300);

    EXPECT_EQ(TFont::New("ARIAL", 0, -20)->nWeight, 400);
}

TEST_F(FontTest, FacesInCapitalsFindTheirMetricCompatibleFaces) {
    struct Case {
        const char* face;
        const char* family;
        bool fixedPitch;
    };
    const Case cases[] = {
        {"COURIER", "Liberation Mono", true},
        {"Courier New", "Liberation Mono", true},
        {"ARIAL", "Liberation Sans", false},
        {"arial", "Liberation Sans", false},
        {"TIMES NEW ROMAN", "Liberation Serif", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        const QFontInfo info(TFont::New(c.face, 0, -40)->hFont());
        EXPECT_EQ(info.family().toStdString(), c.family);
        EXPECT_EQ(info.fixedPitch(), c.fixedPitch);
    }
}

TEST_F(FontTest, ActivateSelectsAndDeActivatePutsBack) {
    const HDC dc = ContextAt(300);
    const QFont before = dc->CurrentFont();
    auto font = TFont::New("COURIER", 0, -12, dc.get());
    font->Activate(*dc);
    EXPECT_EQ(dc->CurrentFont().pixelSize(), 50);
    font->Activate(*dc);  // twice: the first font is still the one put back
    font->DeActivate(*dc);
    EXPECT_EQ(dc->CurrentFont(), before);
    font->DeActivate(*dc);  // nothing left to put back
    EXPECT_EQ(dc->CurrentFont(), before);
}

TEST_F(FontTest, EndIsSafeTwiceAndAnEndedFontSelectsNothing) {
    const HDC dc = ContextAt(300);
    const QFont before = dc->CurrentFont();
    auto font = TFont::New("ARIAL", 0, -12, dc.get());
    font->End();
    font->End();
    EXPECT_FALSE(font->IsValid());
    font->Activate(*dc);
    EXPECT_EQ(dc->CurrentFont(), before);
}

TEST(Pen, StylesWidthsAndColours) {
    struct Case {
        int style;
        Qt::PenStyle qt;
    };
    const Case cases[] = {{0, Qt::SolidLine},   {1, Qt::DashLine},       {2, Qt::DotLine},
                          {3, Qt::DashDotLine}, {4, Qt::DashDotDotLine}, {5, Qt::NoPen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(TPen::New(c.style, 1, 0)->hPen().style(), c.qt);
    }
    auto red = TPen::New(0, 4, nRGB(255, 0, 0));
    EXPECT_EQ(red->hPen().color(), QColor(255, 0, 0));
    EXPECT_EQ(red->hPen().widthF(), 4);
    // A one-pixel pen stays one device pixel when a page is shown smaller or larger.
    EXPECT_TRUE(TPen::New(0, 1, 0)->hPen().isCosmetic());
    red->End();
    red->End();
    EXPECT_FALSE(red->IsValid());
}

TEST(Brush, SolidAndNull) {
    auto grey = TBrush::Solid(nRGB(192, 192, 192));
    EXPECT_EQ(grey->hBrush().style(), Qt::SolidPattern);
    EXPECT_EQ(grey->hBrush().color(), QColor(192, 192, 192));
    EXPECT_EQ(TBrush::New("NULL")->hBrush().style(), Qt::NoBrush);
    grey->End();
    grey->End();
    EXPECT_FALSE(grey->IsValid());
}

TEST(Colour, RedIsTheLowByte) {
    EXPECT_EQ(ToQColor(nRGB(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_EQ(ToQColor(255), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(255 * 65536), QColor(0, 0, 255));
}

}  // namespace
}  // namespace tp
