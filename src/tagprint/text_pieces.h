#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "report/memo.h"

// A tagged text read piece by piece, so that a text of many thousand pages is never held whole.
// Every piece but the last ends just after a CR LF. No memo line, no tag and no graphics line
// runs across a CR LF, so whatever is read line by line reads the pieces as it would the whole
// text.
namespace tp::tagtext {

class TextPieces {
  public:
    static constexpr std::size_t kPieceSize = 256 * 1024;

    TextPieces() = default;  // an empty text
    // The text itself; the caller keeps it alive while it is read.
    static TextPieces OfText(std::string_view text, std::size_t pieceSize = kPieceSize);
    // A tagged text file as printed: from the OEM code page, without the end-of-file byte that
    // may close it (ReadTaggedFile's rules). With `toFirstEndsp` (a spool file) the text ends
    // before its first "<endsp>". A file that cannot be read is an empty text.
    static TextPieces OfFile(const std::string& path, bool toFirstEndsp = false,
                             std::size_t pieceSize = kPieceSize);

    // The next piece, valid until the next call; empty once the text is read.
    std::string_view Next();
    // Back to the first piece.
    void Rewind();
    // Why a file's text could not be read (opened or read to its end), naming it; empty while
    // it could. The text then ends where reading stopped.
    const std::optional<FileFailure>& Failure() const { return failure_; }

  private:
    std::string_view NextOfText();
    std::string_view NextOfFile();
    bool ReadMore(std::size_t count);

    std::size_t pieceSize_ = kPieceSize;
    bool toFirstEndsp_ = false;
    bool ended_ = false;
    // A text given as such.
    std::string_view text_;
    std::size_t pos_ = 0;
    // A file: what was read and not yet given out, and the piece given out last.
    std::optional<InputFile> file_;
    std::string path_;
    std::optional<FileFailure> failure_;
    bool fileEnded_ = false;
    std::string pending_;
    std::string piece_;
};

// What a tagged text's printing needs to know of the whole text before its first line.
struct TextSurvey {
    std::size_t size = 0;   // characters
    bool fontTags = false;  // "<f" somewhere: lines are cut at 250 characters, else at 76
    bool graphics = false;  // "<t>" and a graphic tag somewhere: the graphics are read
    long plainLines = 0;    // memo lines when cut at 76 characters
    int Width() const;
};
// Reads the text through and rewinds it.
TextSurvey Survey(TextPieces& pieces);
// The same without the line count (left 0), which costs a cutting of the whole text.
TextSurvey SurveyTags(TextPieces& pieces);

// The memo lines of a text given in pieces, cut piece by piece as they are asked for. Lines are
// numbered from 1 across the whole text; asking for a line cuts the pieces up to it, and Forget
// lets go of the pieces before a line, so a long text costs the memory of a few pieces.
class MemoLineWindow {
  public:
    MemoLineWindow(TextPieces pieces, int width);

    // As MemoLines::Line: line n padded to the width, blanks for the line just past the last,
    // "" beyond it; a line already forgotten gives "".
    std::string Line(long n);
    // Lines before n are not asked for again.
    void Forget(long n);
    // The text being cut.
    const TextPieces& Pieces() const { return pieces_; }

  private:
    struct Block {
        long first = 1;  // number of its first line
        MemoLines lines;
    };
    bool CutNext();

    TextPieces pieces_;
    int width_;
    long cut_ = 0;  // lines cut so far
    bool exhausted_ = false;
    std::deque<Block> blocks_;
};

}  // namespace tp::tagtext
