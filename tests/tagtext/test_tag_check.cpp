#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tagtext/tag_check_p.h"

namespace tp::tagtext {
namespace {

// The unsound tags of a line as "column:piece".
std::string Unsound(std::string_view line, bool* ended = nullptr) {
    std::string shown;
    for (const UnsoundTag& tag : UnsoundTagsOf(line, ended))
        shown += (shown.empty() ? "" : " ") + std::to_string(tag.column) + ":" + tag.piece;
    return shown;
}

TEST(TagCheck, PiecesTakenForTagsThatAreNone) {
    std::string nine;
    for (int i = 0; i < 9; ++i) nine += "<b>";
    struct Case {
        const char* why;
        std::string line;
        std::string unsound;
    } cases[] = {
        {"an include taken for shading", "#include <sys/socket.h>", "10:<sys/socket.h>"},
        {"a comparison taken for a box", "if (a<b && c>d)", "6:<b && c>"},
        {"a mail address taken for a bitmap", "mail <gward@python.net>", "6:<gward@python.net>"},
        {"a word in brackets", "<control>", "1:<control>"},
        {"a header taken for a font tag", "#include <fcntl.h>", "10:<fcntl.h>"},
        {"a font spec outside the format", "<font>", "1:<font>"},
        {"a font tag without its end takes the line's rest", "a <f1 unclosed", "3:<f1 unclosed"},
        {"columns count characters", "Zo\xC3\xAB <tab>", "5:<tab>"},
        {"only what the job removes: eight a line", nine,
         "1:<b> 4:<b> 7:<b> 10:<b> 13:<b> 16:<b> 19:<b> 22:<b>"},
        {"tags of the format",
         "<t><b 0,0.9,0.2,7.4,1,,>Region<f1,p900>Amount<e><h><f3>x<f1,s4><g 0,1,1,1,1,,A.BMP>", ""},
        {"the printer's name and upper case are no business of this", "<Printer> <B> <F1>", ""},
        {"plain comparisons", "a < b > c", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Unsound(c.line), c.unsound);
    }
}

TEST(TagCheck, NothingAfterTheEndCounts) {
    bool ended = false;
    EXPECT_EQ(Unsound("<stdio.h> <end> <ctype.h>", &ended), "1:<stdio.h>");
    EXPECT_TRUE(ended);
    EXPECT_EQ(Unsound("x <f1 <end>", &ended), "3:<f1 ");
    EXPECT_EQ(Unsound("plain", &ended), "");
    EXPECT_FALSE(ended);
}

TEST(TagCheck, SoundTags) {
    EXPECT_TRUE(IsSoundGraphicTag("<b 0,0.9,0.2,7.4,1,,>"));
    EXPECT_TRUE(IsSoundGraphicTag("<g 0,0.5,0.6,1.2,1,,LOGO.BMP>"));
    EXPECT_TRUE(IsSoundGraphicTag("<c ,,,,,,>"));
    EXPECT_FALSE(IsSoundGraphicTag("<b 0,0.9,0.2,7.4,1,>"));  // a comma short
    EXPECT_FALSE(IsSoundGraphicTag("<b x,0.9,0.2,7.4,1,,>"));
    // The job reads a graphic tag of any length: a bitmap's long path is no fault.
    EXPECT_TRUE(IsSoundGraphicTag("<g 0,0,0,0,1,," + std::string(60, 'x') + "/logo.bmp>"));
    EXPECT_FALSE(IsSoundGraphicTag("<table>"));
    for (const char* spec : {"f3", "f0", "f1,s4", "f1,s12", "f2,p900", "f2,p1900"})
        EXPECT_TRUE(IsSoundFontSpec(spec)) << spec;
    for (const char* spec : {"f", "f1,", "f1,s", "font", "fcntl.h", "f2,p90000", "f1,x4"})
        EXPECT_FALSE(IsSoundFontSpec(spec)) << spec;
}

TEST(TagCheck, TextsAreCheckedLineByLine) {
    const std::string text = "one\r\n#include <stdio.h>\r\n<b>\r\n<end>\r\n<after>\r\n";
    TextPieces pieces = TextPieces::OfText(text);
    const TagCheck check = CheckTags(pieces, "hello.c");
    EXPECT_EQ(check.count, 2);
    EXPECT_EQ(check.endLine, 4);
    ASSERT_TRUE(check.first);
    EXPECT_EQ(check.first->Text(),
              "hello.c:2:10: \"<stdio.h>\" is no tag of the tagged-text format");
    // The text is as it was, to be printed.
    EXPECT_EQ(pieces.Next(), text);
}

}  // namespace
}  // namespace tp::tagtext
