// What the device puts on the page: text placement, alignment and clipping, shapes, pixels and
// images, checked at the surface the device draws on.
#include <gtest/gtest.h>

#include <QImage>

#include "device/dc.h"
#include "printer/printer.h"
#include "printer_fixture.h"
#include "support/recording_surface.h"

namespace tp {
namespace {

class PrinterOutput : public test::PrinterFixture {
  protected:
    void SetUp() override {
        PrinterFixture::SetUp();
        device = TPrinter::New("Doc", false, false, std::string("Jet300,PDF,virtual:Jet300"));
        ASSERT_TRUE(device->hDC);
        surface = RecordingSurface::Make(device->hDC->geometry());
        // Only the output side is exchanged. hDC stays the printer's own and still serves for
        // fonts and measuring.
        device->hDCOut = CreateSurfaceDC(surface.get(), device->hDC->geometry());
        font = TFont::New("ARIAL", 0, -12, device->hDC.get());  // 50 pixels at 300 ppi
    }
    void TearDown() override {
        // The painter has to go before the surface it draws on, so it is released first, ahead of
        // End and of any later SetUp that replaces the surface.
        device->hDCOut.reset();
        device->End();
        PrinterFixture::TearDown();
    }
    // Works once per SetUp, since the device has no output afterwards. With no text it returns an
    // empty item, so the caller's checks fail instead of reading past the list.
    SurfaceItem onlyText() {
        device->hDCOut.reset();  // ends the painter: everything has reached the surface
        auto texts = surface->items("text");
        EXPECT_EQ(texts.size(), 1u);
        return texts.empty() ? SurfaceItem{} : texts[0];
    }

    std::shared_ptr<TPrinter> device;
    std::unique_ptr<RecordingSurface> surface;
    std::shared_ptr<TFont> font;
};

TEST_F(PrinterOutput, SayPlacesTextByAlignment) {
    const std::string text = "Amount";
    const double width = device->GetTextWidth(text, font);
    ASSERT_GT(width, 100);
    struct Case {
        const char* what;
        double col;
        double cellWidth;
        int pad;
        double wantLeft;
        bool clipped;
    };
    // Without a cell the column is an anchor for the left end, right end or middle. With one, the
    // text sits between 400 and 1000, so the middle is 700. In the fourth case the start would be
    // width / 3 - width, which is negative, and is held at 0.
    const Case cases[] = {
        {"left", 400, 0, 0, 400, false},
        {"right end at the column", 400, 0, 1, 400 - width, false},
        {"centred on the column", 400, 0, 2, 400 - width / 2, false},
        {"right, wider than the column: starts at 0", width / 3, 0, 1, 0, false},
        {"left in a cell", 400, 600, 0, 400, true},
        {"right in a cell", 400, 600, 1, 1000 - width, true},
        {"centred in a cell", 400, 600, 2, 700 - width / 2, true},
    };
    for (const Case& c : cases) {
        // Every case needs a new surface, as onlyText expects exactly one text. The framework's
        // own SetUp and TearDown still run around the loop, so End is called again at the close,
        // which it tolerates.
        SetUp();
        device->Say(120, c.col, text, font, c.cellWidth, std::nullopt, TRANSPARENT, c.pad);
        const SurfaceItem item = onlyText();
        EXPECT_NEAR(item.rect.left(), c.wantLeft, 2) << c.what;
        EXPECT_NEAR(item.rect.top(), 120, 2) << c.what;
        EXPECT_EQ(item.text.toStdString(), text) << c.what;
        EXPECT_EQ(item.pixelSize(), 50) << c.what;
        EXPECT_EQ(item.clip.has_value(), c.clipped) << c.what;
        if (c.clipped && item.clip) {
            // The cell: from the row down the font's height, from the column across the width.
            EXPECT_NEAR(item.clip->left(), c.col, 1) << c.what;
            EXPECT_NEAR(item.clip->width(), c.cellWidth, 1) << c.what;
            EXPECT_NEAR(item.clip->top(), 120, 1) << c.what;
            EXPECT_NEAR(item.clip->height(), 50, 1) << c.what;
        }
        TearDown();
    }
}

TEST_F(PrinterOutput, SayUsesTheDevicePadAndLeavesColourSet) {
    // Neither call below passes an alignment, so Say falls back to this one: 1 puts the right end
    // of the text at the column.
    device->nPad = 1;
    device->Say(100, 900, "Total", font, 0, nRGB(255, 0, 0));
    device->Say(200, 100, "next", font);
    device->hDCOut.reset();
    const auto texts = surface->items("text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NEAR(texts[0].rect.right(), 900, 2);
    // The colour given to one call stays on the surface for the next.
    EXPECT_EQ(texts[1].pen.color(), QColor(255, 0, 0));
}

TEST_F(PrinterOutput, OpaqueBackgroundPaintsTheCell) {
    // The opaque background arrives as a rectangle of its own that starts at the text's row and
    // column, even without a cell width.
    device->Say(100, 100, "Shaded", font, 0, std::nullopt, OPAQUE);
    device->hDCOut.reset();
    const auto rects = surface->items("rect");
    ASSERT_FALSE(rects.empty());
    EXPECT_NEAR(rects[0].rect.top(), 100, 1);
    EXPECT_NEAR(rects[0].rect.left(), 100, 1);
}

TEST_F(PrinterOutput, BoxIsRowFirstRoundBoxColumnFirst) {
    device->Box(10, 20, 110, 220);
    // The same four numbers give a different shape: Box is 200 wide and 100 high, RoundBox 100
    // wide and 200 high.
    device->RoundBox(10, 20, 110, 220, 8, 8);
    device->hDCOut.reset();
    const auto& items = surface->items();
    ASSERT_GE(items.size(), 2u);
    // Box: top 10, left 20, bottom 110, right 220.
    EXPECT_NEAR(items[0].rect.left(), 20, 1.5);
    EXPECT_NEAR(items[0].rect.top(), 10, 1.5);
    EXPECT_NEAR(items[0].rect.right(), 220, 1.5);
    EXPECT_NEAR(items[0].rect.bottom(), 110, 1.5);
    // RoundBox: left 10, top 20, right 110, bottom 220.
    EXPECT_NEAR(items[1].rect.left(), 10, 1.5);
    EXPECT_NEAR(items[1].rect.top(), 20, 1.5);
    EXPECT_NEAR(items[1].rect.right(), 110, 1.5);
    EXPECT_NEAR(items[1].rect.bottom(), 220, 1.5);
}

TEST_F(PrinterOutput, CharacterCellsCountFromOne) {
    const double b = device->GetTextWidth("B", device->SetFont());
    // Measures with the font that the line before made the device's own.
    const double h = device->GetTextHeight();
    struct Case {
        double row, col, wantTop, wantLeft;
    };
    // Cell (3, 5) starts two lines down and four characters across. Row or column 0 lands where 1
    // does, not one cell off the page.
    for (const Case& c : {Case{1, 1, 0, 0}, Case{0, 0, 0, 0}, Case{3, 5, 2 * h, 4 * b}}) {
        SetUp();
        device->CharSay(c.row, c.col, "X");
        const SurfaceItem item = onlyText();
        EXPECT_NEAR(item.rect.top(), c.wantTop, 1) << c.row << "," << c.col;
        EXPECT_NEAR(item.rect.left(), c.wantLeft, 1) << c.row << "," << c.col;
        TearDown();
    }
}

// Pixels, images and clipping where only pixels tell.
TEST_F(PrinterOutput, PixelsImagesAndClippingOnAnImage) {
    PageGeometry g = device->hDC->geometry();
    QImage page(g.horzRes(), 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    device->hDCOut = CreateSurfaceDC(&page, g);

    device->GetPixel(5, 5, nRGB(0, 0, 255));  // paints the colour it is given
    device->SetPixel(5, 8);                   // always black

    QImage wide(200, 50, QImage::Format_RGB32);
    wide.fill(QColor(0, 128, 0));
    device->SayImage(100, 1000, &wide, 0, 100);  // 100 high keeps 4:1: 400 across

    // A long text in a 150-pixel cell leaves nothing past the cell.
    device->Say(250, 100, "WWWWWWWWWWWWWWWWWWWW", font, 150);
    device->hDCOut.reset();

    EXPECT_EQ(page.pixelColor(5, 5), QColor(0, 0, 255));
    EXPECT_EQ(page.pixelColor(8, 5), QColor(0, 0, 0));
    EXPECT_EQ(page.pixelColor(1399, 199), QColor(0, 128, 0));
    EXPECT_EQ(page.pixelColor(1405, 150), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(1200, 205), QColor(Qt::white));
    bool inked = false;
    for (int x = 100; x < 250 && !inked; ++x)
        for (int y = 250; y < 300 && !inked; ++y)
            inked = page.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(inked);
    for (int x = 252; x < 700; ++x)
        for (int y = 250; y < 300; ++y)
            ASSERT_EQ(page.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

}  // namespace
}  // namespace tp
