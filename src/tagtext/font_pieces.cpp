#include <algorithm>
#include <cmath>

#include "core/numtext.h"
#include "core/text.h"
#include "tagtext/font_pieces_p.h"

namespace tp::tagtext {

namespace {

constexpr std::string_view kFontTag = "<f";
constexpr std::string_view kEndTag = "<end>";

// An option value: read as a number from its first character, 0 unless that is a digit.
double OptionValue(std::string_view text) {
    if (text.empty() || !IsDigit(text.front())) return 0;
    return ReadNumber(text);
}

// Cuts `text` at "<end>" when it holds one; true when it did.
bool CutAtEnd(std::string& text) {
    auto at = text.find(kEndTag);
    if (at == std::string::npos) return false;
    text.erase(at);
    return true;
}

}  // namespace

FontTagSpec ParseFontSpec(std::string_view spec) {
    FontTagSpec out;
    // Positions and the length count characters, so a letter of several bytes is one place.
    const std::size_t length = CharCount(spec);
    auto at = [spec](std::size_t from, std::size_t count = std::string_view::npos) {
        const std::size_t begin = CharOffset(spec, from);
        return count == std::string_view::npos
                   ? spec.substr(begin)
                   : spec.substr(begin, CharOffset(spec.substr(begin), count));
    };
    if (length >= 2 && at(1, 1).size() == 1 && spec[1] >= '1' && spec[1] <= '6')
        out.font = spec[1] - '1' + 2;
    const std::string_view option = length >= 4 ? at(3, 1) : std::string_view();
    // The option's place in the font tag decides how many of its characters are read: one blank
    // digit in a five-character tag, two in a six-character one; up to four position digits
    // from six characters on. Longer blank counts are not part of the format and do nothing.
    if (option == "s" && length > 2 && length < 6) {
        out.blanks = static_cast<int>(OptionValue(at(4)));
    } else if (option == "s" && length == 6) {
        out.blanks = static_cast<int>(OptionValue(at(4, 2)));
    } else if (option == "p" && length >= 6) {
        out.positionDots = OptionValue(at(4, 4));
    }
    return out;
}

CutLine CutPieces(std::string_view line, double multPoint, LineState& state) {
    CutLine out;
    const double lineStart = kLineStartDots * multPoint;
    // Views into the line: a line is cut into pieces without copying what is left of it.
    std::string_view rest = line;
    int count = 1;
    while (!rest.empty()) {
        const auto tag = rest.find(kFontTag);
        if (tag != std::string_view::npos) {
            double x = lineStart;
            state.lineStartX = lineStart;
            if (tag > 0 && count == 1) {
                // The text before the first font tag, in the base font. An "<end>" in it ends
                // the text there, as it does in any other piece.
                std::string lead(rest.substr(0, tag));
                if (CutAtEnd(lead)) state.endFlag = true;
                out.pieces.push_back({lead, 1, Placement::Left, x});
                ++count;
            }
            const auto close = rest.find('>', tag);
            if (close == std::string_view::npos) {
                out.unclosedRest = std::string(rest);
                return out;
            }
            const FontTagSpec spec = ParseFontSpec(rest.substr(tag + 1, close - tag - 1));
            Placement placement = Placement::Continue;
            if (spec.positionDots) {
                x = std::trunc(multPoint * *spec.positionDots);
                placement = Placement::At;
            }
            // The tag's blanks go before the text that follows it, up to the next tag.
            rest.remove_prefix(close + 1);
            const auto next = rest.find(kFontTag);
            std::string piece(static_cast<std::size_t>(std::max(0, spec.blanks)), ' ');
            piece += rest.substr(0, next);
            if (CutAtEnd(piece)) state.endFlag = true;
            out.pieces.push_back(
                {std::move(piece), spec.font, count == 1 ? Placement::Left : placement, x});
            ++count;
            state.currentFont = spec.font;
            rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
        } else {
            std::string last(rest);
            if (CutAtEnd(last)) {
                state.endFlag = true;
                out.finishNow = true;
            }
            out.pieces.push_back(
                {std::move(last), state.currentFont, Placement::Left, state.lineStartX});
            rest = {};
        }
        if (count > kMaxPieces) break;
    }
    return out;
}

}  // namespace tp::tagtext
