#pragma once
// Internal to the toolkit: not part of its API.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "plaintext/line_rules_p.h"
#include "plaintext/page_layout_p.h"
#include "report_devices/page_placeholders.h"

// A plain text's lines put on its pages: rows placed by the flow, each page's header, footer
// and frame, line numbers and the marks of wrapped lines, drawn with an Ink. Run without one, it
// counts the pages, so that a text's page count is known before its first page is printed.
namespace tp::plaintext {

class Highlighter;
class LineReader;

// What the pages are drawn with: a printer's pages, or a test's log. Positions are points of a
// logical page (`slot` of the sheet), or of the sheet itself for slot -1; a text's y is the top
// of its line.
class Ink {
  public:
    virtual ~Ink() = default;
    virtual void StartSheet() = 0;
    virtual void EndSheet() = 0;
    virtual void Text(int slot, double x, double y, std::string_view text, Look look,
                      TextAlign align) = 0;
    virtual void Line(int slot, double x1, double y1, double x2, double y2) = 0;
    // Whether the face draws `c` in exactly its cells (a fallback face may not): only such
    // characters are drawn together with the ones after them. Asked for characters beyond ASCII.
    virtual bool OnGrid(char32_t c) = 0;
    // Whether a text holding `c` is shaped: drawn whole, its order the bidirectional one.
    virtual bool Shaped(char32_t c) = 0;

    // For a document that keeps its structure. A text begins on the page just begun (a part
    // of the document, and a bookmark at `y` of `slot`) and ends; what is drawn next is page
    // furniture (the running head or foot; rules, frames, line numbers and marks) or the text
    // of the line being printed, which EndLine ends: a line is one element, over all its rows.
    enum class Drawn : std::uint8_t { Head, Foot, Layout, Line };
    virtual void BeginText(int /*slot*/, double /*y*/, const std::string& /*name*/) {}
    virtual void EndText() {}
    virtual void Now(Drawn /*what*/) {}
    virtual void EndLine() {}
};

// The pieces a row is drawn in: glyphs of one look, each piece at its first cell. Characters
// the face does not draw in their cells (wide ones, those of another face) make pieces apart
// from the others, so that what follows them keeps its column while a word of them stays one
// word; so do two blanks or more (the gaps of tabs and columns). A row that is shaped is cut
// only where its look changes. Blanks at either end of a piece are left out (not underlined
// ones); a piece of blanks only is none.
struct Piece {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    int cell = 0;
};
void CutPieces(std::span<const Glyph> glyphs, const std::function<bool(char32_t)>& onGrid,
               bool shaped, std::vector<Piece>& pieces);

// A header or footer part with its placeholders filled in: {pages} and %P the text's page count,
// the others as the report fills them ({page}, {date}, {time}, {file}).
std::string FurnitureText(std::string_view part, const PageFacts& facts, int pages);

// The default header: the text's date and time, its name, its page of its pages.
inline constexpr std::string_view kDefaultHeader = "{date} {time}|{file}|Page {page} of {pages}";

struct WriterSettings {
    int tabSize = 8;
    bool truncate = false;
    bool header = true;
    std::string headerText{kDefaultHeader};
    std::string footerText;
    int numberCells = 0;  // line numbers and the blank after them; 0: none
    int nUp = 1;
    bool duplex = false;
};

// One text as its pages show it.
struct TextFacts {
    std::string name;  // {file}
    Date date;         // {date} and {time}: when the text was last changed
    int hour = 0;
    int minute = 0;
    int pages = 1;  // {pages}, from a counting run
};

class PageWriter {
  public:
    PageWriter(const PageLayout& layout, const WriterSettings& settings, Ink* ink);

    // Puts one text on its pages, beginning a new sheet (the front of one, printing both
    // sides); without an ink, only counts. Its page count (1 for an empty text, which prints
    // one page with its header).
    int Write(LineReader& lines, const TextFacts& facts, Highlighter* highlighter);

    long Truncated() const { return truncated_; }
    int Sheets() const { return sheets_; }

  private:
    void BeginPage(int page, const TextFacts& facts);
    void EndSheet();
    void DrawFurniture(int slot, int page, const TextFacts& facts);
    void DrawRow(int slot, const RowFlow::Place& place, std::span<const Glyph> row, long number,
                 bool continued);

    const PageLayout& layout_;
    WriterSettings settings_;
    Ink* ink_;
    std::function<bool(char32_t)> onGrid_;
    bool sheetOpen_ = false;
    int sheets_ = 0;
    long truncated_ = 0;
    // Reused from line to line.
    std::vector<Look> looks_;
    std::vector<Glyph> glyphs_;
    std::vector<Row> rows_;
    std::vector<Piece> pieces_;
    std::string text_;
};

}  // namespace tp::plaintext
