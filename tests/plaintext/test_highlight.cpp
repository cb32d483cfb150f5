#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plaintext/highlight_p.h"

namespace tp::plaintext {
namespace {

TEST(PlainTextHighlight, LanguagesByNameAndFileName) {
    EXPECT_EQ(LanguageNamed("c"), "c.lang");
    EXPECT_EQ(LanguageNamed("Python"), "python.lang");
    EXPECT_EQ(LanguageNamed("no-such-language"), "");
    EXPECT_EQ(LanguageOfFileName("src/socket.c"), "c.lang");
    EXPECT_EQ(LanguageOfFileName("setup.py"), "python.lang");
    EXPECT_EQ(LanguageOfFileName("notes"), "");
    EXPECT_NE(LanguageNames().find("python"), std::string::npos);
}

// The looks of a line as one letter a byte: "K" a keyword (bold, its colour), "C" a comment
// (italic), "S" a string, "N" a number, "." plain, "?" anything else.
std::string Shown(const std::vector<Look>& looks) {
    std::string shown;
    for (const Look look : looks) {
        const Look style = look & kStyleBits;
        const int colour = ColourOf(look);
        shown += style == kBold && (colour == kKeywordColour || colour == kTypeColour) ? 'K'
                 : style == kBold && colour == kInk                                    ? 'k'
                 : style == kItalic && colour == kCommentColour                        ? 'C'
                 : style == kItalic && colour == kInk                                  ? 'c'
                 : style == 0 && colour == kStringColour                               ? 'S'
                 : style == 0 && colour == kNumberColour                               ? 'N'
                 : look == 0                                                           ? '.'
                                                                                       : '?';
    }
    return shown;
}

TEST(PlainTextHighlight, CSourceGetsItsLooks) {
    std::string problem;
    auto highlighter = Highlighter::Make(LanguageNamed("c"), true, problem);
    ASSERT_TRUE(highlighter) << problem;
    std::vector<Look> looks;
    highlighter->Looks("return 42; /* done", looks);
    EXPECT_EQ(Shown(looks), "KKKKKK.NN..CCCCCCC");
    // The comment goes on in the next line, up to its end.
    highlighter->Looks("still */ x = \"s\";", looks);
    EXPECT_EQ(Shown(looks), "CCCCCCCC.....SSS.");

    // Without colour only the styles are left.
    auto mono = Highlighter::Make(LanguageNamed("c"), false, problem);
    ASSERT_TRUE(mono);
    mono->Looks("return 1; // c", looks);
    EXPECT_EQ(Shown(looks), "kkkkkk....cccc");
}

TEST(PlainTextHighlight, ADefinitionThatCannotBeReadIsSaid) {
    std::string problem;
    EXPECT_FALSE(Highlighter::Make("no-such.lang", true, problem));
    EXPECT_NE(problem.find("no-such.lang"), std::string::npos);
}

}  // namespace
}  // namespace tp::plaintext
