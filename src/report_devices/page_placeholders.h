#pragma once

#include <string>
#include <string_view>

#include "core/export.h"
#include "data/value.h"

// The texts of page headers, footers and titles may name the page they stand on, the document's
// page count, the date, the time and the file a report was made from.
namespace tp {

// Where the document's page count goes: devices fill it in when the document has ended, so the
// count is known without running the report twice (ReportDevice::SayDeferred).
inline constexpr std::string_view kPagesPlaceholder = "{pages}";

// What a page's furniture may name.
struct TP_EXPORT PageFacts {
    int page = 0;
    Date date;
    int hour = 0;
    int minute = 0;
    std::string file;
};

// The facts of a page printed now.
TP_EXPORT PageFacts PageFactsNow(int page, std::string file);

// `text` with its placeholders put in: "{page}" or "%p" the page number, "{date}" the date in
// the current date format, "{time}" the time as HH:MM, "{file}" the file name, "%%" a "%".
// "{pages}" and "%P" become kPagesPlaceholder, for the device to fill in; anything else stays.
TP_EXPORT std::string ExpandPlaceholders(std::string_view text, const PageFacts& facts);

}  // namespace tp
