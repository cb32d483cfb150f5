#include <gtest/gtest.h>

#include <sstream>

#include "tagtext/graphic_specs.h"

namespace tp::tagtext {
namespace {

// Joins lines with CR LF, each line ended by one.
std::string Text(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

std::string Blank(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "\r\n";
    return text;
}

std::string Describe(const DrawStep& s) {
    std::ostringstream out;
    out.precision(4);
    switch (s.op) {
        case DrawStep::Op::Box:
            out << "box";
            break;
        case DrawStep::Op::Line:
            out << "line";
            break;
        case DrawStep::Op::Fill:
            out << "fill";
            break;
        case DrawStep::Op::Bitmap:
            out << "bitmap";
            break;
    }
    if (s.op == DrawStep::Op::Bitmap) {
        out << " " << s.bitmap << " at " << s.left << "," << s.top << " size " << s.width << "x"
            << s.height;
    } else {
        out << " " << s.left << "," << s.top << " to " << s.right << "," << s.bottom;
        if (s.op != DrawStep::Op::Fill) out << " pen " << s.pen;
    }
    return out.str();
}

std::vector<std::string> Draw(const std::vector<GraphicSpec>& specs, int page, double boxCor,
                              double boxCorH) {
    std::vector<std::string> out;
    for (const auto& step : PageGraphics(specs, page, boxCor, boxCorH))
        out.push_back(Describe(step));
    return out;
}

const std::string kWorkedExample = Text({
    "<t>Page No. 1",
    "",
    "<f5>QUARTERLY SALES",
    "",
    "",
    "<b 0,0.9,0.2,7.4,1,,>Region<f1,p900>Amount",
    "North<f1,p900>120.00",
    "South<f1,p900>95.50",
    "West<f1,p900>88.25<e>",
    "<end>",
});

TEST(GraphicSpecs, WorkedExampleBoxExtendedByItsEndTag) {
    auto specs = ReadGraphicSpecs(kWorkedExample);
    ASSERT_EQ(specs.size(), 1u);
    GraphicSpec box{1, 6, "b", 0, 0.9, 0.2 + 3.0 / 6, 7.4, 1, "", ""};
    EXPECT_EQ(specs[0], box);
    EXPECT_EQ(Draw(specs, 1, 0, 0), std::vector<std::string>{"box 0.9,1.3 to 7.4,2 pen 1"});
    EXPECT_TRUE(Draw(specs, 2, 0, 0).empty());
}

TEST(GraphicSpecs, CorrectionsMoveEveryKind) {
    // nBoxCor 0.05 moves graphics up, nBoxCorH -0.02 moves them left.
    struct Case {
        std::string text;
        std::vector<std::string> drawn;
    } cases[] = {
        {"<t>" + Blank(5) + Text({"<b 0,1,0.2,7.5,1,,>"}), {"box 0.98,1.25 to 7.48,1.45 pen 1"}},
        {"<t>" + Blank(5) + Text({"<b 0,1,0.2,7.5,1,,>", "", "", "<e>", "the end"}),
         {"box 0.98,1.25 to 7.48,1.95 pen 1"}},
        {"<t>" + Blank(5) + Text({"<c 0,1,0.2,7.5,1,,>"}),
         {"box 0.98,1.25 to 7.48,1.45 pen 1", "fill 0.99,1.26 to 7.47,1.44"}},
        {"<t>" + Blank(11) + Text({"<l 0,4,0.5,4,1,,>"}), {"line 3.98,2.25 to 3.98,2.75 pen 1"}},
        {"<t>" + Blank(2) + Text({"<g 0,0.5,0.3,1.5,1,,logo.bmp>"}),
         {"bitmap LOGO.BMP at 0.48,0.75 size 1.48x1.76"}},
        // Upper case is the same under every locale, "i" too.
        {"<t>" + Blank(2) + Text({"<g 0,0.5,0.3,1.5,1,,edit.bmp>"}),
         {"bitmap EDIT.BMP at 0.48,0.75 size 1.48x1.76"}},
        {"<t>" + Text({"<s 0,1,0.2,2,1,,>"}), {"fill 0.98,0.4167 to 1.98,0.6167"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Draw(ReadGraphicSpecs(c.text), 1, 0.05, -0.02), c.drawn);
    }
}

TEST(GraphicSpecs, TagFields) {
    struct Case {
        std::string tag;
        GraphicSpec spec;
    } cases[] = {
        {"<b 0,0.9,0.2,7.4,1,,>", {0, 0, "b", 0, 0.9, 0.2, 7.4, 1, "", ""}},
        {"<g 0,0.5,0.6,1.2,1,,LOGO.BMP>", {0, 0, "g", 0, 0.5, 0.6, 1.2, 1, "", "LOGO.BMP"}},
        {"<c  1.5 ,2,3,4,1,note,>tail", {0, 0, "c", 1.5, 2, 3, 4, 1, "note", ""}},
        {"<b 1,2>", {0, 0, "b", 1, 0, 0, 0, 0, "", "2"}},  // unterminated fields are empty
        {"<l x,,,,,,>", {0, 0, "l", 0, 0, 0, 0, 0, "", ""}},
        // However long the tag: a bitmap by a long path once lost every field past 55
        // characters ("(none): no file named", the box gone).
        {"<g 0,1,0.3,1,1,," + std::string(200, 'd') + "/logo.bmp>",
         {0, 0, "g", 0, 1, 0.3, 1, 1, "", std::string(200, 'd') + "/logo.bmp"}},
        {"<s 1,2,3,4,1,,no end", {0, 0, "s", 0, 0, 0, 0, 0, "", ""}},
        {"<b", {0, 0, "b", 0, 0, 0, 0, 0, "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(ParseGraphicTag(c.tag), c.spec);
    }
}

TEST(GraphicSpecs, TextsWithoutGraphics) {
    const GraphicSpec empty;
    for (std::string text : {std::string("<b 0,1,0.2,2,1,,>\r\n<b 0,1,0.2,2,1,,>\r\n"),
                             Text({"<t>Page No. 1", "no graphic tags here"}), std::string()}) {
        auto specs = ReadGraphicSpecs(text);
        ASSERT_EQ(specs.size(), 1u);
        EXPECT_EQ(specs[0], empty);
        EXPECT_TRUE(Draw(specs, 1, 0, 0).empty());
    }
}

TEST(GraphicSpecs, PreferenceWithinALine) {
    // The box is read first and the tag left of it is never read.
    auto specs = ReadGraphicSpecs("<t>\r\n" + Text({"<c 0,1,0.2,3,1,,><b 0,4,0.2,6,1,,>"}));
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].kind, "b");
    specs = ReadGraphicSpecs("<t>\r\n" + Text({"<s 0,1,0.2,2,1,,><b 0,3,0.2,5,1,,>"}));
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].kind, "b");
    // To the right of the chosen tag the search starts again by preference, so the line
    // between the box and the shading is passed over.
    specs = ReadGraphicSpecs("<t>\r\n" + Text({"<b 0,1,1,1,1,,><l 0,1,1,1,1,,><s 0,1,1,1,1,,>"}));
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[0].kind + specs[1].kind, "bs");
}

TEST(GraphicSpecs, AtMostEightTagsPerLine) {
    std::string line;
    for (int i = 0; i < 9; ++i) line += "<b 0,1,0.2,2,1,,>";
    EXPECT_EQ(ReadGraphicSpecs("<t>\r\n" + Text({line})).size(), 8u);
    // A tag without any ">" after it is read again and again, eight times.
    auto specs = ReadGraphicSpecs("<t>\r\n" + Text({"<s 0,1,0.2,2"}));
    ASSERT_EQ(specs.size(), 8u);
    EXPECT_EQ(specs[7].kind, "s");
    EXPECT_EQ(specs[7].right, 0);
}

TEST(GraphicSpecs, EndTagsMeasureFromTheGraphicsOwnLine) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<double> bottoms;
    } cases[] = {
        {"same line", "<t>\r\n" + Text({"<b 0,1,0.2,2,1,,><e>"}), {0.2}},
        {"several: the last decides",
         "<t>\r\n" + Text({"<b 0,1,0.2,2,1,,>", "<e>", "", "<e>", "<e>", "the end"}),
         {0.2 + 4.0 / 6}},
        {"the most recent box only",
         "<t>\r\n" + Text({"<c 0,1,0.2,2,1,,>", "<b 0,3,0.2,4,1,,>", "", "<e>", "the end"}),
         {0.2, 0.2 + 2.0 / 6}},
        {"box and line apart",
         "<t>\r\n" +
             Text({"<b 0,1,0.2,2,1,,><l 0,3,0.5,3,1,,>", "<e>", "<h>", "<e>", "<h>", "the end"}),
         {0.2 + 3.0 / 6, 0.5 + 4.0 / 6}},
        {"no box open", "<t>\r\n" + Text({"<e><h>", "<s 0,1,0.2,2,1,,>", "<e>", "the end"}), {0.2}},
        // On a later page the line number is taken as if on the graphic's page: a smaller one
        // puts a box back to its initial bottom and moves a line's end point up.
        {"box, later page",
         "<t>\r\n" + Text({"", "<b 0,1,0.2,2,1,,>", "<e>", "Page No. 2", "<e>", "the end"}),
         {0.2}},
        {"line, later page",
         "<t>\r\n" + Text({"", "<l 0,1,0.6,1,1,,>", "Page No. 2", "<h>", "the end"}),
         {0.6 - 1.0 / 6}},
    };
    // Each text ends with a line of its own: a last "<e>" line of five characters with its CR LF
    // would be too short to be read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto specs = ReadGraphicSpecs(c.text);
        ASSERT_EQ(specs.size(), c.bottoms.size());
        for (std::size_t i = 0; i < specs.size(); ++i)
            EXPECT_NEAR(specs[i].bottom, c.bottoms[i], 1e-9) << i;
    }
}

TEST(GraphicSpecs, PagesAndLines) {
    std::string text = "<t>Page No. 1\r\n";
    for (int line = 2; line <= 80; ++line) {
        if (line == 67)
            text += "Page No. 2<b 0,1,0.2,2,1,,>\r\n";
        else
            text += "<b 0,1,0.2,2,1,,>\r\n";
    }
    auto specs = ReadGraphicSpecs(text);
    ASSERT_EQ(specs.size(), 79u);
    EXPECT_EQ(specs[0].page, 1);
    EXPECT_EQ(specs[0].line, 2);
    EXPECT_EQ(specs[64].page, 1);
    EXPECT_EQ(specs[64].line, 66);
    EXPECT_EQ(specs[65].page, 2);
    EXPECT_EQ(specs[65].line, 1);
    EXPECT_EQ(specs[78].line, 14);
    EXPECT_EQ(Draw(specs, 2, 0, 0).size(), 14u);
    EXPECT_EQ(Draw(specs, 1, 0, 0).size(), 65u);
    EXPECT_TRUE(Draw(specs, 3, 0, 0).empty());
}

TEST(GraphicSpecs, PageNoPositionAndEarlyLines) {
    const std::string at90 = std::string(89, ' ') + "Page No. 2";
    // "Page No." in line 2 begins a graphics page (no printed page, but that is the printing's
    // rule); at position 90 it begins none.
    auto specs =
        ReadGraphicSpecs(Text({"<t>", "Page No. 1<b 0,1,0.2,2,1,,>", at90, "<b 0,1,0.2,2,1,,>"}));
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[0].page, 2);
    EXPECT_EQ(specs[0].line, 1);
    EXPECT_EQ(specs[1].page, 2);
    EXPECT_EQ(specs[1].line, 3);
}

TEST(GraphicSpecs, UnterminatedLastLineAndShortRemainder) {
    EXPECT_EQ(ReadGraphicSpecs("<t>\r\n<b 0,1,0.2,2,1,,>").size(), 1u);
    EXPECT_EQ(ReadGraphicSpecs("<t>\r\n<b 0,1,0.2,2,1,,>")[0].page, 0);
    // "<b>" plus CR LF is five characters: not read.
    EXPECT_EQ(ReadGraphicSpecs("<t>\r\n<b>\r\n")[0].page, 0);
    EXPECT_EQ(ReadGraphicSpecs("<t>\r\n<b>x\r\n")[0].page, 1);
}

// A pen the report lacks is its first pen, and so is no pen at all: an empty pen field (the
// box an application writes as "<b 1,0.8,7.5,1.6,,,>") or a 0 still draws its outline.
TEST(GraphicSpecs, PensTheReportDoesNotHave) {
    auto specs = ReadGraphicSpecs(Text({"<t>", "<b 0,1,0.2,2,2,,>", "<c 0,1,0.2,2,,,>",
                                        "<l 0,1,0.2,2,0,,>", "<b 1,0.8,7.5,1.6,,,>"}));
    EXPECT_EQ(
        Draw(specs, 1, 0, 0),
        (std::vector<std::string>{"box 1,0.6333 to 2,0.8333 pen 1", "box 1,0.8 to 2,1 pen 1",
                                  "fill 1.01,0.81 to 1.99,0.99", "line 1,0.9667 to 2,1.167 pen 1",
                                  "box 0.8,2.133 to 1.6,8.633 pen 1"}));
}

// Figures no paper has must neither overflow on their way to pixels nor turn into other figures:
// a pen number past the int range either way is still a pen the report lacks (drawn with pen 1),
// and
// positions are held a thousand inches out.
TEST(GraphicSpecs, FiguresBeyondAnyPaper) {
    struct Case {
        const char* what;
        std::string tag;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {"pen past the int range",
         "<l 0,0.5,1,7,3333333333,,>",
         {"line 0.5,0.6333 to 7,1.633 pen 1"}},
        {"pen far below zero", "<l 0,0.5,1,7,-3333333333,,>", {"line 0.5,0.6333 to 7,1.633 pen 1"}},
        {"positions of twenty digits",
         "<b 0," + std::string(20, '9') + ",1,-" + std::string(20, '9') + ",1,,>",
         {"box 1000,0.6333 to -1000,1.633 pen 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Draw(ReadGraphicSpecs(Text({"<t>", c.tag})), 1, 0, 0), c.drawn);
    }
}

}  // namespace
}  // namespace tp::tagtext
