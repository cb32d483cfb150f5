// A report definition read from any text: it is refused with a place in the file, or it reads,
// and written back it reads again as the same definition.
#include <cstdint>
#include <string>

#include "definition/definition.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (tp::fuzz::QuietMessages(), true);
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    tp::report::Definition definition;
    try {
        // A directory without files: what a definition names is looked for and not found.
        definition = tp::report::Parse(text, "/nonexistent/fuzz.toml");
    } catch (const tp::report::DefinitionError& e) {
        FUZZ_CHECK(e.Cause.has_value());
        FUZZ_CHECK(e.Cause->path == "/nonexistent/fuzz.toml");
        FUZZ_CHECK(!e.Cause->problem.empty() || e.Cause->error != 0);
        return 0;
    }
    const std::string written = tp::report::Write(definition);
    tp::report::Definition again;
    try {
        again = tp::report::Parse(written, "/nonexistent/fuzz.toml");
    } catch (const tp::report::DefinitionError& e) {
        __sanitizer_report_error_summary(e.what());
        FUZZ_CHECK(!"a definition written back reads again");
    }
    FUZZ_CHECK(tp::report::Write(again) == written);
    FUZZ_CHECK(again.columns.size() == definition.columns.size());
    FUZZ_CHECK(again.items.size() == definition.items.size());
    return 0;
}
