#include <algorithm>
#include <array>

#include "core/text.h"
#include "tagtext/tag_check_p.h"
#include "tagtext/tag_text_p.h"

namespace tp::tagtext {

namespace {

constexpr std::string_view kEnd = "<end>";

bool IsNumberOrEmpty(std::string_view field) {
    const std::string trimmed = Trim(field, " ");
    return trimmed.find_first_not_of("0123456789.+-") == std::string::npos;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789.") == std::string_view::npos;
}

long ColumnOf(std::string_view line, std::size_t at) {
    return static_cast<long>(CharCount(line.substr(0, at))) + 1;
}

}  // namespace

bool IsSoundGraphicTag(std::string_view tag) {
    if (tag == "<t>" || tag == "<e>" || tag == "<h>") return true;
    if (tag.size() < 4 || tag.front() != '<' || tag.back() != '>') return false;
    const std::string_view body = tag.substr(1, tag.size() - 2);
    if (std::string_view("bcslg").find(body[0]) == std::string_view::npos) return false;
    std::string_view rest = body.substr(CharLength(body, 1) + 1);
    std::vector<std::string_view> fields;
    for (std::size_t comma = rest.find(','); comma != std::string_view::npos;
         comma = rest.find(',')) {
        fields.push_back(rest.substr(0, comma));
        rest.remove_prefix(comma + 1);
    }
    fields.push_back(rest);
    if (fields.size() < 7) return false;
    for (std::size_t i = 0; i < 5; ++i)
        if (!IsNumberOrEmpty(fields[i])) return false;
    return true;
}

bool IsSoundFontSpec(std::string_view spec) {
    if (spec.empty() || spec.front() != 'f') return false;
    const std::size_t length = CharCount(spec);
    if (length == 2) return true;
    if (length < 5 || length > 8) return false;
    const std::size_t option = CharOffset(spec, 3);
    if (spec[option] != 's' && spec[option] != 'p') return false;
    return AllDigits(spec.substr(option + 1));
}

std::vector<UnsoundTag> UnsoundTagsOf(std::string_view line, bool* ended) {
    // The graphic tags, removed as the job removes them; what stays is printed, each of its
    // bytes knowing where it stood in the line.
    std::vector<std::pair<std::size_t, std::string>> graphics;
    std::string printed;
    std::vector<std::size_t> origin;
    std::size_t from = 0;
    auto keep = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            printed += line[i];
            origin.push_back(i);
        }
    };
    for (int removed = 0; removed < kMaxTagsPerLine; ++removed) {
        const std::size_t tag = NextRemovedTag(line, from);
        if (tag == std::string_view::npos) break;
        const std::size_t close = line.find('>', tag);
        if (close == std::string_view::npos) break;
        const std::string_view piece = line.substr(tag, close + 1 - tag);
        if (!IsSoundGraphicTag(piece)) graphics.emplace_back(tag, std::string(piece));
        keep(from, tag);
        from = close + 1;
    }
    keep(from, line.size());

    // Nothing after "<end>" is printed, tag or not.
    std::size_t endAt = printed.find(kEnd);
    if (ended) *ended = endAt != std::string::npos;
    const std::size_t lineEnd = endAt == std::string::npos ? line.size() : origin[endAt];
    if (endAt == std::string::npos) endAt = printed.size();

    std::vector<UnsoundTag> found;
    for (const auto& [at, piece] : graphics)
        if (at < lineEnd) found.push_back({piece, ColumnOf(line, at)});
    for (std::size_t tag = printed.find("<f"); tag < endAt; tag = printed.find("<f", tag + 1)) {
        const std::size_t close = printed.find('>', tag);
        if (close == std::string::npos || close > endAt) {
            // Without its ">", the rest of the line is not printed.
            found.push_back({printed.substr(tag, endAt - tag), ColumnOf(line, origin[tag])});
            break;
        }
        const std::string_view spec = std::string_view(printed).substr(tag + 1, close - tag - 1);
        if (!IsSoundFontSpec(spec))
            found.push_back({printed.substr(tag, close + 1 - tag), ColumnOf(line, origin[tag])});
        tag = close;
    }
    std::sort(found.begin(), found.end(),
              [](const UnsoundTag& a, const UnsoundTag& b) { return a.column < b.column; });
    return found;
}

TagCheck CheckTags(TextPieces& text, const std::string& name) {
    TagCheck check;
    text.Rewind();
    std::string pending;
    long number = 0;
    bool ended = false;
    auto look = [&](std::string_view line) {
        ++number;
        for (const UnsoundTag& tag : UnsoundTagsOf(line, &ended)) {
            if (check.count++ == 0)
                check.first = Failure::Parse(
                    name, number, tag.column,
                    "\"" + EscapeControls(tag.piece) + "\" is no tag of the tagged-text format");
        }
    };
    for (auto piece = text.Next(); !piece.empty() && !ended; piece = text.Next()) {
        pending += piece;
        std::size_t from = 0;
        for (std::size_t end = pending.find("\r\n"); end != std::string::npos && !ended;
             end = pending.find("\r\n", from)) {
            look(std::string_view(pending).substr(from, end - from));
            from = end + 2;
        }
        pending.erase(0, from);
    }
    if (!ended && !pending.empty()) look(pending);
    if (ended) check.endLine = number;
    text.Rewind();
    return check;
}

}  // namespace tp::tagtext
