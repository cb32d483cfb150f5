#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>

#include "device/dc.h"
#include "device/drawing_objects.h"
#include "printer/printer_selection.h"
#include "printers/printer_list.h"
#include "support/scoped_env.h"

namespace tp {
namespace {

namespace fs = std::filesystem;

std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;  // points from the paper's top-left corner
};

// The words of a PDF with their boxes, as pdftotext reads them back.
std::vector<Word> WordsOf(const std::string& pdf) {
    const std::string html = Run("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word);
         it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        words.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
    return words;
}

std::map<std::string, std::string> InfoOf(const std::string& pdf) {
    std::map<std::string, std::string> info;
    const std::string text = Run("pdfinfo '" + pdf + "' 2>/dev/null");
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            const std::size_t value = line.find_first_not_of(' ', colon + 1);
            info[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return info;
}

// Private printers.ini, system directory and working directory; no spooler to reach.
class PrinterContextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root = dir_.path().toStdString();
        fs::create_directories(root + "/sys");
        fs::create_directories(root + "/work");
        env_.Set("TAGPRINT_SYSDIR", root + "/sys");
        env_.Set("TAGPRINT_PRINTERS", root + "/printers.ini");
        env_.Set("CUPS_SERVER", root + "/no-spooler.sock");
        env_.Set("TEMP", root);
        std::ofstream(root + "/printers.ini")
            << "[Laser600]\nResolution=600\nPaperWidth=215.9\nPaperHeight=279.4\n"
               "MarginLeft=4.2333\nMarginTop=4.2333\nMarginRight=4.2333\nMarginBottom=4.2333\n"
               "Output=out/%n.pdf\n"
               "[Jet300]\nResolution=300\nPaperWidth=210\nPaperHeight=297\n"
               "MarginLeft=6.35\nMarginTop=12.7\nMarginRight=6.35\nMarginBottom=6.35\n"
               "Output=" +
                   root + "/blocker/%n.pdf\n";
        std::ofstream(root + "/blocker") << "a file where the output directory would be";
        previousDir_ = fs::current_path();
        fs::current_path(root + "/work");
    }
    void TearDown() override { fs::current_path(previousDir_); }
    static PrinterSelection Select(const std::string& name) {
        PrinterSelection selection;
        selection.name = name;
        return selection;
    }

    std::string root;

  private:
    QTemporaryDir dir_;
    fs::path previousDir_;
    testing::ScopedEnv env_;
};

TEST_F(PrinterContextTest, VirtualPrinterGeometryFollowsTheDeviceMode) {
    struct Case {
        const char* name;
        Orientation orientation;
        int paperSize, paperWidth, paperLength;
        int horzRes, vertRes, offsetX, offsetY;
    };
    const Case cases[] = {
        {"as defined", Orientation::Portrait, 0, 0, 0, 4900, 6400, 100, 100},
        {"landscape", Orientation::Landscape, 0, 0, 0, 6400, 4900, 100, 100},
        {"user paper 100 x 150 mm", Orientation::Portrait, 256, 1000, 1500, 2162, 3343, 100, 100},
        {"A4 by its paper number", Orientation::Portrait, 9, 0, 0, 4761, 6816, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterSelection selection = Select("Laser600");
        selection.devMode.orientation = c.orientation;
        selection.devMode.paperSize = c.paperSize;
        selection.devMode.paperWidth = c.paperWidth;
        selection.devMode.paperLength = c.paperLength;
        const HDC dc = CreatePrinterDC(selection);
        ASSERT_TRUE(dc);
        EXPECT_EQ(dc->kind(), DeviceContext::Kind::Printer);
        EXPECT_EQ(dc->GetDeviceCaps(HORZRES), c.horzRes);
        EXPECT_EQ(dc->GetDeviceCaps(VERTRES), c.vertRes);
        EXPECT_EQ(dc->PrnOffset(), QPoint(c.offsetX, c.offsetY));
        EXPECT_EQ(dc->GetDeviceCaps(LOGPIXELSX), 600);
    }
}

TEST_F(PrinterContextTest, UnknownPrinterGivesNoContext) {
    EXPECT_FALSE(CreatePrinterDC(Select("No such printer")));
    EXPECT_FALSE(CreatePrinterDC(Select("")));
}

TEST_F(PrinterContextTest, DocumentBecomesAPdfWithTheRightPagesAndTextPlaces) {
    const HDC dc = CreatePrinterDC(Select("Laser600"));
    ASSERT_TRUE(dc);
    auto font = TFont::New("ARIAL", 0, -12, dc.get());
    EXPECT_FALSE(dc->StartPage());  // no document yet
    ASSERT_TRUE(dc->StartDoc("Quarterly"));
    EXPECT_FALSE(dc->StartDoc("Quarterly"));  // one document at a time
    EXPECT_EQ(dc->surface(), nullptr);        // no page open yet
    ASSERT_TRUE(dc->StartPage());
    font->Activate(*dc);
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(600, 1200, "Alpha");  // one inch down, two across the printable area
    dc->Rectangle(3000, 600, 3600, 2400);
    font->DeActivate(*dc);
    EXPECT_TRUE(dc->EndPage());
    EXPECT_EQ(dc->surface(), nullptr);
    dc->TextOut(0, 0, "Lost");  // between pages: drawn nowhere
    ASSERT_TRUE(dc->StartPage());
    font->Activate(*dc);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextAlign(TextAlign::Right);
    dc->TextOut(0, 4900, "Omega");  // right against the printable area's right edge
    EXPECT_TRUE(dc->EndPage());
    ASSERT_TRUE(dc->EndDoc());
    EXPECT_FALSE(dc->EndDoc());

    const std::string pdf = root + "/work/out/Quarterly.pdf";
    EXPECT_EQ(dc->OutputDescription(), pdf);
    ASSERT_TRUE(fs::exists(pdf));
    const auto info = InfoOf(pdf);
    EXPECT_EQ(info.at("Pages"), "2");
    EXPECT_NE(info.at("Page size").find("612 x 792 pts"), std::string::npos)
        << info.at("Page size");
    EXPECT_EQ(info.at("Title"), "Quarterly");

    const auto words = WordsOf(pdf);
    ASSERT_EQ(words.size(), 2u);
    constexpr double kPt = 72.0 / 600;  // points per printer pixel
    const double ascent = dc->FontAscent(font->hFont());
    EXPECT_EQ(words[0].text, "Alpha");
    EXPECT_NEAR(words[0].xMin, (100 + 1200) * kPt, 1.5);
    // pdftotext boxes words by the font's ascent and descent, from the baseline.
    EXPECT_NEAR(words[0].yMax - (words[0].yMax - words[0].yMin) * 0.2, (100 + 600 + ascent) * kPt,
                3);
    EXPECT_NEAR(words[0].yMin, (100 + 600) * kPt, 3);
    EXPECT_EQ(words[1].text, "Omega");
    EXPECT_NEAR(words[1].xMax, (100 + 4900) * kPt, 1.5);
    EXPECT_NEAR(words[1].yMin, 100 * kPt, 3);
}

TEST_F(PrinterContextTest, DocumentNameIsCutTo31Characters) {
    const HDC dc = CreatePrinterDC(Select("Laser600"));
    ASSERT_TRUE(dc);
    ASSERT_TRUE(dc->StartDoc("A report name far longer than thirty-one characters"));
    ASSERT_TRUE(dc->StartPage());
    ASSERT_TRUE(dc->EndPage());
    ASSERT_TRUE(dc->EndDoc());
    EXPECT_EQ(dc->OutputDescription(), root + "/work/out/A report name far longer than t.pdf");
    EXPECT_TRUE(fs::exists(dc->OutputDescription()));
}

TEST_F(PrinterContextTest, DocumentThatCannotBeWrittenIsNotStarted) {
    const HDC dc = CreatePrinterDC(Select("Jet300"));
    ASSERT_TRUE(dc);
    EXPECT_FALSE(dc->StartDoc("Report"));
    EXPECT_FALSE(dc->StartPage());
    EXPECT_EQ(dc->surface(), nullptr);
    EXPECT_FALSE(dc->EndDoc());
    EXPECT_EQ(dc->OutputDescription(), "");
}

// A document that could not be started or written says why as a failure naming its output, the
// step and errno; the message is that failure's text.
TEST_F(PrinterContextTest, ADocumentThatFailedSaysWhyByItsOutput) {
    PrinterSelection full = Select("Laser600");
    full.outputFile = "/dev/full";
    struct Case {
        const char* what;
        PrinterSelection selection;
        bool started;
        Failure failure;
        std::string message;
    } cases[] = {
        {"an output directory that is a file", Select("Jet300"), false,
         Failure{root + "/blocker/Report.pdf", ENOTDIR, Failure::Step::Create},
         "cannot create " + root + "/blocker/Report.pdf: Not a directory"},
        {"a full device", full, true, Failure{"/dev/full", ENOSPC, Failure::Step::Write},
         "cannot write /dev/full: No space left on device (the disk is full)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HDC dc = CreatePrinterDC(c.selection);
        ASSERT_TRUE(dc);
        EXPECT_EQ(dc->LastFailure(), std::nullopt);
        EXPECT_EQ(dc->StartDoc("Report"), c.started);
        if (c.started) {
            ASSERT_TRUE(dc->StartPage());
            dc->TextOut(100, 100, "a page the device cannot take");
            ASSERT_TRUE(dc->EndPage());
            EXPECT_FALSE(dc->EndDoc());
        }
        EXPECT_EQ(dc->LastFailure(), c.failure);
        EXPECT_EQ(dc->LastError(), c.message);
    }
}

// Blanks that end a left-aligned text show nothing, so the document leaves them out: drawn with
// or without them it is the same file. Where they show (underlined, on an opaque background) or
// place the text (aligned right), they are written.
TEST_F(PrinterContextTest, TrailingBlanksAreWrittenOnlyWhereTheyShow) {
    struct Case {
        const char* what;
        bool underline;
        int bkMode;
        TextAlign align;
        bool sameFile;
    } cases[] = {
        {"left, transparent", false, TRANSPARENT, TextAlign::Left, true},
        {"underlined", true, TRANSPARENT, TextAlign::Left, false},
        {"on an opaque background", false, OPAQUE, TextAlign::Left, false},
        {"aligned right", false, TRANSPARENT, TextAlign::Right, false},
    };
    auto document = [this](const Case& c, const std::string& text, const std::string& name) {
        const HDC dc = CreatePrinterDC(Select("Laser600"));
        if (!dc || !dc->StartDoc("Blanks") || !dc->StartPage()) return std::string();
        TFont::Options options;
        options.underline = c.underline;
        auto font = TFont::New("ARIAL", 0, -12, options, dc.get());
        font->Activate(*dc);
        dc->SetBkMode(c.bkMode);
        dc->SetTextAlign(c.align);
        dc->TextOut(600, 2400, text);
        dc->TextOut(800, 2400, "      ");  // nothing but blanks
        font->DeActivate(*dc);
        if (!dc->EndPage() || !dc->EndDoc()) return std::string();
        const std::string path = root + "/" + name;
        fs::rename(dc->OutputDescription(), path);
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string padded = document(c, "Amount due   ", "padded.pdf");
        const std::string trimmed = document(c, "Amount due", "trimmed.pdf");
        ASSERT_FALSE(padded.empty());
        ASSERT_FALSE(trimmed.empty());
        EXPECT_EQ(padded == trimmed, c.sameFile);
        const auto words = WordsOf(root + "/padded.pdf");
        ASSERT_EQ(words.size(), 2u);
        EXPECT_EQ(words[0].text + " " + words[1].text, "Amount due");
    }
}

// A cell's clip is written only where the text's glyphs reach past it: one that cuts nothing
// shows nothing. The glyphs' outlines decide, not their advances.
TEST_F(PrinterContextTest, ACellIsClippedOnlyWhereItsTextReachesPastIt) {
    struct Case {
        const char* what;
        std::string text;
        double right;  // the cell's right edge, device pixels
        bool clipped;
    } cases[] = {
        {"well inside", "12.50", 3000, false},
        {"wider than the cell", "A text far wider than its narrow cell", 1500, true},
        {"beyond the font's own face",
         "Stra\xdf"
         "e",
         3000, true},  // not ASCII: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HDC dc = CreatePrinterDC(Select("Laser600"));
        ASSERT_TRUE(dc);
        ASSERT_TRUE(dc->StartDoc("Cells"));
        ASSERT_TRUE(dc->StartPage());
        auto font = TFont::New("ARIAL", 0, -10, dc.get());
        font->Activate(*dc);
        dc->SetBkMode(TRANSPARENT);
        dc->ExtTextOut(600, 1200, QRectF(QPointF(1200, 600), QPointF(c.right, 700)), c.text);
        font->DeActivate(*dc);
        ASSERT_TRUE(dc->EndPage());
        ASSERT_TRUE(dc->EndDoc());
        const std::string plain = root + "/plain.pdf";
        tp::Run("qpdf --qdf --object-streams=disable '" + dc->OutputDescription() + "' '" + plain +
                "'");
        std::ifstream in(plain, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), {});
        ASSERT_NE(content.find("Tj"), std::string::npos);
        EXPECT_EQ(content.find("W n") != std::string::npos, c.clipped);
    }
}

TEST_F(PrinterContextTest, ResetAppliesTheSelectionsChangedOrientation) {
    PrinterSelection& selection = CurrentSelection();
    selection = Select("Jet300");
    const HDC dc = CreatePrinterDC(selection);
    ASSERT_TRUE(dc);
    const int across = dc->GetDeviceCaps(HORZRES);
    const int down = dc->GetDeviceCaps(VERTRES);
    EXPECT_EQ(dc->PrnOffset(), QPoint(75, 150));
    PrnLandscape();
    EXPECT_EQ(dc->GetDeviceCaps(HORZRES), across);  // not until reset
    EXPECT_TRUE(dc->ResetDC(CurrentSelection()));
    EXPECT_EQ(dc->GetDeviceCaps(HORZRES), down);
    EXPECT_EQ(dc->GetDeviceCaps(VERTRES), across);
    EXPECT_EQ(dc->PrnOffset(), QPoint(150, 75));
}

TEST_F(PrinterContextTest, LandscapePdfPageLiesSideways) {
    PrinterSelection selection = Select("Laser600");
    selection.devMode.orientation = Orientation::Landscape;
    const HDC dc = CreatePrinterDC(selection);
    ASSERT_TRUE(dc);
    ASSERT_TRUE(dc->StartDoc("Wide"));
    ASSERT_TRUE(dc->StartPage());
    dc->SetBkMode(TRANSPARENT);
    dc->SelectFont(TFont::New("ARIAL", 0, -12, dc.get())->hFont());
    dc->TextOut(0, 6000, "Far");
    ASSERT_TRUE(dc->EndPage());
    ASSERT_TRUE(dc->EndDoc());
    const std::string pdf = dc->OutputDescription();
    EXPECT_NE(InfoOf(pdf).at("Page size").find("792 x 612 pts"), std::string::npos);
    const auto words = WordsOf(pdf);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_NEAR(words[0].xMin, (100 + 6000) * 72.0 / 600, 1.5);
}

}  // namespace
}  // namespace tp
