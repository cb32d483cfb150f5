#pragma once
// Internal to the toolkit: not part of its API.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "data/value.h"

struct lua_State;

// The expressions of a report definition, in Lua 5.4, compiled once and evaluated for every
// record. A definition is data someone may send: the expressions run in a Lua state that has no
// file, process, network or module access (no io, os, package, debug, require, load, dofile,
// string.dump, coroutine), a budget of steps and of time per evaluation that stops a runaway
// expression with an error naming it (and a bound on the work of a pattern match, which Lua does
// where no step is counted), and a ceiling on the memory the state may take.
namespace tp::report {

// What an expression reads besides Lua's own: the record, the report and its groups, the
// parameters. The builder gives one; evaluations ask it at the moment they run.
class ExpressionScope {
  public:
    virtual ~ExpressionScope() = default;
    // Field `pos` (from 1) of the record the expression is evaluated on.
    virtual Value Field(int pos) = 0;
    // A field by its name, for field("Unit price"); 0 when there is none.
    virtual int FieldPos(const std::string& name) = 0;
    // A column's running total (the page's, through the report), and the context group's.
    virtual Value Total(const std::string& column) = 0;
    virtual Value GroupTotal(const std::string& column) = 0;
    // The context group's value, its page and page count, its records so far.
    virtual Value GroupValue() = 0;
    virtual Value GroupPage() = 0;
    virtual Value GroupPages() = 0;
    virtual Value GroupCount() = 0;
    virtual Value Page() = 0;
    virtual Value RecordNumber() = 0;
    virtual Value Parameter(const std::string& name) = 0;
};

// The names an expression may use besides the functions: the source's fields, the columns'
// names (for total.X and group.total.X) and the parameters (param.X).
struct ExpressionNames {
    std::vector<std::string> fields;
    std::vector<std::string> columns;
    std::vector<std::string> parameters;
};

class ExpressionEngine {
  public:
    // Most steps (Lua VM instructions) and time one evaluation may take.
    static constexpr long kMaxSteps = 20'000'000;
    static constexpr std::chrono::milliseconds kMaxTime{500};
    // Most memory the state may hold.
    static constexpr std::size_t kMaxBytes = 64u << 20;

    ExpressionEngine();
    ~ExpressionEngine();
    ExpressionEngine(const ExpressionEngine&) = delete;
    ExpressionEngine& operator=(const ExpressionEngine&) = delete;

    // Compiles `text`, written at line `line`, column `column` of the file `path`; every name it
    // reads must be a field, a function or one of the report's values. Gives the expression's
    // number; raises DefinitionError naming the place and what is wrong.
    int Compile(const std::string& text, const std::string& path, long line, long column,
                const ExpressionNames& names);
    // Only the syntax, for a definition read without its source.
    static std::optional<Failure> SyntaxProblem(const std::string& text, const std::string& path,
                                                long line, long column);

    void SetScope(ExpressionScope* scope) { scope_ = scope; }
    // The expression's value on the record the scope is on. An expression that fails raises
    // DefinitionError naming it, its place and Lua's reason.
    Value Evaluate(int expression);
    // Whether its value counts as true: neither nil, false, 0 nor an empty text.
    bool IsTrue(int expression);

    const std::string& TextOf(int expression) const;

  private:
    struct Compiled;
    static int OnIndexField(lua_State* L);
    Value Call(int expression);
    [[noreturn]] void Fail(const Compiled& e, const std::string& problem) const;

    lua_State* L_ = nullptr;
    ExpressionScope* scope_ = nullptr;
    std::vector<Compiled> compiled_;
    std::size_t bytes_ = 0;
    long steps_ = 0;
    std::chrono::steady_clock::time_point started_;
    friend struct EngineAccess;
};

// The text of an expression's value in a report: numbers in their shortest form (no needless
// ".0"), flags as true and false, nothing as "".
std::string ExpressionText(const Value& v);
// A date written by `format`: DD and D the day, MM and M the month, YYYY and YY the year.
std::string FormatDateText(long year, long month, long day, std::string_view format);

}  // namespace tp::report
