// Declaring reports with RptBegin, RptAddColumn, RptAddGroup and RptEnd.
#include "errors/error_record.h"
#include "report/report_fixture.h"

namespace tp::test {
namespace {

using ReportBuilder = ReportTest;

std::shared_ptr<TRColumn> Named(const std::string& title) {
    return RptAddColumn(TextLines{[title] { return title; }});
}

std::string Titles(const TReport& r) {
    std::string out;
    for (const auto& column : r.aColumns) out += column->aTitle[0]();
    return out;
}

TEST_F(ReportBuilder, ColumnsAndGroupsJoinTheReportAtTheEndInOrder) {
    auto r = RptBegin({}, {}, {}, {}, {}, false, {}, {}, false, false, {}, device);
    Named("A");
    auto g1 = RptAddGroup();
    Named("B");
    auto g2 = RptAddGroup();
    auto c = Named("C");
    EXPECT_TRUE(r->aColumns.empty());  // nothing is in the report before RptEnd
    EXPECT_EQ(c->oReport, r.get());
    EXPECT_EQ(g1->oReport, r.get());
    EXPECT_EQ(RptEnd(), r);
    EXPECT_EQ(Titles(*r), "ABC");
    EXPECT_EQ(r->aGroups, (std::vector<std::shared_ptr<TRGroup>>{g1, g2}));
    EXPECT_EQ(RptDepth(), 0u);
}

TEST_F(ReportBuilder, AReportDeclaredInsideAnotherGetsOnlyItsOwnColumns) {
    auto outer = RptBegin({}, {}, {}, {}, {}, false, {}, {}, false, false, {}, device);
    Named("1");
    auto inner = RptBegin({}, {}, {}, {}, {}, false, {}, {}, false, false, {}, device);
    Named("x");
    Named("y");
    EXPECT_EQ(RptDepth(), 2u);
    EXPECT_EQ(RptEnd(), inner);
    Named("2");
    EXPECT_EQ(RptEnd(), outer);
    EXPECT_EQ(Titles(*inner), "xy");
    EXPECT_EQ(Titles(*outer), "12");
}

TEST_F(ReportBuilder, AnUncreatedReportIsStillDeclared) {
    device->ready = false;
    auto r = RptBegin({}, {}, {}, {}, {}, false, {}, {}, false, false, {}, device);
    Named("A");
    EXPECT_EQ(RptEnd(), r);
    EXPECT_FALSE(r->lCreated);
    EXPECT_EQ(r->aColumns.size(), 1u);
}

TEST_F(ReportBuilder, DeclaringWithoutAReportIsARuntimeError) {
    ASSERT_EQ(RptDepth(), 0u);
    EXPECT_THROW(RptAddColumn(), ErrorRecord);
    EXPECT_THROW(RptAddGroup(), ErrorRecord);
    EXPECT_THROW(RptEnd(), ErrorRecord);
}

TEST_F(ReportBuilder, GroupDefaults) {
    auto r = RptBegin({}, {}, {}, {}, {}, false, {}, {}, false, false, {}, device);
    auto g = RptAddGroup();
    RptEnd();
    EXPECT_EQ(ToText(g->bGroup()), "");
    EXPECT_EQ(g->bHeader(), "");
    EXPECT_EQ(g->bFooter(), "Total...");
    EXPECT_EQ(g->bHeadFont(), 1);
    EXPECT_EQ(g->bFootFont(), 1);
    EXPECT_FALSE(g->lEject);
    EXPECT_FALSE(g->lNeedStart);
}

}  // namespace
}  // namespace tp::test
