#include <gtest/gtest.h>

#include <cctype>

#include "core/text.h"
#include "support/scoped_locale.h"

namespace tp {
namespace {

TEST(ApiText, WellFormedUtf8IsKeptAndOtherBytesReadAsCp1252) {
    struct Case {
        const char* what;
        std::string in;
        std::u32string decoded;
    };
    const Case cases[] = {
        {"ascii", "Seeds", U"Seeds"},
        {"two-byte letters", "Zo\xC3\xAB \xC5\x9F", U"Zo\u00EB \u015F"},
        {"cyrillic and cjk", "\xD0\x96 \xE6\x9D\xB1", U"\u0416 \u6771"},
        {"outside the bmp", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"ansi e-diaeresis", "Zo\xEB", U"Zo\u00EB"},
        {"ansi euro and quotes", "\x80 \x93x\x94", U"\u20AC \u201Cx\u201D"},
        {"undefined cp1252 byte keeps its code", "\x81", U"\u0081"},
        {"cut sequence at the end", "a\xC3", U"a\u00C3"},
        {"stray continuation byte", "\xA9x", U"\u00A9x"},
        {"overlong slash", "\xC0\xAF", U"\u00C0\u00AF"},
        {"surrogate", "\xED\xA0\x80", U"\u00ED\u00A0\u20AC"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", U"\u00F4\u0090\u20AC\u20AC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeApiText(c.in), c.decoded) << c.what;
        // The UTF-8 form decodes to the same characters and is itself left alone.
        const std::string utf8 = ApiTextToUtf8(c.in);
        EXPECT_EQ(DecodeApiText(utf8), c.decoded) << c.what;
        EXPECT_EQ(ApiTextToUtf8(utf8), utf8) << c.what;
    }
}

TEST(ApiText, ControlCharactersAreEscapedForMessages) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain text, tab\tand lines\r\n", "plain text, tab\tand lines\r\n"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {std::string("nul\0bel\x07"
                     "del\x7f",
                     12),
         "nul\\x00bel\\x07del\\u007f"},
        {"c1 \xC2\x9B in utf-8, \x9B in cp1252 is a quote",
         "c1 \\u009b in utf-8, \xE2\x80\xBA in cp1252 is a quote"},
        {"caf\xC3\xA9 \\ kept", "caf\xC3\xA9 \\ kept"},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.in), c.out) << c.in;
}

// Widths, cuts and padding count characters; a byte that is no part of a UTF-8 sequence is one.
TEST(ApiText, CharactersAreCountedAndNeverSplit) {
    struct Case {
        std::string text;
        std::size_t count;
        std::size_t offsetOf2;  // bytes of the first two characters
        std::string fitTo3;
    } cases[] = {
        {"abcd", 4, 2, "abc"},
        {"\xCE\xA9\xCE\xB1x", 3, 4, "\xCE\xA9\xCE\xB1x"},
        {"\xE6\x9D\xB1", 1, 3, "\xE6\x9D\xB1  "},
        {"Zo\xEB\xEB", 4, 2, "Zo\xEB"},
        {"\xCE", 1, 1, "\xCE  "},  // a cut sequence is one character
        {"", 0, 0, "   "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CharCount(c.text), c.count) << c.text;
        EXPECT_EQ(CharOffset(c.text, 2), c.offsetOf2) << c.text;
        EXPECT_EQ(CharPrefix(c.text, 2), c.text.substr(0, c.offsetOf2)) << c.text;
        EXPECT_EQ(FitToChars(c.text, 3), c.fitTo3) << c.text;
    }
}

// Names are compared in any letter case (papers, printers, resource bundles, bitmaps, settings
// sections): only A to Z change case and only ASCII characters belong to a class, so a name
// matches on every machine. Checked under a Turkish locale, where the C library's toupper leaves
// "i" as it is, when the system has that locale.
TEST(TextRules, OnlyAsciiLettersChangeCaseWhateverTheLocale) {
    const testing::ScopedLocale turkish(testing::kTurkishLocale);
    if (turkish.active()) {
        // What the rules guard against: the locale's own mapping.
        EXPECT_NE(std::toupper('i'), 'I');
        EXPECT_NE(std::tolower('I'), 'i');
    }
    const struct {
        const char* text;
        const char* upper;
        const char* lower;
    } cases[] = {
        {"printp32.dll", "PRINTP32.DLL", "printp32.dll"},
        {"Virtual Printer", "VIRTUAL PRINTER", "virtual printer"},
        {"LIMIT İ ı", "LIMIT İ ı", "limit İ ı"},  // UTF-8 letters are left as they are
        {"caf\xE9 \xC9t\xE9", "CAF\xE9 \xC9T\xE9", "caf\xE9 \xC9t\xE9"},  // so are ANSI ones
        {"a4 [x] @`{~", "A4 [X] @`{~", "a4 [x] @`{~"},  // the neighbours of the letters
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Upper(c.text), c.upper);
        EXPECT_EQ(Lower(c.text), c.lower);
        EXPECT_EQ(Lower(Upper(c.text)), Lower(c.text));
    }
}

TEST(TextRules, CharacterClassesAreAsciiWhateverTheLocale) {
    const testing::ScopedLocale turkish(testing::kTurkishLocale);
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        SCOPED_TRACE(b);
        const bool ascii = b < 0x80;
        // Within ASCII the classes are the C locale's; no other byte belongs to any.
        EXPECT_EQ(IsDigit(c), ascii && b >= '0' && b <= '9');
        EXPECT_EQ(IsLetter(c), ascii && ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')));
        EXPECT_EQ(IsLetterOrDigit(c), IsLetter(c) || IsDigit(c));
        EXPECT_EQ(IsSpace(c),
                  b == ' ' || b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r');
        EXPECT_EQ(UpperChar(c), ascii && IsLetter(c) ? (b & ~0x20) : c);
        EXPECT_EQ(LowerChar(c), ascii && IsLetter(c) ? (b | 0x20) : c);
    }
}

}  // namespace
}  // namespace tp
