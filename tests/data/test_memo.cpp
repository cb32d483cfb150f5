#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "data/memo.h"

namespace tp {
namespace {

std::vector<std::string> AllLines(const MemoLines& m) {
    std::vector<std::string> lines;
    for (long n = 1; n <= m.Count(); ++n) lines.push_back(m.Line(n));
    return lines;
}

TEST(MemoLines, CuttingRules) {
    struct Case {
        const char* name;
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"CR LF ends a line", "abc\r\ndef", 5, {"abc  ", "def  "}},
        {"an empty line stays", "abc\r\n\r\ndef", 3, {"abc", "   ", "def"}},
        {"a last CR LF opens no line", "abc\r\n", 3, {"abc"}},
        {"a lone LF is dropped", "abc\ndef", 8, {"abcdef  "}},
        {"a soft break is ignored", "abc\x8d\ndef", 8, {"abcdef  "}},
        {"141 without LF is a character",
         "a\x8d"
         "b",
         4,
         {"a\x8d"
          "b "}},
        {"a tab goes to the next multiple of 4", "a\tb", 8, {"a   b   "}},
        {"a tab at a stop goes a full stop", "abcd\te", 10, {"abcd    e "}},
        {"a word wraps after the last blank", "hello world", 8, {"hello   ", "world   "}},
        {"the blank stays at the line's end", "aa bbb cc", 5, {"aa   ", "bbb  ", "cc   "}},
        {"no blank: cut at the width", "abcdefghij", 4, {"abcd", "efgh", "ij  "}},
        {"a long word after a short one", "a bcdefgh", 4, {"a   ", "bcde", "fgh "}},
        {"a line filled exactly", "abc def ghi", 7, {"abc def", "ghi    "}},
        {"a tab breaks like a blank", "abcdefg\tx", 8, {"abcdefg ", "x       "}},
        {"a tab past the width stops at it", "abcde\tx", 6, {"abcde ", "x     "}},
        {"wrapped and ended lines mix", "one two\r\nthree", 5, {"one  ", "two  ", "three"}},
        // Widths count characters: a letter of two or three bytes takes one place, a cut never
        // splits one, and a byte of an ANSI text is one character and is kept.
        {"greek fills the width",
         "\xCE\xB1\xCE\xB2\xCE\xB3 \xCE\xB4",
         4,
         {"\xCE\xB1\xCE\xB2\xCE\xB3 ", "\xCE\xB4   "}},
        {"cjk cut at the width",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
         2,
         {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE8\xAA\x9E "}},
        {"ansi bytes stay bytes", "\xE9t\xE9 d\xE9j\xE0", 4, {"\xE9t\xE9 ", "d\xE9j\xE0"}},
        {"U+008D before LF is a soft break", "ab\xC2\x8D\ncd", 6, {"abcd  "}},
        {"tabs after wide letters", "\xD0\x96\tx", 6, {"\xD0\x96   x "}},
    };
    for (const Case& c : cases) {
        MemoLines m(c.text, c.width);
        EXPECT_EQ(AllLines(m), c.lines) << c.name;
        EXPECT_EQ(MlCount(c.text, c.width), static_cast<long>(c.lines.size())) << c.name;
    }
}

TEST(MemoLines, LinesPastTheLast) {
    MemoLines m("abc", 5);
    ASSERT_EQ(m.Count(), 1);
    EXPECT_EQ(m.Line(1), "abc  ");
    EXPECT_EQ(m.Line(2), "     ");  // just past the last: blanks
    EXPECT_EQ(m.Line(3), "");       // any later line: empty
    EXPECT_EQ(m.Line(0), "");
    EXPECT_EQ(m.Line(-1), "");
    EXPECT_EQ(MemoLine("abc", 5, 2), "     ");

    MemoLines none("", 4);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.Line(1), "    ");
    EXPECT_EQ(none.Line(2), "");
}

// Without a width nothing is cut: each line of the text is one memo line, tabs still expanded.
TEST(MemoLines, NoWidthKeepsWholeLines) {
    for (int width : {0, -5}) {
        MemoLines m("abc\tdef\r\nxy", width);
        ASSERT_EQ(m.Count(), 2) << width;
        EXPECT_EQ(m.Line(1), "abc def");
        EXPECT_EQ(m.Line(2), "xy");
        EXPECT_EQ(m.Line(3), "");
        EXPECT_EQ(m.Width(), 0);
    }
}

// Texts of thousands of pages are cut once; every line is then at hand by its number.
TEST(MemoLines, LongTextIsCutOnce) {
    std::string text;
    for (int i = 1; i <= 20000; ++i) text += "line " + std::to_string(i) + "\r\n";
    MemoLines m(text, 76);
    ASSERT_EQ(m.Count(), 20000);
    EXPECT_EQ(m.Raw(1), "line 1");
    EXPECT_EQ(m.Raw(12345), "line 12345");
    EXPECT_EQ(m.Line(20000), "line 20000" + std::string(66, ' '));
    EXPECT_EQ(m.Line(20001), std::string(76, ' '));
}

// A text given in parts is cut as the whole text is, wherever the parts end: between CR and LF,
// between a soft break and its LF, in the middle of a word or of a line far wider than the width.
TEST(MemoCutter, PartsCutAsTheWhole) {
    const std::vector<std::string> alphabet = {
        "a", "b", " ", "\t", "\r", "\n", "\x8d", "\xC2\x8D", "\xCE\xA9", "\xE6\x97\xA5"};
    std::mt19937 random(20261215);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> chars;
        for (int i = random() % 120; i > 0; --i)
            chars.push_back(alphabet[random() % alphabet.size()]);
        std::string text;
        for (const auto& c : chars) text += c;
        const int width = static_cast<int>(random() % 10);
        const MemoLines whole(text, width);
        std::vector<std::string> lines;
        MemoCutter cutter(width, [&lines](std::string_view line) { lines.emplace_back(line); });
        // Parts end between characters only.
        for (std::size_t i = 0; i < chars.size();) {
            std::string part;
            for (std::size_t k = random() % 5; k > 0 && i < chars.size(); --k) part += chars[i++];
            cutter.Feed(part);
        }
        cutter.Finish();
        ASSERT_EQ(static_cast<long>(lines.size()), whole.Count()) << "round " << round;
        for (long n = 1; n <= whole.Count(); ++n)
            ASSERT_EQ(lines[static_cast<std::size_t>(n - 1)], whole.Raw(n)) << "round " << round;
    }
}

// A field without a blank, however long, is cut by measuring prefixes no longer than a few
// lines: the characters measured grow with its length, not with its square. Wrapping a 2 MB
// field once measured the rest of it at every cut (1 MB: 25 s). Counted, not timed.
TEST(WrapByWidth, ALongUnbrokenFieldIsCutByMeasuringAFewLinesAtATime) {
    std::size_t measured = 0;
    const auto measure = [&measured](std::string_view t) {
        measured += t.size();
        return 10.0 * static_cast<double>(t.size());  // every character ten wide
    };
    const std::string field(200000, 'x');
    const std::vector<std::string> lines = WrapByWidth("a " + field + " b", 80, measure);
    ASSERT_EQ(lines.size(), 25002u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(lines[1], std::string(8, 'x'));
    EXPECT_EQ(lines[25000], std::string(8, 'x'));
    EXPECT_EQ(lines.back(), "b");
    // Each line's prefixes are measured a few times over (doubling, then halving the step); the
    // whole field is measured once, with what precedes it.
    EXPECT_LT(measured, 20 * field.size());
}

}  // namespace
}  // namespace tp
