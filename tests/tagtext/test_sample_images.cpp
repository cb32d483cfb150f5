#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "device/dc.h"
#include "pages/page_cache_p.h"
#include "printer/printer.h"
#include "support/page_images.h"
#include "system/files.h"
#include "tagtext/tag_print_fixture.h"

// The three sample texts, printed through the tagged-text job, rendered at 100 dots per inch
// and compared with reference images kept beside this file. The references were rendered from
// preview recordings; how pages are recorded, measured, replayed and written may change, what
// the samples look like may not: the preview and the PDF must both still match them, except for
// anti-aliasing (see ComparePages for what that allows).
namespace tp::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kSamples = fs::path(TAGPRINT_SOURCE_DIR) / "resources/samples";
const fs::path kReferences = fs::path(TAGPRINT_SOURCE_DIR) / "tests/tagtext/reference";

constexpr double kDpi = 100;

struct Sample {
    const char* file;
    int pages;
};
constexpr Sample kSampleFiles[] = {{"SamplPA1.txt", 2}, {"SamplPA2.txt", 3}, {"PRINTEST.TXT", 1}};

// Every recorded page of a preview job replayed onto white paper at `dpi`, its printable area
// where the printer puts it.
std::vector<QImage> RenderRecordedPages(const TPrinter& device, double dpi) {
    const PageGeometry& g = device.hDC->geometry();
    const double scale = dpi / g.dpiX;
    std::vector<QImage> pages;
    for (const std::string& file : device.aMeta.value_or(std::vector<std::string>{})) {
        QImage image(static_cast<int>(std::lround(g.paperWidthMm / kMmPerInch * dpi)),
                     static_cast<int>(std::lround(g.paperHeightMm / kMmPerInch * dpi)),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        const auto picture = GetEnhMetaFile(file);
        if (picture) {
            PlayPage(image, *picture,
                     QRectF(g.offsetX() * scale, g.offsetY() * scale, g.horzRes() * scale,
                            g.vertRes() * scale));
        }
        pages.push_back(image.convertToFormat(QImage::Format_Grayscale8));
    }
    return pages;
}

std::string ReferenceName(const std::string& sample, int page) {
    return fs::path(sample).stem().string() + "-" + std::to_string(page) + ".png";
}

class SampleImagesTest : public TagPrintTest {
  protected:
    void SetUp() override {
        TagPrintTest::SetUp();
        for (const char* file : {"SamplPA1.txt", "SamplPA2.txt", "PRINTEST.TXT", "edit.bmp"})
            fs::copy_file(kSamples / file, env.WorkDir() + "/" + file);
        // A letter page at 600 pixels per inch with 100-pixel margins, whatever the locale's paper.
        env.AddPrinter("Laser600", 600, 215.9, 279.4, 4.2333, true, "out/%n.pdf");
        SetPrintDefault("Laser600");
        PrinterInit();
    }

    // The sample's pages as its preview shows them: every recorded page replayed onto the paper.
    std::vector<QImage> PreviewPages(const std::string& sample) {
        std::vector<QImage> pages;
        SetPreviewHandler([&pages](std::shared_ptr<TPrinter> device) {
            pages = RenderRecordedPages(*device, kDpi);
            device->End();
        });
        job = TTagPrint::New(sample, "", DemoFontTable(), {}, true);
        EXPECT_TRUE(job->Activate());
        return pages;
    }

    // The sample printed on the virtual printer, its PDF rendered by the PDF reader.
    std::vector<QImage> PdfPages(const std::string& sample, int count) {
        job = TTagPrint::New(sample, "", DemoFontTable());
        EXPECT_TRUE(job->Activate());
        return RenderPdfPages(env.WorkDir() + "/out/Report.pdf", kDpi, count);
    }

    // Compares each page with its reference; a page that differs is written to
    // $TAGPRINT_TEST_OUTPUT (when set) with the name of its reference, to be looked at.
    void ExpectReferences(const std::string& sample, const std::vector<QImage>& pages,
                          const std::string& how, Tolerance tolerance) {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const std::string name = ReferenceName(sample, static_cast<int>(i) + 1);
            SCOPED_TRACE(how + " " + name);
            const QImage reference(QString::fromStdString((kReferences / name).string()));
            const PageComparison result = reference.isNull()
                                              ? PageComparison{false, "no reference image"}
                                              : ComparePages(pages[i], reference, tolerance);
            EXPECT_TRUE(result.same) << result.why;
            const char* out = std::getenv("TAGPRINT_TEST_OUTPUT");
            if (!result.same && out) {
                fs::create_directories(out);
                pages[i].save(QString::fromStdString(std::string(out) + "/" + how + "-" + name));
            }
        }
    }
};

TEST_F(SampleImagesTest, PreviewPagesMatchTheReferenceImages) {
    for (const Sample& s : kSampleFiles) {
        SCOPED_TRACE(s.file);
        const std::vector<QImage> pages = PreviewPages(s.file);
        ASSERT_EQ(static_cast<int>(pages.size()), s.pages);
        ExpectReferences(s.file, pages, "preview", kSameRenderer);
    }
}

TEST_F(SampleImagesTest, PrintedPagesMatchTheReferenceImages) {
    if (!HavePdfRenderer()) GTEST_SKIP() << "pdftoppm missing";
    for (const Sample& s : kSampleFiles) {
        SCOPED_TRACE(s.file);
        const std::vector<QImage> pages = PdfPages(s.file, s.pages);
        ASSERT_EQ(static_cast<int>(pages.size()), s.pages);
        ExpectReferences(s.file, pages, "pdf", kOtherRenderer);
        fs::remove_all(env.WorkDir() + "/out");
    }
}

// The comparison itself must notice what a reader of the page would: a word gone, a line moved
// by a line, a box not drawn, a font made bold; and pass what only anti-aliasing changes.
TEST(PageComparison, TellsFaultsFromAntiAliasing) {
    QImage page(400, 300, QImage::Format_Grayscale8);
    page.fill(255);
    auto draw = [](QImage& image, auto paint) {
        QPainter p(&image);
        paint(p);
    };
    auto text = [](QPainter& p, const QString& s, int y, bool bold = false, bool smooth = true) {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(16);
        font.setBold(bold);
        p.setFont(font);
        p.setRenderHint(QPainter::TextAntialiasing, smooth);
        p.setRenderHint(QPainter::Antialiasing, smooth);
        p.drawText(QPointF(20, y), s);
    };
    auto base = [&](QPainter& p) {
        p.drawRect(10, 10, 380, 280);
        text(p, "Seed trays, 40 cells (x 20)   118.40", 60);
        text(p, "Terracotta pots, 12 cm (x 48)   86.40", 80);
        text(p, "Balance due   108.30", 120);
    };
    draw(page, base);

    struct Case {
        const char* what;
        bool same;
        std::function<void(QPainter&)> paint;
    } cases[] = {
        {"the same page", true, base},
        {"drawn without anti-aliasing", true,
         [&](QPainter& p) {
             p.drawRect(10, 10, 380, 280);
             text(p, "Seed trays, 40 cells (x 20)   118.40", 60, false, false);
             text(p, "Terracotta pots, 12 cm (x 48)   86.40", 80, false, false);
             text(p, "Balance due   108.30", 120, false, false);
         }},
        {"a word missing", false,
         [&](QPainter& p) {
             p.drawRect(10, 10, 380, 280);
             text(p, "Seed trays, 40 cells (x 20)", 60);
             text(p, "Terracotta pots, 12 cm (x 48)   86.40", 80);
             text(p, "Balance due   108.30", 120);
         }},
        {"a line moved down by a line", false,
         [&](QPainter& p) {
             p.drawRect(10, 10, 380, 280);
             text(p, "Seed trays, 40 cells (x 20)   118.40", 60);
             text(p, "Terracotta pots, 12 cm (x 48)   86.40", 80);
             text(p, "Balance due   108.30", 140);
         }},
        {"the box missing", false,
         [&](QPainter& p) {
             text(p, "Seed trays, 40 cells (x 20)   118.40", 60);
             text(p, "Terracotta pots, 12 cm (x 48)   86.40", 80);
             text(p, "Balance due   108.30", 120);
         }},
        {"a line in bold", false,
         [&](QPainter& p) {
             p.drawRect(10, 10, 380, 280);
             text(p, "Seed trays, 40 cells (x 20)   118.40", 60, true);
             text(p, "Terracotta pots, 12 cm (x 48)   86.40", 80);
             text(p, "Balance due   108.30", 120);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage other(400, 300, QImage::Format_Grayscale8);
        other.fill(255);
        draw(other, c.paint);
        const PageComparison result = ComparePages(other, page);
        EXPECT_EQ(result.same, c.same) << result.why;
    }
}

}  // namespace
}  // namespace tp::testing
