// What a report tells its device of its document's structure: one table for the whole report,
// its header row once and repeated on later pages, a row a record with a cell a column, group
// rows, page furniture, and an outline entry a group.
#include <map>

#include "report_fixture.h"
#include "sources/source_memory.h"

namespace tp::test {
namespace {

// A fake device that keeps its document's structure and logs it: the elements declared, and
// what each text was drawn as.
class StructureDevice : public FakeDevice {
  public:
    struct Element {
        int id;
        int parent;
        ElementProperties properties;
        bool closed = false;
    };
    struct Drawn {
        std::string text;
        int page;
        DrawnAs as;
    };
    struct Entry {
        int level;
        std::string title;
        int page;
    };

    bool keeps = true;
    std::vector<Element> elements;  // in the order declared, id = index + 1
    std::vector<Drawn> drawn;
    std::vector<Entry> outline;
    DrawnAs now;

    bool KeepsStructure() override { return keeps; }
    int OpenElement(const ElementProperties& properties, int parent) override {
        if (!keeps) return 0;
        elements.push_back({static_cast<int>(elements.size()) + 1, parent, properties});
        return elements.back().id;
    }
    void CloseElement(int element) override { elements.at(element - 1).closed = true; }
    void DrawAs(const DrawnAs& what) override { now = what; }
    void Outline(int level, const std::string& title, double) override {
        outline.push_back({level, title, page});
    }
    void Say(double nRow, double nCol, const std::string& cText,
             const std::shared_ptr<TFont>& oFont, double nWidth, std::optional<Color> color,
             int nBkMode, TextAlign align) override {
        FakeDevice::Say(nRow, nCol, cText, oFont, nWidth, color, nBkMode, align);
        drawn.push_back({cText, page, now});
    }

    const Element& At(int id) const { return elements.at(id - 1); }
    std::vector<const Element*> Of(StructureType type) const {
        std::vector<const Element*> found;
        for (const auto& e : elements)
            if (e.properties.type == type) found.push_back(&e);
        return found;
    }
    std::vector<const Element*> Kids(int parent) const {
        std::vector<const Element*> found;
        for (const auto& e : elements)
            if (e.parent == parent) found.push_back(&e);
        return found;
    }
    // What the first text `text` (on `page`, or on any) was drawn in: its element's type, or
    // "furniture".
    std::string DrawnIn(const std::string& text, int page = 0) const {
        for (const auto& d : drawn) {
            if (d.text != text || (page && d.page != page)) continue;
            if (d.as.furniture) return "furniture";
            if (d.as.element <= 0) return "nothing said";
            return pdf::StructureTypeName(At(d.as.element).properties.type);
        }
        return "not drawn";
    }
};

class ReportStructureTest : public ReportTest {
  protected:
    void SetUp() override {
        ReportTest::SetUp();
        structure = std::make_shared<StructureDevice>();
        structure->vertRes = 700;  // eight records a page
        device = structure;
    }
    // `groups` groups of `each` records: Region and a totalled Amount.
    std::shared_ptr<TReport> Build(int groups, int each) {
        std::vector<ValueList> values;
        for (int g = 0; g < groups; ++g)
            for (int i = 0; i < each; ++i)
                values.push_back({Value("R" + std::to_string(g)), Value(10 * g + i)});
        source = std::make_unique<MemorySource>(std::vector<std::string>{"Region", "Amount"},
                                                std::move(values));
        RptBegin(Lines({"Sales"}), Lines({"ACME"}), Lines({"Page foot"}), {}, {}, false, {}, {},
                 false, false, {}, device);
        RptAddColumn(Lines({"Region"}), 0,
                     std::vector<DataCallback>{[this] { return source->Field(1); }}, 8);
        RptAddColumn(Lines({"Amount"}), 0,
                     std::vector<DataCallback>{[this] { return source->Field(2); }}, 8,
                     std::nullopt, {}, true);
        RptAddGroup([this] { return source->Field(1); },
                    [this] { return "Region " + source->Field(1).AsText(); });
        return RptEnd();
    }

    std::shared_ptr<StructureDevice> structure;
    std::unique_ptr<MemorySource> source;
};

TEST_F(ReportStructureTest, OneTableHoldsEveryRecordAsARowOfCellsOverItsPages) {
    auto r = Build(3, 5);
    r->Activate();
    ASSERT_GE(structure->page, 3);
    const auto tables = structure->Of(StructureType::Table);
    ASSERT_EQ(tables.size(), 1u);
    const int table = tables[0]->id;
    std::vector<std::string> parts;
    for (const auto* kid : structure->Kids(table))
        parts.push_back(pdf::StructureTypeName(kid->properties.type));
    EXPECT_EQ(parts, (std::vector<std::string>{"THead", "TBody", "TFoot"}));
    EXPECT_EQ(structure->Of(StructureType::TD).size(), 15u * 2);

    // Each record's values are drawn in the cells of its own row, column by column.
    std::map<int, std::vector<std::string>> rows;  // TR id: its cells' texts
    for (const auto& d : structure->drawn) {
        if (d.as.element <= 0) continue;
        const auto& cell = structure->At(d.as.element);
        if (cell.properties.type == StructureType::TD) rows[cell.parent].push_back(d.text);
    }
    ASSERT_EQ(rows.size(), 15u);
    // A page ending after a record's line draws its page total as furniture, not in the record.
    for (const auto& [tr, texts] : rows) EXPECT_EQ(texts.size(), 2u) << texts.back();
    EXPECT_EQ(rows.begin()->second, (std::vector<std::string>{"R0", "0"}));
    EXPECT_EQ(rows.rbegin()->second, (std::vector<std::string>{"R2", "24"}));

    // The header row: TH over each column; every element is finished by the report's end.
    const auto head = structure->Kids(structure->Kids(table)[0]->id);
    ASSERT_EQ(head.size(), 1u);
    for (const auto* th : structure->Kids(head[0]->id)) {
        EXPECT_EQ(th->properties.type, StructureType::TH);
        EXPECT_EQ(th->properties.scope, HeaderScope::Column);
    }
    EXPECT_EQ(structure->DrawnIn("Region", 1), "TH");
    // Each row is finished once drawn (its cells with it), the table when the report ends.
    for (const auto* tr : structure->Of(StructureType::TR)) EXPECT_TRUE(tr->closed) << tr->id;
    EXPECT_TRUE(structure->At(table).closed);
}

TEST_F(ReportStructureTest, LaterPagesRepeatTheHeaderRowInTheBodyBeforeTheirRecords) {
    Build(3, 5)->Activate();
    const int body = structure->Of(StructureType::TBody)[0]->id;
    const auto rows = structure->Kids(body);
    int repeated = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->properties.title != "Column titles (repeated)") continue;
        ++repeated;
        const auto cells = structure->Kids(rows[i]->id);
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[0]->properties.type, StructureType::TH);
        EXPECT_EQ(cells[0]->properties.scope, HeaderScope::Column);
        ASSERT_LT(i + 1, rows.size()) << "a repeated header row ends the table";
    }
    EXPECT_EQ(repeated, structure->page - 1);
    EXPECT_EQ(structure->DrawnIn("Region", 2), "TH");
}

TEST_F(ReportStructureTest, GroupsAreRowsOfHeaderCellsAndOutlineEntries) {
    Build(3, 5)->Activate();
    std::vector<const StructureDevice::Element*> groupHeads, groupFeet;
    for (const auto* th : structure->Of(StructureType::TH)) {
        if (th->properties.scope != HeaderScope::Row) continue;
        (th->properties.columnSpan == 2 ? groupHeads : groupFeet).push_back(th);
    }
    EXPECT_EQ(groupHeads.size(), 3u);
    EXPECT_EQ(groupFeet.size(), 3u * 2 + 2);  // each group's footer and the grand total
    EXPECT_EQ(structure->DrawnIn("Region R1"), "TH");
    EXPECT_EQ(structure->DrawnIn("Total..."), "TH");
    // One entry a group, leading to the page its header is on.
    ASSERT_EQ(structure->outline.size(), 3u);
    for (int g = 0; g < 3; ++g) {
        const std::string title = "Region R" + std::to_string(g);
        EXPECT_EQ(structure->outline[g].title, title);
        EXPECT_EQ(structure->outline[g].level, 1);
        EXPECT_EQ(structure->outline[g].page, structure->Find(title).at(0).page) << title;
    }
}

TEST_F(ReportStructureTest, TitleIsTheHeadingOnceAndRunningHeadsAndFeetAreFurniture) {
    Build(3, 5)->Activate();
    EXPECT_EQ(structure->DrawnIn("Sales", 1), "H1");
    EXPECT_EQ(structure->DrawnIn("Sales", 2), "furniture");
    EXPECT_EQ(structure->DrawnIn("ACME", 1), "furniture");
    EXPECT_EQ(structure->DrawnIn("Page foot", 2), "furniture");
    EXPECT_EQ(structure->Of(StructureType::H1).size(), 1u);
}

// Numbering the pages of each group takes a run that only counts them, on a device that keeps no
// structure; the printing run keeps it all the same.
TEST_F(ReportStructureTest, PagesNumberedPerGroupKeepTheTable) {
    auto r = Build(3, 5);
    r->nPageGroup = 1;
    r->lGroupPages = true;
    r->Activate();
    ASSERT_EQ(structure->Of(StructureType::Table).size(), 1u);
    EXPECT_EQ(structure->Of(StructureType::TD).size(), 15u * 2);
    EXPECT_EQ(structure->DrawnIn("Region", 1), "TH");
    EXPECT_EQ(structure->outline.size(), 3u);
}

// The totals carried at a page's foot and brought forward at the next one's top repeat what the
// rows already hold: furniture, as the page total is, never paragraphs outside the table.
TEST_F(ReportStructureTest, TotalsCarriedAndBroughtForwardAreFurniture) {
    for (const int carry : {0, 1}) {
        structure->drawn.clear();
        auto r = Build(2, 12);
        r->nCarryGroup = carry;
        r->cPageTotal = "Carried";
        r->cBroughtForward = "Brought";
        r->Activate();
        ASSERT_GE(structure->page, 2);
        int brought = 0;
        for (std::size_t i = 0; i < structure->drawn.size(); ++i) {
            if (structure->drawn[i].text != "Brought") continue;
            ++brought;
            EXPECT_TRUE(structure->drawn[i].as.furniture) << "carry " << carry;
            ASSERT_LT(i + 1, structure->drawn.size());
            EXPECT_TRUE(structure->drawn[i + 1].as.furniture)
                << structure->drawn[i + 1].text << ", carry " << carry;
        }
        EXPECT_GT(brought, 0) << "carry " << carry;
        EXPECT_EQ(structure->DrawnIn("Carried"), "furniture") << "carry " << carry;
    }
}

// A device that keeps no structure hears nothing of it, only the outline every PDF has.
TEST_F(ReportStructureTest, ADeviceWithoutStructureGetsOnlyTheOutline) {
    structure->keeps = false;
    Build(2, 3)->Activate();
    EXPECT_TRUE(structure->elements.empty());
    for (const auto& d : structure->drawn) EXPECT_EQ(d.as, DrawnAs{}) << d.text;
    EXPECT_EQ(structure->outline.size(), 2u);
}

}  // namespace
}  // namespace tp::test
