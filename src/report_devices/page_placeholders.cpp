#include "report_devices/page_placeholders.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <utility>

namespace tp {

PageFacts PageFactsNow(int page, std::string file) {
    PageFacts facts;
    facts.page = page;
    facts.file = std::move(file);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) {
        facts.date = Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
        facts.hour = local.tm_hour;
        facts.minute = local.tm_min;
    }
    return facts;
}

std::string ExpandPlaceholders(std::string_view text, const PageFacts& facts) {
    char time[8];
    std::snprintf(time, sizeof time, "%02d:%02d", facts.hour % 100, facts.minute % 100);
    const std::array<std::pair<std::string_view, std::string>, 8> names = {{
        {"{page}", std::to_string(facts.page)},
        {"{pages}", std::string(kPagesPlaceholder)},
        {"{date}", DateText(facts.date)},
        {"{time}", time},
        {"{file}", facts.file},
        {"%p", std::to_string(facts.page)},
        {"%P", std::string(kPagesPlaceholder)},
        {"%%", "%"},
    }};
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        bool named = false;
        for (const auto& [name, value] : names) {
            if (text.starts_with(name)) {
                out += value;
                text.remove_prefix(name.size());
                named = true;
                break;
            }
        }
        if (!named) {
            out += text.front();
            text.remove_prefix(1);
        }
    }
    return out;
}

}  // namespace tp
