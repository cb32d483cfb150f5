// Columns and line sets of a report.
#include "report_fixture.h"
#include "sources/source_memory.h"

namespace tp::test {
namespace {

using ReportParts = ReportTest;

// Checks how a column settles its alignment, pictures and width, and how header and title line
// sets are measured, aligned and edited. Columns are built alone or attached to a report; the
// drawing tests call Stabilize first, because it gives columns and lines their positions, and then
// read the texts and lines the fake device recorded. That device measures 10 pixels a character
// and 50 a line, which is where the expected figures come from. The long-text test goes through a
// whole Activate instead.
TEST_F(ReportParts, AColumnsAlignmentFollowsItsFirstValue) {
    struct Case {
        Value first;
        std::optional<std::string> word;
        int pad;
    } cases[] = {
        {Value(12), std::nullopt, 2}, {Value("a"), std::nullopt, 1}, {Value(12), "LEFT", 1},
        {Value("a"), "CENTERED", 3},  {Value("a"), "centre", 1},     {Value(true), std::nullopt, 1},
    };
    // nPad is 1 for left, 2 for right and 3 for centred. A number goes right, text or a logical
    // value left, unless an exact word overrides it; "centre" is no such word, so the value
    // decides. New settles this without a report or a layout.
    for (const Case& c : cases) {
        auto column = TRColumn::New(std::nullopt, 0, std::vector<DataCallback>{Data(c.first)}, 0,
                                    std::nullopt, {}, false, {}, c.word);
        EXPECT_EQ(column->nPad, c.pad) << ToText(c.first) << " " << c.word.value_or("-");
    }
}

TEST_F(ReportParts, PicturesCoverEveryDataLine) {
    const std::vector<DataCallback> two{Data(1), Data(2)};
    const std::vector<DataCallback> three{Data(1), Data(2), Data(3)};
    // A picture list longer than the data is not cut, while the single picture further down is
    // repeated for all three lines and also becomes the total picture.
    auto kept = TRColumn::New(std::nullopt, 0, two, 0, std::vector<std::string>{"999", "99", "9"});
    EXPECT_EQ(kept->aPicture.size(), 3u);
    auto repeated = TRColumn::New(std::nullopt, 0, three, 0, std::vector<std::string>{"@Z 999"});
    EXPECT_EQ(repeated->aPicture, (std::vector<std::string>{"@Z 999", "@Z 999", "@Z 999"}));
    EXPECT_EQ(repeated->cTotalPict, "@Z 999");
    // An empty list stays empty, an unset one takes its default.
    auto empty = TRColumn::New(TextLines{}, 0, std::vector<DataCallback>{Data(" ")}, 76,
                               std::vector<std::string>{});
    EXPECT_TRUE(empty->aTitle.empty());
    EXPECT_EQ(empty->aPicture, std::vector<std::string>{""});  // the total picture fills it up
    auto defaults = TRColumn::New();
    EXPECT_EQ(defaults->aTitle.size(), 1u);
    EXPECT_EQ(defaults->aData.size(), 1u);
    EXPECT_TRUE(defaults->lSeparator);
    EXPECT_EQ(defaults->nPen, 1);
}

TEST_F(ReportParts, AColumnIsAsWideAsItsLongestTextInPatternCharacters) {
    auto r = Make();
    struct Case {
        double size;
        std::string title;
        Value data;
        double width;
    } cases[] = {
        {76, "", Value("x"), 760},            // a fixed size, whatever the data
        {0, "Quantity", Value("12345"), 80},  // eight title characters over five
        {0, "Qty", Value(1234567.5), 90},     // the formatted value: "1234567.5"
    };
    for (const Case& c : cases) {
        auto column =
            TRColumn::New(Lines({c.title}), 0, std::vector<DataCallback>{Data(c.data)}, c.size,
                          std::nullopt, {}, false, {}, std::nullopt, false, false, 1, r.get());
        column->Stabilize(1);
        EXPECT_EQ(column->nWidth, c.width) << c.title;
        EXPECT_EQ(column->nDataHeight, 50);
        // A second measure can only widen.
        column->nWidth += 5;
        column->Stabilize(1);
        // A fixed size is set again and drops the 5 extra pixels; a measured column keeps them,
        // since its text needs less than the width it already has.
        EXPECT_EQ(column->nWidth, c.width + (c.size != 0 ? 0 : 5));
    }
}

TEST_F(ReportParts, CellsAreClippedToTheColumnAndUnderlinedUnderTheirText) {
    auto r = Make();
    auto column = Column(*r, 6, Value("  1234  "), "RIGHT");
    column->lUnderline = true;
    column->lTextUnd = true;
    r->Stabilize();
    const double x = r->aCols[0];
    // The cell is 60 pixels wide, but the underline follows the trimmed "1234", 4 × 10 = 40
    // pixels, so it runs from x + 20 to x + 60, at row 500 + 50.
    column->SayData(500, x, 1);
    ASSERT_EQ(device->texts.size(), 1u);
    EXPECT_EQ(device->texts[0].width, 60);  // clipped to the cell
    EXPECT_EQ(device->texts[0].align, TextAlign::Right);
    ASSERT_EQ(device->lines.size(), 1u);
    EXPECT_EQ(device->lines[0].top, 550);
    EXPECT_EQ(device->lines[0].right, x + 60);  // ends at the column's right edge
    EXPECT_EQ(device->lines[0].left, x + 60 - 40);

    device->lines.clear();
    column->lDobleUnd = true;
    column->lTextUnd = false;
    // Without lTextUnd the rule starts at the column's left edge. The double one is two lines, 4
    // pixels above and 4 below nRow.
    column->Underline();
    ASSERT_EQ(device->lines.size(), 2u);
    EXPECT_EQ(device->lines[0].top, r->nRow - 4);
    EXPECT_EQ(device->lines[1].top, r->nRow + 4);
    EXPECT_EQ(device->lines[1].left, x);
}

TEST_F(ReportParts, AColumnSeparatorCanBeTurnedOffButForced) {
    auto r = Make();
    auto column = Column(*r, 6);
    r->Stabilize();
    column->lSeparator = false;
    column->Separator(100);
    EXPECT_TRUE(device->lines.empty());
    // The second argument draws the line although lSeparator is off.
    column->Separator(100, true);
    EXPECT_EQ(device->lines.size(), 1u);
}

TEST_F(ReportParts, LongTextPrintsEveryLineAndSkipsBlanksAfterSixty) {
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "L" + std::to_string(i) + "\r\n";
    text += "\r\n\r\n\r\n";
    for (int i = 61; i <= 130; ++i) text += "L" + std::to_string(i) + "\r\n";
    // Not named again, but it has to live through Activate: with no record source the record loop
    // would not run. The column is given the text separately.
    MemorySource record({"Memo"}, {{Value::LongText(text)}});
    auto r = Make();
    Column(*r, 80, Value::LongText(text));
    r->Activate();
    // Memo lines are printed padded to the memo width; titles and totals are not.
    std::vector<std::string> lines;
    for (const auto& t : device->texts) {
        // Padding is cut at the first space. A padded line without text is noted as "blank", so
        // any of the three blanks after L60 that got printed would break the comparison.
        if (!t.text.empty() && t.text[0] == 'L') {
            lines.push_back(t.text.substr(0, t.text.find(' ')));
        } else if (t.text.size() == TRColumn::kMemoWidth) {
            lines.push_back("blank");
        }
    }
    std::vector<std::string> expected;
    for (int i = 1; i <= 130; ++i) expected.push_back("L" + std::to_string(i));
    EXPECT_EQ(lines, expected);
}

TEST_F(ReportParts, AnEmptyLineSetPrintsNothing) {
    // The first line decides: when it comes back empty the set has no height, and even the "x" of
    // the second line is not printed.
    auto r = Make({}, TextLines{[] { return std::string(); }, [] { return std::string("x"); }});
    Column(*r, 5);
    r->Stabilize();
    EXPECT_EQ(r->oHeader->nHeight, 0);
    r->oHeader->Say();
    EXPECT_TRUE(device->texts.empty());
}

TEST_F(ReportParts, TitlesAreDrawnInTheTitleFontButMeasuredInTheirOwn) {
    std::vector<std::shared_ptr<TFont>> fonts = {
        TFont::New("Arial", 0, -10), TFont::New("Arial", 0, -12), TFont::New("Arial", 0, -14)};
    // With three fonts the title is drawn in the third, with two in the first. Each pass takes a
    // new device, so one recorded text is expected both times.
    for (size_t n : {3u, 2u}) {
        device = std::make_shared<FakeDevice>();
        auto r = TReport::New(Lines({"Title"}), {}, {},
                              std::vector<std::shared_ptr<TFont>>(fonts.begin(), fonts.begin() + n),
                              {}, false, {}, {}, false, false, {}, device);
        Column(*r, 5);
        r->Stabilize();
        r->oTitle->Say(0, "T");
        ASSERT_EQ(device->texts.size(), 1u);
        EXPECT_EQ(device->texts[0].font, r->aFont[n == 3 ? 2 : 0]) << n;
        EXPECT_EQ(device->texts[0].row, r->nTopMargin);
    }
}

TEST_F(ReportParts, LinesAlignOnTheReportBody) {
    std::string page = "Page 1";
    // The callback holds a reference, so changing page changes the header's text at the next Say
    // without a new layout. The body is 50 × 10 = 500 pixels; "Page 1" takes 60 and "Page 10" 70,
    // half of which is the 35 used when centred.
    auto r = Make({}, TextLines{[&] { return page; }});
    Column(*r, 50);
    r->Stabilize();
    const double right = r->nMargin + r->nRptWidth;
    r->oHeader->aPad[0] = 2;
    r->oHeader->Say();
    EXPECT_EQ(device->texts.back().col, right - 60);
    page = "Page 10";  // a longer text later is aligned again; the block keeps its height
    r->oHeader->Say();
    EXPECT_EQ(device->texts.back().col, right - 70);
    EXPECT_EQ(r->oHeader->nHeight, 50);
    r->oHeader->aPad[0] = 3;
    r->oHeader->Say();
    EXPECT_EQ(device->texts.back().col, r->nMargin + 250 - 35);
}

TEST_F(ReportParts, LinesCanBeAddedInsertedAndRemoved) {
    auto r = Make({}, Lines({"one", "two", "three"}));
    Column(*r, 5);
    r->Stabilize();
    auto& header = *r->oHeader;
    // A font number other than the standard 1 makes it visible that the line later inserted in
    // front takes over this line's font.
    header.aFont[0] = [] { return 2; };
    // Del and Ins count lines from 1, the vectors from 0: Del(2) removes "two", and Ins(1) puts
    // the new line first.
    header.Del(2);
    ASSERT_EQ(header.aLine.size(), 2u);
    EXPECT_EQ(header.aLine[1](), "three");
    header.Ins(1, [] { return std::string("zero"); });
    ASSERT_EQ(header.aLine.size(), 3u);
    EXPECT_EQ(header.aLine[0](), "zero");
    EXPECT_EQ(header.aFont[0](), 2);  // the old first line's font
    header.Add([] { return std::string("last"); }, {}, 2);
    EXPECT_EQ(header.aLine.size(), 4u);
    EXPECT_EQ(header.aPad.back(), 2);
    // The report was laid out again: the new lines have rows.
    EXPECT_EQ(header.nHeight, 200);
    // The fourth line starts three lines of 50 pixels below the top margin.
    EXPECT_EQ(header.aRow.back(), r->nTopMargin + 150);
}

}  // namespace
}  // namespace tp::test
