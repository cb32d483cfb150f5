// What the engine prints besides its lines: cell styles, totals other than sums, totals carried
// from page to page, pages numbered in each group, headers kept with their first line, band room,
// placed items and label sheets.
#include "report/rplaced.h"
#include "report_fixture.h"
#include "sources/source_memory.h"

namespace tp::test {
namespace {

class ReportBands : public ReportTest {
  protected:
    // Customer and amount per record, in the order given.
    void Records(std::vector<std::pair<std::string, double>> rows) {
        std::vector<ValueList> values;
        for (auto& [customer, amount] : rows) values.push_back({Value(customer), Value(amount)});
        source = std::make_unique<MemorySource>(std::vector<std::string>{"Customer", "Amount"},
                                                std::move(values));
    }
    // Customer and a totalled Amount, grouped by customer when `grouped`; `header` lines on
    // every page.
    std::shared_ptr<TReport> Build(bool grouped, bool eject = false, TextLines header = {}) {
        RptBegin({}, std::move(header), {}, {}, {}, false, {}, {}, false, false, {}, device);
        RptAddColumn(Lines({"Customer"}), 0,
                     std::vector<DataCallback>{[this] { return source->Field(1); }}, 8);
        RptAddColumn(Lines({"Amount"}), 0,
                     std::vector<DataCallback>{[this] { return source->Field(2); }}, 8,
                     std::nullopt, {}, true);
        if (grouped)
            RptAddGroup([this] { return source->Field(1); },
                        [this] { return "Customer " + source->Field(1).AsText(); }, {}, {}, eject);
        auto report = RptEnd();
        report->oSource = source.get();
        return report;
    }
    // The texts printed on page `page`.
    std::vector<std::string> OnPage(int page) const {
        std::vector<std::string> out;
        for (const auto& t : device->texts)
            if (t.page == page) out.push_back(t.text);
        return out;
    }

    std::unique_ptr<MemorySource> source;
};

TEST_F(ReportBands, ACellStyleChangesOnlyTheCellsItsConditionChooses) {
    Records({{"a", 5}, {"b", -3}, {"c", 7}});
    auto r = Build(false);
    r->aColumns[1]->bStyle = [this] {
        CellStyle style;
        if (source->Field(2).AsNumber() < 0) {
            style.color = nRGB(200, 0, 0);
            style.shade = nRGB(255, 230, 230);
        }
        return style;
    };
    r->Activate();
    EXPECT_EQ(device->Find("-3")[0].color, nRGB(200, 0, 0));
    EXPECT_EQ(device->Find("5")[0].color, r->TextColorOf(1));
    // The one shaded cell lies under the negative amount, as wide as its column.
    ASSERT_EQ(device->fills.size(), 1u);
    const auto& fill = device->fills[0];
    EXPECT_EQ(fill.color, nRGB(255, 230, 230));
    EXPECT_EQ(fill.rect[0], device->Find("-3")[0].row);
    EXPECT_EQ(fill.rect[1], r->aCols[1]);
    EXPECT_EQ(fill.rect[3], r->aCols[1] + r->aColumns[1]->nWidth);
}

TEST_F(ReportBands, TotalsShowTheirKindInGroupsAndAtTheEnd) {
    struct Case {
        TotalKind kind;
        std::string east, west, all;
    };
    const Case cases[] = {{TotalKind::Sum, "30", "5", "35"},
                          {TotalKind::Count, "2", "1", "3"},
                          {TotalKind::Average, "15", "5", "11.666666666666666"},
                          {TotalKind::Min, "10", "5", "5"},
                          {TotalKind::Max, "20", "5", "20"}};
    for (const Case& c : cases) {
        device = std::make_shared<FakeDevice>();
        Records({{"East", 10}, {"East", 20}, {"West", 5}});
        auto r = Build(true);
        r->aColumns[1]->nTotalKind = c.kind;
        r->Activate();
        const auto texts = OnPage(1);
        const std::vector<std::string> totals(texts.end() - 1, texts.end());
        EXPECT_EQ(texts.back(), c.all) << static_cast<int>(c.kind);
        auto footer = std::find(texts.begin(), texts.end(), "Total...");
        ASSERT_NE(footer, texts.end());
        EXPECT_EQ(*(footer + 1), c.east) << static_cast<int>(c.kind);
        footer = std::find(footer + 1, texts.end(), "Total...");
        ASSERT_NE(footer, texts.end());
        EXPECT_EQ(*(footer + 1), c.west) << static_cast<int>(c.kind);
    }
}

TEST_F(ReportBands, AGroupsBalanceIsCarriedFromPageToPage) {
    device->vertRes = 800;  // a handful of records a page
    std::vector<std::pair<std::string, double>> rows;
    for (int i = 1; i <= 14; ++i) rows.push_back({"Ann", i});
    for (int i = 1; i <= 3; ++i) rows.push_back({"Bob", 100 * i});
    Records(rows);
    auto r = Build(true, true);
    r->nCarryGroup = 1;
    r->cPageTotal = "Carried";
    r->cBroughtForward = "Brought";
    r->Activate();
    ASSERT_GE(r->nPage, 3);

    // Every page that continues Ann's records starts with the sum of her amounts before it, and
    // the page before ends with the same sum.
    double sum = 0;
    int continued = 0;
    for (int page = 1; page <= r->nPage; ++page) {
        const auto texts = OnPage(page);
        const auto brought = std::find(texts.begin(), texts.end(), "Brought");
        if (brought != texts.end()) {
            ++continued;
            EXPECT_EQ(*(brought + 1), NumberText(sum)) << "page " << page;
        }
        for (size_t i = 0; i + 1 < texts.size(); ++i)
            if (texts[i] == "Ann") sum += ReadNumber(texts[i + 1]);
        const auto carried = std::find(texts.begin(), texts.end(), "Carried");
        if (carried != texts.end()) {
            EXPECT_EQ(*(carried + 1), NumberText(sum)) << "page " << page;
        }
        // A page on which the group ends carries nothing; Bob's first page starts afresh.
        if (std::find(texts.begin(), texts.end(), "Total...") != texts.end()) {
            EXPECT_EQ(carried, texts.end()) << "page " << page;
        }
        if (std::find(texts.begin(), texts.end(), "Customer Bob") != texts.end()) {
            EXPECT_EQ(brought, texts.end()) << "page " << page;
        }
    }
    EXPECT_GE(continued, 2);
}

TEST_F(ReportBands, PagesAreNumberedInEachGroupAndCountedBeforeTheyPrint) {
    device->vertRes = 800;
    std::vector<std::pair<std::string, double>> rows;
    for (int i = 1; i <= 12; ++i) rows.push_back({"Ann", i});
    rows.push_back({"Bob", 1});
    for (int i = 1; i <= 7; ++i) rows.push_back({"Cy", i});
    Records(rows);
    TReport* made = nullptr;
    auto header = TextLines{[&made] {
        const auto pages = made->GroupPages();
        return "Page " + std::to_string(made->GroupPage()) + " of " +
               (pages ? std::to_string(*pages) : std::string("?"));
    }};
    auto r = Build(true, true, header);
    made = r.get();
    r->nPageGroup = 1;
    r->lGroupPages = true;
    int countingPages = 0;
    r->bStartPage = [&](TReport& report) {
        if (report.lCounting) ++countingPages;
    };
    r->Activate();

    // Each customer's pages say "Page i of n" for that customer.
    std::vector<std::string> headers;
    for (int page = 1; page <= r->nPage; ++page) {
        const auto texts = OnPage(page);
        ASSERT_FALSE(texts.empty());
        headers.push_back(texts.front());
    }
    EXPECT_EQ(headers, (std::vector<std::string>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3",
                                                 "Page 1 of 1", "Page 1 of 2", "Page 2 of 2"}));
    // The counting run went through as many pages and drew none of them.
    EXPECT_EQ(countingPages, r->nPage);
    EXPECT_EQ(device->page, r->nPage);
}

TEST_F(ReportBands, WithoutCountingTheGroupsPageCountIsUnknown) {
    Records({{"Ann", 1}, {"Bob", 2}});
    auto r = Build(true, true);
    r->nPageGroup = 1;
    std::vector<std::string> seen;
    r->bEndPage = [&](TReport& report) {
        seen.push_back(std::to_string(report.GroupPage()) +
                       (report.GroupPages() ? "/" + std::to_string(*report.GroupPages()) : "/?"));
    };
    r->Activate();
    EXPECT_EQ(seen, (std::vector<std::string>{"1/?", "1/?"}));
}

TEST_F(ReportBands, AHeaderKeptWithItsFirstLineGoesToTheNextPage) {
    for (const bool keep : {false, true}) {
        device = std::make_shared<FakeDevice>();
        device->vertRes = 800;
        // Six of Ann's records leave room for Bob's header on the first page, not for his record.
        std::vector<std::pair<std::string, double>> rows;
        for (int i = 1; i <= 6; ++i) rows.push_back({"Ann", i});
        rows.push_back({"Bob", 1});
        Records(rows);
        auto r = Build(true);
        r->aGroups[0]->bFooter = [] { return std::string(); };
        r->aGroups[0]->lKeep = keep;
        r->Activate();
        const auto header = device->Find("Customer Bob")[0];
        const auto first = device->Find("Bob")[0];
        EXPECT_EQ(first.page, 2);
        EXPECT_EQ(header.page, keep ? 2 : 1) << keep;
        EXPECT_EQ(device->Find("Ann").size(), 6u);
    }
}

TEST_F(ReportBands, BandRoomMakesAHeaderTallerAndPrintsWithoutText) {
    Records({{"Ann", 1}, {"Ann", 2}});
    auto r = Build(true);
    r->aGroups[0]->bHeader = [] { return std::string(); };
    r->aGroups[0]->nHeaderRoom = 300;
    auto item = TRPlaced::New(TRPlaced::Kind::Text, TRPlaced::When::GroupHeader);
    item->nGroup = 1;
    item->nTop = 1;  // a centimetre below the band's top
    item->nLeft = 2;
    item->bText = [] { return std::string("Address"); };
    r->AddPlaced(item);
    r->Activate();
    const auto address = device->Find("Address");
    ASSERT_EQ(address.size(), 1u);
    const double first = device->Find("Ann")[0].row;
    EXPECT_NEAR(address[0].row, first - 300 + 300 / 2.54, 1e-6);
    EXPECT_NEAR(address[0].col, 2 * 300 / 2.54, 1e-6);
}

TEST_F(ReportBands, PlacedItemsDrawAtTheirMoments) {
    device->vertRes = 800;
    std::vector<std::pair<std::string, double>> rows;
    for (int i = 1; i <= 12; ++i) rows.push_back({i % 2 ? "odd" : "even", i});
    Records(rows);
    auto r = Build(false);
    auto add = [&](TRPlaced::When when, const std::string& text) {
        auto item = TRPlaced::New(TRPlaced::Kind::Text, when);
        item->bText = [text] { return text; };
        r->AddPlaced(item);
        return item;
    };
    add(TRPlaced::When::EveryPage, "every");
    add(TRPlaced::When::FirstPage, "first");
    add(TRPlaced::When::LastPage, "last");
    add(TRPlaced::When::Record, "odd one")->bWhen = [this] {
        return source->Field(1).AsText() == "odd";
    };
    auto box = TRPlaced::New(TRPlaced::Kind::Box, TRPlaced::When::FirstPage);
    box->nTop = 1;
    box->nLeft = 1;
    box->nWidth = 2;
    box->nHeight = 1;
    r->AddPlaced(box);
    r->Activate();
    ASSERT_GE(r->nPage, 2);
    EXPECT_EQ(static_cast<int>(device->Find("every").size()), r->nPage);
    EXPECT_EQ(device->Find("first").size(), 1u);
    EXPECT_EQ(device->Find("first")[0].page, 1);
    EXPECT_EQ(device->Find("last")[0].page, r->nPage);
    // Beside the first line of every odd record.
    const auto odd = device->Find("odd one");
    ASSERT_EQ(odd.size(), 6u);
    const auto records = device->Find("odd");
    for (size_t i = 0; i < odd.size(); ++i) EXPECT_EQ(odd[i].row, records[i].row);
    const double cm = 300 / 2.54;
    bool boxed = false;
    for (const auto& line : device->lines)
        boxed = boxed || (line.page == 1 && std::abs(line.top - cm) < 1e-6 &&
                          std::abs(line.right - 3 * cm) < 1e-6);
    EXPECT_TRUE(boxed);
}

TEST_F(ReportBands, LabelsFillTheirCellsRowByRowAndSheetBySheet) {
    std::vector<std::pair<std::string, double>> rows;
    for (int i = 1; i <= 7; ++i) rows.push_back({"n" + std::to_string(i), i});
    Records(rows);
    RptBegin({}, {}, {}, {}, {}, false, {}, {}, false, false, {}, device);
    RptAddColumn(std::optional<TextLines>(TextLines{}), 0,
                 std::vector<DataCallback>{[this] { return source->Field(1); },
                                           [this] { return source->Field(2); }},
                 8);
    auto r = RptEnd();
    r->oSource = source.get();
    r->nTitleUpLine = r->nTitleDnLine = 0;
    r->oLabels = TRLabels{3, 2, 600, 400, 20, 10, 100, 200};
    auto code = TRPlaced::New(TRPlaced::Kind::Text, TRPlaced::When::Record);
    code->nTop = 1;
    code->nLeft = 1;
    code->bText = [this] { return "#" + source->Field(1).AsText(); };
    r->AddPlaced(code);
    r->Activate();

    EXPECT_EQ(r->nPage, 2);
    struct Cell {
        std::string name;
        int page;
        double row, col;
    };
    const Cell cells[] = {{"n1", 1, 200, 100},
                          {"n3", 1, 200, 1340},
                          {"n4", 1, 610, 100},
                          {"n6", 1, 610, 1340},
                          {"n7", 2, 200, 100}};
    for (const Cell& c : cells) {
        const auto found = device->Find(c.name);
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].page, c.page) << c.name;
        EXPECT_EQ(found[0].row, c.row) << c.name;
        EXPECT_EQ(found[0].col, c.col) << c.name;
        // The second data line below the first; the placed text a centimetre into the cell.
        const auto mark = device->Find("#" + c.name)[0];
        EXPECT_NEAR(mark.row, c.row + 300 / 2.54, 1e-6) << c.name;
        EXPECT_NEAR(mark.col, c.col + 300 / 2.54, 1e-6) << c.name;
    }
    EXPECT_EQ(device->Find("7")[0].row, 250);
    // No column titles, no totals line.
    EXPECT_TRUE(device->lines.empty());
}

TEST_F(ReportBands, ASheetTallerThanItsPageGoesOnOnTheNext) {
    device->vertRes = 860;  // rows at 200 and 610 fit with their line; one at 1020 would not
    std::vector<std::pair<std::string, double>> rows;
    for (int i = 1; i <= 7; ++i) rows.push_back({"n" + std::to_string(i), i});
    Records(rows);
    RptBegin({}, {}, {}, {}, {}, false, {}, {}, false, false, {}, device);
    RptAddColumn(std::optional<TextLines>(TextLines{}), 0,
                 std::vector<DataCallback>{[this] { return source->Field(1); }}, 8);
    auto r = RptEnd();
    r->oSource = source.get();
    r->oLabels = TRLabels{3, 3, 600, 400, 20, 10, 100, 200};
    r->Activate();
    EXPECT_EQ(r->nPage, 2);
    for (int i = 1; i <= 7; ++i) {
        const auto found = device->Find("n" + std::to_string(i));
        ASSERT_EQ(found.size(), 1u) << i;
        EXPECT_LT(found[0].row, 900) << i;
        EXPECT_EQ(found[0].page, i <= 6 ? 1 : 2) << i;
    }
}

}  // namespace
}  // namespace tp::test
