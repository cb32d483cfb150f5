#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pdf/syntax_p.h"

namespace tp::pdf::syntax {
namespace {

TEST(PdfSyntax, NumbersAreShortAndRoundedToAThousandth) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {12, "12"},
        {-3.125, "-3.125"},
        {0.5, "0.5"},
        {595.28, "595.28"},
        {1.0 / 3, "0.333"},
        {0.0004, "0"},
        {-0.0004, "0"},  // never "-0"
        {-0.0006, "-0.001"},
        {2.9996, "3"},
        {std::nan(""), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {1e300, "1000000000000"},
        {-1e300, "-1000000000000"},
    };
    for (const Case& c : cases) {
        std::string out;
        // PDF numbers have no exponent form and no NaN or infinity: the latter two come out as 0,
        // and 1e300 is held at 1000000000000.
        AppendNumber(out, c.value);
        EXPECT_EQ(out, c.text) << c.value;
    }
}

TEST(PdfSyntax, StringsKeepEveryByteAndCharacter) {
    struct Case {
        std::string_view in;
        const char* literal;
        // Printable ASCII stays a literal; other input becomes UTF-16BE in hex after the mark
        // FEFF. U+1F600 less 0x10000 is 0xF600, which gives the surrogates D83D and DE00. The
        // three bytes of the overlong E0 80 AF turn into three FFFD.
        const char* text;
    } cases[] = {
        {"plain", "(plain)", "(plain)"},
        {"(a) \\ b", "(\\(a\\) \\\\ b)", "(\\(a\\) \\\\ b)"},
        {"cr\rlf\n", "(cr\\rlf\n)", "<FEFF00630072000D006C0066000A>"},
        {"März", "(M\xC3\xA4rz)", "<FEFF004D00E40072007A>"},
        {"\xF0\x9F\x98\x80", "(\xF0\x9F\x98\x80)", "<FEFFD83DDE00>"},  // outside the BMP
        {"a\xFF"
         "b",
         "(a\xFF"
         "b)",
         "<FEFF0061FFFD0062>"},                                    // not UTF-8
        {"\xE0\x80\xAF", "(\xE0\x80\xAF)", "<FEFFFFFDFFFDFFFD>"},  // overlong
    };
    for (const Case& c : cases) {
        std::string literal, text;
        AppendLiteral(literal, c.in);
        AppendTextString(text, c.in);
        EXPECT_EQ(literal, c.literal) << c.in;
        EXPECT_EQ(text, c.text) << c.in;
    }
}

TEST(PdfSyntax, TwoByteCodesEscapeWhatAReaderWouldTakeForSyntax) {
    struct Case {
        std::uint16_t code;
        std::string bytes;
    } cases[] = {
        {0x8041,
         "\x80"
         "A"},
        {0x8028, "\x80\\("},
        {0x8029, "\x80\\)"},
        {0x805C, "\x80\\\\"},
        {0x800D, "\x80\\r"},
        {0x8000, std::string("\x80\0", 2)},
    };
    for (const Case& c : cases) {
        // Room for two bytes that each need a backslash. The returned length marks the end, since
        // a code such as 0x8000 contains a zero byte.
        char buffer[4];
        EXPECT_EQ(std::string(buffer, WriteCode(buffer, c.code)), c.bytes) << c.code;
    }
}

}  // namespace
}  // namespace tp::pdf::syntax
