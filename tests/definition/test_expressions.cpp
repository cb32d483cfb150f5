// A definition's expressions: the names they may read, the functions they have, the sandbox they
// cannot leave and the budget that stops them.
#include <gtest/gtest.h>

#include <chrono>

#include "definition/definition.h"
#include "definition/expressions_p.h"
#include "support/scoped_locale.h"

namespace tp::test {
namespace {

using report::DefinitionError;
using report::ExpressionEngine;
using report::ExpressionNames;

// A record of three fields and the report values a scope gives.
class Scope : public report::ExpressionScope {
  public:
    std::vector<std::string> names = {"Name", "Amount", "Date"};
    ValueList record = {Value("ann"), Value(12.5), Value("2026-03-31")};
    Value Field(int pos) override { return record.at(static_cast<size_t>(pos - 1)); }
    int FieldPos(const std::string& name) override {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i) + 1;
        return 0;
    }
    Value Total(const std::string& column) override {
        return column == "net" ? Value(100) : Value();
    }
    Value GroupTotal(const std::string& column) override {
        return column == "net" ? Value(40) : Value();
    }
    Value GroupValue() override { return Value("North"); }
    Value GroupPage() override { return Value(2); }
    Value GroupPages() override { return Value(3); }
    Value GroupCount() override { return Value(7); }
    Value Page() override { return Value(5); }
    Value RecordNumber() override { return Value(42); }
    Value Parameter(const std::string& name) override {
        return name == "region" ? Value("South") : Value();
    }
};

class Expressions : public ::testing::Test {
  protected:
    Expressions() {
        names.fields = scope.names;
        names.columns = {"net"};
        names.parameters = {"region"};
        engine.SetScope(&scope);
    }
    Value Eval(const std::string& text) {
        return engine.Evaluate(engine.Compile(text, "d.toml", 3, 10, names));
    }
    // The problem an expression is refused with, at compile time or when it runs.
    std::string Refusal(const std::string& text, long* column = nullptr) {
        try {
            Eval(text);
        } catch (const DefinitionError& e) {
            if (column) *column = e.Cause->column;
            return e.Cause->problem;
        }
        return "accepted";
    }

    Scope scope;
    ExpressionNames names;
    ExpressionEngine engine;
};

TEST_F(Expressions, FieldsFunctionsAndTheReportsValues) {
    struct Case {
        std::string text;
        std::string value;  // as the report prints it
    };
    const Case cases[] = {
        {"Amount * 2", "25"},
        {"Name .. ' ' .. Amount", "ann 12.5"},
        {"amount + 1", "13.5"},  // a field by its name in another case
        {"field('Amount') > 10", "true"},
        {"upper('straße ist') .. lower('İ')", "STRASSE ISTi̇"},
        {"trim('  a b ') .. '|' .. len('Zürich') .. '|' .. left('Zürich', 2) .. right('Zürich', 3)",
         "a b|6|Züich"},
        {"substr('Freiburg', 5) .. substr('Freiburg', 1, 4)", "burgFrei"},
        {"replace('a-b-c', '-', '+') .. tostring(contains('abc', 'bc'))", "a+b+ctrue"},
        {"pad_left('7', 3, '0') .. pad_right('x', 3, '.')", "007x.."},
        {"format(1234.5, '99,999.99')", " 1,234.50"},
        {"text(3.0) .. text(nil) .. text(true)", "3true"},
        {"num('12.50') + num('') + num(nil, 1)", "13.5"},
        {"round(2.675, 2) .. ' ' .. round(-2.5)", "2.68 -3"},
        {"iif(Amount > 100, 'big', 'small')", "small"},
        {"tostring(empty('  ')) .. tostring(empty(0)) .. coalesce(nil, '', 'x')", "truefalsex"},
        {"year(Date) * 10000 + month(Date) * 100 + day(Date)", "20260331"},
        {"add_days(Date, 1) .. ' ' .. add_days('2024-02-28', 1)", "2026-04-01 2024-02-29"},
        {"days_between('2026-01-01', Date)", "89"},
        {"weekday('2026-03-30')", "1"},  // a Monday
        {"format_date(Date, 'DD.MM.YYYY') .. ' ' .. format_date(Date, 'D/M/YY')",
         "31.03.2026 31/3/26"},
        {"date(2026, 2, 29)", "2026-03-01"},
        {"page .. '/' .. record", "5/42"},
        {"total.net .. ' ' .. group.total.net", "100 40"},
        {"group.value .. group.page .. group.pages .. group.count", "North237"},
        {"param.region", "South"},
        {"math.floor(Amount) + #Name", "15"},
        {"(function(x) local y = x * 2 return y end)(Amount)", "25"},
        {"({a = 1, b = 2}).b", "2"},
    };
    for (const Case& c : cases) EXPECT_EQ(report::ExpressionText(Eval(c.text)), c.value) << c.text;
}

TEST_F(Expressions, NumbersAreWrittenWithAPointWhateverTheLocale) {
    testing::ScopedLocale turkish(testing::kTurkishLocale);
    if (!turkish.active()) GTEST_SKIP() << "no Turkish locale here";
    EXPECT_EQ(report::ExpressionText(Eval("Amount .. ''")), "12.5");
    EXPECT_EQ(report::ExpressionText(Eval("tostring(0.25) .. upper('i')")), "0.25I");
    EXPECT_EQ(report::ExpressionText(Eval("tonumber('1.5') * 2")), "3");
}

TEST_F(Expressions, NamesThatAreNoneOfTheAllowedAreRefusedAtTheirColumn) {
    struct Case {
        std::string text;
        long column;
        std::string says;
    };
    const Case cases[] = {
        {"Amout * 2", 10, "\"Amout\" is no field"},
        {"Amount + Taxes", 19, "\"Taxes\" is no field"},
        {"total.gross", 16, "no column with a total is named \"gross\""},
        {"group.totals", 16, "a group has a value, page"},
        {"param.city", 16, "no parameter is named \"city\""},
        {"Amount * (2", 10, "')' expected"},
        {"if Amount then 1 end", 10, "unexpected symbol"},
    };
    for (const Case& c : cases) {
        long column = 0;
        const std::string refusal = Refusal(c.text, &column);
        EXPECT_NE(refusal.find(c.says), std::string::npos) << c.text << " -> " << refusal;
        EXPECT_EQ(column, c.column) << c.text;
    }
}

// Nothing of the outside world is reachable: no files, processes, modules, code loaded from
// text or bytes, and no way around the step budget.
TEST_F(Expressions, TheSandboxReachesNothingOutside) {
    for (const char* text :
         {"io.open('/etc/passwd')", "os.execute('true')", "os.getenv('HOME')", "require('os')",
          "dofile('/etc/passwd')", "loadfile('x')", "load('return 1')", "package.loaded",
          "debug.getinfo(1)", "collectgarbage()", "print('x')", "coroutine.create(print)",
          "pcall(error)", "setmetatable({}, {})"})
        EXPECT_NE(Refusal(text).find("is no field"), std::string::npos) << text;
    // Through what stays: string.dump is gone, the report's tables cannot be changed.
    EXPECT_NE(Refusal("string.dump(upper)").find("attempt to call"), std::string::npos);
    EXPECT_NE(Refusal("rawget(_G, 'io')").find("\"_G\" is no field"), std::string::npos);
    EXPECT_NE(Refusal("getmetatable('').__index.dump").find("is no field"), std::string::npos);
}

TEST_F(Expressions, ARunawayExpressionIsStoppedAndNamed) {
    const auto start = std::chrono::steady_clock::now();
    const std::string refusal = Refusal("(function() while true do end end)()");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_NE(refusal.find("was stopped"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("while true"), std::string::npos) << refusal;  // names it
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_NE(Refusal("string.rep('x', 200000000)").find("memory"), std::string::npos);
    // The state is still usable afterwards.
    EXPECT_EQ(report::ExpressionText(Eval("Amount * 4")), "50");
}

// Lua matches patterns in C, out of reach of the step budget: a match that backtracks for ever
// over a long text is refused before it starts; the matches reports make still work.
TEST_F(Expressions, APatternThatCouldRunForEverIsRefused) {
    for (const char* text :
         {"string.find(string.rep('a', 50000), '.-.-.-.-.-.-.-.-b')",
          "(string.rep('a', 100000)):match('a-b')", "string.rep('x', 40000):gsub('(x*)*y', '')",
          "string.find(string.rep('a', 30000000), string.rep('a', 1000000) .. 'b', 1, true)"}) {
        const auto start = std::chrono::steady_clock::now();
        const std::string refusal = Refusal(text);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << text;
        EXPECT_NE(refusal.find("may take too long"), std::string::npos) << text << refusal;
    }
    struct Case {
        const char* text;
        const char* value;
    };
    const Case cases[] = {
        {"(Name:gsub('(%a+)', '<%1>'))", "<ann>"},
        {"Name:match('^(%l)%l+$')", "a"},
        {"select(2, ('a b  c'):gsub('%s+', ' '))", "2"},
        {"string.find('x.y', '.', 1, true)", "2"},
        {"(function() local n = 0 for _ in ('1,2,3'):gmatch('%d') do n = n + 1 end "
         "return n end)()",
         "3"},
    };
    for (const Case& c : cases) EXPECT_EQ(report::ExpressionText(Eval(c.text)), c.value) << c.text;
}

TEST_F(Expressions, ValuesComeBackAsTheReportTakesThem) {
    EXPECT_TRUE(Eval("nil").IsNone());
    EXPECT_TRUE(Eval("Amount > 1").IsFlag());
    EXPECT_TRUE(Eval("'x'").IsText());
    EXPECT_EQ(Eval("3").AsNumber(), 3);
    EXPECT_NE(Refusal("{1, 2}").find("a table or a function"), std::string::npos);
    EXPECT_NE(Refusal("year('soon')").find("is no date"), std::string::npos);
    const int e = engine.Compile("Amount", "d.toml", 1, 1, names);
    EXPECT_TRUE(engine.IsTrue(e));
    scope.record[1] = Value(0);
    EXPECT_FALSE(engine.IsTrue(e));
    scope.record[1] = Value();
    EXPECT_FALSE(engine.IsTrue(e));
}

// A function given a wrong argument fails with the reason, and what it held is given back (the
// sanitizer suite finds a text left behind by the error's unwinding).
TEST_F(Expressions, AFunctionsWrongArgumentIsNamed) {
    struct Case {
        const char* text;
        const char* said;
    };
    for (const Case& c :
         {Case{"substr(Name, 'x')", "argument 2 must be a whole number, not string"},
          Case{"left(Name)", "argument 2 must be a whole number, not nothing"},
          Case{"round('y')", "argument 1 must be a number, not string"},
          Case{"pad_left(Name, 20000)", "a width up to 10000"},
          Case{"add_days('soon', 1)", "\"soon\" is no date as YYYY-MM-DD"},
          Case{"field('Nope')", "field(\"Nope\"): the source has no such field"}})
        EXPECT_NE(Refusal(c.text).find(c.said), std::string::npos)
            << c.text << ": " << Refusal(c.text);
    EXPECT_FALSE(report::ExpressionText(Eval("substr(Name, 2, 3)")).empty());
}

}  // namespace
}  // namespace tp::test
