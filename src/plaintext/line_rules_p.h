#pragma once
// Internal to the toolkit: not part of its API.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The line rules of a plain text: how one line of it becomes the cells it prints in, and where
// those cells are cut into the rows of a page. A plain text is printed as it is: no character is
// a tag, and none is dropped. Tabs stop every few columns; overstrikes ("X\bX", "_\bX") are
// bold and underlined as a man page means them; terminal colour codes ("\x1b[1m") are obeyed as
// a terminal obeys them; other control characters show as ^X; a form feed starts a new page.
// Columns count cells: most characters take one, wide East Asian ones two, marks that combine
// with the character before them none.
namespace tp::plaintext {

// How a character looks: bold, italic, underlined, and a colour of the palette (0: the ink).
using Look = std::uint8_t;
inline constexpr Look kBold = 1;
inline constexpr Look kItalic = 2;
inline constexpr Look kUnderline = 4;
inline constexpr Look kStyleBits = kBold | kItalic | kUnderline;
inline constexpr int kColourShift = 3;
constexpr int ColourOf(Look look) {
    return look >> kColourShift;
}
constexpr Look WithColour(Look look, int colour) {
    return static_cast<Look>((look & kStyleBits) | (colour << kColourShift));
}

// The palette: highlighting's colours, then the sixteen colours of a terminal.
enum Colour : int {
    kInk = 0,
    kKeywordColour,
    kTypeColour,
    kCommentColour,
    kStringColour,
    kNumberColour,
    kPreprocessorColour,
    kLineNumberColour,
    kTerminalColours,  // the terminal's colour 0 (black); 15 is bright white
    kPaletteSize = kTerminalColours + 16,
};
static_assert(kPaletteSize <= (0xFF >> kColourShift) + 1);

// One character as printed.
struct Glyph {
    char32_t c = 0;
    std::uint8_t cells = 1;  // 0: a mark on the character before; 2: a wide character
    Look look = 0;
};
// A form feed stays in the glyphs of its line as a glyph of no cells: the rows are cut there
// and a new page begins after it.
inline constexpr char32_t kFormFeed = U'\f';

// The cells `c` takes: 0 for combining marks and characters of no width, 2 for wide and
// full-width East Asian characters, 1 for every other.
int CellWidth(char32_t c);

// What the rules carry from one line of a text to the next: the look terminal colour codes set,
// which lasts until they change it, as on a terminal.
struct LineState {
    Look terminalLook = 0;
};

// The glyphs of one line (UTF-8 without its line end; a byte that is no part of a well-formed
// sequence reads as CP1252, as application texts do) with tabs expanded to stops every
// `tabSize` cells, counted from the line's start or its last form feed. `looks`, when not empty,
// holds a look for each byte of the line (highlighting); overstrikes and colour codes add to it.
// `out` is replaced.
void ExpandLine(std::string_view line, int tabSize, std::span<const Look> looks, LineState& state,
                std::vector<Glyph>& out);

// One row of a page: the glyphs [begin, end) of the line.
struct Row {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    bool continued = false;  // the line goes on in the next row (wrapped here)
    bool formFeed = false;   // a form feed ends the row: the next row starts a new page
};

// The rows the glyphs of one line print in, rows of `width` cells: a line too long is wrapped
// (a glyph that would pass the width begins the next row; marks stay with their character), or
// with `truncate` cut at the width, what is past it left out up to the next form feed. A form
// feed ends its row. A line without glyphs is one empty row. `rows` is replaced; the result tells
// whether anything was cut off.
bool CutRows(std::span<const Glyph> glyphs, int width, bool truncate, std::vector<Row>& rows);

// The cells of glyphs [begin, end).
int CellsOf(std::span<const Glyph> glyphs);

}  // namespace tp::plaintext
