#include <gtest/gtest.h>

#include "tagtext/font_table.h"

namespace tp {
namespace {

TEST(FontTable, ShortTablesAreCompleted) {
    struct Case {
        std::size_t given, completed;
    } cases[] = {{4, 6}, {5, 7}, {6, 6}, {7, 7}, {0, 6}, {2, 6}};
    for (const auto& c : cases) {
        FontTable table(c.given, FontEntry{"ARIAL", 0, -10, ""});
        CompleteFontTable(table);
        EXPECT_EQ(table.size(), c.completed) << c.given;
        for (std::size_t i = c.given; i < table.size(); ++i) EXPECT_TRUE(table[i].face.empty());
    }
    EXPECT_EQ(DefaultFontTable().size(), 6u);
}

TEST(FontTable, Entries) {
    struct Case {
        FontEntry entry;
        FontChoice font;
    } cases[] = {
        {{"", 5, 30, "BOLD"}, {"COURIER NEW", 0, -12, false, false, false}},
        {{"ARIAL", 0, -14, "BOLD"}, {"ARIAL", 0, -14, true, false, false}},
        {{"TIMES NEW ROMAN", 0, -11, "ITALIC"}, {"TIMES NEW ROMAN", 0, -11, false, true, false}},
        {{"ARIAL", 6, -10, "UNDERLINED"}, {"ARIAL", 6, -10, false, false, true}},
        {{"ARIAL", 0, -10, "BOLDITALIC"}, {"ARIAL", 0, -10, true, false, false}},
        {{"ARIAL", 0, -10, "bold"}, {"ARIAL", 0, -10, false, false, false}},
        {{"ARIAL", 0, -10, " BOLD"}, {"ARIAL", 0, -10, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.face + "/" + c.entry.style);
        EXPECT_EQ(ResolveFontEntry(c.entry), c.font);
    }
}

TEST(FontTable, BaseFont) {
    struct Case {
        std::string printer;
        bool printFontN;
        std::string face;
    } cases[] = {
        {"Laser600", false, "COURIER"},           {"Laser600", true, "COURIER NEW"},
        {"HP DeskJet 500", false, "COURIER NEW"}, {"office-deskjet", false, "COURIER NEW"},
        {"Desk Jet", false, "COURIER"},
    };
    for (const auto& c : cases) {
        FontChoice font = BaseFont(c.printer, c.printFontN);
        EXPECT_EQ(font.face, c.face) << c.printer;
        EXPECT_EQ(font.width, 0);
        EXPECT_EQ(font.height, -12);
    }
}

TEST(FontTable, DemonstrationTable) {
    FontTable table = DemoFontTable();
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(ResolveFontEntry(table[3]).face, "COURIER NEW");
    EXPECT_TRUE(ResolveFontEntry(table[4]).bold);
    EXPECT_EQ(table[5].height, -20);
}

}  // namespace
}  // namespace tp
