#include <gtest/gtest.h>

#include <map>
#include <random>

#include "calibration/private_env.h"
#include "core/text.h"
#include "data/memo.h"
#include "tagtext/graphic_specs.h"
#include "tagtext/tag_text_p.h"
#include "tagtext/text_pieces.h"

namespace tp::tagtext {
namespace {

// Piece sizes from one character (every piece a line, lines longer than pieces) to larger than
// the texts.
constexpr std::size_t kPieceSizes[] = {1, 2, 3, 5, 17, 64, TextPieces::kPieceSize};

// A text with what cutting lines must carry across pieces the same as within one: empty lines,
// tabs, an editor's soft break, a lone LF, a CR before a CR LF, a line far wider than 250
// characters, font and graphic tags, and a last line without CR LF.
std::string MixedText() {
    std::string text = "<t>Page No. 1\r\n\r\n<f5>Title\twith\ttabs\r\n";
    text += "soft\x8d\nbreak and a lone\nLF\r\r\n";
    for (int i = 0; i < 70; ++i) text += "word" + std::to_string(i) + " ";
    text += "\r\n<b 0,1,0.2,7,1,,>boxed<f1,p900>1.00\r\n";
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\r\n";
    text += "last line without an end";
    return text;
}

std::vector<std::string> AllPieces(TextPieces& pieces) {
    std::vector<std::string> all;
    for (auto piece = pieces.Next(); !piece.empty(); piece = pieces.Next()) all.emplace_back(piece);
    return all;
}

void ExpectPiecesOf(TextPieces& pieces, const std::string& whole) {
    auto all = AllPieces(pieces);
    std::string joined;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i + 1 < all.size()) {
            EXPECT_TRUE(all[i].ends_with("\r\n")) << "piece " << i;
        }
        joined += all[i];
    }
    EXPECT_EQ(joined, whole);
    // Read again after rewinding, the same.
    pieces.Rewind();
    EXPECT_EQ(AllPieces(pieces), all);
}

TEST(TextPieces, EveryPieceSizeGivesTheWholeTextAndItsLines) {
    const std::string text = MixedText();
    for (std::size_t size : kPieceSizes) {
        SCOPED_TRACE("piece size " + std::to_string(size));
        auto pieces = TextPieces::OfText(text, size);
        ExpectPiecesOf(pieces, text);

        pieces.Rewind();
        const TextSurvey survey = Survey(pieces);
        EXPECT_EQ(survey.size, text.size());
        EXPECT_TRUE(survey.fontTags);
        EXPECT_TRUE(survey.graphics);
        EXPECT_EQ(survey.plainLines, MlCount(text, kPlainWidth));

        for (int width : {kPlainWidth, kTaggedWidth}) {
            const MemoLines whole(text, width);
            MemoLineWindow window(TextPieces::OfText(text, size), width);
            // Lines are asked as the job asks them: each once, with looks ahead.
            for (long n = 1; n <= whole.Count() + 2; ++n) {
                window.Forget(n);
                EXPECT_EQ(window.Line(n + 3), whole.Line(n + 3)) << "line " << n + 3;
                EXPECT_EQ(window.Line(n), whole.Line(n)) << "line " << n;
            }
        }
    }
}

// Texts made of the characters that matter to cutting, in every mix: the pieces never change a
// line, a count or a survey fact.
TEST(TextPieces, RandomTextsReadInPiecesAsWhole) {
    const std::string alphabet = "ab <f>\t\r\n\x8d";
    std::mt19937 random(20261214);
    for (int round = 0; round < 300; ++round) {
        std::string text(random() % 200, ' ');
        for (char& ch : text) ch = alphabet[random() % alphabet.size()];
        const std::size_t size = 1 + random() % 24;
        const int width = 1 + static_cast<int>(random() % 12);
        SCOPED_TRACE("round " + std::to_string(round));

        auto pieces = TextPieces::OfText(text, size);
        const TextSurvey survey = Survey(pieces);
        ASSERT_EQ(survey.size, text.size());
        ASSERT_EQ(survey.fontTags, LineWidthFor(text) == kTaggedWidth);
        ASSERT_EQ(survey.plainLines, MlCount(text, kPlainWidth));

        const MemoLines whole(text, width);
        MemoLineWindow window(std::move(pieces), width);
        for (long n = 1; n <= whole.Count() + 2; ++n) {
            window.Forget(n);
            ASSERT_EQ(window.Line(n), whole.Line(n)) << "line " << n;
        }
    }
}

// A width below zero cuts as a width of zero, in pieces as whole: the blank line after the
// last is empty rather than a string of impossible length.
TEST(TextPieces, WidthsBelowZeroCutAsZero) {
    const std::string text = "one two\r\nthree";
    for (int width : {-2, -1, 0}) {
        const MemoLines whole(text, width);
        MemoLineWindow window(TextPieces::OfText(text, 3), width);
        for (long n = 1; n <= whole.Count() + 2; ++n) {
            EXPECT_EQ(window.Line(n), whole.Line(n)) << "width " << width << " line " << n;
        }
        EXPECT_EQ(window.Line(whole.Count() + 1), "");
    }
}

TEST(TextPieces, SurveyOfTextsWithoutTags) {
    auto pieces = TextPieces::OfText("plain\r\n<b 0,1,1,1,1,,> but no <t>x\r\n", 8);
    TextSurvey survey = Survey(pieces);
    EXPECT_FALSE(survey.fontTags);
    EXPECT_TRUE(survey.graphics);
    EXPECT_EQ(survey.Width(), kPlainWidth);

    pieces = TextPieces::OfText("<t> and <F1> but no graphic\r\n");
    survey = Survey(pieces);
    EXPECT_FALSE(survey.graphics);
    EXPECT_FALSE(survey.fontTags);

    pieces = TextPieces();
    survey = Survey(pieces);
    EXPECT_EQ(survey.size, 0u);
    EXPECT_EQ(survey.plainLines, 0);
}

TEST(TextPieces, FilesAreReadAsTaggedFiles) {
    testing::PrivateEnv env;
    const std::string path = env.WorkDir() + "/text.txt";
    struct Case {
        const char* name;
        std::string content;
        bool spool;
    };
    const Case cases[] = {
        {"OEM characters, end-of-file byte",
         "Gr\x81\xE1"
         "e\r\nline 2\r\n\x1A",
         false},
        {"end-of-file byte not last",
         "a\x1A"
         "b\r\nc",
         false},
        {"end-of-file byte alone after a line", "a\r\n\x1A", false},
        {"spool file", "line 1\r\nline 2<endsp>garbage\r\n<endsp>\r\n\x1A", true},
        {"spool file ending first", "<endsp>nothing\r\n", true},
        {"spool file without the end", "whole\r\n", true},
    };
    for (const auto& c : cases) {
        testing::PrivateEnv::WriteText(path, c.content);
        std::string expected = ReadTaggedFile(path);
        if (c.spool) expected = SpoolText(expected);
        for (std::size_t size : kPieceSizes) {
            SCOPED_TRACE(std::string(c.name) + ", piece size " + std::to_string(size));
            auto pieces = TextPieces::OfFile(path, c.spool, size);
            ExpectPiecesOf(pieces, expected);
        }
    }
    auto missing = TextPieces::OfFile(env.WorkDir() + "/missing.txt");
    EXPECT_TRUE(missing.Next().empty());
    auto directory = TextPieces::OfFile(env.WorkDir());
    EXPECT_TRUE(directory.Next().empty());
}

// Files are decoded into UTF-8: by their byte-order mark, else by the encoding asked for, else
// from the OEM code page. Texts whose first line ends with a lone LF, or a lone CR, read as CR LF
// texts.
TEST(TextPieces, FilesAreDecodedAndTheirLineEndsRead) {
    testing::PrivateEnv env;
    const std::string path = env.WorkDir() + "/text.txt";
    struct Case {
        const char* name;
        std::string bytes;
        std::string encoding;
        std::string text;
    } cases[] = {
        {"CP437 by default",
         "Gr\x81\xE1"
         "e\r\n",
         "", "Gr\u00FC\u00DFe\r\n"},
        {"an encoding asked for", "\xC1\xE8\xEB\r\n", "ISO-8859-7", "\u0391\u03B8\u03BB\r\n"},
        {"an unknown encoding is the OEM code page", "\x81\r\n", "nonsense", "\u00FC\r\n"},
        {"UTF-8 mark", "\xEF\xBB\xBF\xCE\xA9\r\n\x1A", "CP850", "\u03A9\r\n"},
        {"UTF-16LE mark", std::string("\xFF\xFE\xA9\x03\r\0\n\0\x1A\0", 10), "", "\u03A9\r\n"},
        {"UTF-16BE mark", std::string("\xFE\xFF\x03\xA9\0\n\0x", 8), "", "\u03A9\r\nx"},
        {"LF-only", "one\ntwo\n\nthree", "", "one\r\ntwo\r\n\r\nthree"},
        {"CR LF first: later lone LFs are the text's own", "a\r\nb\nc\r\n", "", "a\r\nb\nc\r\n"},
        {"a soft break is no line end", "a\xC2\x8D\nb\nc", "UTF-8", "a\xC2\x8D\nb\r\nc"},
        // Lines ended by a CR alone read as lines: such a text once printed as one line.
        {"CR-only", "one\rtwo\r\rthree", "", "one\r\ntwo\r\n\r\nthree"},
        {"CR-only, one line", "one\r", "", "one\r\n"},
        {"CR-only: a CR LF among them is one line end", "a\rb\r\nc\r", "", "a\r\nb\r\nc\r\n"},
        {"CR LF first: later lone CRs are the text's own", "a\r\nb\rc\r\n", "", "a\r\nb\rc\r\n"},
        {"CR-only, a CR at the end of the first read", std::string(4095, 'x') + "\ry\r", "",
         std::string(4095, 'x') + "\r\ny\r\n"},
        {"CR LF cut by the first read", std::string(4095, 'x') + "\r\ny\rz", "",
         std::string(4095, 'x') + "\r\ny\rz"},
        {"CR-only, a CR LF ending the first read, a lone LF after it",
         "a\r" + std::string(4092, 'x') + "\r\n\nb", "",
         "a\r\n" + std::string(4092, 'x') + "\r\n\nb"},
    };
    for (const Case& c : cases) {
        testing::PrivateEnv::WriteText(path, c.bytes);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadTaggedFile(path, c.encoding), c.text);
        for (std::size_t size : {std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
            auto pieces = TextPieces::OfFile(path, false, size, c.encoding);
            std::string joined;
            for (auto piece = pieces.Next(); !piece.empty(); piece = pieces.Next()) joined += piece;
            EXPECT_EQ(joined, c.text) << "pieces of " << size;
        }
    }
}

// A line longer than the longest piece comes in pieces of bounded size, cut between characters
// and before a tag; its memo lines, its survey and its graphics are those of the whole text.
TEST(TextPieces, LongLinesComeInBoundedPieces) {
    std::string line;
    for (int i = 0; i < 400; ++i) line += i % 7 == 0 ? "\xCE\xA9<f1> " : "word\xE6\x97\xA5 ";
    const std::string text = "<t>first\r\n" + line + "<b 0,1,0.2,2,1,,>\r\nlast\r\n";
    for (std::size_t longest : {std::size_t{40}, std::size_t{97}, std::size_t{1000}}) {
        SCOPED_TRACE("longest " + std::to_string(longest));
        auto pieces = TextPieces::OfText(text, 16);
        pieces.SetLongestPiece(longest);
        std::string joined;
        for (auto piece = pieces.Next(); !piece.empty(); piece = pieces.Next()) {
            EXPECT_LE(piece.size(), longest + 2);
            EXPECT_EQ(CharOffset(piece, CharCount(piece)), piece.size());  // whole characters
            EXPECT_FALSE(piece.ends_with("<")) << piece;
            joined += piece;
        }
        EXPECT_EQ(joined, text);
        pieces.Rewind();
        const TextSurvey survey = Survey(pieces);
        EXPECT_TRUE(survey.fontTags);
        EXPECT_TRUE(survey.graphics);
        EXPECT_EQ(survey.plainLines, MlCount(text, kPlainWidth));

        const MemoLines whole(text, kTaggedWidth);
        auto windowPieces = TextPieces::OfText(text, 16);
        windowPieces.SetLongestPiece(longest);
        MemoLineWindow window(std::move(windowPieces), kTaggedWidth);
        for (long n = 1; n <= whole.Count() + 1; ++n) {
            window.Forget(n);
            ASSERT_EQ(window.Line(n), whole.Line(n)) << "line " << n;
        }
    }
}

// A file of one line of many megabytes is read in pieces of at most the longest piece.
TEST(TextPieces, AFileOfOneHugeLineIsNeverHeldWhole) {
    testing::PrivateEnv env;
    const std::string path = env.WorkDir() + "/line.txt";
    const std::string line(3 * TextPieces::kLongestPiece + 12345, 'x');
    testing::PrivateEnv::WriteText(path, line + "\r\n");
    auto pieces = TextPieces::OfFile(path);
    std::size_t total = 0;
    std::size_t count = 0;
    for (auto piece = pieces.Next(); !piece.empty(); piece = pieces.Next()) {
        EXPECT_LE(piece.size(), TextPieces::kLongestPiece + 2);
        total += piece.size();
        ++count;
    }
    EXPECT_EQ(total, line.size() + 2);
    EXPECT_GE(count, 4u);
}

std::map<int, std::vector<GraphicSpec>> ByPage(const std::vector<GraphicSpec>& specs) {
    std::map<int, std::vector<GraphicSpec>> pages;
    for (const auto& s : specs)
        if (s.page > 0) pages[s.page].push_back(s);
    return pages;
}

// Page by page, the graphics are those of the whole text, also when a box or line opened on one
// page is extended on a later one, and whatever the size of the pieces.
TEST(GraphicPages, PageByPageAsTheWholeText) {
    const std::string text =
        "<t>Page No. 1\r\n"
        "<b 0,1,0.2,7,1,,><l 0,1,0,7,1,,>\r\n"
        "\r\n"
        "<e><h>\r\n"
        "Page No. 2\r\n"
        "<s 0,1,0.2,2,1,,>\r\n"
        "\r\n"
        "<e>  box of page 1 goes on\r\n"
        "Page No. 3\r\n"
        "<c 0,1,0.2,7,1,,><g 0,1,1,2,1,,EDIT.BMP>\r\n"
        "\r\n"
        "\r\n"
        "<h>  line of page 1 goes on\r\n"
        "Page No. 4\r\n"
        "Page No. 5\r\n"
        "<l 0,1,0,7,1,,>\r\n"
        "<b 0,1,0.2,7,1,,>\r\n"
        "<e>\r\n"
        "short\r\n";
    const auto whole = ByPage(ReadGraphicSpecs(text));
    ASSERT_EQ(whole.size(), 4u);
    ASSERT_EQ(whole.at(1).size(), 2u);
    EXPECT_NE(whole.at(1)[0].bottom, 0.2);  // moved by the <e> of page 2

    for (std::size_t size : {std::size_t{1}, std::size_t{20}, TextPieces::kPieceSize}) {
        SCOPED_TRACE("piece size " + std::to_string(size));
        GraphicPages pages(TextPieces::OfText(text, size));
        for (int page = 1; page <= 6; ++page) {
            const auto it = whole.find(page);
            EXPECT_EQ(pages.Page(page), it == whole.end() ? std::vector<GraphicSpec>{} : it->second)
                << "page " << page;
        }
        EXPECT_TRUE(pages.Rest().empty());
    }
}

// A line longer than the longest piece is counted once, its graphics read from its start, and the
// lines after it keep their numbers.
TEST(GraphicPages, LongLinesKeepTheLineCount) {
    const std::string text = "<t>Page No. 1\r\n<b 0,1,0.2,7,1,,>" + std::string(500, 'x') +
                             "\r\n\r\n<e>\r\nPage No. 2\r\n<l 0,1,0,7,1,,>\r\nshort\r\n";
    const auto whole = ByPage(ReadGraphicSpecs(text));
    ASSERT_EQ(whole.size(), 2u);
    for (std::size_t longest : {std::size_t{30}, std::size_t{200}}) {
        auto pieces = TextPieces::OfText(text, 8);
        pieces.SetLongestPiece(longest);
        GraphicPages pages(std::move(pieces));
        EXPECT_EQ(pages.Page(1), whole.at(1)) << longest;
        EXPECT_EQ(pages.Page(2), whole.at(2)) << longest;
    }
}

// Texts of random lines of graphic tags, end tags and page starts: whatever the pieces, each page
// gets the graphics the whole text gives it.
TEST(GraphicPages, RandomTextsPageByPage) {
    const std::vector<std::string> lines = {"<t>",
                                            "Page No. x",
                                            "<b 0,1,0.2,2,1,,>",
                                            "<c 0,1,0.3,2,2,,>",
                                            "<l 0,1,0,7,1,,>",
                                            "<e>",
                                            "<h>",
                                            "<s 0,1,0.2,2,1,,>",
                                            "",
                                            "text <e><h>"};
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string text = "<t>\r\n";
        for (int i = random() % 40; i > 0; --i) text += lines[random() % lines.size()] + "\r\n";
        SCOPED_TRACE("round " + std::to_string(round));
        const auto whole = ByPage(ReadGraphicSpecs(text));
        GraphicPages pages(TextPieces::OfText(text, 1 + random() % 30));
        for (int page = 1; page <= 12; ++page) {
            const auto it = whole.find(page);
            ASSERT_EQ(pages.Page(page), it == whole.end() ? std::vector<GraphicSpec>{} : it->second)
                << "page " << page;
        }
    }
}

}  // namespace
}  // namespace tp::tagtext
