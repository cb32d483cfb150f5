// The INI reader and writer on any text: a key set reads back as it would from a fresh file,
// and every other key of the text keeps its value.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "system/ini_text_p.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tp::ini;
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(16);
    const std::string key = in.ConsumeRandomLengthString(16);
    const std::string value = in.ConsumeRandomLengthString(32);
    const std::string text = in.ConsumeRemainingBytesAsString();

    const std::vector<Line> lines = Parse(text);
    GetString(text, section, key, "default");
    GetString(text, section, "", "default");
    if (!WritableSection(section) || !WritableKey(key)) return 0;
    // Names are looked up without the blanks around them.
    auto trimmed = [](std::string_view s) {
        const auto first = s.find_first_not_of(" \t\v\f\r");
        if (first == std::string_view::npos) return std::string_view();
        return s.substr(first, s.find_last_not_of(" \t\v\f\r") - first + 1);
    };

    const std::string changed = SetString(text, section, key, value);
    FUZZ_CHECK(GetString(changed, section, key, "\x01") ==
               GetString(SetString("", section, key, value), section, key, "\x01"));

    // Every other key reads as before.
    std::string current;
    int checked = 0;
    for (const Line& line : lines) {
        if (line.kind == LineKind::Section) current = line.name;
        if (line.kind != LineKind::Entry || current.empty() || line.name.empty()) continue;
        if (NamesEqual(current, trimmed(section)) && NamesEqual(line.name, trimmed(key))) continue;
        if (++checked > 40) break;
        FUZZ_CHECK(GetString(changed, current, line.name, "\x01") ==
                   GetString(text, current, line.name, "\x01"));
    }
    return 0;
}
