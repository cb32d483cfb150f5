// A report that fits its page: landscape, then smaller fonts, then wrapped text columns, and only
// then the question.
#include <set>

#include "core/text.h"
#include "data/memo.h"
#include "report/report_layout_p.h"
#include "report_fixture.h"

namespace tp::test {
namespace {

TEST(FitLayout, WrapWidthsNarrowTheWidestTextColumnsFirst) {
    using layout::FitColumn;
    struct Case {
        const char* name;
        std::vector<FitColumn> columns;
        double avail;
        std::optional<std::vector<double>> widths;
    } cases[] = {
        {"fits as it is", {{100, 20, true}, {50, 50, false}}, 200, std::vector<double>{100, 50}},
        {"the widest wraps alone",
         {{300, 20, true}, {80, 20, true}, {50, 50, false}},
         300,
         std::vector<double>{170, 80, 50}},
        {"two wide ones share one width",
         {{300, 20, true}, {250, 20, true}, {50, 50, false}},
         300,
         std::vector<double>{125, 125, 50}},
        {"none below its least width",
         {{300, 100, true}, {250, 20, true}, {50, 50, false}},
         220,
         std::vector<double>{100, 70, 50}},
        {"numbers never wrap", {{300, 20, false}, {250, 20, false}}, 400, std::nullopt},
        {"too wide even at the least", {{300, 150, true}, {250, 150, true}}, 290, std::nullopt},
    };
    for (const Case& c : cases) {
        // Gaps of 5 between the columns.
        EXPECT_EQ(layout::WrapWidths(c.columns, 5, c.avail + 5.0 * (c.columns.size() - 1)),
                  c.widths)
            << c.name;
    }
}

TEST(FitLayout, FontsShrinkTowardsTheFloor) {
    EXPECT_DOUBLE_EQ(layout::FloorScale(10), 0.7);
    EXPECT_DOUBLE_EQ(layout::FloorScale(7), 1);
    EXPECT_DOUBLE_EQ(layout::FloorScale(6), 1);
    // Towards what would fit, a little smaller, never below the floor.
    EXPECT_NEAR(layout::NextFontScale(1, 1000, 900, 0.7), 0.891, 1e-9);
    EXPECT_DOUBLE_EQ(layout::NextFontScale(1, 3000, 900, 0.7), 0.7);
    EXPECT_DOUBLE_EQ(layout::NextFontScale(0.8, 901, 900, 0.7), 0.784);  // always some smaller
}

// Widths are those of a font where every character is as wide as a tenth of its height.
TEST(FitLayout, TextsWrapByTheirMeasuredWidth) {
    const auto measure = [](std::string_view t) { return 10.0 * CharCount(t); };
    struct Case {
        std::string text;
        double width;
        std::vector<std::string> lines;
    } cases[] = {
        {"short", 100, {"short"}},
        {"a few words to wrap", 80, {"a few", "words to", "wrap"}},
        {"unbreakable", 40, {"unbr", "eaka", "ble"}},
        {"\xCE\xB1\xCE\xB2\xCE\xB3 \xCE\xB4\xCE\xB5",
         30,
         {"\xCE\xB1\xCE\xB2\xCE\xB3", "\xCE\xB4\xCE\xB5"}},
        {"line\r\nbreaks stay", 200, {"line", "breaks stay"}},
        {"x", 5, {"x"}},  // at least one character a line
        {"", 50, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapByWidth(c.text, c.width, measure), c.lines) << c.text;
}

// A device whose text is as wide as the font is high, a fifth of it per character, so that
// smaller fonts make narrower text.
class FontScaledDevice : public FakeDevice {
  public:
    double GetTextWidth(const std::string& cText, const std::shared_ptr<TFont>& oFont) override {
        return static_cast<double>(CharCount(cText)) * (oFont ? oFont->nHeight / 5 : charWidth);
    }
    double GetTextHeight(const std::string&, const std::shared_ptr<TFont>& oFont) override {
        return oFont ? oFont->nHeight : lineHeight;
    }
};

class FitReport : public ReportTest {
  protected:
    void SetUp() override {
        ReportTest::SetUp();
        device = std::make_shared<FontScaledDevice>();
    }
    // A report fitting its page with one column per text, each of one record.
    std::shared_ptr<TReport> Table(const std::vector<std::string>& texts,
                                   const char* align = "LEFT") {
        auto report = Make();
        report->lFitPage = true;
        for (const auto& text : texts) {
            report->AddColumn(TRColumn::New(Lines({"T"}), 0, std::vector<DataCallback>{Data(text)},
                                            0, std::nullopt, {}, false, {}, align, false, false, 1,
                                            report.get()));
        }
        // One record: the loop runs once.
        auto printed = std::make_shared<bool>(false);
        report->bWhile = [printed] { return !*printed; };
        report->bStartRecord = [printed](TReport&) { *printed = true; };
        return report;
    }
    double FontHeight(const TReport& r) { return r.aFont.front()->nHeight; }
};

// The default font is 10 points: 41 pixels high on the 300 pixels per inch device, so its
// characters are 8.2 wide. Portrait leaves 2280 pixels between the margins, landscape 2880.
TEST_F(FitReport, LandscapeThenSmallerFontsThenWrapping) {
    struct Case {
        const char* name;
        int columns;
        int chars;
        int landscape;
        double fontHeight;  // at most, when smaller
        bool wraps;
    } cases[] = {
        {"fits", 4, 60, 0, 41, false},
        {"landscape", 5, 60, 1, 41, false},
        {"smaller font", 6, 60, 1, 40, false},
        {"wrapped at the floor", 9, 60, 1, 29, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device = std::make_shared<FontScaledDevice>();
        auto r =
            Table(std::vector<std::string>(c.columns, std::string(c.chars - 6, 'x') + " words"));
        r->Activate();
        ASSERT_TRUE(r->lStable);
        EXPECT_EQ(device->landscapeSwitches, c.landscape);
        if (c.fontHeight == 41) {
            EXPECT_EQ(r->aFont.front()->nHeight, 41);
        } else {
            EXPECT_LE(r->aFont.front()->nHeight, c.fontHeight);
            EXPECT_GE(r->aFont.front()->nHeight, 29);  // 7 points
        }
        const double right = r->aCols.back() + r->aColumns.back()->nWidth;
        EXPECT_LE(right, r->nWidth - r->nRightMargin) << "ink right of the margin";
        // Every word of every cell is printed, whole or wrapped onto a second line.
        int words = 0;
        std::set<double> rows;
        for (const auto& t : device->texts) {
            if (t.text.find("words") != std::string::npos) ++words;
            if (t.text.find('x') != std::string::npos || t.text.find("words") != std::string::npos)
                rows.insert(t.row);
        }
        EXPECT_EQ(words, c.columns);
        EXPECT_EQ(rows.size(), c.wraps ? 2u : 1u);
        EXPECT_TRUE(MessageLog().empty()) << "nobody was asked";
    }
}

// Only what does not fit even wrapped in the smallest font is asked about; "no" prints nothing.
TEST_F(FitReport, WhatCannotFitIsAsked) {
    auto r = Table(std::vector<std::string>(12, std::string(60, '9')), "RIGHT");
    PushAnswer(Answer::No);
    r->Activate();
    EXPECT_FALSE(r->lStable);
    EXPECT_EQ(device->page, 0);
    ASSERT_EQ(MessageLog().size(), 1u);
    EXPECT_EQ(MessageLog().front().kind, MessageKind::YesNo);
}

// Titles wider than their wrapped column go over several lines, and a text that cannot wrap and
// does not fit its cell ends in "…".
TEST_F(FitReport, TitlesWrapAndCutTextsShowTheirCut) {
    auto r = Table({std::string(300, 'x') + " end"});
    r->aColumns.front()->aTitle = Lines({"A long column title"});
    r->Activate();
    ASSERT_TRUE(r->lStable);
    EXPECT_EQ(device->Find("A long column title").size(), 1u);  // the column is wide enough

    TRColumn& column = *r->aColumns.front();
    column.nWidth = 8.2 * 6;  // room for six characters of the 10-point font
    column.nPad = layout::CodeOfAlign(TextAlign::Right);
    EXPECT_EQ(column.FitLines("123456789", 1), std::vector<std::string>{"12345\u2026"});
    EXPECT_EQ(column.FitLines("123456", 1), std::vector<std::string>{"123456"});
    column.nPad = layout::CodeOfAlign(TextAlign::Left);
    EXPECT_EQ(column.FitLines("long title", 1), (std::vector<std::string>{"long", "title"}));
}

// Without lFitPage the report keeps its own rule: too wide is asked at once.
TEST_F(FitReport, OffByDefault) {
    auto r = Make();
    EXPECT_FALSE(r->lFitPage);
    Column(*r, 300);
    PushAnswer(Answer::No);
    r->Activate();
    EXPECT_EQ(device->landscapeSwitches, 0);
    EXPECT_EQ(MessageLog().size(), 1u);
}

}  // namespace
}  // namespace tp::test
