#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "fonts/font_library.h"
#include "pdf/pdf_tools.h"

namespace tp::pdf {
namespace {

// Without the directory, which differs between systems.
std::string FileName(const Face& face) {
    return std::filesystem::path(face.File()).filename().string();
}

using tools::Arial;
using tools::Fonts;

TEST(FontLibrary, ReportFacesResolveToTheirMetricTwins) {
    struct Case {
        FaceRequest request;
        const char* file;
    } cases[] = {
        {{"Times New Roman", 400, false}, "LiberationSerif-Regular.ttf"},
        {{"Times New Roman", 700, true}, "LiberationSerif-BoldItalic.ttf"},
        {{"Arial", 400, false}, "LiberationSans-Regular.ttf"},
        {{"Arial", 700, false}, "LiberationSans-Bold.ttf"},
        {{"Arial", 400, true}, "LiberationSans-Italic.ttf"},
        {{"Courier New", 400, false}, "LiberationMono-Regular.ttf"},
        {{"Courier New", 700, true}, "LiberationMono-BoldItalic.ttf"},
    };
    for (const Case& c : cases) {
        const Face& face = Fonts().Match(c.request);
        EXPECT_EQ(FileName(face), c.file) << c.request.family << " " << c.request.weight;
        // Weight and slant are the face's own report, so a regular file passed off as bold would
        // fail here.
        EXPECT_EQ(face.Weight(), c.request.weight) << c.file;
        EXPECT_EQ(face.Italic(), c.request.italic) << c.file;
    }
    // One face however it is asked for, so a document embeds it once.
    EXPECT_EQ(&Fonts().Match({"Liberation Sans", 400, false}), &Arial());
}

// Arial's advance widths in its 2048 units per em, which its metric twin shares: measuring must
// give the font's own figures, unhinted and unrounded, at every size.
TEST(FontLibrary, AdvancesAreTheFacesOwnUnhintedWidths) {
    struct Case {
        const char* family;
        char32_t c;
        int units;
    } cases[] = {
        {"Arial", U'A', 1366},       {"Arial", U'W', 1933}, {"Arial", U'i', 455},
        {"Arial", U' ', 569},        {"Arial", U'1', 1139}, {"Courier New", U'i', 1229},
        {"Courier New", U'W', 1229},
    };
    for (const Case& c : cases) {
        const Face& face = Fonts().Match({c.family, 400, false});
        const std::uint16_t glyph = face.Glyph(c.c);
        // Glyph 0 is the missing glyph; going on with it would compare the width of the wrong
        // shape.
        ASSERT_NE(glyph, 0) << c.family;
        // Advances are fractions of an em: 1366 / 2048 is about 0.667 for the letter A, to be
        // multiplied by the font size.
        EXPECT_DOUBLE_EQ(face.Advance(glyph), c.units / 2048.0) << c.family << " " << char(c.c);
    }
    // The units add up to 5462, about 2.667 em. A plain sum leaves no room for kerning between A
    // and W.
    EXPECT_DOUBLE_EQ(Fonts().Width(Arial(), U"AWi 1"), (1366 + 1933 + 455 + 569 + 1139) / 2048.0);
    EXPECT_NEAR(Arial().Ascent(), 0.905, 0.001);
    // Descent and underline position are expected as positive distances below the baseline, though
    // font files usually store them as negative numbers.
    EXPECT_NEAR(Arial().Descent(), 0.212, 0.001);
    EXPECT_GT(Arial().UnderlinePosition(), 0);
    EXPECT_GT(Arial().UnderlineThickness(), 0);
}

TEST(FontLibrary, CharactersAFaceLacksComeFromFallbackFaces) {
    struct Case {
        const char* what;
        std::u32string text;
        // True when the requested face must have the letters itself, false when another face must
        // supply them.
        bool fromBase;
    } cases[] = {
        {"Cyrillic", U"Привет, мир", true},       {"Greek", U"Καλημέρα", true},
        {"Turkish", U"İstanbul şğıİ", true},      {"Polish", U"Łódź żółć ń", true},
        {"Japanese", U"日本語のテキスト", false}, {"Chinese", U"中文文本", false},
    };
    std::vector<PlacedGlyph> placed;
    for (const Case& c : cases) {
        Fonts().Layout(Arial(), c.text, placed);
        // One glyph for each character, counted in code points and not in UTF-8 bytes. It has to
        // stop the test on failure, as the loop below uses the same index for both.
        ASSERT_EQ(placed.size(), c.text.size()) << c.what;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const PlacedGlyph& g = placed[i];
            EXPECT_EQ(g.index, i) << c.what;
            EXPECT_NE(g.glyph, 0) << c.what << " character " << i;
            // A glyph number means something only within its own face, so it is looked up again in
            // the face that was placed.
            EXPECT_EQ(g.face->Glyph(c.text[i]), g.glyph) << c.what;
            // Blank and comma belong to no one script, so they say nothing about where the letters
            // came from.
            if (c.text[i] != U' ' && c.text[i] != U',') {
                EXPECT_EQ(g.face == &Arial(), c.fromBase) << c.what << " " << g.face->File();
            }
            EXPECT_DOUBLE_EQ(g.advance, g.face->Advance(g.glyph)) << c.what;
        }
    }
}

TEST(FontLibrary, MixedTextKeepsEachCharactersIndexAndFace) {
    std::vector<PlacedGlyph> placed;
    Fonts().Layout(Arial(), U"A日B\U0010FFFD", placed);
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(placed[0].face, &Arial());
    EXPECT_NE(placed[1].face, &Arial());
    // After a character from a fallback face the layout has to return to the requested one.
    EXPECT_EQ(placed[2].face, &Arial());
    // A character no face has is the text's own face's missing glyph, with its advance.
    EXPECT_EQ(placed[3].face, &Arial());
    EXPECT_EQ(placed[3].glyph, 0);
    EXPECT_DOUBLE_EQ(placed[3].advance, Arial().Advance(0));
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(placed[i].index, i);
}

TEST(FontLibrary, FacesOfACollectionAreToldApartByIndex) {
    std::vector<PlacedGlyph> placed;
    Fonts().Layout(Arial(), U"日", placed);
    // Whatever face supplies this character serves as the sample, so no font path is fixed here.
    const Face& cjk = *placed[0].face;
    ASSERT_NE(&cjk, &Arial());
    std::set<std::string> names;
    int faces = 0;
    for (int index = 0; index < 16; ++index) {
        const Face* face = Fonts().Load(cjk.File(), index);
        // The first index that gives no face ends the count; 16 is only an upper limit.
        if (!face) break;
        ++faces;
        EXPECT_EQ(face->Index(), index);
        names.insert(face->PostScriptName());
    }
    // Only a collection must hold several faces; a fallback font in a file of its own rightly
    // gives one.
    if (cjk.File().ends_with(".ttc") || cjk.File().ends_with(".otc")) {
        EXPECT_GT(faces, 1) << cjk.File();
    }
    // A set drops duplicates, so if two indexes opened the same face there would be fewer names
    // than faces.
    EXPECT_EQ(static_cast<int>(names.size()), faces);
    // Loading by file and index has to give the very object the layout used, not a second copy.
    EXPECT_EQ(Fonts().Load(cjk.File(), cjk.Index()), &cjk);
}

TEST(FontLibrary, FacesWithoutSfntOutlinesAreNeverTaken) {
    struct Case {
        const char* file;
    } cases[] = {
        {"/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"},
        {"/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb"},
        {"/nonexistent/font.ttf"},
        {"/etc/hostname"},
    };
    // A path that does not exist gives null as well, so the Type 1 rows also pass where those
    // fonts are not installed.
    for (const Case& c : cases) EXPECT_EQ(Fonts().Load(c.file, 0), nullptr) << c.file;
    // A family fontconfig has both as Type 1 and as OpenType resolves to the OpenType face.
    const Face& nimbus = Fonts().Match({"Nimbus Sans", 400, false});
    EXPECT_TRUE(nimbus.File().ends_with(".otf") || nimbus.File().ends_with(".ttf"))
        << nimbus.File();
}

}  // namespace
}  // namespace tp::pdf
