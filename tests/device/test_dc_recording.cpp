#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "device/dc.h"
#include "device/drawing_objects.h"
#include "recording/recording_p.h"
#include "support/recording_fixture.h"

namespace tp {
namespace {

namespace fs = std::filesystem;

// 100 ppi, 100 mm square, no margins: a 394-pixel page small enough to look at pixel by pixel.
const PageGeometry kPage{100, 100, 100, 100, 0, 0, 0, 0};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bounds of the ink (dark pixels) inside `area` of an image.
QRect InkBounds(const QImage& image, const QRect& area) {
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

QImage BlankPage(double dpi) {
    QImage image(kPage.horzRes(), kPage.vertRes(), QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254));
    image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254));
    return image;
}

class RecordingTest : public RecordingFixture {
  protected:
    RecordingTest() : RecordingFixture(kPage) {}

    // The page every replay test records: a box and a line of text.
    void DrawPage(DeviceContext& dc) {
        auto font = TFont::New("ARIAL", 0, -40);
        dc.SelectFont(font->hFont());
        dc.SetBkMode(TRANSPARENT);
        dc.Rectangle(50, 60, 150, 300);
        dc.TextOut(250, 60, "HHHH");
    }
};

TEST_F(RecordingTest, PageFileIsCreatedForItsOwnerOnly) {
    const std::string path = Path("fwp0001.emf");
    HDC page = CreateEnhMetaFile(reference, path, "Report");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->kind(), DeviceContext::Kind::Recording);
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    DrawPage(*page);
    EXPECT_TRUE(CloseEnhMetaFile(page));
    EXPECT_FALSE(page);
    EXPECT_GT(fs::file_size(path), 0u);
    EXPECT_FALSE(CloseEnhMetaFile(page));  // already closed
}

TEST_F(RecordingTest, ExistingFileOrLinkAtThePathIsNeverOpened) {
    const std::string existing = Path("fwp0002.emf");
    { std::ofstream(existing) << "someone else's"; }
    EXPECT_FALSE(CreateEnhMetaFile(reference, existing, "Report"));
    EXPECT_EQ(ReadAll(existing), "someone else's");

    const std::string target = Path("target.txt");
    { std::ofstream(target) << "keep me"; }
    const std::string link = Path("fwp0003.emf");
    fs::create_symlink(target, link);
    EXPECT_FALSE(CreateEnhMetaFile(reference, link, "Report"));
    EXPECT_EQ(ReadAll(target), "keep me");

    const std::string dangling = Path("fwp0004.emf");
    fs::create_symlink(Path("nowhere.txt"), dangling);
    EXPECT_FALSE(CreateEnhMetaFile(reference, dangling, "Report"));
    EXPECT_FALSE(fs::exists(Path("nowhere.txt")));

    EXPECT_FALSE(CreateEnhMetaFile(reference, Path("missing/dir/fwp0005.emf"), "Report"));
}

TEST_F(RecordingTest, RecordingTakesTheReferenceGeometryAndMeasuresAlike) {
    const PageGeometry printer{600, 600, 215.9, 279.4, 4.2333, 4.2333, 4.2333, 4.2333};
    QImage image(1, 1, QImage::Format_RGB32);
    HDC printerDc = CreateSurfaceDC(&image, printer);
    HDC page = CreateEnhMetaFile(printerDc, Path("fwp0006.emf"), "Report");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetDeviceCaps(HORZRES), 4900);
    EXPECT_EQ(page->GetDeviceCaps(LOGPIXELSY), 600);
    EXPECT_EQ(page->PrnOffset(), QPoint(100, 100));
    auto font = TFont::New("ARIAL", 0, -12, printerDc.get());
    EXPECT_EQ(page->TextExtent("Measured text", font->hFont()),
              printerDc->TextExtent("Measured text", font->hFont()));
}

TEST_F(RecordingTest, RecordedPageReplaysOnThePixelsItWasDrawnOn) {
    // The same page drawn straight onto an image, for comparison.
    QImage direct = BlankPage(100);
    {
        HDC dc = CreateSurfaceDC(&direct, kPage);
        DrawPage(*dc);
    }
    const std::string path = Path("fwp0007.emf");
    HDC page = CreateEnhMetaFile(reference, path, "Report");
    DrawPage(*page);
    ASSERT_TRUE(CloseEnhMetaFile(page));
    const auto picture = GetEnhMetaFile(path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Size(), QSizeF(kPage.horzRes(), kPage.vertRes()));

    const QRect boxArea(0, 0, kPage.horzRes(), 200);
    const QRect textArea(0, 200, kPage.horzRes(), kPage.vertRes() - 200);
    const QRect directBox = InkBounds(direct, boxArea);
    const QRect directText = InkBounds(direct, textArea);
    EXPECT_EQ(directBox.topLeft(), QPoint(60, 50));
    EXPECT_NEAR(directBox.right(), 300, 1);
    EXPECT_NEAR(directBox.bottom(), 150, 1);
    ASSERT_FALSE(directText.isEmpty());

    // Replayed on devices of other resolutions, text keeps its pixel size and place.
    for (double dpi : {72.0, 96.0, 100.0, 300.0, 600.0}) {
        SCOPED_TRACE(dpi);
        QImage replay = BlankPage(dpi);
        {
            HDC dc = CreateSurfaceDC(&replay, kPage);
            dc->PlayPage(*picture, QRectF(0, 0, kPage.horzRes(), kPage.vertRes()));
        }
        EXPECT_EQ(InkBounds(replay, boxArea), directBox);
        const QRect text = InkBounds(replay, textArea);
        EXPECT_NEAR(text.top(), directText.top(), 1);
        EXPECT_NEAR(text.left(), directText.left(), 1);
        EXPECT_NEAR(text.height(), directText.height(), 1);
        EXPECT_NEAR(text.width(), directText.width(), 2);
    }
}

TEST_F(RecordingTest, ReplayStretchesThePageOverTheTarget) {
    const std::string path = Path("fwp0008.emf");
    HDC page = CreateEnhMetaFile(reference, path, "Report");
    page->SelectPen(QPen(Qt::black, 4));
    page->Rectangle(100, 100, 300, 300);
    ASSERT_TRUE(CloseEnhMetaFile(page));
    const auto picture = GetEnhMetaFile(path);
    ASSERT_TRUE(picture);
    QImage half = BlankPage(96);
    {
        HDC dc = CreateSurfaceDC(&half, kPage);
        dc->PlayPage(*picture, QRectF(0, 0, kPage.horzRes() / 2.0, kPage.vertRes() / 2.0));
    }
    const QRect box = InkBounds(half, half.rect());
    EXPECT_NEAR(box.left(), 49, 1.5);
    EXPECT_NEAR(box.top(), 49, 1.5);
    EXPECT_NEAR(box.right(), 151, 1.5);
    EXPECT_NEAR(box.bottom(), 151, 1.5);
}

TEST_F(RecordingTest, UnreadablePageFilesGiveNothing) {
    EXPECT_FALSE(GetEnhMetaFile(Path("absent.emf")));
    const std::string junk = Path("junk.emf");
    { std::ofstream(junk) << "not a recorded page"; }
    EXPECT_FALSE(GetEnhMetaFile(junk));
    EXPECT_FALSE(GetEnhMetaFile(""));
}

TEST_F(RecordingTest, OnlyRecordingsCanBeClosedAsRecordings) {
    HDC surface = reference;
    EXPECT_FALSE(CloseEnhMetaFile(surface));
    EXPECT_TRUE(surface);  // left alone
    HDC none;
    EXPECT_FALSE(CloseEnhMetaFile(none));
}

TEST_F(RecordingTest, RepeatedTextDoesNotRepeatTheStateItLeavesUnchanged) {
    // A report page holds hundreds of lines in one font; state changes are stored once.
    const std::string one = Path("one.emf"), many = Path("many.emf");
    auto record = [&](const std::string& path, int lines) {
        HDC page = CreateEnhMetaFile(reference, path, "Report");
        auto font = TFont::New("ARIAL", 0, -10);
        page->SelectFont(font->hFont());
        page->SetBkMode(TRANSPARENT);
        for (int i = 0; i < lines; ++i) page->TextOut(i, 10, "0123456789");
        ASSERT_TRUE(CloseEnhMetaFile(page));
    };
    record(one, 1);
    record(many, 101);
    const double perLine = (fs::file_size(many) - fs::file_size(one)) / 100.0;
    EXPECT_LT(perLine, 150);  // the text and its place, no font, pen or transform each time
}

}  // namespace
}  // namespace tp
