#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <random>

#include "device/dc.h"
#include "device/drawing_objects.h"
#include "draw/text_measure_p.h"
#include "recording/recording_p.h"
#include "support/recording_fixture.h"
#include "support/recording_surface.h"
#include "system/files.h"

namespace tp {
namespace {

namespace fs = std::filesystem;

// 300 ppi, letter, quarter-inch margins.
const PageGeometry kPage{300, 300, 215.9, 279.4, 6.35, 6.35, 6.35, 6.35};

std::string ReadAll(const std::string& path) {
    return ReadFile(path).value_or("");
}

// The page replayed at its own size onto white.
QImage Replayed(const RecordedPage& page) {
    QImage image(kPage.horzRes(), kPage.vertRes(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    page.Replay(painter, QRectF(0, 0, image.width(), image.height()));
    return image;
}

QImage Logo(QRgb colour) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Everything a page can hold, drawn on any context.
void DrawEverything(DeviceContext& dc) {
    auto arial = TFont::New("ARIAL", 0, -12, &dc);
    auto courier = TFont::New("COURIER", 0, -10, &dc);
    dc.SelectFont(arial->hFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(nRGB(200, 0, 0));
    dc.TextOut(100, 100, "Left at 100");
    dc.SetTextAlign(TextAlign::Right);
    dc.TextOut(200, 2400, "Right at 2400");
    dc.SetTextAlign(TextAlign::Centre);
    dc.ExtTextOut(300, 1200, QRectF(1000, 300, 400, 60), "Centred and clipped");
    dc.SetTextAlign(TextAlign::Left);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(nRGB(255, 255, 0));
    dc.SelectFont(courier->hFont());
    dc.TextOut(400, 100, "Müller & Söhne, opaque");
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextEscapement(900);
    dc.TextOut(1500, 100, "Upwards");
    dc.SetTextEscapement(0);
    dc.SelectPen(TPen::New(1, 3, nRGB(0, 0, 255))->hPen());
    dc.SelectBrush(TBrush::Solid(nRGB(0, 128, 0))->hBrush());
    dc.Rectangle(600, 100, 800, 900);
    dc.RoundRect(1000, 600, 1400, 800, 40, 30);
    dc.Ellipse(900, 100, 1100, 500);
    dc.Arc(1200, 100, 1400, 500, QPointF(500, 1300), QPointF(300, 1200));
    dc.Chord(1200, 600, 1400, 1000, QPointF(1000, 1300), QPointF(800, 1200));
    dc.Pie(1500, 600, 1700, 1000, QPointF(1000, 1600), QPointF(800, 1500));
    dc.MoveTo(1800, 100);
    dc.LineTo(1900, 2000);
    dc.Polyline({QPointF(100, 2000), QPointF(400, 2100), QPointF(700, 2000)});
    dc.FillRect(QRectF(1500, 2000, 300, 100), TBrush::New("diagcross", nRGB(9, 9, 9))->hBrush());
    dc.SetPixel(2100, 2100, nRGB(1, 2, 3));
    dc.DrawImage(2200, 100, Logo(qRgb(10, 20, 30)), 80, 40);
    dc.SaveDC();
    dc.SetMapMode(MM_LOMETRIC);  // y up, tenths of a millimetre
    dc.Rectangle(-2000, 100, -2100, 300);
    dc.TextOut(-2200, 100, "Mapped");
    dc.RestoreDC(-1);
    dc.DeferredTextOut(2500, 100, "Page 1 of {pages}");
}

class RecordingFileTest : public RecordingFixture {
  protected:
    RecordingFileTest() : RecordingFixture(kPage) {}
};

// What a replayed page draws is what drawing straight on the surface draws: the same
// primitives in the same order and places, with the same fonts, pens and brushes.
TEST_F(RecordingFileTest, ReplayDrawsWhatWasDrawn) {
    auto direct = RecordingSurface::Make(kPage);
    {
        HDC dc = CreateSurfaceDC(direct.get(), kPage);
        DrawEverything(*dc);
    }
    const auto page = Load(Record("fwp0001.emf", DrawEverything));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Size(), QSizeF(kPage.horzRes(), kPage.vertRes()));
    EXPECT_EQ(page->DpiX(), 300);
    auto replayed = RecordingSurface::Make(kPage);
    {
        HDC dc = CreateSurfaceDC(replayed.get(), kPage);
        dc->PlayPage(*page, QRectF(0, 0, kPage.horzRes(), kPage.vertRes()));
    }
    const auto& want = direct->items();
    const auto& got = replayed->items();
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + want[i].kind + " " + want[i].text.toStdString());
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_NEAR(got[i].rect.left(), want[i].rect.left(), 0.01);
        EXPECT_NEAR(got[i].rect.top(), want[i].rect.top(), 0.01);
        EXPECT_NEAR(got[i].rect.width(), want[i].rect.width(), 0.01);
        EXPECT_NEAR(got[i].rect.height(), want[i].rect.height(), 0.01);
        EXPECT_EQ(got[i].text, want[i].text);
        EXPECT_EQ(got[i].clip.has_value(), want[i].clip.has_value());
        if (want[i].kind == "text") {
            EXPECT_EQ(got[i].family(), want[i].family());
            EXPECT_EQ(got[i].pixelSize(), want[i].pixelSize());
            EXPECT_EQ(got[i].penColor(), want[i].penColor());
        } else {
            EXPECT_EQ(got[i].pen.style(), want[i].pen.style());
            EXPECT_EQ(got[i].penColor(), want[i].penColor());
            EXPECT_EQ(got[i].filled(), want[i].filled());
            if (want[i].filled()) {
                EXPECT_EQ(got[i].brushColor(), want[i].brushColor());
            }
        }
    }
}

TEST_F(RecordingFileTest, DeferredTextShowsTheJobsPageCount) {
    const auto page = Load(Record("fwp0002.emf", [](DeviceContext& dc) {
        dc.SetBkMode(TRANSPARENT);
        dc.DeferredTextOut(100, 100, "Page 3 of {pages}");
        dc.TextOut(200, 100, "Not {pages} here");
    }));
    ASSERT_TRUE(page);
    auto texts = page->Texts(7);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, U"Page 3 of 7");
    EXPECT_EQ(texts[1].text, U"Not {pages} here");  // only deferred texts are filled in
    EXPECT_EQ(page->Texts()[0].text, U"Page 3 of {pages}");

    auto surface = RecordingSurface::Make(kPage);
    {
        QPainter painter(surface.get());
        page->Replay(painter, QRectF(0, 0, kPage.horzRes(), kPage.vertRes()), 12);
    }
    ASSERT_EQ(surface->texts().size(), 2u);
    EXPECT_EQ(surface->texts()[0], QString("Page 3 of 12"));
}

// Find and export read a page's texts with each character's box on the page.
TEST_F(RecordingFileTest, TextsGiveEveryCharactersBox) {
    auto font = TFont::New("COURIER", 0, -12, reference.get());
    const FontSpec spec = FontSpecOf(font->hFont());
    const double advance = TextWidth(spec, "M");
    const double height = MetricsOf(spec).height();
    const auto page = Load(Record("fwp0003.emf", [&](DeviceContext& dc) {
        dc.SelectFont(font->hFont());
        dc.TextOut(100, 200, "Seeds");
        dc.SetTextAlign(TextAlign::Right);
        dc.TextOut(300, 2000, "Tools");
        dc.SetTextAlign(TextAlign::Left);
        dc.SetTextEscapement(900);
        dc.TextOut(1000, 500, "Up");
    }));
    ASSERT_TRUE(page);
    const auto texts = page->Texts();
    ASSERT_EQ(texts.size(), 3u);
    struct Case {
        std::u32string text;
        QRectF first;  // the first character's box
    } cases[] = {
        {U"Seeds", QRectF(200, 100, advance, height)},
        {U"Tools", QRectF(2000 - 5 * advance, 300, advance, height)},
        // Turned a quarter counter-clockwise about its top-left corner: it rises from there.
        {U"Up", QRectF(500, 1000 - advance, height, advance)},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texts[i].text, cases[i].text);
        ASSERT_EQ(texts[i].boxes.size(), cases[i].text.size());
        const QRectF box = texts[i].boxes[0];
        EXPECT_NEAR(box.left(), cases[i].first.left(), 0.5);
        EXPECT_NEAR(box.top(), cases[i].first.top(), 0.5);
        EXPECT_NEAR(box.width(), cases[i].first.width(), 0.5);
        EXPECT_NEAR(box.height(), cases[i].first.height(), 0.5);
    }
    // Characters follow each other: across for the level texts, upwards for the turned one.
    EXPECT_NEAR(texts[0].boxes[1].left(), 200 + advance, 0.5);
    EXPECT_NEAR(texts[2].boxes[1].bottom(), 1000 - advance, 0.5);
}

// An image drawn on every page is stored once for the job; later pages point at it.
TEST_F(RecordingFileTest, ImagesAreStoredOncePerJob) {
    const QImage logo = Logo(qRgb(200, 10, 10));
    QImage noise(300, 300, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random());
    auto drawBoth = [&](DeviceContext& dc) {
        dc.DrawImage(100, 100, noise);
        dc.DrawImage(500, 100, logo);
    };
    const std::string first = Record("fwp0004.emf", drawBoth);
    const std::string second = Record("fwp0005.emf", drawBoth);
    // A fresh copy of the same pixels, as an application loading its logo for every page.
    const std::string third = Record("fwp0006.emf", [&](DeviceContext& dc) {
        dc.DrawImage(100, 100, noise.copy());
        dc.DrawImage(500, 100, Logo(qRgb(10, 200, 10)));  // another image: stored here
    });
    EXPECT_GT(fs::file_size(first), 100000u);  // noise does not pack
    EXPECT_LT(fs::file_size(second), 1000u);
    EXPECT_LT(fs::file_size(third), 2000u);
    for (const auto& [path, logoColour] :
         {std::pair{second, qRgb(200, 10, 10)}, std::pair{third, qRgb(10, 200, 10)}}) {
        SCOPED_TRACE(path);
        const auto page = Load(path);
        ASSERT_TRUE(page);
        const QImage image = Replayed(*page);
        EXPECT_EQ(image.pixel(150, 150), noise.pixel(50, 50));
        EXPECT_EQ(image.pixel(110, 510), logoColour);
    }
    // The page holding the pixels gone, a page pointing at them is still shown, without them.
    const QImage stamp = Logo(qRgb(10, 10, 200));
    const std::string holder =
        Record("fwp0009.emf", [&](DeviceContext& dc) { dc.DrawImage(100, 100, stamp); });
    const std::string pointer = Record("fwp0010.emf", [&](DeviceContext& dc) {
        dc.DrawImage(100, 100, stamp);
        dc.Rectangle(200, 200, 300, 300);
    });
    fs::remove(holder);
    const auto page = Load(pointer);
    ASSERT_TRUE(page);
    const QImage image = Replayed(*page);
    EXPECT_EQ(image.pixel(110, 110), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(200, 250), qRgb(0, 0, 0));
}

// Files that are not whole page recordings are refused with the reason, and never crash.
TEST_F(RecordingFileTest, DamagedFilesAreRefusedWithTheReason) {
    const std::string good = Record("fwp0007.emf", DrawEverything);
    const std::string bytes = ReadAll(good);
    ASSERT_GT(bytes.size(), 100u);
    std::string newer = bytes;
    newer[8] = 4;
    std::string trailing = bytes + "x";
    std::string unknownRecord = bytes.substr(0, 28) + std::string("\x7f\x00", 2) + bytes.substr(28);
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "is empty"},
        {"text", "Page No. 1\r\nQuarterly sales\r\n", "is not a page recording"},
        {"another format", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0'),
         "is not a page recording"},
        {"header only", bytes.substr(0, 20), "is cut short"},
        {"cut in the middle", bytes.substr(0, bytes.size() / 2), "is cut short"},
        {"last record missing", bytes.substr(0, bytes.size() - 3), "is cut short"},
        {"newer format", newer, "version 4"},
        {"data after the end", trailing, "has data after its end"},
        {"unknown record", unknownRecord, "unknown kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("damaged.emf");
        ASSERT_TRUE(WriteFileAtomic(path, c.bytes));
        std::string error;
        EXPECT_FALSE(RecordedPage::Load(path, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(RecordedPage::Load(Path("absent.emf"), error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

// Why a page was not read is a failure naming the page file: the system's reason when the file
// cannot be read, the damage when it is no whole recording. The preview says it as a sentence.
TEST_F(RecordingFileTest, APageNotReadIsAFailureNamingItsFile) {
    const std::string empty = Path("empty.emf");
    ASSERT_TRUE(WriteFileAtomic(empty, ""));
    const std::string absent = Path("absent.emf");
    struct Case {
        const char* what;
        std::string path;
        Failure failure;
        std::string sentence;
    } cases[] = {
        {"no such file", absent, Failure{absent, ENOENT},
         "The page file " + absent + " cannot be read."},
        {"a damaged file", empty, Failure{empty, 0, Failure::Step::Read, "is empty"},
         "The page file " + empty + " is empty."},
        {"no file given", "", Failure{"", 0, Failure::Step::Read, "No page file was given."},
         "No page file was given."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Failure failure;
        EXPECT_FALSE(GetEnhMetaFile(c.path, failure));
        EXPECT_EQ(failure, c.failure);
        std::string sentence;
        EXPECT_FALSE(GetEnhMetaFile(c.path, sentence));
        EXPECT_EQ(sentence, c.sentence);
        EXPECT_EQ(PageFileText(c.failure), c.sentence);
    }
}

// Whatever the damage, reading a page either refuses it or gives a page that replays: every
// cut and many random changes of a real page, and random files.
TEST_F(RecordingFileTest, NoDamageCrashesTheReader) {
    const std::string bytes = ReadAll(Record("fwp0008.emf", DrawEverything));
    QImage image(200, 260, QImage::Format_RGB32);
    auto tryBytes = [&](std::string damaged) {
        std::string error;
        auto page = RecordedPage::FromBytes(std::move(damaged), ".", error);
        if (!page) {
            EXPECT_FALSE(error.empty());
            return;
        }
        QPainter painter(&image);
        page->Replay(painter, QRectF(0, 0, 200, 260), 3);
        (void)page->Texts(3);
    };
    for (std::size_t n = 0; n < bytes.size(); ++n) tryBytes(bytes.substr(0, n));
    std::mt19937 random(11);
    for (int i = 0; i < 3000; ++i) {
        std::string damaged = bytes;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < changes; ++k) {
            damaged[random() % damaged.size()] = static_cast<char>(random());
        }
        tryBytes(std::move(damaged));
    }
    for (int i = 0; i < 200; ++i) {
        std::string noise(random() % 400, '\0');
        for (char& c : noise) c = static_cast<char>(random());
        if (i % 2 == 0) noise = bytes.substr(0, 28) + noise;  // a right header, then noise
        tryBytes(std::move(noise));
    }
}

}  // namespace
}  // namespace tp

namespace tp {
namespace {

// What a page said of its document's structure, as the canvas it is replayed on hears it.
class StructureLog final : public Canvas {
  public:
    std::vector<std::string> said;
    void SetTransform(const QTransform& t) override { transform_ = t; }
    void SetPen(const PenSpec&) override {}
    void SetBrush(const BrushSpec&) override {}
    void Save() override {}
    void Restore() override {}
    void ClipRect(const QRectF&) override {}
    void Text(const TextRun& run) override { said.push_back("text " + std::string(run.text)); }
    void DeferredText(const TextRun&) override {}
    void Line(QPointF, QPointF) override { said.push_back("line"); }
    void Polyline(std::span<const QPointF>) override {}
    void Rectangle(const QRectF&) override {}
    void RoundRect(const QRectF&, double, double) override {}
    void Ellipse(const QRectF&) override {}
    void ArcShape(ArcKind, const QRectF&, double, double) override {}
    void FillRect(const QRectF&, const BrushSpec&) override {}
    void Pixel(QPointF, Color) override {}
    void Image(const QImage&, const QRectF&, RasterOp) override {}
    void Declare(const StructureElement& e) override {
        said.push_back("declare " + std::to_string(e.id) + " in " + std::to_string(e.parent) + " " +
                       pdf::StructureTypeName(e.properties.type) + " span " +
                       std::to_string(e.properties.columnSpan) + " alt " + e.properties.alt);
    }
    void Finish(int element) override { said.push_back("finish " + std::to_string(element)); }
    void SetDrawnAs(const DrawnAs& what) override {
        said.push_back(what.element ? "content " + std::to_string(what.element)
                       : what.furniture
                           ? "furniture " + std::to_string(static_cast<int>(*what.furniture))
                           : std::string("nothing said"));
    }
    void Outline(int level, std::string_view title, double row) override {
        said.push_back("outline " + std::to_string(level) + " " + std::string(title) + " at " +
                       std::to_string(static_cast<int>(transform_.map(QPointF(0, row)).y())));
    }

  private:
    QTransform transform_;
};

// A page keeps what its program said of the document's structure, in order, for the PDF it is
// printed or exported to later.
TEST_F(RecordingFileTest, StructureIsKeptWithThePageInOrder) {
    const auto page = Load(Record("fwp0011.emf", [](DeviceContext& dc) {
        ElementProperties cell;
        cell.type = StructureType::TH;
        cell.columnSpan = 3;
        cell.alt = "Ärger";
        dc.DeclareElement({7, 2, cell});
        dc.Outline(2, "North", 120);
        dc.SetDrawnAs(DrawnAs::Content(7));
        dc.TextOut(100, 100, "North");
        dc.SetDrawnAs(DrawnAs::Furniture(Artifact::Footer));
        dc.MoveTo(200, 100);
        dc.LineTo(200, 900);
        dc.FinishElement(7);
        dc.SetDrawnAs({});
    }));
    ASSERT_TRUE(page);
    StructureLog log;
    page->Replay(log, QTransform::fromTranslate(0, 1000));
    const std::vector<std::string> expected = {
        "declare 7 in 2 TH span 3 alt Ärger",
        "outline 2 North at 1120",
        "content 7",
        "text North",
        "furniture 2",
        "line",
        "finish 7",
    };
    EXPECT_EQ(log.said, expected);
}

}  // namespace
}  // namespace tp
