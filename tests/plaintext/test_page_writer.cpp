#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "plaintext/page_writer_p.h"
#include "plaintext/text_source_p.h"

namespace tp::plaintext {
namespace {

// An ink that logs what it is given, one line a call.
class LogInk : public Ink {
  public:
    std::vector<std::string> log;
    int sheets = 0;

    void StartSheet() override {
        ++sheets;
        log.push_back("sheet " + std::to_string(sheets));
    }
    void EndSheet() override { log.push_back("end"); }
    void Text(int slot, double x, double y, std::string_view text, Look look, TextAlign) override {
        texts.push_back({slot, x, y, std::string(text), look});
        log.push_back("text " + std::to_string(slot) + " " + std::string(text));
    }
    void Line(int slot, double, double, double, double) override {
        ++lines;
        log.push_back("line " + std::to_string(slot));
    }
    bool OnGrid(char32_t c) override { return c != 0x263A; }  // ☺ comes from another face
    bool Shaped(char32_t c) override { return c >= 0x0590 && c <= 0x06FF; }

    struct Said {
        int slot;
        double x, y;
        std::string text;
        Look look;
    };
    std::vector<Said> texts;
    int lines = 0;

    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& t : texts) out.push_back(t.text);
        return out;
    }
};

// A page of `rows` rows of `cells` cells of 6 points, lines of 12, the header on top.
PageLayout SmallPage(int rows, int cells, int nUp = 1) {
    PageLayout layout;
    layout.pageWidth = 500;
    layout.pageHeight = 800;
    for (int i = 0; i < nUp; ++i) layout.pageSlots.push_back({i * 250.0, 0, nUp > 1 ? 0.5 : 1});
    layout.cellWidth = 6;
    layout.lineHeight = 12;
    layout.cells = cells;
    layout.rows = rows;
    layout.columnLeft = {30};
    layout.columnWidth = cells * 6;
    layout.textLeft = 30;
    layout.textRight = 30 + cells * 6;
    layout.headerTop = 30;
    layout.headerRule = 45;
    layout.textTop = 48;
    return layout;
}

TextFacts Facts(const std::string& name) {
    TextFacts facts;
    facts.name = name;
    facts.date = Date{2026, 12, 24};
    facts.hour = 9;
    facts.minute = 5;
    return facts;
}

int Write(PageWriter& writer, std::string_view text, TextFacts facts) {
    TextBytes bytes = TextBytes::OfText(text);
    const TextEncoding encoding = ChooseEncoding(bytes, {});
    LineReader lines(bytes, encoding);
    return writer.Write(lines, facts, nullptr);
}

// Counts a text's pages as the printing run will, then prints it.
int CountThenWrite(PageWriter& writer, const PageLayout& layout, const WriterSettings& settings,
                   std::string_view text, TextFacts facts) {
    PageWriter counter(layout, settings, nullptr);
    facts.pages = Write(counter, text, facts);
    const int written = Write(writer, text, facts);
    EXPECT_EQ(written, facts.pages);
    return written;
}

TEST(PlainTextPageWriter, HeadersNumberEachTextsOwnPages) {
    const PageLayout layout = SmallPage(2, 20);
    WriterSettings settings;
    settings.headerText = "{file}|{date} {time}|Page {page} of {pages}";
    LogInk ink;
    PageWriter writer(layout, settings, &ink);
    EXPECT_EQ(CountThenWrite(writer, layout, settings, "1\n2\n3\n4\n5\n", Facts("a.txt")), 3);
    EXPECT_EQ(CountThenWrite(writer, layout, settings, "x", Facts("b.txt")), 1);
    EXPECT_EQ(writer.Sheets(), 4);
    const std::vector<std::string> expected = {
        "a.txt",          "12/24/26 09:05", "Page 1 of 3", "1", "2",
        "a.txt",          "12/24/26 09:05", "Page 2 of 3", "3", "4",
        "a.txt",          "12/24/26 09:05", "Page 3 of 3", "5", "b.txt",
        "12/24/26 09:05", "Page 1 of 1",    "x",
    };
    EXPECT_EQ(ink.Texts(), expected);
    // The header is bold, the rows in their places.
    EXPECT_EQ(ink.texts[0].look & kBold, kBold);
    EXPECT_EQ(ink.texts[3].y, 48);
    EXPECT_EQ(ink.texts[4].y, 60);
}

TEST(PlainTextPageWriter, FormFeedsLineNumbersAndWrappedLines) {
    const PageLayout layout = SmallPage(10, 9);
    WriterSettings settings;
    settings.header = false;
    settings.numberCells = 4;
    LogInk ink;
    PageWriter writer(layout, settings, &ink);
    // Line 2 is wrapped: its number shows once, and the margin marks the wrap. A form feed on
    // a line of its own starts a page and prints nothing.
    EXPECT_EQ(CountThenWrite(writer, layout, settings, "one\nabcdefgh\n\f\nlast", Facts("f")), 2);
    const std::vector<std::string> expected = {"1", "one", "2", "abcde", "fgh", "4", "last"};
    EXPECT_EQ(ink.Texts(), expected);
    EXPECT_NEAR(ink.texts[2].x, 30 + 2 * 6, 0.01);  // "2" right-aligned in three cells
    EXPECT_NEAR(ink.texts[3].x, 30 + 4 * 6, 0.01);  // the text after the number's cells
    EXPECT_EQ(ColourOf(ink.texts[0].look), kLineNumberColour);
    EXPECT_EQ(ink.lines, 4);  // the wrap's arrow
    EXPECT_EQ(ink.log.back(), "end");
}

TEST(PlainTextPageWriter, TruncatedLinesAreCounted) {
    const PageLayout layout = SmallPage(10, 4);
    WriterSettings settings;
    settings.header = false;
    settings.truncate = true;
    LogInk ink;
    PageWriter writer(layout, settings, &ink);
    Write(writer, "abcdefg\nabcd\nabcde\n", Facts("t"));
    EXPECT_EQ(ink.Texts(), (std::vector<std::string>{"abcd", "abcd", "abcd"}));
    EXPECT_EQ(writer.Truncated(), 2);
    // A line read in parts is cut once.
    ink.texts.clear();
    Write(writer, std::string(600000, 'z') + "\nend\n", Facts("t"));
    EXPECT_EQ(ink.Texts(), (std::vector<std::string>{"zzzz", "end"}));
    EXPECT_EQ(writer.Truncated(), 3);
}

TEST(PlainTextPageWriter, ALineInPartsIsOneLine) {
    const PageLayout layout = SmallPage(100000, 1004);
    WriterSettings settings;
    settings.header = false;
    settings.numberCells = 4;
    LogInk ink;
    PageWriter writer(layout, settings, &ink);
    Write(writer, std::string(600000, 'z') + "\nend\n", Facts("t"));
    std::vector<std::string> numbers;
    std::size_t zs = 0;
    for (const auto& t : ink.texts) {
        if (t.text == "1" || t.text == "2") numbers.push_back(t.text);
        if (t.text[0] == 'z') {
            zs += t.text.size();
            EXPECT_LE(t.text.size(), 1000u);
        }
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(zs, 600000u);
    // Each part of a quarter megabyte ends a row, marked as going on: 263, 263 and 76 rows, all
    // but the last wrapped.
    EXPECT_EQ(ink.lines, 4 * 601);
}

TEST(PlainTextPageWriter, PagesShareSheetsAndTextsStartOnTheirOwn) {
    const PageLayout layout = SmallPage(1, 10, 2);
    WriterSettings settings;
    settings.header = false;
    settings.nUp = 2;
    LogInk ink;
    PageWriter writer(layout, settings, &ink);
    Write(writer, "a\nb\nc\n", Facts("one"));
    Write(writer, "d\n", Facts("two"));
    const std::vector<std::string> expected = {"sheet 1",  "text 0 a", "text 1 b", "end",
                                               "sheet 2",  "text 0 c", "end",      "sheet 3",
                                               "text 0 d", "end"};
    EXPECT_EQ(ink.log, expected);
}

TEST(PlainTextPageWriter, PrintingBothSidesATextBeginsOnAFront) {
    const PageLayout layout = SmallPage(1, 10);
    WriterSettings settings;
    settings.header = false;
    settings.duplex = true;
    LogInk ink;
    PageWriter writer(layout, settings, &ink);
    Write(writer, "a\n", Facts("one"));
    Write(writer, "b\nc\n", Facts("two"));
    Write(writer, "d\n", Facts("three"));
    const std::vector<std::string> expected = {
        "sheet 1", "text 0 a", "end",      "sheet 2", "end",     "sheet 3",  "text 0 b",
        "end",     "sheet 4",  "text 0 c", "end",     "sheet 5", "text 0 d", "end"};
    EXPECT_EQ(ink.log, expected);
    EXPECT_EQ(writer.Sheets(), 5);
}

TEST(PlainTextPageWriter, AnEmptyTextHasItsPage) {
    const PageLayout layout = SmallPage(5, 10);
    WriterSettings settings;
    settings.headerText = "{file}";
    LogInk ink;
    PageWriter writer(layout, settings, &ink);
    EXPECT_EQ(CountThenWrite(writer, layout, settings, "", Facts("empty.txt")), 1);
    EXPECT_EQ(ink.Texts(), (std::vector<std::string>{"empty.txt"}));
}

// Pieces of a row as "cell:text".
std::string Pieces(std::string_view text, bool shaped, Look underlineFrom = 0) {
    std::vector<Glyph> glyphs;
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t c = 0;
        at += CharLength(text, at, &c);
        glyphs.push_back({c, static_cast<std::uint8_t>(CellWidth(c)), 0});
    }
    if (underlineFrom > 0)
        for (std::size_t i = underlineFrom; i < glyphs.size(); ++i) glyphs[i].look = kUnderline;
    std::vector<Piece> pieces;
    CutPieces(
        glyphs, [](char32_t c) { return c != 0x263A; }, shaped, pieces);
    std::string shown;
    for (const Piece& p : pieces) {
        shown += (shown.empty() ? "" : " ") + std::to_string(p.cell) + ":";
        for (std::uint32_t i = p.begin; i < p.end; ++i) AppendUtf8(shown, glyphs[i].c);
    }
    return shown;
}

TEST(PlainTextPageWriter, RowsAreDrawnInPiecesThatKeepTheirColumns) {
    struct Case {
        const char* why;
        std::string text;
        bool shaped;
        Look underlineFrom;
        std::string pieces;
    } cases[] = {
        {"one piece, blanks at its ends left out", "  int x;  ", false, 0, "2:int x;"},
        {"two blanks and more part pieces", "#define X  1   /* c */", false, 0,
         "0:#define X 11:1 15:/* c */"},
        {"blanks only: nothing", "    ", false, 0, ""},
        {"a wide character is a piece of its own",
         "a\xE4\xB8\xAD"
         "b",
         false, 0, "0:a 1:\xE4\xB8\xAD 3:b"},
        {"so is one from another face, with its marks", "x\xE2\x98\xBA\xCC\x81y", false, 0,
         "0:x 1:\xE2\x98\xBA\xCC\x81 2:y"},
        {"a shaped row is cut by its looks only", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE4\xB8\xAD",
         true, 0, "0:\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE4\xB8\xAD"},
        {"a look begins a piece; underlined blanks are drawn", "ab  cd", false, 2, "0:ab 2:  cd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Pieces(c.text, c.shaped, c.underlineFrom), c.pieces);
    }
}

TEST(PlainTextPageWriter, FurnitureTexts) {
    PageFacts facts;
    facts.page = 2;
    facts.file = "a.c";
    facts.date = Date{2026, 1, 31};
    facts.hour = 14;
    facts.minute = 7;
    EXPECT_EQ(FurnitureText("Page {page} of {pages}", facts, 9), "Page 2 of 9");
    EXPECT_EQ(FurnitureText("%p/%P %% 100%%P", facts, 9), "2/9 % 100%P");
    EXPECT_EQ(FurnitureText("{file} {date} {time}", facts, 9), "a.c 01/31/26 14:07");
}

}  // namespace
}  // namespace tp::plaintext
