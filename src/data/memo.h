#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/export.h"

namespace tp {

// The memo lines of a text at a width, cut once so that asking for any line costs the same
// however long the text is (reports print texts of thousands of pages line by line).
//
// Rules: CR LF ends a line; a tab advances to the next multiple of 4 columns and prints as blanks;
// a soft line break (character 141 followed by LF) is ignored; a lone LF is dropped. When a
// character would go past the width, the line ends after the last blank or tab before it (that
// blank stays at the end of the line) and the next line begins after it; a line without such a
// blank is cut at exactly the width and the next line begins with the character that did not fit.
// A blank or tab that itself would go past the width ends the line there and is not carried over,
// so a word that fills the line exactly is not followed by a line of one blank. Every line is
// padded with blanks to the width.
//
// Widths count characters: a UTF-8 sequence is one character, and so is a byte that is not part
// of one (an application's ANSI text); no cut splits a character and every byte is kept.
//
// A width of 0 or less cuts nothing: each CR LF-ended line of the text is one memo line, with
// its tabs expanded and no padding.
class TP_EXPORT MemoLines {
  public:
    MemoLines() = default;
    MemoLines(std::string_view text, int width);

    int Width() const { return width_; }
    // The number of memo lines.
    long Count() const { return static_cast<long>(starts_.size()); }
    // Memo line n (1-based) padded to the width; the line just past the last gives blanks of the
    // width; any other line number gives "".
    std::string Line(long n) const;
    // Memo line n without its padding; "" outside 1..Count().
    std::string_view Raw(long n) const;

    // Adds a line cut elsewhere (by a MemoCutter), for holders of a few lines at a time.
    void Append(std::string_view line);
    explicit MemoLines(int width) : width_(width < 0 ? 0 : width) {}

  private:
    int width_ = 0;
    std::string text_;                 // the lines' characters, one after the other
    std::vector<std::size_t> starts_;  // where each line begins in text_
};

// Cuts a text given in parts into memo lines by the rules above, as if it were given whole: a
// part may end anywhere (in the middle of a line, between CR and LF), but not inside a UTF-8
// sequence. It holds no more than the line being cut, so a text of any length, even one line of
// many megabytes, is cut in little memory.
class TP_EXPORT MemoCutter {
  public:
    using Sink = std::function<void(std::string_view line)>;
    MemoCutter(int width, Sink sink);

    void Feed(std::string_view part);
    // The text has ended: the line still open is given out.
    void Finish();

  private:
    void Character(std::string_view c);
    void EndLine();

    std::size_t width_;
    bool cut_;
    Sink sink_;
    std::string line_;  // the line being cut
    std::size_t col_ = 0;
    std::size_t breakOut_ = std::string::npos;  // where line_ may end for word wrap
    bool open_ = false;                         // some of the text belongs to a line not given
    std::string held_;  // a CR or a soft break at the end of a part: the next part tells
};

// The lines of a text cut to a width measured by `measure` (a device's text width in a font):
// the line ends after its last blank that keeps it within the width, and a word wider than the
// width is cut between two characters where it fills the line (each line takes at least one
// character). CR LF and LF end a line. The blanks at the end of a line are kept off it. Used for
// the cells of a table that fits its page, whose columns are as wide as their fonts draw them.
TP_EXPORT std::vector<std::string> WrapByWidth(
    std::string_view text, double width, const std::function<double(std::string_view)>& measure);

// Conveniences for a single question; they cut the whole text each time, so loops over the lines
// of one text use MemoLines.
TP_EXPORT std::string MemoLine(std::string_view text, int width, long n);
TP_EXPORT long MlCount(std::string_view text, int width);

}  // namespace tp
