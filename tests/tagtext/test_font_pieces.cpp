#include <gtest/gtest.h>

#include <sstream>

#include "tagtext/font_pieces_p.h"

namespace tp::tagtext {
namespace {

// "text|font|code|x" per piece, joined by "; ".
std::string Describe(const CutLine& cut) {
    std::ostringstream out;
    for (std::size_t i = 0; i < cut.pieces.size(); ++i) {
        const FontPiece& p = cut.pieces[i];
        if (i) out << "; ";
        out << p.text << "|" << p.font << "|" << static_cast<int>(p.placement) << "|" << p.x;
    }
    return out.str();
}

TEST(FontTagSpec, Options) {
    struct Case {
        std::string spec;
        int font, blanks;
        std::optional<double> position;
    } cases[] = {
        {"f1", 2, 0, {}},          {"f6", 7, 0, {}},       {"f0", 1, 0, {}},
        {"f7", 1, 0, {}},          {"fx", 1, 0, {}},       {"f", 1, 0, {}},
        {"f1,s4", 2, 4, {}},       {"f1,s9", 2, 9, {}},    {"f1,s12", 2, 12, {}},
        {"f1,s123", 2, 0, {}},  // three blank digits are not part of the format
        {"f1,p9", 2, 0, {}},    // a one-digit position is not either
        {"f1,p90", 2, 0, 90},      {"f2,p900", 3, 0, 900}, {"f2,p9000", 3, 0, 9000},
        {"f2,p90000", 3, 0, 9000},  // four characters at most
        {"f1,sx", 2, 0, {}},       {"f1,p-50", 2, 0, 0},   {"f1,s", 2, 0, {}},
        {"f1,", 2, 0, {}},         {"f1;s3", 2, 3, {}},  // the separator is not examined
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        FontTagSpec spec = ParseFontSpec(c.spec);
        EXPECT_EQ(spec.font, c.font);
        EXPECT_EQ(spec.blanks, c.blanks);
        EXPECT_EQ(spec.positionDots, c.position);
    }
}

TEST(FontPieces, Lines) {
    std::string manyTags;
    for (int i = 1; i <= 25; ++i) manyTags += "<f1>" + std::to_string(i);
    std::string twenty;
    for (int i = 1; i <= 20; ++i)
        twenty += (i > 1 ? "; " : "") + std::to_string(i) + (i == 1 ? "|2|1|250" : "|2|6|250");
    struct Case {
        std::string line;
        double multPoint;
        std::string pieces;
    } cases[] = {
        {"<f5>QUARTERLY SALES", 1, "QUARTERLY SALES|6|1|250"},
        {"Region<f1,p900>Amount", 1, "Region|1|1|250; Amount|2|7|900"},
        {"Region<f1,p900>Amount", 2, "Region|1|1|500; Amount|2|7|1800"},
        {"Net<f2>10.00<f2,p600>EUR", 1, "Net|1|1|250; 10.00|3|6|250; EUR|3|7|600"},
        {"Total > 5<f1>x", 1, "Total > 5|1|1|250; x|2|6|250"},
        {"<f1,s9>x", 1, "         x|2|1|250"},
        {"<f1,s123>x", 1, "x|2|1|250"},
        {"<f1,s12>x", 2, "            x|2|1|500"},
        {"<f0>a<f7>b", 1, "a|1|1|250; b|1|6|250"},
        {"<f2,p900>x", 1, "x|3|1|900"},  // a first piece placed by its own position
        {"<f1,p333>x", 1.5, "x|2|1|499"},
        {"<f1>", 1, "|2|1|250"},
        {manyTags, 1, twenty},
        {"Name:<f1>" + manyTags, 1, ""},  // checked below: 20 pieces, the lead text counting
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        LineState state;
        CutLine cut = CutPieces(c.line, c.multPoint, state);
        if (!c.pieces.empty()) {
            EXPECT_EQ(Describe(cut), c.pieces);
        }
        EXPECT_LE(cut.pieces.size(), 20u);
        EXPECT_FALSE(cut.unclosedRest);
        EXPECT_FALSE(state.endFlag);
    }
    LineState state;
    CutLine cut = CutPieces("Name:<f1>" + manyTags, 1, state);
    ASSERT_EQ(cut.pieces.size(), 20u);
    EXPECT_EQ(cut.pieces.front().text, "Name:");
    EXPECT_EQ(cut.pieces.back().text, "18");
}

TEST(FontPieces, FontsAndLineStartCarryToLinesWithoutTags) {
    LineState state;
    EXPECT_EQ(Describe(CutPieces("Heading", 1, state)), "Heading|1|1|0");  // the column's x
    EXPECT_EQ(Describe(CutPieces("<f3>Total", 1, state)), "Total|4|1|250");
    EXPECT_EQ(Describe(CutPieces("Amount due", 1, state)), "Amount due|4|1|250");
    EXPECT_EQ(Describe(CutPieces("Net<f2>1", 1, state)), "Net|1|1|250; 1|3|6|250");
    EXPECT_EQ(Describe(CutPieces("plain", 1, state)), "plain|3|1|250");
}

TEST(FontPieces, EndTag) {
    struct Case {
        std::string line;
        std::string pieces;
        bool finishNow;
    } cases[] = {
        // Inside a piece: the piece is cut, later pieces of the line still print.
        {"<f1>ab<end>cd<f2>ef", "ab|2|1|250; ef|3|6|250", false},
        // Before the first font tag, as in any other piece.
        {"ab<end>cd<f1>ef", "ab|1|1|250; ef|2|6|250", false},
        // In a line without font tags: the report ends with this line.
        {"total<end>not printed", "total|1|1|0", true},
        {"<end>", "|1|1|0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        LineState state;
        CutLine cut = CutPieces(c.line, 1, state);
        EXPECT_EQ(Describe(cut), c.pieces);
        EXPECT_TRUE(state.endFlag);
        EXPECT_EQ(cut.finishNow, c.finishNow);
    }
}

TEST(FontPieces, FontTagWithoutClosingBracket) {
    LineState state;
    CutLine cut = CutPieces("Total<f1,p900 120.00", 1, state);
    EXPECT_EQ(Describe(cut), "Total|1|1|250");
    ASSERT_TRUE(cut.unclosedRest);
    EXPECT_EQ(*cut.unclosedRest, "Total<f1,p900 120.00");

    cut = CutPieces("<f2>ok<f3 broken", 1, state);
    EXPECT_EQ(Describe(cut), "ok|3|1|250");
    EXPECT_EQ(*cut.unclosedRest, "<f3 broken");
    EXPECT_EQ(state.currentFont, 3);
}

}  // namespace
}  // namespace tp::tagtext
