#include <gtest/gtest.h>

#include "calibration/private_env.h"
#include "tagtext/tag_text_p.h"

namespace tp::tagtext {
namespace {

TEST(TagText, LineWidthDependsOnFontTagsAnywhere) {
    EXPECT_EQ(LineWidthFor("plain text\r\nno tags <b 0,1,1,1,1,,>"), 76);
    EXPECT_EQ(LineWidthFor("first\r\nsecond <f1>x"), 250);
    EXPECT_EQ(LineWidthFor("<F1>upper case is no font tag"), 76);
    EXPECT_EQ(LineWidthFor(""), 76);
}

TEST(TagText, PageNoStartsAPageWithinTheFirst89Positions) {
    const std::string at89 = std::string(88, ' ') + "Page No. 2";
    const std::string at90 = std::string(89, ' ') + "Page No. 2";
    struct Case {
        std::string line;
        std::size_t position;
        bool header;
    } cases[] = {
        {"Page No. 1", 1, true},
        {"<t>Page No. 1", 4, true},  // tags in front count for the position
        {at89, 89, true},
        {at90, 90, false},
        {"Page no. 1", 0, false},  // case-sensitive
        {"Page No 1", 0, false},
        {"", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(PageNoPosition(c.line), c.position);
        EXPECT_EQ(IsPageHeader(c.line), c.header);
    }
}

TEST(TagText, PrinterTag) {
    EXPECT_EQ(ReplacePrinterTag("Printed on <Printer>.", "Laser600"), "Printed on Laser600.");
    EXPECT_EQ(ReplacePrinterTag("<Printer> and <Printer>", "P"), "P and <Printer>");
    EXPECT_EQ(ReplacePrinterTag("On <Printer>!", ""), "On !");  // no printer configured
    EXPECT_EQ(ReplacePrinterTag("<printer>", "P"), "<printer>");
}

TEST(TagText, GraphicTagRemoval) {
    std::string nine;
    for (int i = 0; i < 9; ++i) nine += "<b 0,1,0.2,2,1,,>x";
    struct Case {
        std::string line, printed;
    } cases[] = {
        {"<t>Page No. 1", "Page No. 1"},
        {"<b 0,0.9,0.2,7.4,1,,>Region<f1,p900>Amount", "Region<f1,p900>Amount"},
        {"West<f1,p900>88.25<e>", "West<f1,p900>88.25"},
        {"a<c 1,2,3,4,1,,>b<s 1,2,3,4,1,,>c<l 1,2,3,4,1,,>d<g 0,1,1,1,1,,X.BMP>e<h>f", "abcdef"},
        {nine, "xxxxxxxx<b 0,1,0.2,2,1,,>x"},  // the ninth tag stays
        {"text <b 0,1,0.2 unclosed", "text <b 0,1,0.2 unclosed"},
        {"<end> <endsp> <Printer> <f1> <else>", "<end> <endsp> <Printer> <f1> <else>"},
        {"<e>x<h>", "x"},
        {"Total > 5<b 1,1,1,1,1,,>", "Total > 5"},
        {"<tag>a<b>", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(RemoveGraphicTags(c.line), c.printed);
    }
}

TEST(TagText, SpoolTextEndsAtTheFirstEndsp) {
    EXPECT_EQ(SpoolText("line 1\r\nline 2<endsp>garbage\r\n<endsp>"), "line 1\r\nline 2");
    EXPECT_EQ(SpoolText("<endsp>nothing"), "");
    EXPECT_EQ(SpoolText("whole\r\n"), "whole\r\n");
}

TEST(TagText, FilesAreReadFromTheOemCodePage) {
    testing::PrivateEnv env;
    const std::string path = env.WorkDir() + "/text.txt";
    // CP437: 0x81 is u-umlaut, 0xE1 sharp s; the trailing 26 is the end-of-file mark.
    testing::PrivateEnv::WriteText(path,
                                   "Gr\x81\xE1"
                                   "e\r\n\x1A");
    EXPECT_EQ(ReadTaggedFile(path),
              "Gr\xC3\xBC\xC3\x9F"
              "e\r\n");  // as UTF-8
    EXPECT_EQ(ReadTaggedFile(env.WorkDir() + "/missing.txt"), "");
    testing::PrivateEnv::WriteText(path,
                                   "a\x1A"
                                   "b");  // only a last byte is the mark
    EXPECT_EQ(ReadTaggedFile(path),
              "a\x1A"
              "b");
}

TEST(TagText, BlankLines) {
    EXPECT_TRUE(IsBlankLine(""));
    EXPECT_TRUE(IsBlankLine("     "));
    EXPECT_FALSE(IsBlankLine("   x "));
}

}  // namespace
}  // namespace tp::tagtext
