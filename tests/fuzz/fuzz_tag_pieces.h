#pragma once

#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "report/memo.h"
#include "tagprint/text_pieces.h"

// What the targets of the tagged-text reader share: a text read in pieces, joined again; and
// the memo lines of a text cut whole and cut piece by piece.
namespace tp::fuzz {

inline std::string Joined(tagtext::TextPieces pieces) {
    std::string text;
    for (auto piece = pieces.Next(); !piece.empty(); piece = pieces.Next()) text += piece;
    return text;
}

// The memo lines of the text cut whole and cut piece by piece agree, line for line.
inline void CutsAgree(std::string_view text, tagtext::TextPieces pieces, int width) {
    const MemoLines whole(text, width);
    tagtext::MemoLineWindow window(std::move(pieces), width);
    for (long n = 1; n <= whole.Count() + 2; ++n) {
        FUZZ_CHECK(window.Line(n) == whole.Line(n));
        if (n % 3 == 0) window.Forget(n);
    }
}

}  // namespace tp::fuzz
