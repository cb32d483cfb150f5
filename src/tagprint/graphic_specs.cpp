#include "tagprint/graphic_specs.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "report/numtext.h"
#include "tagprint/tag_text.h"

namespace tp::graphics {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kBodyLength = 55;  // characters after "<" looked at for the ">"
constexpr std::size_t kShortestRemainder = 5;
constexpr double kLinesPerInch = 6;
// A graphic whose top is 0 sits 0.3 inch below the paper's top, plus 1/6 inch per line.
constexpr double kTopOffsetInches = 0.5 - 0.2;
constexpr double kShadeInsetInches = 0.01;
constexpr double kBitmapHeightScale = 1.6;

// The tags read for graphics, in the order they are preferred within a line.
constexpr std::array<std::string_view, 7> kPreference = {"<b", "<c", "<e>", "<h>",
                                                         "<s", "<g", "<l"};

bool HasGraphicTag(std::string_view text) {
    return std::any_of(kPreference.begin(), kPreference.end(), [&](std::string_view tag) {
        return text.find(tag) != std::string_view::npos;
    });
}

// The first tag of the most preferred kind in `line`; npos when there is none.
std::size_t PreferredTag(std::string_view line) {
    for (auto tag : kPreference) {
        if (auto at = line.find(tag); at != std::string_view::npos) return at;
    }
    return std::string_view::npos;
}

// A graphic whose bottom (end point) "<e>" or "<h>" moves, with the bottom it had when the first
// of them met it: every later one measures from there.
struct OpenGraphic {
    std::optional<std::size_t> open;        // the most recent box (or line)
    std::optional<std::size_t> remembered;  // the one whose initial bottom is kept
    double initialBottom = 0;

    // Moves the open graphic's bottom to `lines` lines below its own line; with `floor` it never
    // moves above its initial bottom.
    void Extend(std::vector<GraphicSpec>& specs, int lineNo, bool floor) {
        if (!open) return;
        GraphicSpec& spec = specs[*open];
        if (lineNo == spec.line) return;
        if (remembered != open) {
            remembered = open;
            initialBottom = spec.bottom;
        }
        double moved = initialBottom + (lineNo - spec.line) / kLinesPerInch;
        spec.bottom = floor ? std::max(moved, initialBottom) : moved;
    }
};

GraphicSpec& NewSpec(std::vector<GraphicSpec>& specs) {
    if (specs.back().page == 0) return specs.back();  // the empty spec is filled in first
    return specs.emplace_back();
}

}  // namespace

GraphicSpec ParseGraphicTag(std::string_view tag) {
    GraphicSpec spec;
    std::string_view body = tag.substr(std::min<std::size_t>(1, tag.size()), kBodyLength);
    if (!body.empty()) spec.kind = std::string(1, body.front());
    const auto close = body.find('>');
    body = close == std::string_view::npos ? std::string_view() : body.substr(0, close);

    std::string_view rest = body.size() > 2 ? body.substr(2) : std::string_view();
    std::array<std::string_view, 6> fields{};
    for (auto& field : fields) {
        const auto comma = rest.find(',');
        if (comma == std::string_view::npos) break;  // the unterminated rest is field 7
        field = rest.substr(0, comma);
        rest = rest.substr(comma + 1);
    }
    spec.top = ReadNumber(fields[0]);
    spec.left = ReadNumber(fields[1]);
    spec.bottom = ReadNumber(fields[2]);
    spec.right = ReadNumber(fields[3]);
    spec.pen = ReadNumber(fields[4]);
    spec.text = std::string(fields[5]);
    spec.bitmap = std::string(rest);
    return spec;
}

std::vector<GraphicSpec> ReadGraphicSpecs(std::string_view text,
                                          const std::function<void()>& step) {
    std::vector<GraphicSpec> specs(1);
    if (text.find("<t>") == std::string_view::npos || !HasGraphicTag(text)) return specs;

    int page = 0;
    int lineNo = 0;
    OpenGraphic box;
    OpenGraphic line;
    std::size_t pos = 0;
    while (text.size() - pos > kShortestRemainder) {
        const auto end = text.find(kLineEnd, pos);
        if (end == std::string_view::npos) break;
        std::string_view lineText = text.substr(pos, end - pos);
        // The first line always begins page 1, whatever it holds.
        if (tagtext::IsPageHeader(lineText) || lineNo == 0) {
            ++page;
            lineNo = 0;
        }
        pos = end + kLineEnd.size();
        ++lineNo;

        int tagsRead = 0;
        for (auto at = PreferredTag(lineText); at != std::string_view::npos;
             at = PreferredTag(lineText)) {
            std::string_view tag = lineText.substr(at);
            if (tag.starts_with("<e>")) {
                box.Extend(specs, lineNo, true);
            } else if (tag.starts_with("<h>")) {
                line.Extend(specs, lineNo, false);
            } else {
                GraphicSpec parsed = ParseGraphicTag(tag);
                parsed.page = page;
                parsed.line = lineNo;
                GraphicSpec& spec = NewSpec(specs);
                spec = std::move(parsed);
                const std::size_t index = &spec - specs.data();
                if (spec.kind == "b" || spec.kind == "c") box.open = index;
                if (spec.kind == "l") line.open = index;
            }
            // A tag without ">" leaves the line as it is, so the same tag is read again.
            const auto close = tag.find('>');
            lineText = close == std::string_view::npos ? tag : tag.substr(close + 1);
            if (step) step();
            if (++tagsRead >= tagtext::kMaxTagsPerLine) break;
        }
        if (step) step();
    }
    return specs;
}

std::vector<DrawStep> PageGraphics(const std::vector<GraphicSpec>& specs, int page, double boxCor,
                                   double boxCorH, int penCount) {
    std::vector<DrawStep> steps;
    if (page <= 0) return steps;
    // Specs are read page after page, so a page's specs stand together in page order.
    auto first = std::lower_bound(specs.begin(), specs.end(), page,
                                  [](const GraphicSpec& s, int p) { return s.page < p; });
    for (auto it = first; it != specs.end() && it->page == page; ++it) {
        const GraphicSpec& s = *it;
        const double down = kTopOffsetInches + s.line / kLinesPerInch - boxCor;
        const double top = s.top + down;
        const double left = s.left + boxCorH;
        const double bottom = s.bottom + down;
        const double right = s.right + boxCorH;
        std::string kind = s.kind;
        for (auto& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

        int pen = static_cast<int>(s.pen);
        if (pen > penCount) pen = 1;
        const bool outlined = pen >= 1;

        if ((kind == "B" || kind == "C") && outlined)
            steps.push_back({DrawStep::Op::Box, top, left, bottom, right, 0, 0, pen, {}});
        if (kind == "L" && outlined)
            steps.push_back({DrawStep::Op::Line, top, left, bottom, right, 0, 0, pen, {}});
        if (kind == "S")
            steps.push_back({DrawStep::Op::Fill, top, left, bottom, right, 0, 0, 0, {}});
        if (kind == "C") {
            steps.push_back({DrawStep::Op::Fill,
                             top + kShadeInsetInches,
                             left + kShadeInsetInches,
                             bottom - kShadeInsetInches,
                             right - kShadeInsetInches,
                             0,
                             0,
                             0,
                             {}});
        }
        if (kind == "G") {
            std::string name = s.bitmap;
            for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            steps.push_back({DrawStep::Op::Bitmap, top, left, 0, 0, right,
                             (bottom + boxCor) * kBitmapHeightScale, 0, name});
        }
    }
    return steps;
}

}  // namespace tp::graphics
