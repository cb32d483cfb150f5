#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "fonts/font_library.h"
#include "pdf/pdf_tools.h"
#include "pdf/writer.h"

namespace tp::pdf {
namespace {

using tools::Quote;
using tools::RunTool;
using tools::ScratchDir;
using tools::Utf8;

using tools::Arial;
using tools::Fonts;

// The characters the glyphs stand for, in the order they are drawn from the left: the visual
// order of a text whose glyphs each stand for one character.
std::u32string DrawnOrder(std::u32string_view text, const std::vector<PlacedGlyph>& placed) {
    std::u32string drawn;
    for (const PlacedGlyph& g : placed) drawn += text.substr(g.index, g.length);
    return drawn;
}

double SumOfAdvances(const std::vector<PlacedGlyph>& placed) {
    return std::accumulate(placed.begin(), placed.end(), 0.0,
                           [](double sum, const PlacedGlyph& g) { return sum + g.advance; });
}

// Arabic letters join: in "Muhammad" each takes its initial, medial or final form, in "salaam"
// lam and alef make one ligature; the text is drawn from the right and every character is read
// back from one glyph.
TEST(Shaping, ArabicJoinsAndRunsRightToLeft) {
    struct Case {
        std::u32string text;
        std::size_t glyphs;
    } cases[] = {{U"محمد", 4}, {U"سلام", 3}};
    std::vector<PlacedGlyph> placed;
    for (const Case& c : cases) {
        ASSERT_TRUE(Fonts().Layout(Arial(), c.text, placed));
        ASSERT_EQ(placed.size(), c.glyphs) << Utf8(c.text);
        const Face& face = *placed[0].face;
        EXPECT_NE(face.Glyph(c.text[0]), 0) << face.File();
        int characters = 0;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const PlacedGlyph& g = placed[i];
            EXPECT_EQ(g.face, &face);
            characters += g.length;
            // Drawn from the left, the text's last character comes first.
            if (i > 0) {
                EXPECT_LT(g.index, placed[i - 1].index);
            }
        }
        EXPECT_EQ(characters, static_cast<int>(c.text.size()));
        // The first letter is in its initial form, not the isolated one the character maps to.
        EXPECT_NE(placed.back().glyph, face.Glyph(c.text[0])) << Utf8(c.text);
        EXPECT_DOUBLE_EQ(Fonts().Width(Arial(), c.text), SumOfAdvances(placed));
    }
    for (const PlacedGlyph& g : placed) {
        if (g.length == 2) {
            EXPECT_TRUE(g.rightToLeft);
        }
    }
    // "Muhammad": medial forms inside the word as well.
    ASSERT_TRUE(Fonts().Layout(Arial(), U"محمد", placed));
    for (const PlacedGlyph& g : placed) {
        EXPECT_NE(g.glyph, g.face->Glyph(U"محمد"[g.index])) << "character " << g.index;
    }
}

// Each line is put in visual order by its direction runs: the line takes the direction of its
// first strong character, numbers keep their digits from the left, and the blanks that indent or
// pad a line stay at its ends.
TEST(Shaping, MixedDirectionsAreDrawnInVisualOrder) {
    struct Case {
        std::u32string text, drawn;
    } cases[] = {
        {U"abc שלום", U"abc םולש"},
        {U"שלום abc", U"abc םולש"},
        {U"Total 12 שלום 345 end", U"Total 12 345 םולש end"},
        {U"מחיר 25.50 ש\"ח", U"ח\"ש 25.50 ריחמ"},
        {U"  שלום abc   ", U"  abc םולש   "},  // a line's padding stays where it was
        {U"(שלום)", U")םולש("},  // the closing bracket leftmost, in its mirrored glyph
    };
    std::vector<PlacedGlyph> placed;
    for (const Case& c : cases) {
        ASSERT_TRUE(Fonts().Layout(Arial(), c.text, placed)) << Utf8(c.text);
        EXPECT_EQ(Utf8(DrawnOrder(c.text, placed)), Utf8(c.drawn)) << Utf8(c.text);
        EXPECT_DOUBLE_EQ(Fonts().Width(Arial(), c.text), SumOfAdvances(placed));
    }
    EXPECT_EQ(placed.front().glyph, placed.front().face->Glyph(U'('));
    EXPECT_EQ(placed.back().glyph, placed.back().face->Glyph(U')'));

    // The same text in another face is laid out in that face, however recently it was shaped.
    const Face& times = Fonts().Match({"Times New Roman", 400, false});
    ASSERT_TRUE(Fonts().Layout(times, U"(שלום)", placed));
    for (const PlacedGlyph& g : placed) EXPECT_EQ(g.face, &times);
}

// Indic and Thai clusters: a conjunct is one glyph for its three characters, a vowel sign drawn
// before its consonant still reads after it, and Thai tone marks stack without advancing.
TEST(Shaping, ClustersOfIndicAndThaiScripts) {
    std::vector<PlacedGlyph> placed;

    ASSERT_TRUE(Fonts().Layout(Arial(), U"क्ष", placed));
    ASSERT_EQ(placed.size(), 1u) << "ka, virama, ssa as one conjunct";
    EXPECT_EQ(placed[0].length, 3);
    EXPECT_NE(placed[0].face, &Arial());

    const std::u32string ki = U"कि";
    ASSERT_TRUE(Fonts().Layout(Arial(), ki, placed));
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_NE(placed[0].glyph, placed[0].face->Glyph(U'क')) << "the vowel sign drawn first";
    EXPECT_EQ(placed[1].glyph, placed[1].face->Glyph(U'क'));
    EXPECT_EQ(DrawnOrder(ki, placed), ki) << "but read in the text's order";

    const std::u32string thai = U"ที่นี่";
    ASSERT_TRUE(Fonts().Layout(Arial(), thai, placed));
    ASSERT_EQ(placed.size(), thai.size());
    EXPECT_EQ(DrawnOrder(thai, placed), thai);
    for (std::size_t i : {1, 2, 4, 5}) EXPECT_EQ(placed[i].advance, 0) << "mark " << i;
    EXPECT_DOUBLE_EQ(Fonts().Width(Arial(), thai), SumOfAdvances(placed));
}

// Whatever the mix of scripts, directions, marks and characters no font has, every character
// is read back from exactly one glyph, and the width is the sum of the advances.
TEST(Shaping, EveryCharacterOfAnyMixIsReadBackOnce) {
    const std::u32string pool =
        U"aZ 1.,()-\t\u00E9\u0301\u0327\u05E9\u05DC\u05B8\u0628\u064E\u0644\u0627\u0661"
        U"\u0915\u094D\u0937\u093F\u0E17\u0E35\u0E48\u65E5\u200D\u200F\u202E\U0001F968"
        U"\U0010FFFD\uFFFD\u0F40\u0FB2\u1780\u17D2";
    std::uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
    std::vector<PlacedGlyph> placed;
    for (int round = 0; round < 300; ++round) {
        std::u32string text;
        for (std::uint32_t n = next() % 24; n > 0; --n) text += pool[next() % pool.size()];
        Fonts().Layout(Arial(), text, placed);
        std::vector<int> readBack(text.size(), 0);
        for (const PlacedGlyph& g : placed) {
            ASSERT_LE(g.index + g.length, text.size()) << Utf8(text);
            for (std::uint32_t k = g.index; k < g.index + g.length; ++k) ++readBack[k];
        }
        for (std::size_t k = 0; k < text.size(); ++k) {
            EXPECT_EQ(readBack[k], 1) << "character " << k << " of " << Utf8(text);
        }
        EXPECT_DOUBLE_EQ(Fonts().Width(Arial(), text), SumOfAdvances(placed));
    }
}

// Text without characters that need shaping keeps the per-character path: the face's own glyph
// and advance for every character, in the text's order.
TEST(Shaping, TextThatNeedsNoShapingIsDrawnCharacterByCharacter) {
    const std::u32string texts[] = {U"Plain ASCII, 12.50", U"Ærøskøbing façade £12 €30",
                                    U"Привет, мир", U"Καλημέρα", U"日本語のテキスト 中文"};
    std::vector<PlacedGlyph> placed;
    for (const auto& text : texts) {
        EXPECT_FALSE(Fonts().Layout(Arial(), text, placed)) << Utf8(text);
        ASSERT_EQ(placed.size(), text.size());
        for (std::uint32_t i = 0; i < text.size(); ++i) {
            EXPECT_EQ(placed[i].index, i);
            EXPECT_EQ(placed[i].glyph, placed[i].face->Glyph(text[i])) << Utf8(text);
            EXPECT_DOUBLE_EQ(placed[i].advance, placed[i].face->Advance(placed[i].glyph));
            EXPECT_EQ(placed[i].xOffset, 0);
            EXPECT_EQ(placed[i].yOffset, 0);
        }
    }
}

// A character no installed font has is said once a document, naming it and what to install,
// however often it is laid out and in whatever face; a letter stands for its script, which is
// said once; what is no character to be seen is not said at all; and a text full of them says a
// dozen lines.
TEST(Shaping, WhatNoFontHasIsSaidOnce) {
    // Pretzel and rhinoceros: emoji that only emoji and symbol fonts have; Khitan small script.
    for (const char* c : {"1f968", "1f98f", "18b00", "18b01"}) {
        if (!RunTool(std::string("fc-list ':charset=") + c + "'").output.empty()) {
            GTEST_SKIP() << "a font here has U+" << c;
        }
    }
    const std::u32string text = U"a\U0001F968b\U0001F98F\U0001F968 \U00018B00\U00018B01";
    std::vector<PlacedGlyph> placed;
    Fonts().SayMissingAgain();
    testing::internal::CaptureStderr();
    Fonts().Layout(Arial(), text, placed);
    Fonts().Layout(Fonts().Match({"Courier New", 400, false}), text, placed);
    Fonts().Width(Arial(), text);
    // Invisible, unassigned, private-use, not a character: nothing to say.
    Fonts().Layout(Arial(), U"\u200D\u2060\u0378\uE000\U0010FFFD\uFFFF", placed);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << said;
    for (const char* words :
         {"U+1F968 PRETZEL: it prints as an empty box", "U+1F98F RHINOCEROS", "fonts-symbola",
          "U+18B00", "Khitan Small Script", "fonts-noto-core"}) {
        EXPECT_NE(said.find(words), std::string::npos) << words << " in " << said;
    }

    // A document says it again when the one before it has ended.
    testing::internal::CaptureStderr();
    {
        ScratchDir dir;
        Writer writer(FileSink(dir.File("missing.pdf")), "Missing", "tests");
        writer.BeginPage(595, 842);
        writer.Text(20, 40, Arial(), 12, 1, text, {});
        writer.EndPage();
        EXPECT_TRUE(writer.Close()) << writer.Error();
    }
    Fonts().Layout(Arial(), U"\U0001F968", placed);
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("PRETZEL"), std::string::npos) << said;

    std::u32string symbols;
    for (char32_t c = 0x1F9C0; c < 0x1F9F0; ++c) symbols += c;  // food, people, objects
    testing::internal::CaptureStderr();
    Fonts().Layout(Arial(), symbols, placed);
    said = testing::internal::GetCapturedStderr();
    EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 12) << said;
    EXPECT_NE(said.find("not listed"), std::string::npos) << said;
}

// Shaped lines in a PDF: pdftotext gives the words back in their own order (right-to-left runs
// between the direction marks U+202B and U+202C it adds), and every line is as wide as measured.
TEST(Shaping, ShapedTextReadsBackFromThePdf) {
    const std::u32string lines[] = {
        U"السلام عليكم",      U"بَيْتٌ كبير",     U"Total 12 שלום 345 end",
        U"हिन्दी भाषा क्षत्रिय", U"ประเทศไทย ที่นี่", U"Café e\u0301 ñ",
    };
    ScratchDir dir;
    const std::string path = dir.File("shaped.pdf");
    Writer writer(FileSink(path), "Shaped", "tests");
    writer.BeginPage(595, 842);
    double y = 40;
    for (const auto& line : lines) {
        writer.Text(20, y, Arial(), 12, 1, line, {});
        y += 30;
    }
    writer.EndPage();
    ASSERT_TRUE(writer.Close()) << writer.Error();
    EXPECT_EQ(RunTool("qpdf --check " + Quote(path)).status, 0);

    std::string text = RunTool("pdftotext " + Quote(path) + " -").output;
    for (const std::string mark : {"\u202B", "\u202C"}) {
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, 3);
    }
    for (const auto& line : lines) {
        if (line.starts_with(U"Total")) {
            // pdftotext keeps the blank before the Hebrew word inside its run.
            EXPECT_NE(text.find("Total 12 345 "), std::string::npos) << text;
            EXPECT_NE(text.find(Utf8(U"שלום")), std::string::npos) << text;
            continue;
        }
        EXPECT_NE(text.find(Utf8(line)), std::string::npos) << Utf8(line) << " in\n" << text;
    }

    const auto bbox = RunTool("pdftotext -bbox-layout " + Quote(path) + " -").output;
    std::size_t at = 0;
    for (const auto& line : lines) {
        at = bbox.find("<line xMin=\"", at);
        ASSERT_NE(at, std::string::npos) << bbox;
        const double xMin = std::stod(bbox.substr(at + 12));
        const double xMax = std::stod(bbox.substr(bbox.find("xMax=\"", at) + 6));
        EXPECT_NEAR(xMax - xMin, Fonts().Width(Arial(), line) * 12, 1.5) << Utf8(line);
        ++at;
    }
}

}  // namespace
}  // namespace tp::pdf
