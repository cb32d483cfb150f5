#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/export.h"
#include "tagtext/text_pieces.h"

// The page graphics of a tagged text: boxes, shaded boxes, shadings, lines and bitmaps described
// by tags, each tied to a page and to a line within that page.
namespace tp::tagtext {

// One graphic, as read from its tag. Positions are inches: `left` and `right` from the paper's
// left edge, `top` and `bottom` relative to the tag's line.
struct TP_EXPORT GraphicSpec {
    int page = 0;      // from 1; 0 only in the empty spec
    int line = 0;      // line of the tag within its page, from 1
    std::string kind;  // "b" box, "c" shaded box, "s" shading, "l" line, "g" bitmap; "" empty
    double top = 0;
    double left = 0;
    double bottom = 0;  // moved down by "<e>" (boxes) and "<h>" (lines)
    double right = 0;   // for a bitmap: its width
    double pen = 0;
    std::string text;    // kept, not used
    std::string bitmap;  // bitmap file of a "g" tag

    bool operator==(const GraphicSpec&) const = default;
};

// The fields of a graphic tag, from its "<" on: the kind letter, one separator, then seven
// comma-separated fields up to the first ">" (all empty when the line holds none), however long
// the tag: a bitmap named by a long path keeps its fields.
TP_EXPORT GraphicSpec ParseGraphicTag(std::string_view tag);

// Whether `text` holds a graphic tag ("<b", "<c", "<e>", "<h>", "<s", "<g", "<l").
TP_EXPORT bool HasGraphicTag(std::string_view text);

// The graphics of a text, read as its pages are printed: page after page, each given out once
// no later line can change it (a box's or line's end point moves with every "<e>" or "<h>" until
// the next box or line), so the graphics of a long text are never all held at once. The rules
// are ReadGraphicSpecs'.
class TP_EXPORT GraphicPages {
  public:
    // `step` runs after every tag and every line.
    explicit GraphicPages(TextPieces text, std::function<void()> step = {});

    // The graphics of page `page`; pages are asked for in rising order.
    std::vector<GraphicSpec> Page(int page);
    // Every graphic not given out yet.
    std::vector<GraphicSpec> Rest();

  private:
    // A graphic whose bottom (end point) "<e>" or "<h>" moves, with the bottom it had when the
    // first of them met it: every later one measures from there. Graphics are numbered in
    // reading order.
    struct OpenGraphic {
        std::optional<std::size_t> open;        // the most recent box (or line)
        std::optional<std::size_t> remembered;  // the one whose initial bottom is kept
        double initialBottom = 0;
    };

    bool ReadLine();
    void ReadTags(std::string_view lineText);
    void Extend(OpenGraphic& graphic, bool floor);
    bool Settled(int page) const;
    bool OpenOnOrBefore(const OpenGraphic& graphic, int page) const;

    TextPieces text_;
    std::string_view piece_;
    std::size_t piecePos_ = 0;
    std::size_t remaining_ = 0;  // characters not yet read
    bool finished_ = false;
    std::function<void()> step_;

    int page_ = 0;
    int lineNo_ = 0;
    OpenGraphic box_;
    OpenGraphic line_;
    std::deque<GraphicSpec> specs_;  // read and not given out
    std::size_t firstNumber_ = 0;    // number of specs_.front()
};

// Reads every graphic of `text` (a text without "<t>" or without graphic tags has none). Lines
// are cut at CR LF only; a last line without CR LF, and a remainder of five characters or fewer,
// is not read. Pages are counted by "Page No." lines, the first line always beginning page 1.
// The list always holds at least one spec: the empty spec alone when there are no graphics.
// `step` runs after every tag and every line (the job keeps its windows responsive there).
TP_EXPORT std::vector<GraphicSpec> ReadGraphicSpecs(std::string_view text,
                                                    const std::function<void()>& step = {});
TP_EXPORT std::vector<GraphicSpec> ReadGraphicSpecs(TextPieces text,
                                                    const std::function<void()>& step = {});

// How one graphic is drawn, in inches from the paper's top-left corner.
struct TP_EXPORT DrawStep {
    enum class Op { Box, Line, Fill, Bitmap };
    Op op = Op::Box;
    double top = 0;
    double left = 0;
    double bottom = 0;   // Bitmap: unused
    double right = 0;    // Bitmap: unused
    double width = 0;    // Bitmap only
    double height = 0;   // Bitmap only
    int pen = 1;         // Box and Line
    std::string bitmap;  // Bitmap: the file name, upper-cased
};

// The drawing of page `page`'s graphics, in list order. `boxCor` moves every graphic up
// (positive) or down, `boxCorH` right (positive) or left. Outlines and lines name a pen of the
// report, which has `penCount` pens: a pen it lacks draws with pen 1, so does a graphic without a
// pen (0, as an empty or unreadable field gives).
TP_EXPORT std::vector<DrawStep> PageGraphics(const std::vector<GraphicSpec>& specs, int page,
                                             double boxCor, double boxCorH, int penCount = 1);

// Where the bitmap file a graphic names is, or why none is used.
struct TP_EXPORT BitmapFile {
    std::string path;      // the file found, readable as an image; empty when none
    std::string problem;   // why none, for a warning: "not found ...", "cannot be read ..."
    bool refused = false;  // the name may not be used at all (not merely not found)
};

// Finds a graphic's bitmap file: inside the text's directory `textDir` (empty for a text that is
// no file), then inside the current directory; every part of the name in any letter case, as
// names are upper-cased and the systems texts come from ignore case; "\" separates like "/".
// A name that is absolute or climbs out with ".." is not looked for unless `anyPath`: a text
// reaches the files beside it, not the rest of the disk.
TP_EXPORT BitmapFile FindBitmapFile(const std::string& name, const std::string& textDir,
                                    bool anyPath);

}  // namespace tp::tagtext
