#include <algorithm>
#include <array>

#include "core/text.h"
#include "tagtext/tag_text_p.h"
#include "tagtext/text_pieces.h"

namespace tp::tagtext {

namespace {

constexpr std::string_view kPageNo = "Page No.";
constexpr std::string_view kPrinterTag = "<Printer>";

// The starts that make a tag removable from the printed text.
constexpr std::array<std::string_view, 8> kRemovedStarts = {"<b", "<c", "<e>", "<h>",
                                                            "<s", "<l", "<g",  "<t"};

}  // namespace

std::size_t NextRemovedTag(std::string_view line, std::size_t from) {
    for (std::size_t at = line.find('<', from); at != std::string_view::npos;
         at = line.find('<', at + 1)) {
        for (auto start : kRemovedStarts) {
            if (line.compare(at, start.size(), start) == 0) return at;
        }
    }
    return std::string_view::npos;
}

int LineWidthFor(std::string_view text) {
    return text.find("<f") != std::string_view::npos ? kTaggedWidth : kPlainWidth;
}

std::size_t PageNoPosition(std::string_view line) {
    auto at = line.find(kPageNo);
    return at == std::string_view::npos ? 0 : CharCount(line.substr(0, at)) + 1;
}

bool IsPageHeader(std::string_view line) {
    auto position = PageNoPosition(line);
    return position >= 1 && position <= kLastPageNoPosition;
}

std::string ReplacePrinterTag(std::string_view line, std::string_view printerName) {
    std::string out(line);
    if (auto at = out.find(kPrinterTag); at != std::string::npos)
        out.replace(at, kPrinterTag.size(), printerName);
    return out;
}

std::string RemoveGraphicTags(std::string_view line) {
    std::string kept;
    std::size_t from = 0;
    for (int removed = 0; removed < kMaxTagsPerLine; ++removed) {
        std::size_t tag = NextRemovedTag(line, from);
        if (tag == std::string_view::npos) break;
        std::size_t close = line.find('>', tag);
        if (close == std::string_view::npos) break;
        kept.append(line.substr(from, tag - from));
        from = close + 1;
    }
    kept.append(line.substr(from));
    return kept;
}

std::string ReadTaggedFile(const std::string& path, const std::string& encoding) {
    TextPieces pieces = TextPieces::OfFile(path, false, TextPieces::kPieceSize, encoding);
    std::string text;
    for (auto piece = pieces.Next(); !piece.empty(); piece = pieces.Next()) text += piece;
    return text;
}

std::string SpoolText(std::string_view text) {
    auto end = text.find("<endsp>");
    return std::string(end == std::string_view::npos ? text : text.substr(0, end));
}

bool TakeFormFeeds(std::string& line) {
    const auto end = std::remove(line.begin(), line.end(), '\f');
    if (end == line.end()) return false;
    line.erase(end, line.end());
    return true;
}

bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace tp::tagtext
