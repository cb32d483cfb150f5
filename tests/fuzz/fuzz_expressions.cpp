// Expressions and texts of a definition, compiled and evaluated over a record: any text is
// refused with its place or gives a value, within the step and memory budget, and the sandbox
// leaves nothing of the outside reachable afterwards.
#include <cstdint>
#include <string>

#include "definition/definition.h"
#include "definition/expressions_p.h"
#include "definition/templates_p.h"
#include "fuzz_check.h"

namespace {

class Record : public tp::report::ExpressionScope {
  public:
    tp::Value Field(int pos) override {
        static const tp::Value fields[] = {tp::Value("Ann"), tp::Value(12.5),
                                           tp::Value("2026-03-31"), tp::Value()};
        return fields[(pos - 1) & 3];
    }
    int FieldPos(const std::string& name) override {
        return name == "Name"     ? 1
               : name == "Amount" ? 2
               : name == "Date"   ? 3
               : name == "Empty"  ? 4
                                  : 0;
    }
    tp::Value Total(const std::string&) override { return tp::Value(100); }
    tp::Value GroupTotal(const std::string&) override { return tp::Value(40); }
    tp::Value GroupValue() override { return tp::Value("North"); }
    tp::Value GroupPage() override { return tp::Value(1); }
    tp::Value GroupPages() override { return tp::Value(); }
    tp::Value GroupCount() override { return tp::Value(3); }
    tp::Value Page() override { return tp::Value(2); }
    tp::Value RecordNumber() override { return tp::Value(7); }
    tp::Value Parameter(const std::string&) override { return tp::Value("x"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (tp::fuzz::QuietMessages(), true);
    (void)quiet;
    static Record record;
    // A state of its own for every input, as every report has.
    tp::report::ExpressionEngine engine;
    static const tp::report::ExpressionNames names{
        {"Name", "Amount", "Date", "Empty"}, {"net"}, {"region"}};
    engine.SetScope(&record);
    const std::string text(reinterpret_cast<const char*>(data), size);
    // As an expression ...
    try {
        const int e = engine.Compile(text, "fuzz.toml", 1, 1, names);
        engine.Evaluate(e);
        engine.IsTrue(e);
    } catch (const tp::report::DefinitionError& e) {
        FUZZ_CHECK(e.Cause.has_value() && e.Cause->line == 1 && e.Cause->column >= 1);
    }
    // ... and as a text with placeholders and expressions.
    try {
        const auto t = tp::report::CompileTemplate({text, {1, 5}}, "fuzz.toml", engine, names);
        for (const auto& part : t.parts)
            if (part.expression >= 0) engine.Evaluate(part.expression);
    } catch (const tp::report::DefinitionError& e) {
        FUZZ_CHECK(e.Cause.has_value());
    }
    // Whatever ran, the outside stays out of reach.
    const int io =
        engine.Compile("type(string.dump) .. type(rawget(string, 'dump'))", "f", 1, 1, names);
    FUZZ_CHECK(engine.Evaluate(io).AsText() == "nilnil");
    return 0;
}
