#pragma once
// Internal to the toolkit: not part of its API.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "tagtext/text_pieces.h"

// What a tagged-text job takes for a tag although it is none of the format. The job removes a
// graphic tag's "<" to ">" from the printed line whatever stands between, and acts on every "<f"
// as a font tag: a plain text's "#include <sys/socket.h>" loses "<sys/socket.h>" (taken for
// shading), "a<b && c>d" loses "<b && c>" (a box), and a mail address "<gward@...>" a bitmap.
// These find such pieces, so that the text's printer can say what did not print.
namespace tp::tagtext {

// A graphic tag of the format: a kind letter, a separator, seven fields of which the first five
// are numbers or empty, as "<b 0,0.9,0.2,7.4,1,,>"; of any length, as the job reads them (a
// bitmap's path may be long).
bool IsSoundGraphicTag(std::string_view tag);
// A font tag's spec of the format, between "<" and ">": "f" and a selector ("f3"), with an "s"
// or "p" option and its digits ("f1,s4", "f2,p900").
bool IsSoundFontSpec(std::string_view spec);

struct UnsoundTag {
    std::string piece;  // "<" to ">", or to the line's end for a font tag without ">"
    long column = 0;    // characters from 1 in the line
};

// The pieces of one line (as the text holds it, before "<Printer>" is replaced) that the job
// removes or acts on as tags and that are no tags of the format, up to an "<end>" (`ended`).
std::vector<UnsoundTag> UnsoundTagsOf(std::string_view line, bool* ended = nullptr);

// The unsound tags of a whole text, read from its pieces (which are rewound): the first with its
// line, and how many there are. Lines count as the text's CR LF lines.
struct TagCheck {
    std::optional<Failure> first;  // a parse failure at the piece, naming it
    long count = 0;
    long endLine = 0;  // the line whose "<end>" ended the text early; 0 when none did
};
TagCheck CheckTags(TextPieces& text, const std::string& name);

}  // namespace tp::tagtext
