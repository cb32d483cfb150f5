#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "plaintext/line_rules_p.h"

namespace tp::plaintext {
namespace {

// The glyphs as text, and their looks one letter a glyph: "." plain, "B" bold, "U" underlined,
// "b" both, "I" italic; a form feed shows as "|".
struct Shown {
    std::string text;
    std::string looks;
};

Shown Show(const std::vector<Glyph>& glyphs) {
    Shown shown;
    for (const Glyph& g : glyphs) {
        if (g.c == kFormFeed) {
            shown.text += '|';
            shown.looks += '|';
            continue;
        }
        AppendUtf8(shown.text, g.c);
        const Look style = g.look & kStyleBits;
        shown.looks += style == 0                      ? '.'
                       : style == kBold                ? 'B'
                       : style == kUnderline           ? 'U'
                       : style == (kBold | kUnderline) ? 'b'
                       : style == kItalic              ? 'I'
                                                       : '?';
    }
    return shown;
}

Shown Expand(std::string_view line, int tab = 8) {
    LineState state;
    std::vector<Glyph> glyphs;
    ExpandLine(line, tab, {}, state, glyphs);
    return Show(glyphs);
}

TEST(PlainTextLineRules, CellWidths) {
    struct Case {
        char32_t c;
        int cells;
    } cases[] = {
        {U'a', 1},    {0xE9, 1},   {0x0301, 0},  // a combining acute accent
        {0x200B, 0},                             // a zero-width space
        {0x05D0, 1},  {0x0627, 1},               // Hebrew alef, Arabic alef
        {0x4E2D, 2},  {0xAC00, 2}, {0xFF21, 2},  // CJK, Hangul, a full-width A
        {0x1F600, 2}, {0x1161, 0},               // an emoji; a Hangul vowel joining its syllable
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(CellWidth(c.c), c.cells);
    }
}

TEST(PlainTextLineRules, LinesExpand) {
    struct Case {
        const char* why;
        std::string line;
        int tab;
        std::string text;
        std::string looks;
    } cases[] = {
        {"tab to the next stop", "a\tb", 8, "a       b", "........."},
        {"a tab at a stop goes to the next", "abcdefgh\tx", 8, "abcdefgh        x",
         "................."},
        {"tabs of 4", "\tx", 4, "    x", "....."},
        {"a wide character counts two columns", "\xE4\xB8\xAD\tx", 8, "\xE4\xB8\xAD      x",
         "........"},
        {"overstrikes: bold", "N\bNA\bAM\bME\bE", 8, "NAME", "BBBB"},
        {"overstrikes: underlined", "_\bf_\bi_\bl_\be", 8, "file", "UUUU"},
        {"overstrikes: both", "_\bX\bX", 8, "X", "b"},
        {"overstrikes: the underline after", "x\b_", 8, "x", "U"},
        {"overstrikes: another character takes the place", "+\bo", 8, "o", "."},
        {"overstrikes: the column follows the character struck", "_\bX\tY", 8, "X       Y",
         "U........"},
        {"a backspace with nothing before it shows", "\bx", 8, "^Hx", "..."},
        {"control characters show as ^X",
         "a\x01"
         "b\x7F",
         8, "a^Ab^?", "......"},
        {"a C1 control as cat -v shows it", "\xC2\x85", 8, "M-^E", "...."},
        {"terminal codes: bold, then reset", "\x1B[1mon\x1B[0m off", 8, "on off", "BB...."},
        {"terminal codes: underline, bold off", "\x1B[1;4mx\x1B[22my", 8, "xy", "bU"},
        {"terminal codes: erase to the end of the line", "a\x1B[Kb", 8, "ab", ".."},
        {"other escapes show", "\x1B]0;t\x07", 8, "^[]0;t^G", "........"},
        {"a form feed stays; tabs count from it", "ab\f\tc", 8, "ab|        c", "..|........."},
        {"a byte that is no UTF-8 is CP1252", "caf\xE9", 8, "caf\xC3\xA9", "...."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Shown shown = Expand(c.line, c.tab);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.looks, c.looks);
    }
}

TEST(PlainTextLineRules, WideAndMarkedCharactersTakeTheirCells) {
    LineState state;
    std::vector<Glyph> glyphs;
    ExpandLine("e\xCC\x81\xE4\xB8\xAD", 8, {}, state, glyphs);  // e, a combining acute, a CJK
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[0].cells, 1);
    EXPECT_EQ(glyphs[1].cells, 0);
    EXPECT_EQ(glyphs[2].cells, 2);
    EXPECT_EQ(CellsOf(glyphs), 3);
}

TEST(PlainTextLineRules, HighlightingAndColourCodesMakeTheLook) {
    LineState state;
    std::vector<Glyph> glyphs;
    const std::vector<Look> looks = {WithColour(kBold, kKeywordColour),
                                     WithColour(kBold, kKeywordColour), 0, 0};
    ExpandLine("if x", 8, looks, state, glyphs);
    EXPECT_EQ(Show(glyphs).looks, "BB..");
    EXPECT_EQ(ColourOf(glyphs[0].look), kKeywordColour);
    EXPECT_EQ(ColourOf(glyphs[3].look), kInk);

    // A colour code lasts to the next line, as on a terminal; 256 colours come to the nearest
    // of the sixteen.
    ExpandLine("\x1B[31mred", 8, {}, state, glyphs);
    EXPECT_EQ(ColourOf(glyphs[0].look), kTerminalColours + 1);
    ExpandLine("still", 8, {}, state, glyphs);
    EXPECT_EQ(ColourOf(glyphs[0].look), kTerminalColours + 1);
    ExpandLine("\x1B[38;5;196mx\x1B[39my", 8, {}, state, glyphs);
    EXPECT_EQ(ColourOf(glyphs[0].look), kTerminalColours + 9);
    EXPECT_EQ(ColourOf(glyphs[1].look), kInk);
}

// A line of ASCII as glyphs, "|" standing for a form feed.
std::vector<Glyph> Glyphs(std::string_view text) {
    std::vector<Glyph> glyphs;
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t c = 0;
        at += CharLength(text, at, &c);
        if (c == U'|') {
            glyphs.push_back({kFormFeed, 0, 0});
        } else {
            glyphs.push_back({c, static_cast<std::uint8_t>(CellWidth(c)), 0});
        }
    }
    return glyphs;
}

// Rows as "text" with "+" after a wrapped one and "|" after one a form feed ends.
std::string ShowRows(std::string_view text, int width, bool truncate, bool* cut = nullptr) {
    const std::vector<Glyph> glyphs = Glyphs(text);
    std::vector<Row> rows;
    const bool wasCut = CutRows(glyphs, width, truncate, rows);
    if (cut) *cut = wasCut;
    std::string shown;
    for (const Row& row : rows) {
        if (!shown.empty()) shown += ' ';
        shown += '[';
        for (std::uint32_t i = row.begin; i < row.end; ++i) AppendUtf8(shown, glyphs[i].c);
        shown += ']';
        if (row.continued) shown += '+';
        if (row.formFeed) shown += '|';
    }
    return shown;
}

TEST(PlainTextLineRules, RowsWrapOrTruncate) {
    struct Case {
        const char* why;
        std::string text;
        int width;
        bool truncate;
        std::string rows;
        bool cut;
    } cases[] = {
        {"wrapped at the width", "abcdefghij", 4, false, "[abcd]+ [efgh]+ [ij]", false},
        {"a line as wide as the row", "abcd", 4, false, "[abcd]", false},
        {"an empty line is an empty row", "", 4, false, "[]", false},
        {"truncated", "abcdefghij", 4, true, "[abcd]", true},
        {"a form feed ends its row", "ab|cd", 4, false, "[ab]| [cd]", false},
        {"a form feed ending the line", "ab|", 4, false, "[ab]|", false},
        {"a form feed alone", "|", 4, false, "[]|", false},
        {"truncating stops at a form feed", "abcdef|gh", 3, true, "[abc]| [gh]", true},
        {"a wide character that does not fit goes on", "ab\xE4\xB8\xAD", 3, false,
         "[ab]+ [\xE4\xB8\xAD]", false},
        {"a mark stays with its character",
         "abc\xCC\x81"
         "d",
         3, false, "[abc\xCC\x81]+ [d]", false},
        {"a character wider than the row has a row of its own",
         "\xE4\xB8\xAD"
         "a",
         1, false, "[\xE4\xB8\xAD]+ [a]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        bool cut = false;
        EXPECT_EQ(ShowRows(c.text, c.width, c.truncate, &cut), c.rows);
        EXPECT_EQ(cut, c.cut);
    }
}

}  // namespace
}  // namespace tp::plaintext
