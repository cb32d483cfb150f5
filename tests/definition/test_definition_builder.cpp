// A definition made into a report: its parameters, its fields and expressions checked against
// the source before anything prints, and what its columns, groups and texts print.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <fstream>

#include "core/text.h"
#include "definition/definition.h"
#include "kit/kit.h"
#include "report/fake_device.h"
#include "report/rgroup.h"
#include "sources/source_memory.h"

namespace tp::test {
namespace {

using report::DefinitionError;

const std::string kData = "[data]\nkind = \"csv\"\npath = \"x.csv\"\n";

class DefinitionBuild : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        device = std::make_shared<FakeDevice>();
        // Customer, amount, city.
        source = std::make_unique<MemorySource>(
            std::vector<std::string>{"Customer", "Amount", "City"},
            std::vector<ValueList>{{Value("Ann"), Value(10), Value("Bern")},
                                   {Value("Ann"), Value(-4), Value("Bern")},
                                   {Value("Bob"), Value(7), Value("Chur")}});
    }
    std::shared_ptr<TReport> Build(const std::string& text, report::Parameters params = {}) {
        definition = report::Parse(kData + text, "d.toml");
        return report::Build(definition, *source, device, params);
    }
    // The place and problem a definition is refused with when it is built.
    std::string Refusal(const std::string& text, report::Parameters params = {}) {
        try {
            Build(text, params);
        } catch (const DefinitionError& e) {
            return std::to_string(e.Cause->line) + ":" + std::to_string(e.Cause->column) + ": " +
                   e.Cause->problem;
        }
        return "accepted";
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& t : device->texts) out.push_back(t.text);
        return out;
    }

    std::shared_ptr<FakeDevice> device;
    std::unique_ptr<MemorySource> source;
    report::Definition definition;
};

TEST_F(DefinitionBuild, WhatTheSourceLacksIsRefusedBeforeAnythingPrints) {
    struct Case {
        std::string text;
        std::string refusal;
    };
    const Case cases[] = {
        {"[[columns]]\nfield = \"Name\"\n",
         "5:9: the column's field \"Name\" is no field of the "
         "source (fields: Customer, Amount, City)"},
        {"[[columns]]\nfield = \"City\"\n[[groups]]\nby = \"Region\"\n", "7:6: the group's field"},
        {"[[columns]]\nexpression = \"Amount * Rate\"\n",
         "5:24: the expression \"Amount * Rate\": "
         "\"Rate\" is no field"},
        {"[[columns]]\nexpression = \"City * 2\"\n",
         "5:15: the expression \"City * 2\": attempt to"},
        {"[[columns]]\nfield = \"City\"\n[[columns.styles]]\nwhen = \"Amount > Limit\"\ncolor = "
         "\"red\"\n",
         "7:18: the expression \"Amount > Limit\""},
        {"[[columns]]\nfield = \"City\"\n[[items]]\nkind = \"text\"\ntext = \"{Cty}\"\n",
         "8:10: the expression \"Cty\""},
        {"[[columns]]\nfield = \"City\"\n[[groups]]\nby = \"Customer\"\nfooter = \"{group.page} of "
         "{group.pages}\"\n",
         "8:10: {group.pages} counts the pages of the group that numbers its own"},
    };
    for (const Case& c : cases) {
        const std::string refusal = Refusal(c.text);
        EXPECT_TRUE(refusal.starts_with(c.refusal)) << c.text << "\n-> " << refusal;
        EXPECT_TRUE(device->texts.empty());
        EXPECT_EQ(device->page, 0);
    }
}

TEST_F(DefinitionBuild, ParametersAreTypedAndNamed) {
    const std::string params =
        "[parameters]\nlimit = { type = \"number\" }\nfrom = 2026-01-01\n"
        "[[columns]]\nfield = \"City\"\n";
    EXPECT_TRUE(Refusal(params).starts_with("5:1: the parameter \"limit\" has no default"));
    EXPECT_NE(Refusal(params, {{"limit", "ten"}}).find("\"limit\" is a number, not \"ten\""),
              std::string::npos);
    EXPECT_NE(Refusal(params, {{"limit", "3"}, {"from", "1.1.26"}}).find("is a date as YYYY-MM-DD"),
              std::string::npos);
    EXPECT_NE(
        Refusal(params, {{"limit", "3"}, {"city", "Bern"}}).find("no parameter is named \"city\""),
        std::string::npos);
    EXPECT_EQ(Refusal(params, {{"limit", "-2.5"}}), "accepted");
}

TEST_F(DefinitionBuild, ColumnsPrintTheirExpressionsInTheirStyles) {
    auto r = Build(R"(
[[columns]]
field = "Customer"
width = 8
[[columns]]
expression = "Amount * 2"
name = "double"
width = "30mm"
total = "sum"
[[columns.styles]]
when = "Amount < 0"
color = "#C00000"
[[columns]]
lines = ["{upper(City)}", "#{record}"]
width = 6
)");
    r->Activate();
    EXPECT_EQ(device->Find("-8")[0].color, nRGB(0xC0, 0, 0));
    EXPECT_EQ(device->Find("20")[0].color, r->TextColorOf(1));
    const auto texts = Texts();
    EXPECT_EQ(Trim(texts[texts.size() - 2], " "), "26");  // the total, before the page footer
    EXPECT_EQ(device->Find("BERN").size(), 2u);
    EXPECT_EQ(device->Find("#3").size(), 1u);
    EXPECT_NEAR(r->aColumns[1]->nWidth, 3 / 2.54 * 300, 1e-6);
    EXPECT_EQ(r->aColumns[0]->nSize, 8);
}

TEST_F(DefinitionBuild, GroupFootersReadTheirGroupsLastRecordAndTheirOwnTotals) {
    auto r = Build(R"(
[[columns]]
field = "Amount"
total = "sum"
[[groups]]
by = "Customer"
header = "{Customer} in {City}"
footer = "{Customer}: {group.count} lines, {total.credits} credited, {group.total.Amount} in all"
[[totals]]
name = "credits"
expression = "-Amount"
when = "Amount < 0"
group = "Customer"
)");
    r->Activate();
    const auto texts = Texts();
    auto has = [&](const std::string& t) {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    };
    EXPECT_TRUE(has("Ann in Bern"));
    EXPECT_TRUE(has("Ann: 2 lines, 4 credited, 6 in all"));
    EXPECT_TRUE(has("Bob in Chur"));
    EXPECT_TRUE(has("Bob: 1 lines, 0 credited, 7 in all"));
}

TEST_F(DefinitionBuild, PagesAreNumberedInTheGroupThatRestartsThem) {
    device->vertRes = 700;
    std::vector<ValueList> rows;
    for (int i = 0; i < 9; ++i) rows.push_back({Value("Ann"), Value(i), Value("Bern")});
    rows.push_back({Value("Bob"), Value(1), Value("Chur")});
    source = std::make_unique<MemorySource>(std::vector<std::string>{"Customer", "Amount", "City"},
                                            std::move(rows));
    auto r = Build(R"(
[report]
footer = "{Customer} {group.page}/{group.pages}"
[[columns]]
field = "Amount"
[[groups]]
by = "Customer"
new_page = true
restart_pages = true
)");
    EXPECT_EQ(r->nPageGroup, 1);
    EXPECT_TRUE(r->lGroupPages);
    r->Activate();
    std::vector<std::string> footers;
    for (const auto& t : device->texts)
        if (t.text.find('/') != std::string::npos) footers.push_back(t.text);
    EXPECT_EQ(footers, (std::vector<std::string>{"Ann 1/2", "Ann 2/2", "Bob 1/1"}));
}

TEST_F(DefinitionBuild, SourcesOpenByTheirKindWithTheirParametersBound) {
    QTemporaryDir dir;
    const std::string db = dir.path().toStdString() + "/shop.db";
    sqlite3* handle = nullptr;
    sqlite3_open(db.c_str(), &handle);
    sqlite3_exec(handle,
                 "create table orders(region text, amount real);"
                 "insert into orders values ('North', 10), ('South', 20), ('North', 5);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(handle);
    const std::string text = R"([parameters]
region = "North"
[data]
kind = "sqlite"
path = "shop.db"
query = "select * from orders where region = :region or :region = 'all'"
[[columns]]
field = "amount"
)";
    const auto def = report::Parse(text, dir.path().toStdString() + "/d.toml");
    EXPECT_EQ(def.data.bind, (std::vector<std::string>{"region"}));
    // The parameter is bound, never pasted: a quote in it is a quote in the value.
    struct Case {
        std::string region;
        long records;
    };
    for (const Case& c : {Case{"North", 2}, Case{"all", 3}, Case{"x' or '1'='1", 0}}) {
        auto source = report::OpenSource(def, {{"region", c.region}});
        long n = 0;
        for (; !source->Eof(); source->Skip(1)) ++n;
        EXPECT_EQ(n, c.records) << c.region;
    }
    // Data that cannot be opened is named at its place in the file.
    struct Unopened {
        const char* data;
        const char* said;
    };
    for (const Unopened& c : {
             Unopened{"kind = \"db\"\nurl = \"x\"\nquery = \"select 1\"",
                      "d.toml:3:7: the url: \"x\" is no database URL"},
             Unopened{
                 "kind = \"db\"\nurl = \"postgresql://ann:secret@db/shop\"\nquery = \"select 1\"",
                 "d.toml:3:7: the url: a password does not belong in the URL"},
             Unopened{"kind = \"json\"\npath = \"x\"",
                      "d.toml:3:8: the JSON file \"x\" is not there"},
         }) {
        try {
            const auto d =
                report::Parse(std::string("[data]\n") + c.data + "\n[[columns]]\nfield = \"a\"\n",
                              dir.path().toStdString() + "/d.toml");
            report::OpenSource(d);
            ADD_FAILURE() << c.data;
        } catch (const DefinitionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tp::test
