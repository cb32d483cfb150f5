#include "printers/device_mode.h"

#include <algorithm>
#include <cmath>

#include "core/numtext.h"
#include "core/text.h"

namespace tp {

namespace {

constexpr int kUserPaper = 256;
constexpr int kLetterPaper = 1;
constexpr int kLegalPaper = 5;
constexpr int kA4Paper = 9;
constexpr int kMaxPage = 1000000;
// A user paper from a business card to a wide plotter roll, in millimetres.
constexpr double kMinPaperMm = 10;
constexpr double kMaxPaperMm = 5000;

// A whole number of digits only, from 1 to kMaxPage.
std::optional<int> PageNumber(std::string_view text) {
    if (text.empty() || text.size() > 7) return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > kMaxPage) return std::nullopt;
    return n;
}

// Millimetres written with digits and at most one decimal point, which is a point whatever the
// locale writes.
std::optional<double> Millimetres(std::string_view text) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789.") != text.npos ||
        text.find('.') != text.rfind('.') || text == ".")
        return std::nullopt;
    const double mm = ReadNumber(text);
    if (mm < kMinPaperMm || mm > kMaxPaperMm) return std::nullopt;
    return mm;
}

}  // namespace

std::optional<std::vector<PageRange>> ParsePageRanges(std::string_view text) {
    std::vector<PageRange> ranges;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const std::size_t dash = item.find('-');
        const auto from = PageNumber(item.substr(0, dash));
        if (!from) return std::nullopt;
        PageRange range{*from, *from};
        if (dash != item.npos) {
            const std::string_view end = item.substr(dash + 1);
            const auto to = end.empty() ? std::optional<int>(kMaxPage) : PageNumber(end);
            if (!to || *to < *from) return std::nullopt;
            range.to = *to;
        }
        ranges.push_back(range);
        if (comma == text.npos) break;
        text.remove_prefix(comma + 1);
    }
    return ranges;
}

bool PageSelected(const std::vector<PageRange>& pages, int page) {
    if (pages.empty()) return true;
    return std::any_of(pages.begin(), pages.end(),
                       [page](const PageRange& r) { return page >= r.from && page <= r.to; });
}

bool SetPaper(DeviceMode& mode, std::string_view text) {
    const std::string lower = Lower(std::string(text));
    const struct {
        const char* name;
        int size;
    } named[] = {{"a4", kA4Paper}, {"letter", kLetterPaper}, {"legal", kLegalPaper}};
    for (const auto& paper : named) {
        if (lower == paper.name) {
            mode.paperSize = paper.size;
            mode.paperWidth = mode.paperLength = 0;
            return true;
        }
    }
    if (!lower.ends_with("mm")) return false;
    const std::string_view size = std::string_view(lower).substr(0, lower.size() - 2);
    const std::size_t x = size.find('x');
    if (x == size.npos) return false;
    const auto width = Millimetres(size.substr(0, x));
    const auto height = Millimetres(size.substr(x + 1));
    if (!width || !height) return false;
    mode.paperSize = kUserPaper;
    mode.paperWidth = static_cast<int>(std::lround(*width * 10));
    mode.paperLength = static_cast<int>(std::lround(*height * 10));
    return true;
}

}  // namespace tp
