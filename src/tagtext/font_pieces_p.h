#pragma once
// Internal to the toolkit: not part of its API.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A printed line of a tagged text cut into its font pieces: text before the first font tag in
// the base font, then one piece per font tag ("<f", selector, optional "s" or "p" option, ">")
// up to the next font tag.
namespace tp::tagtext {

// Report Say codes the pieces are printed with.
enum class Placement {
    Left = 1,      // at x, or at the report column's x when x is 0
    Continue = 6,  // right after the previous piece
    At = 7,        // at x, later pieces continuing from it
};

// Lines that use font tags start this many dots from the printable area's left edge.
inline constexpr double kLineStartDots = 250;
// Pieces printed per line at most (the text before the first font tag counts as one).
inline constexpr int kMaxPieces = 20;

// A font tag's spec: the characters between "<" and ">", starting with "f".
struct FontTagSpec {
    int font = 1;    // report font: 2 to 7 for selectors "1" to "6", else 1 (the base font)
    int blanks = 0;  // "s" option: blanks put in front of the piece
    std::optional<double> positionDots;  // "p" option: where the piece starts, in dots
};
FontTagSpec ParseFontSpec(std::string_view spec);

struct FontPiece {
    std::string text;
    int font = 1;
    Placement placement = Placement::Left;
    double x = 0;  // device pixels
};

// What printing one line takes along to the next.
struct LineState {
    int currentFont = 1;    // font of the last piece printed: a line without tags uses it
    double lineStartX = 0;  // x of a line without tags: 0 until a line with a font tag printed
    bool endFlag = false;   // "<end>" met: nothing after this line is printed
};

struct CutLine {
    std::vector<FontPiece> pieces;
    // "<end>" stood in a line without font tags: the report ends with this line.
    bool finishNow = false;
    // A font tag without its ">": the rest of the line being cut when the tag was met, for the
    // message; nothing more of the line is printed.
    std::optional<std::string> unclosedRest;
};

// Cuts a printed line (tags of graphics already removed). `multPoint` scales dots to device
// pixels.
CutLine CutPieces(std::string_view line, double multPoint, LineState& state);

}  // namespace tp::tagtext
