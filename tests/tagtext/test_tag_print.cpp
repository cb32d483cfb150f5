#include <gtest/gtest.h>

#include <filesystem>

#include "tagtext/tag_print_fixture.h"

namespace tp::testing {
namespace {

std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// The first call that said `text` (trailing blanks aside); a failure when there is none.
SurfaceDevice::SayCall FindSay(const SurfaceDevice& device, const std::string& text) {
    for (const auto& s : device.says)
        if (s.text == text) return s;
    ADD_FAILURE() << "\"" << text << "\" was not printed";
    return {};
}

// The worked example of the tagged text format, on a 300 ppi page with MultPoint 1 and no
// graphics corrections.
TEST_F(TagPrintTest, WorkedExample) {
    auto device = Print(Lines({
        "<t>Page No. 1",
        "",
        "<f5>QUARTERLY SALES",
        "",
        "",
        "<b 0,0.9,0.2,7.4,1,,>Region<f1,p900>Amount",
        "North<f1,p900>120.00",
        "South<f1,p900>95.50",
        "West<f1,p900>88.25<e>",
        "<end>",
        "Not printed",
    }));
    ASSERT_TRUE(activated);
    EXPECT_EQ(device->pages, 1);
    EXPECT_TRUE(device->ended);
    EXPECT_EQ(device->Texts(1),
              (std::vector<std::string>{"Page No. 1", "QUARTERLY SALES", "Region", "Amount",
                                        "North", "120.00", "South", "95.50", "West", "88.25"}));

    const auto pageNo = FindSay(*device, "Page No. 1");
    // Before the first font tag lines start at the report column's x: the 76-character column of
    // the 12-point base font, 22 pixels a character, centred between the margins of 0.15 inch
    // (45 pixels) and 0.2 inch (60) of the 2400 pixels across: 45 + INT((2295 - 1672) / 2).
    EXPECT_EQ(pageNo.col, 356);
    EXPECT_EQ(pageNo.face, "COURIER NEW");  // "PrintFontN" defaults to "T"

    const auto title = FindSay(*device, "QUARTERLY SALES");
    EXPECT_EQ(title.col, 250);
    EXPECT_EQ(title.face, "ARIAL");  // font 5 of the table
    EXPECT_TRUE(title.bold);

    const auto region = FindSay(*device, "Region");
    const auto amount = FindSay(*device, "Amount");
    EXPECT_EQ(region.col, 250);
    EXPECT_EQ(region.face, "COURIER NEW");
    EXPECT_EQ(amount.col, 900);
    EXPECT_EQ(amount.face, "TIMES NEW ROMAN");
    EXPECT_EQ(amount.row, region.row);
    const double lineHeight = FindSay(*device, "North").row - region.row;
    EXPECT_GT(lineHeight, 0);
    EXPECT_DOUBLE_EQ(region.row - pageNo.row, 5 * lineHeight);

    // The same on the surface: texts where they were said, in their fonts.
    auto texts = device->Items(1, "text");
    auto regionText = std::find_if(texts.begin(), texts.end(),
                                   [](const SurfaceItem& i) { return i.text == "Region"; });
    ASSERT_NE(regionText, texts.end());
    EXPECT_NEAR(regionText->from.x(), 250, 1);

    // The box: 0.9 to 7.4 inches across, 1.3 to 2.0 down from the paper's corner; the printable
    // area starts a quarter inch (75 pixels) in.
    auto rects = device->Items(1, "rect");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].rect.left(), 0.9 * 300 - 75, 1);
    EXPECT_NEAR(rects[0].rect.right(), 7.4 * 300 - 75, 1);
    EXPECT_NEAR(rects[0].rect.top(), 1.3 * 300 - 75, 1);
    EXPECT_NEAR(rects[0].rect.bottom(), 2.0 * 300 - 75, 1);
}

// The page graphics example with a vertical correction of 0.05 inch (graphics up) and a
// horizontal one of -0.02 (graphics left).
TEST_F(TagPrintTest, GraphicsWithCorrections) {
    Settings(
        "MultPoint=1\r\nLpt1=F\r\nBoxCor=0.05\r\nBoxCorPol=-\r\nBoxCorH=0.02\r\n"
        "BoxCorPolH=+\r\n");
    auto device = Print(Lines({
        "<t>",
        "",
        "<g 0,0.5,0.3,1.5,1,,logo.bmp>",
        "",
        "",
        "<c 0,1,0.2,7.5,1,,>",
        "",
        "",
        "",
        "",
        "",
        "<l 0,4,0.5,4,1,,>",
    }));
    EXPECT_DOUBLE_EQ(job->nBoxCor, 0.05);
    EXPECT_DOUBLE_EQ(job->nBoxCorH, -0.02);
    auto px = [](double inches) { return inches * 300 - 75; };

    auto rects = device->Items(1, "rect");
    ASSERT_EQ(rects.size(), 2u);  // the outline, then the grey fill inside it
    EXPECT_NEAR(rects[0].rect.left(), px(0.98), 1);
    EXPECT_NEAR(rects[0].rect.top(), px(1.25), 1);
    EXPECT_NEAR(rects[0].rect.right(), px(7.48), 1);
    EXPECT_NEAR(rects[0].rect.bottom(), px(1.45), 1);
    EXPECT_NEAR(rects[1].rect.left(), px(0.99), 1);
    EXPECT_NEAR(rects[1].rect.top(), px(1.26), 1);
    EXPECT_NEAR(rects[1].rect.right(), px(7.47), 1);
    EXPECT_NEAR(rects[1].rect.bottom(), px(1.44), 1);
    EXPECT_EQ(rects[1].brushColor(), 12632256u);  // the report's light grey

    auto lines = device->Items(1, "line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].from.x(), px(3.98), 1);
    EXPECT_NEAR(lines[0].from.y(), px(2.25), 1);
    EXPECT_NEAR(lines[0].to.y(), px(2.75), 1);

    ASSERT_EQ(device->bitmaps.size(), 1u);
    const auto& bitmap = device->bitmaps[0];
    EXPECT_EQ(bitmap.name, "LOGO.BMP");
    EXPECT_NEAR(bitmap.col, px(0.48), 1e-6);
    EXPECT_NEAR(bitmap.row, px(0.75), 1e-6);
    EXPECT_NEAR(bitmap.width, 1.48 * 300, 1e-6);
    EXPECT_NEAR(bitmap.height, 1.76 * 300, 1e-6);
}

TEST_F(TagPrintTest, GraphicsAreDrawnOnTheirOwnPage) {
    auto device = Print(
        Lines({"<t>Page No. 1", "one", "two", "three", "Page No. 2<b 0,1,0.2,2,1,,>", "four"}));
    ASSERT_EQ(device->pages, 2);
    EXPECT_TRUE(device->Items(1, "rect").empty());
    EXPECT_EQ(device->Items(2, "rect").size(), 1u);
    EXPECT_EQ(job->nPage, 2);
}

TEST_F(TagPrintTest, GraphicTagsWithoutTheMarkerAreRemovedButNotDrawn) {
    auto device = Print(Lines({"Boxed<b 0,1,0.2,2,1,,> text"}));
    EXPECT_EQ(device->Texts(1), std::vector<std::string>{"Boxed text"});
    EXPECT_TRUE(device->Items(1, "rect").empty());
}

TEST_F(TagPrintTest, PageNoLines) {
    const std::string at89 = std::string(88, ' ') + "Page No. 2";
    const std::string at90 = std::string(89, ' ') + "Page No. 2";
    struct Case {
        const char* name;
        std::string text;
        int pages;
    } cases[] = {
        {"lines 2 and 3 never break", Lines({"Page No. 1", "Page No. 1a", "Page No. 1b", "x"}), 1},
        {"line 4 breaks", Lines({"Page No. 1", "a", "b", "Page No. 2", "c"}), 2},
        // A font tag makes the lines 250 characters wide, so these long ones stay whole.
        {"position 89 breaks", Lines({"<f0>a", "b", "c", at89}), 2},
        {"position 90 does not", Lines({"<f0>a", "b", "c", at90}), 1},
        {"a wrapped line can break", Lines({"a", "b", "c", at89}), 2},
        {"after <end> nothing breaks", Lines({"a", "b", "end<end>", "Page No. 2", "c"}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Print(c.text)->pages, c.pages);
    }
}

TEST_F(TagPrintTest, BlankLinesAfterEverySixtiethLineAreSkipped) {
    std::string text;
    for (int n = 1; n <= 60; ++n) text += "line " + std::to_string(n) + "\r\n";
    text += "\r\n\r\n     \r\n\r\n\r\nPage No. 2\r\nafter\r\n";
    auto device = Print(text);
    ASSERT_EQ(device->pages, 2);
    EXPECT_EQ(device->Says(1).size(), 60u);
    EXPECT_EQ(device->Says(2).size(), 2u);  // no blank line printed before "Page No. 2"
    EXPECT_EQ(device->Texts(2), (std::vector<std::string>{"Page No. 2", "after"}));
    EXPECT_EQ(job->nFor, 60);
}

TEST_F(TagPrintTest, FontsCarryToLinesWithoutTags) {
    auto device = Print(Lines({"Heading", "<f3>Total", "Amount due", "Net<f2>10.00<f2,p600>EUR"}));
    const auto heading = FindSay(*device, "Heading");
    EXPECT_EQ(heading.face, "COURIER NEW");
    EXPECT_NE(heading.col, 250);
    const auto due = FindSay(*device, "Amount due");
    EXPECT_EQ(due.col, 250);
    EXPECT_EQ(due.face, "TIMES NEW ROMAN");
    EXPECT_TRUE(due.italic);  // font 3 of the table
    const auto eur = FindSay(*device, "EUR");
    EXPECT_EQ(eur.col, 600);
    EXPECT_TRUE(FindSay(*device, "10.00").bold);
    EXPECT_GT(FindSay(*device, "10.00").col, 250);  // right after "Net"
}

TEST_F(TagPrintTest, MultPointScalesPositions) {
    Settings("MultPoint=2.00\r\nLpt1=F\r\n");
    auto device = Print(Lines({"<f1,s12>x", "a<f1,p900>b"}));
    EXPECT_EQ(FindSay(*device, "            x").col, 500);
    EXPECT_EQ(FindSay(*device, "a").col, 500);
    EXPECT_EQ(FindSay(*device, "b").col, 1800);
}

// A job given calibration of its own (another printer's automatic values) uses them in place of
// the settings file's, switches to their printer, names it, and leaves the file as it was.
TEST_F(TagPrintTest, CalibrationOfItsOwnInPlaceOfTheSettings) {
    env.AddPrinter("Jet300", 300, 215.9, 279.4, 6.35);
    env.AddPrinter("Laser600", 600, 215.9, 279.4, 4.2333);
    SetPrintDefault("Jet300");
    PrinterInit();
    Settings("MultPoint=1\r\nLpt1=F\r\nPrinterSpecs=Jet300\r\nBoxCor=0.30\r\n");
    const std::string file = env.WorkDir() + "/MyApp.ini";
    const auto before = PrivateEnv::ReadText(file);

    std::string during;
    struct Probe : SurfaceDevice {
        using SurfaceDevice::SurfaceDevice;
        std::string* seen = nullptr;
        void StartPage() override {
            *seen = PrnGetName();
            SurfaceDevice::StartPage();
        }
    };
    auto device = std::make_shared<Probe>(Legal300());
    device->seen = &during;
    job = TTagPrint::New("", Lines({"<t>", "a<f1,p900>b <Printer>", "<b 0,1,0.2,2,1,,>"}),
                         DemoFontTable());
    job->oOutput = device;
    job->oCalibration = TTagPrint::Calibration{"Laser600", 2.0, -0.1, 0.02};
    ASSERT_TRUE(job->Activate());

    EXPECT_EQ(FindSay(*device, "b Laser600").col, 1800);
    EXPECT_EQ(during, "Laser600");
    EXPECT_DOUBLE_EQ(job->nBoxCor, -0.1);
    auto rects = device->Items(1, "rect");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].rect.left(), 1.02 * 300 - 75, 1);
    EXPECT_NEAR(rects[0].rect.top(), (0.5 + 3.0 / 6 - 0.2 + 0.1) * 300 - 75, 1);  // line 3
    EXPECT_EQ(PrivateEnv::ReadText(file), before);
    EXPECT_EQ(PrnGetName(), "Jet300");
}

TEST_F(TagPrintTest, EndTag) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> printed;
    } cases[] = {
        {"inside a piece", Lines({"a", "<f1>x<end>y<f2>z", "not printed"}), {"a", "x", "z"}},
        {"in a plain line", Lines({"a", "b<end>c", "not printed"}), {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Print(c.text)->Texts(1), c.printed);
    }
}

TEST_F(TagPrintTest, FontTagWithoutClosingBracket) {
    auto device = Print(Lines({"Total<f1,p900 120.00", "next line"}));
    EXPECT_EQ(device->Texts(1), (std::vector<std::string>{"Total", "next line"}));
    EXPECT_TRUE(Logged(MessageKind::Alert,
                       "Error: \">\" code missing at end of font spec.\r\nTotal<f1,p900 120.00"));
}

// Each font tag left open is kept as a parse failure naming the text, its line and the tag's
// column, so that an application can point at it; the alert said it as it always has.
TEST_F(TagPrintTest, FontTagsWithoutClosingBracketAreKeptWithLineAndColumn) {
    const std::string spool = env.WorkDir() + "/open.spl";
    PrivateEnv::WriteText(spool, "first\r\n<f2>x<f3 y\r\n");
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> spool;
        std::vector<Failure> failures;
    } cases[] = {
        {"a text given as such",
         Lines({"a", "Total<f1,p900 120.00", "b", "<f2>x<f3 y"}),
         {},
         {Failure::Parse("", 2, 6, "\">\" code missing at end of font spec"),
          Failure::Parse("", 4, 6, "\">\" code missing at end of font spec")}},
        {"a spool file",
         "",
         {spool},
         {Failure::Parse(spool, 2, 6, "\">\" code missing at end of font spec")}},
        {"tags that close", Lines({"<f1>a<f2>b"}), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Print(c.text, false, 0, c.spool);
        EXPECT_EQ(job->aTagFailures, c.failures);
        EXPECT_EQ(job->cFailure, "") << "the job printed the rest of its text";
    }
}

TEST_F(TagPrintTest, TextsWithoutFontTagsAreCutAt76) {
    std::string words;
    for (int i = 0; i < 20; ++i) words += "word" + std::to_string(i) + " ";
    auto device = Print(words + "\r\n");
    auto texts = device->Texts(1);
    ASSERT_EQ(texts.size(), 2u);
    // "word0 " to "word11 " fill 74 characters; "word12" would pass the 76th.
    EXPECT_TRUE(texts[0].starts_with("word0 word1 "));
    EXPECT_TRUE(texts[0].ends_with(" word11"));
    EXPECT_TRUE(texts[1].starts_with("word12 "));
    EXPECT_EQ(device->says[0].col, device->says[1].col);
}

TEST_F(TagPrintTest, LeftMarginPlacesTheColumn) {
    auto device = Print(Lines({"plain"}), false, 300);
    EXPECT_EQ(FindSay(*device, "plain").col, 300);
}

TEST_F(TagPrintTest, EmptyTextGivesOneEmptyPage) {
    auto device = Print("");
    EXPECT_EQ(device->pages, 1);
    EXPECT_TRUE(device->Texts(1).empty());
}

TEST_F(TagPrintTest, TextFileIsReadFromTheOemCodePage) {
    PrivateEnv::WriteText(env.WorkDir() + "/text.txt", "<f1>M\x81ller\r\n\x1A");
    auto device = std::make_shared<SurfaceDevice>(Legal300());
    job = TTagPrint::New(env.WorkDir() + "/text.txt");
    job->oOutput = device;
    job->Activate();
    EXPECT_EQ(device->Texts(1), std::vector<std::string>{"M\xC3\xBCller"});  // UTF-8 inside
    // A text given as such is printed instead of the file, unchanged.
    device = std::make_shared<SurfaceDevice>(Legal300());
    job = TTagPrint::New(env.WorkDir() + "/text.txt", "<f1>own\x81\r\n");
    job->oOutput = device;
    job->Activate();
    EXPECT_EQ(device->Texts(1), std::vector<std::string>{"own\x81"});
    // A file that is not there prints one empty page.
    device = std::make_shared<SurfaceDevice>(Legal300());
    job = TTagPrint::New(env.WorkDir() + "/missing.txt");
    job->oOutput = device;
    job->Activate();
    EXPECT_EQ(device->pages, 1);
    EXPECT_TRUE(device->Texts(1).empty());
}

TEST_F(TagPrintTest, PrinterTag) {
    auto device = Print(Lines({"Printed on <Printer>."}));
    EXPECT_EQ(device->Texts(1), std::vector<std::string>{"Printed on ."});
}

}  // namespace
}  // namespace tp::testing
