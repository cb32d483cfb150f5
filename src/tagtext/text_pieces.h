#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/encoding.h"
#include "core/export.h"
#include "data/memo.h"
#include "system/files.h"

// A tagged text read piece by piece, so that a text of many thousand pages is never held whole.
// Every piece but the last ends just after a CR LF, unless a line is longer than the longest
// piece: such a line comes in several pieces, cut between characters and never inside a tag of a
// few characters. Memo lines are cut across pieces (MemoCutter), so whatever is read line by line
// reads the pieces as it would the whole text.
namespace tp::tagtext {

// The encoding a tagged text file is read in: its byte-order mark, else `requested` when it names
// a known encoding, else the OEM code page (TAGPRINT_OEM_CP, CP437).
TP_EXPORT std::string TaggedTextEncoding(const std::string& requested);

class TP_EXPORT TextPieces {
  public:
    static constexpr std::size_t kPieceSize = 256 * 1024;
    // A line longer than this is given in several pieces.
    static constexpr std::size_t kLongestPiece = 1024 * 1024;

    TextPieces() = default;  // an empty text
    // The text itself; the caller keeps it alive while it is read.
    static TextPieces OfText(std::string_view text, std::size_t pieceSize = kPieceSize);
    // A tagged text file as printed, decoded into UTF-8 (TaggedTextEncoding decides from what),
    // without the end-of-file character (26) that may close it; a text whose first line ends
    // with a lone LF has all its lone LFs read as CR LF, one whose first line ends with a lone CR
    // all its lone CRs. With `toFirstEndsp` (a spool file) the
    // text ends before its first "<endsp>". A file that cannot be read is an empty text.
    static TextPieces OfFile(const std::string& path, bool toFirstEndsp = false,
                             std::size_t pieceSize = kPieceSize, const std::string& encoding = {});

    // Lines longer than `chars` come in several pieces (kLongestPiece unless set).
    void SetLongestPiece(std::size_t chars);
    // The next piece, valid until the next call; empty once the text is read.
    std::string_view Next();
    // Back to the first piece.
    void Rewind();
    // Why a file's text could not be read (opened or read to its end), naming it; empty while
    // it could. The text then ends where reading stopped.
    const std::optional<FileFailure>& Failure() const { return failure_; }

  private:
    enum class LineEnds { Unknown, CrLf, LfOnly, CrOnly };
    std::string_view NextOfText();
    std::string_view NextOfFile();
    bool ReadMore(std::size_t count);
    void Decoded(std::string text);

    std::size_t pieceSize_ = kPieceSize;
    std::size_t longest_ = kLongestPiece;
    bool toFirstEndsp_ = false;
    bool ended_ = false;
    // A text given as such.
    std::string_view text_;
    std::size_t pos_ = 0;
    // A file: what was decoded and not yet given out, and the piece given out last.
    std::optional<InputFile> file_;
    std::string path_;
    std::optional<FileFailure> failure_;
    std::string encoding_;  // as asked for
    std::optional<TextDecoder> decoder_;
    LineEnds lineEnds_ = LineEnds::Unknown;
    bool crMadeCrLf_ = false;  // the text decoded last ended with a lone CR, made CR LF
    bool fileEnded_ = false;
    std::string pending_;
    std::string piece_;
    std::unique_ptr<char[]> buffer_;  // what a read of the file gives
    std::size_t bufferSize_ = 0;
    std::size_t bytesRead_ = 0;
};

// What a tagged text's printing needs to know of the whole text before its first line.
struct TP_EXPORT TextSurvey {
    std::size_t size = 0;   // bytes
    bool fontTags = false;  // "<f" somewhere: lines are cut at 250 characters, else at 76
    bool graphics = false;  // "<t>" and a graphic tag somewhere: the graphics are read
    long plainLines = 0;    // memo lines when cut at 76 characters
    // "Page No." somewhere: the text marks its own pages. A text that does not may mark them
    // with form feeds instead.
    bool pageNumbers = false;
    int Width() const;
};
// Reads the text through and rewinds it.
TP_EXPORT TextSurvey Survey(TextPieces& pieces);
// The same without the line count (left 0), which costs a cutting of the whole text.
TP_EXPORT TextSurvey SurveyTags(TextPieces& pieces);

// The memo lines of a text given in pieces, cut piece by piece as they are asked for. Lines are
// numbered from 1 across the whole text; asking for a line cuts the pieces up to it, and Forget
// lets go of the pieces before a line, so a long text costs the memory of a few pieces.
class TP_EXPORT MemoLineWindow {
  public:
    MemoLineWindow(TextPieces pieces, int width);
    MemoLineWindow(const MemoLineWindow&) = delete;
    MemoLineWindow& operator=(const MemoLineWindow&) = delete;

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
    MemoLines cutLines_;  // lines the cutter gave since the last block
    MemoCutter cutter_;
    long cut_ = 0;  // lines cut so far
    bool exhausted_ = false;
    std::deque<Block> blocks_;
};

}  // namespace tp::tagtext
