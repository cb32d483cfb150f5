#include <gtest/gtest.h>

#include "pdf/pdf_tools.h"
#include "pdf/writer.h"

namespace tp::pdf {
namespace {

using tools::Quote;
using tools::RunTool;
using tools::ScratchDir;

const Face& Arial() {
    return FontLibrary::Instance().Match({"Arial", 400, false});
}

TEST(PdfWriter, PageOfTextAndBoxesIsValidAndGivesItsTextBack) {
    ScratchDir dir;
    const std::string path = dir.File("page.pdf");
    Writer writer(FileSink(path), "Ledger", "tests");
    writer.BeginPage(595, 842);
    writer.SetStrokeColor({0, 0, 0});
    writer.Rectangle(50, 50, 200, 30);
    writer.Stroke();
    writer.SetFillColor({200, 200, 200});
    writer.Rectangle(50, 100, 200, 30);
    writer.Fill(FillRule::NonZero);
    writer.Text(60, 70, Arial(), 12, 1, U"Opening balance (carried)", {0, 0, 0});
    writer.Text(60, 120, Arial(), 12, 1, U"Closing balance \\ 12", {0, 0, 128});
    writer.EndPage();
    ASSERT_TRUE(writer.Close()) << writer.Error();

    const auto check = RunTool("qpdf --check " + Quote(path));
    EXPECT_EQ(check.status, 0) << check.output;
    const auto text = RunTool("pdftotext -layout " + Quote(path) + " -");
    EXPECT_NE(text.output.find("Opening balance (carried)"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Closing balance \\ 12"), std::string::npos) << text.output;
}

}  // namespace
}  // namespace tp::pdf
