#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tp {

// The memo lines of a text at a width, cut once so that asking for any line costs the same
// however long the text is (reports print texts of thousands of pages line by line).
//
// Rules: CR LF ends a line; a tab advances to the next multiple of 4 columns and prints as blanks;
// a soft line break (byte 141 followed by LF) is ignored; a lone LF is dropped. When a character
// would go past the width, the line ends after the last blank or tab before it (that blank stays
// at the end of the line) and the next line begins after it; a line without such a blank is cut
// at exactly the width and the next line begins with the character that did not fit. A blank or
// tab that itself would go past the width ends the line there and is not carried over, so a word
// that fills the line exactly is not followed by a line of one blank. Every line is padded with
// blanks to the width.
//
// A width of 0 or less cuts nothing: each CR LF-ended line of the text is one memo line, with
// its tabs expanded and no padding.
class MemoLines {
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

  private:
    int width_ = 0;
    std::string text_;                 // the lines' characters, one after the other
    std::vector<std::size_t> starts_;  // where each line begins in text_
};

// Conveniences for a single question; they cut the whole text each time, so loops over the lines
// of one text use MemoLines.
std::string MemoLine(std::string_view text, int width, long n);
long MlCount(std::string_view text, int width);

}  // namespace tp
