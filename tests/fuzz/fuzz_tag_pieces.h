#pragma once

#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "tagtext/text_pieces.h"

// What the targets of the tagged-text reader share: a text read in pieces, joined again.
namespace tp::fuzz {

inline std::string Joined(tagtext::TextPieces pieces) {
    std::string text;
    for (auto piece = pieces.Next(); !piece.empty(); piece = pieces.Next()) text += piece;
    return text;
}

}  // namespace tp::fuzz
