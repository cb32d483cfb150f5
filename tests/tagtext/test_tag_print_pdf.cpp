#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "tagtext/tag_print_fixture.h"

namespace tp::testing {
namespace {

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

struct Word {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The first word `text` of a PDF as pdftotext places it, in points from the page's top-left.
std::optional<Word> FindWord(const std::string& pdf, const std::string& text) {
    const std::string xml = Shell("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
        "yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (std::sregex_iterator it(xml.begin(), xml.end(), word), end; it != end; ++it) {
        if ((*it)[5] == text)
            return Word{std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                        std::stod((*it)[4])};
    }
    return std::nullopt;
}

bool HaveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The worked example printed on a virtual printer of 300 ppi: the PDF it writes shows the text
// and the box where the tags put them.
TEST_F(TagPrintTest, WorkedExampleOnAVirtualPrinter) {
    if (!HaveTool("pdftotext") || !HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
    env.AddPrinter("Virt300", 300, 215.9, 279.4, 6.35, true, "out/%n.pdf");  // 75-pixel margins
    SetPrintDefault("Virt300");
    PrinterInit();
    job = TTagPrint::New("",
                         "<t>Page No. 1\r\n\r\n<f5>QUARTERLY SALES\r\n\r\n\r\n"
                         "<b 0,0.9,0.2,7.4,1,,>Region<f1,p900>Amount\r\n"
                         "North<f1,p900>120.00\r\nSouth<f1,p900>95.50\r\n"
                         "West<f1,p900>88.25<e>\r\n<end>\r\n",
                         DemoFontTable());
    ASSERT_TRUE(job->Activate());
    const std::string pdf = env.WorkDir() + "/out/Report.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // The job tells where it went as its device told when the document ended.
    EXPECT_EQ(job->cPrinterUsed, "Virt300");
    EXPECT_EQ(job->cOutput, pdf);

    // 250 and 900 device pixels right of the printable area's edge, which is 75 pixels in.
    auto region = FindWord(pdf, "Region");
    auto amount = FindWord(pdf, "Amount");
    auto sales = FindWord(pdf, "QUARTERLY");
    ASSERT_TRUE(region && amount && sales);
    EXPECT_NEAR(region->xMin, (75 + 250) * 72.0 / 300, 1.5);
    EXPECT_NEAR(amount->xMin, (75 + 900) * 72.0 / 300, 1.5);
    EXPECT_NEAR(sales->xMin, (75 + 250) * 72.0 / 300, 1.5);
    // Font 5 of the table is 14-point bold: its capitals stand taller than the 12-point
    // Courier New of "Region" and the 11-point Times of "Amount".
    EXPECT_GT(sales->yMax - sales->yMin, region->yMax - region->yMin);
    const std::string fonts = Shell("pdffonts '" + pdf + "' 2>/dev/null");
    EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;

    // The box, on the page rendered at 100 dots per inch: 0.9 to 7.4 inches across and 1.3 to
    // 2.0 inches down from the paper's corner.
    const std::string png = env.WorkDir() + "/page";
    Shell("pdftoppm -r 100 -gray -png -singlefile '" + pdf + "' '" + png + "'");
    QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    auto dark = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (qGray(page.pixel(x + dx, y + dy)) < 128) return true;
        return false;
    };
    EXPECT_TRUE(dark(90, 165));    // left edge
    EXPECT_TRUE(dark(740, 165));   // right edge
    EXPECT_TRUE(dark(600, 130));   // top edge
    EXPECT_TRUE(dark(600, 200));   // bottom edge
    EXPECT_FALSE(dark(600, 165));  // inside, right of the texts
    EXPECT_FALSE(dark(80, 165));   // outside
    EXPECT_FALSE(dark(600, 120));
    EXPECT_FALSE(dark(600, 210));
}

}  // namespace
}  // namespace tp::testing
