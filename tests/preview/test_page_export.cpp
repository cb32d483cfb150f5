// Writing recorded pages to PDF, PNG and SVG files.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>

#include "pages/page_export.h"
#include "preview/preview_print_p.h"
#include "preview_fixture.h"
#include "preview_widgets/export_dialog_p.h"
#include "support/page_images.h"

namespace tp::test {
namespace {

namespace fs = std::filesystem;

TEST(ExportNames, PagesNumberedAsTheOutputNameSays) {
    struct Case {
        const char* pattern;
        int page;
        bool several;
        const char* expected;
    };
    // A number goes in before the extension when there are several pages and the pattern has no
    // %d. A dot in a directory name or at the start of the file name begins no extension, so
    // "dir.v2/out" and ".hidden" get their number at the end. A doubled percent sign stands for
    // one.
    const Case cases[] = {
        {"page-%d.png", 2, true, "page-2.png"}, {"page-%d.png", 2, false, "page-2.png"},
        {"p%03d.svg", 7, true, "p007.svg"},     {"p%3d.svg", 7, true, "p  7.svg"},
        {"out.png", 3, true, "out-3.png"},  // several pages and no %d: before the extension
        {"out.png", 3, false, "out.png"},       {"dir.v2/out", 3, true, "dir.v2/out-3"},
        {".hidden", 3, true, ".hidden-3"},      {"100%%-%d.png", 4, true, "100%-4.png"},
        {"a%db%d.png", 5, true, "a5b5.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExportFileName(c.pattern, c.page, c.several), c.expected) << c.pattern;
    }
    // Besides %% and %d, with or without a width, a percent sign is refused: another letter, a
    // flag such as the minus, or nothing after it.
    for (const char* refused : {"page-%s.png", "page-%", "%x%d.png", "%-3d.png"}) {
        EXPECT_THROW(ExportFileName(refused, 1, true), ExportError) << refused;
    }
}

TEST(ExportNames, FormatsAndRanges) {
    EXPECT_EQ(ExportFormatNamed("PNG"), ExportFormat::Png);
    EXPECT_EQ(ExportFormatNamed("svg"), ExportFormat::Svg);
    EXPECT_EQ(ExportFormatNamed("Pdf"), ExportFormat::Pdf);
    EXPECT_EQ(ExportFormatNamed("jpeg"), std::nullopt);
    EXPECT_EQ(ExportFormatNamed(""), std::nullopt);
    // The arguments are first page, last page and page count, with both ends included and counting
    // from 1. A range that leaves the job is not clipped: 4 to 6 of 5 pages gives no pages, not 4
    // and 5.
    EXPECT_EQ(PagesFromTo(2, 3, 5), (std::vector<int>{2, 3}));
    EXPECT_EQ(PagesFromTo(4, 4, 4), (std::vector<int>{4}));
    EXPECT_TRUE(PagesFromTo(0, 2, 5).empty());
    EXPECT_TRUE(PagesFromTo(3, 2, 5).empty());
    EXPECT_TRUE(PagesFromTo(4, 6, 5).empty());
}

class Export : public PreviewFixture {
  protected:
    // The base class goes first, because RecordJob needs the printer definitions and the
    // environment it sets up.
    void SetUp() override {
        PreviewFixture::SetUp();
        device = RecordJob(3);  // Letter at 150 pixels per inch, margins of 25 pixels
        files = *device->aMeta;
        frame = FrameOf(*device);
    }
    void TearDown() override {
        device->End();
        PreviewFixture::TearDown();
    }

    std::vector<std::string> Write(ExportFormat format, std::vector<int> pages,
                                   const std::string& output, int dpi = 150) {
        return ExportPages(files, frame,
                           {format, std::move(pages), root + "/" + output, dpi, "Export", {}});
    }

    // Returns standard output followed by standard error, waiting up to a minute. A program that
    // cannot be started gives an empty string too, so a caller expecting silence has to look for
    // the program first.
    static std::string Run(const QString& program, const QStringList& args) {
        QProcess process;
        process.start(program, args);
        process.waitForFinished(60000);
        return process.readAllStandardOutput().toStdString() +
               process.readAllStandardError().toStdString();
    }

    std::shared_ptr<TPrinter> device;
    std::vector<std::string> files;
    PaperFrame frame;
};

TEST_F(Export, TheSheetAndWhereThePagesLieOnIt) {
    EXPECT_EQ(frame.paper, QSize(1275, 1650));  // 215.9 by 279.4 millimetres
    // The margin of 4.2333 mm is 4.2333 / 25.4 * 150, or 25 pixels.
    EXPECT_EQ(frame.printable, QPoint(25, 25));
    EXPECT_EQ(frame.printableSize, QSize(device->nHorzRes(), device->nVertRes()));
    // Images cover the whole sheet, margins included, scaled from the printer's resolution: at 72
    // per inch the width is 1275 * 72 / 150 = 612.
    EXPECT_EQ(ExportImageSize(frame, 150), QSize(1275, 1650));
    EXPECT_EQ(ExportImageSize(frame, 300), QSize(2550, 3300));
    EXPECT_EQ(ExportImageSize(frame, 72), QSize(612, 792));
}

TEST_F(Export, PngPagesAtAChosenResolution) {
    const std::vector<std::string> written = Write(ExportFormat::Png, {2, 3}, "page-%d.png");
    ASSERT_EQ(written, (std::vector<std::string>{root + "/page-2.png", root + "/page-3.png"}));
    // Page n has a box from row 200 to 260 and column 40 to 40 + 20n of its printable area,
    // which starts 25 pixels into the sheet: the top edge of page 3's box reaches further.
    for (int page : {2, 3}) {
        SCOPED_TRACE(page);
        const QImage image(QString::fromStdString(written[static_cast<std::size_t>(page - 2)]));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(1275, 1650));
        // Qt keeps the resolution per metre, and 150 / 0.0254 = 5905.5 is rounded up.
        EXPECT_EQ(image.dotsPerMeterX(), 5906);  // 150 per inch
        // The pixel is given as column, then row. Page 2's box ends at column 80 and page 3's at
        // column 100, so column 60 is dark on both and column 90 on page 3 alone.
        EXPECT_LT(qGray(image.pixel(25 + 60, 25 + 200)), 128);
        EXPECT_EQ(qGray(image.pixel(25 + 90, 25 + 200)) < 128, page == 3);
        EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));  // the margin stays white
    }
    // At half the resolution, half the pixels each way.
    const auto half = Write(ExportFormat::Png, {1}, "small.png", 75);
    // 1275 / 2 = 637.5 is rounded up to 638.
    EXPECT_EQ(QImage(QString::fromStdString(half[0])).size(), QSize(638, 825));
}

// What a page exported as an image shows is what the printer's PDF of the same page shows.
TEST_F(Export, PngPagesMatchThePrintedDocument) {
    if (!testing::HavePdfRenderer()) GTEST_SKIP() << "no pdftoppm";
    PrintPreviewPages(*device, files, nullptr, preview::PrintOption::All, 1, 3);
    std::vector<std::string> pdfs;
    // The printer definition makes up the file name from a pattern, so the directory is listed
    // instead; all three pages must be in one PDF.
    for (const auto& entry : fs::directory_iterator(root + "/out")) pdfs.push_back(entry.path());
    ASSERT_EQ(pdfs.size(), 1u);
    const std::vector<QImage> printed = testing::RenderPdfPages(pdfs[0], 100, 3);
    ASSERT_EQ(printed.size(), 3u);
    const auto written = Write(ExportFormat::Png, {2, 3}, "page-%d.png", 100);
    ASSERT_EQ(written.size(), 2u);
    for (int page : {2, 3}) {
        SCOPED_TRACE(page);
        const QImage exported =
            QImage(QString::fromStdString(written[static_cast<std::size_t>(page - 2)]))
                .convertToFormat(QImage::Format_Grayscale8);
        // The two lists are offset differently: the PDF gives all three pages, while the export
        // starts at page 2. Page 3 is therefore printed[2] but written[1].
        const testing::PageComparison same = testing::ComparePages(
            exported, printed[static_cast<std::size_t>(page - 1)], testing::kOtherRenderer);
        EXPECT_TRUE(same.same) << same.why;
    }
    // The same comparison tells pages apart.
    EXPECT_FALSE(
        testing::ComparePages(
            QImage(QString::fromStdString(written[0])).convertToFormat(QImage::Format_Grayscale8),
            printed[2], testing::kOtherRenderer)
            .same);
}

TEST_F(Export, SvgPagesOnTheWholeSheet) {
    // With two pages and no %d in the name, the files are numbered before the extension.
    const std::vector<std::string> written = Write(ExportFormat::Svg, {1, 2}, "sheet.svg");
    ASSERT_EQ(written, (std::vector<std::string>{root + "/sheet-1.svg", root + "/sheet-2.svg"}));
    const std::string svg = ReadFile(written[1]).value_or("");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("width=\"816\""), std::string::npos) << "215.9 mm at 96 per inch";
    EXPECT_NE(svg.find("Page 2"), std::string::npos);
    // The file is also drawn by an independent program where that is installed. It must print
    // nothing, and 11 inches at 96 per inch make the 1056 rows.
    if (!QStandardPaths::findExecutable("rsvg-convert").isEmpty()) {
        const std::string said =
            Run("rsvg-convert", {QString::fromStdString(written[1]), "-o",
                                 QString::fromStdString(root + "/rendered.png")});
        EXPECT_EQ(said, "");
        EXPECT_EQ(QImage(QString::fromStdString(root + "/rendered.png")).size(), QSize(816, 1056));
    }
}

TEST_F(Export, PdfOfTheChosenPagesInOneDocument) {
    // A PDF takes all chosen pages into one file, so its name stays unnumbered even for several
    // pages.
    const std::vector<std::string> written = Write(ExportFormat::Pdf, {2, 3}, "pages.pdf");
    ASSERT_EQ(written, (std::vector<std::string>{root + "/pages.pdf"}));
    const std::string info = Run("pdfinfo", {QString::fromStdString(written[0])});
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    // PDF sizes are in points, 72 per inch: 8.5 by 11 inches.
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
    const std::string text = Run("pdftotext", {QString::fromStdString(written[0]), "-"});
    const auto second = text.find("Page 2");
    const auto third = text.find("Page 3");
    EXPECT_NE(second, std::string::npos) << text;
    EXPECT_NE(third, std::string::npos) << text;
    EXPECT_LT(second, third);
    EXPECT_EQ(text.find("Page 1"), std::string::npos);
}

TEST_F(Export, RefusalsNameWhatIsWrongAndWriteNothingHalf) {
    struct Case {
        const char* name;
        ExportFormat format;
        std::vector<int> pages;
        std::string output;
        int dpi;
        // A part of the ExportError text that tells the user which value was refused.
        const char* said;
    };
    const Case cases[] = {
        {"a page not in the job", ExportFormat::Png, {2, 9}, "p%d.png", 150, "page 9 is not in"},
        {"no page", ExportFormat::Pdf, {}, "p.pdf", 150, "no page"},
        {"a resolution too low", ExportFormat::Png, {1}, "p.png", 5, "resolution 5"},
        {"a % that is not a page number", ExportFormat::Svg, {1}, "p%s.svg", 150, "%d"},
        {"a directory that is not there",
         ExportFormat::Png,
         {1},
         "nowhere/p.png",
         150,
         "nowhere/p.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Write(c.format, c.pages, c.output, c.dpi);
            ADD_FAILURE() << "written";
        } catch (const ExportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
    }
    // Page 2 of the first case is valid, yet it must not be there either: the page list is checked
    // before anything is written. This look at the directory has to come before the next export,
    // which does leave a file.
    for (const auto& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "sys" || name == "tmp") << "written: " << name;
    }

    // A page whose recording is gone: the pages before it are written whole, and it is named.
    fs::remove(files[1]);
    try {
        Write(ExportFormat::Png, {1, 2, 3}, "lost-%d.png");
        ADD_FAILURE() << "written";
    } catch (const ExportError& e) {
        EXPECT_NE(std::string(e.what()).find("page 2"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(QImage(QString::fromStdString(root + "/lost-1.png")).isNull());
    EXPECT_FALSE(fs::exists(root + "/lost-2.png"));
    EXPECT_FALSE(fs::exists(root + "/lost-3.png"));
}

using ExportFromWindow = PreviewFixture;

TEST_F(ExportFromWindow, TheDialogWritesTheChosenPages) {
    PreviewWindow* w = Open(RecordJob(3));
    ASSERT_NE(w, nullptr);
    // Moves to page 2, so that the label of the current-page choice can be told from its value on
    // page 1.
    w->NextPage();
    std::unique_ptr<ExportDialog> d = w->MakeExportDialog();
    // A PDF of every page, named after the document, to begin with.
    EXPECT_EQ(d->formatBox()->currentText(), "PDF document");
    EXPECT_TRUE(d->allPages()->isChecked());
    EXPECT_FALSE(d->firstPage()->isEnabled());
    EXPECT_FALSE(d->resolution()->isEnabled());
    EXPECT_EQ(d->fileName()->text(), "Preview test.pdf");
    EXPECT_EQ(d->currentPage()->text(), "C&urrent page (2)");
    // Images: the resolution counts, and the suggested name numbers the pages.
    d->formatBox()->setCurrentIndex(1);
    EXPECT_TRUE(d->resolution()->isEnabled());
    EXPECT_EQ(d->fileName()->text(), "Preview test-%d.png");
    // The page fields are enabled by choosing the range, not by the format.
    d->pageRange()->setChecked(true);
    EXPECT_TRUE(d->firstPage()->isEnabled());
    d->firstPage()->setValue(2);
    d->lastPage()->setValue(3);
    d->resolution()->setValue(75);
    d->fileName()->setText(QString::fromStdString(root + "/p-%d.png"));
    d->dialog()->show();
    // Called directly, as no modal loop is running. Success returns true, hides the dialog and
    // leaves the paths in written().
    EXPECT_TRUE(d->Export());
    EXPECT_FALSE(d->dialog()->isVisible());
    EXPECT_EQ(d->written(), (std::vector<std::string>{root + "/p-2.png", root + "/p-3.png"}));
    EXPECT_EQ(QImage(QString::fromStdString(root + "/p-3.png")).size(), QSize(638, 825));
    EXPECT_FALSE(fs::exists(root + "/p-1.png"));
}

TEST_F(ExportFromWindow, ARefusalIsSaidAndTheDialogStays) {
    PreviewWindow* w = Open(RecordJob(2));
    ASSERT_NE(w, nullptr);
    std::unique_ptr<ExportDialog> d = w->MakeExportDialog();
    d->fileName()->setText(QString::fromStdString(root + "/missing/out.pdf"));
    d->dialog()->show();
    // The error does not escape as an exception: Export returns false, logs an alert naming the
    // path and keeps the dialog open for another try. The missing directory is not created.
    EXPECT_FALSE(d->Export());
    EXPECT_TRUE(d->dialog()->isVisible());
    // Fatal if it fails, because back() on an empty log is undefined.
    ASSERT_FALSE(MessageLog().empty());
    EXPECT_EQ(MessageLog().back().kind, MessageKind::Alert);
    EXPECT_NE(MessageLog().back().text.find("missing/out.pdf"), std::string::npos)
        << MessageLog().back().text;
    EXPECT_FALSE(fs::exists(root + "/missing"));
}

TEST_F(ExportFromWindow, CtrlSAsksAndWrites) {
    PreviewWindow* w = Open(RecordJob(2));
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_EQ(w->viewerItems().exportPages->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    PushAnswer(Answer::Cancel);
    const QString before = w->statusText();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(fs::exists(root + "/Preview test.pdf"));
    EXPECT_EQ(w->statusText(), before);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(fs::exists(root + "/Preview test.pdf"));
    // The status bar says where the pages went.
    EXPECT_EQ(w->statusText().toStdString(), "  Exported to " + root + "/Preview test.pdf");
}

}  // namespace
}  // namespace tp::test
