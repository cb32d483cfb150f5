// A report that measures every record before it runs (lMeasureAll): the columns an application
// declares with a size of 0 hold all their values, not only the first record's.
#include "report_fixture.h"
#include "sources/source_memory.h"

namespace tp::test {
namespace {

class ReportMeasure : public ReportTest {
  protected:
    // Names and amounts, the first record the shortest.
    void SetUp() override {
        ReportTest::SetUp();
        source = std::make_unique<MemorySource>(
            std::vector<std::string>{"Name", "Amount"},
            std::vector<ValueList>{{Value("ab"), Value(5)},
                                   {Value("dbus-daemon"), Value(2567)},
                                   {Value("Saint Helena, Ascension"), Value(-12)}});
    }
    // Name and a totalled Amount, both of computed width, as the README's application has them.
    std::shared_ptr<TReport> Build(bool measureAll, bool fitPage) {
        RptBegin({}, {}, {}, {}, {}, false, {}, {}, false, false, {}, device);
        RptAddColumn(Lines({"Name"}), 0,
                     std::vector<DataCallback>{[this] { return source->Field(1); }}, 0);
        RptAddColumn(Lines({"Amt"}), 0,
                     std::vector<DataCallback>{[this] { return source->Field(2); }}, 0,
                     std::nullopt, {}, true);
        auto report = RptEnd();
        report->lMeasureAll = measureAll;
        report->lFitPage = fitPage;
        return report;
    }
    std::string Printed(const std::string& start) const {
        for (const auto& t : device->texts)
            if (t.text.rfind(start, 0) == 0) return t.text;
        return {};
    }
    std::unique_ptr<MemorySource> source;
};

// Widths in characters of 10 pixels. The amounts total 2560; a page's total can reach -2584.
TEST_F(ReportMeasure, EveryRecordsValueFitsItsColumn) {
    struct Case {
        const char* what;
        bool measureAll, fitPage;
        double nameWidth, amountWidth;
        bool whole;  // 2567 and the total reach the device whole, not ended by "…"
    } cases[] = {
        // The Part's rule: as many pattern characters as the first record's value, or the title;
        // the device clips the rest.
        {"first record only", false, false, 4, 3, true},
        {"first record, fitting the page", false, true, 4, 3, false},
        {"every record", true, false, 23, 5, true},
        {"every record, fitting the page", true, true, 23, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device = std::make_shared<FakeDevice>();
        source->GoTop();
        auto report = Build(c.measureAll, c.fitPage);
        report->Activate();
        ASSERT_EQ(report->aColumns.size(), 2u);
        EXPECT_DOUBLE_EQ(report->aColumns[0]->nWidth, c.nameWidth * 10);
        EXPECT_DOUBLE_EQ(report->aColumns[1]->nWidth, c.amountWidth * 10);
        EXPECT_EQ(device->Find("2567").size() + device->Find("2560").size(), c.whole ? 2u : 0u);
        // Every record printed once: the measuring put the source back on its first record.
        EXPECT_EQ(device->Find("ab").size(), 1u);
        EXPECT_EQ(device->Find("5").size(), 1u);
        EXPECT_EQ(device->Find("-12").size(), 1u);
    }
}

// Only the records the report prints are measured, from where the source stands, which is
// where the run then starts.
TEST_F(ReportMeasure, OnlyThePrintedRecordsCount) {
    source->Skip(1);
    auto report = Build(true, false);
    report->Activate([this] { return source->Field(2).AsNumber() > 0; });
    EXPECT_DOUBLE_EQ(report->aColumns[0]->nWidth, 11 * 10);  // "dbus-daemon", not Saint Helena
    EXPECT_TRUE(device->Find("ab").empty());
    EXPECT_EQ(device->Find("dbus-daemon").size(), 1u);
    EXPECT_TRUE(device->Find("Saint Helena, Ascension").empty());
}

}  // namespace
}  // namespace tp::test
