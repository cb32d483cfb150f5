#include "tagtext/text_pieces.h"

#include <algorithm>

#include "core/text.h"
#include "tagtext/graphic_specs.h"
#include "tagtext/tag_text_p.h"

namespace tp::tagtext {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSpoolEnd = "<endsp>";
constexpr char kEndOfFile = 26;
// A long line is not cut within this many bytes after a "<": tags stay whole in one piece.
constexpr std::size_t kTagReach = 16;
// What a text must show before its byte-order mark can be told.
constexpr std::size_t kMarkBytes = 4;
// The most one read of a file asks for, and the first read's.
constexpr std::size_t kReadSize = 64 * 1024;
constexpr std::size_t kFirstRead = 4096;

// Where a piece of a long line may end at or before `at`: between two characters, not between
// CR and LF, and before a "<" that might begin a tag.
std::size_t MidLineCut(std::string_view text, std::size_t at) {
    std::size_t p = at;
    for (int k = 0; k < 3 && p > 0 && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80; ++k)
        --p;
    if (p < at && p + CharLength(text, p) > at) at = p;
    const std::size_t from = at > kTagReach ? at - kTagReach : 0;
    if (const auto lt = text.substr(from, at - from).rfind('<');
        lt != std::string_view::npos && from + lt > 0)
        at = from + lt;
    if (at > 0 && text[at - 1] == '\r') --at;
    return at > 0 ? at : CharLength(text, 0);
}

// The length of the next piece of `text`: up to the last CR LF within `size` bytes, or to the
// first one beyond when a line is longer, or a cut within a line longer than `longest`; npos when
// more text must be read first (`complete`: there is none).
std::size_t PieceLength(std::string_view text, std::size_t size, std::size_t longest,
                        bool complete) {
    if (complete && text.size() <= size) return text.size();
    if (text.size() >= size) {
        if (auto end = text.substr(0, size).rfind(kLineEnd); end != std::string_view::npos)
            return end + kLineEnd.size();
    }
    const std::size_t from = std::min(size, text.size());
    auto end =
        text.substr(0, std::min(text.size(), longest)).find(kLineEnd, from > 0 ? from - 1 : 0);
    if (end != std::string_view::npos) return end + kLineEnd.size();
    if (text.size() > longest) return MidLineCut(text, longest);
    return complete ? text.size() : std::string_view::npos;
}

}  // namespace

std::string TaggedTextEncoding(const std::string& requested) {
    if (!requested.empty() && IsKnownEncoding(requested)) return NormalEncodingName(requested);
    return OemCodePage();
}

TextPieces TextPieces::OfText(std::string_view text, std::size_t pieceSize) {
    TextPieces pieces;
    pieces.text_ = text;
    pieces.pieceSize_ = std::max<std::size_t>(pieceSize, kLineEnd.size());
    return pieces;
}

TextPieces TextPieces::OfFile(const std::string& path, bool toFirstEndsp, std::size_t pieceSize,
                              const std::string& encoding) {
    TextPieces pieces;
    FileFailure failure;
    pieces.file_ = InputFile::Open(path, &failure);
    if (!pieces.file_) pieces.failure_ = failure;
    pieces.path_ = path;
    pieces.toFirstEndsp_ = toFirstEndsp;
    pieces.pieceSize_ = std::max<std::size_t>(pieceSize, kLineEnd.size());
    pieces.encoding_ = encoding;
    return pieces;
}

void TextPieces::SetLongestPiece(std::size_t chars) {
    longest_ = std::max<std::size_t>(chars, kLineEnd.size());
}

std::string_view TextPieces::Next() {
    if (ended_) return {};
    std::string_view piece = file_ ? NextOfFile() : NextOfText();
    if (toFirstEndsp_) {
        if (auto end = piece.find(kSpoolEnd); end != std::string_view::npos) {
            piece = piece.substr(0, end);
            ended_ = true;
        }
    }
    if (piece.empty()) ended_ = true;
    return piece;
}

std::string_view TextPieces::NextOfText() {
    const std::string_view rest = text_.substr(pos_);
    const std::size_t length = PieceLength(rest, pieceSize_, std::max(longest_, pieceSize_), true);
    pos_ += length;
    return rest.substr(0, length);
}

// Decoded text joins what is pending. The first line end tells how the text ends its lines: in
// a text of LF-only lines each lone LF becomes CR LF, in one of CR-only lines (older Macintosh
// programs) each lone CR does.
void TextPieces::Decoded(std::string text) {
    if (lineEnds_ == LineEnds::CrLf) {
        pending_ += text;
        return;
    }
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    // What stood before position `at` of `text`: here, or at the end of the text decoded before.
    auto endsBefore = [&](std::size_t at, std::string_view what) {
        return (at > 0 ? std::string_view(out) : std::string_view(pending_)).ends_with(what);
    };
    std::size_t from = 0;
    while (lineEnds_ == LineEnds::Unknown && from < text.size()) {
        // A CR that ended the text before and is not followed by LF: the lines end with CR.
        if (from == 0 && !pending_.empty() && pending_.back() == '\r' && text.front() != '\n') {
            lineEnds_ = LineEnds::CrOnly;
            pending_ += '\n';
            break;
        }
        const std::size_t end = text.find_first_of("\r\n", from);
        if (end == std::string::npos) break;
        out.append(text, from, end - from);
        from = end;
        if (text[end] == '\n') {
            const bool afterCr = endsBefore(end, "\r");
            const bool afterSoftBreak = endsBefore(end, "\xC2\x8D");
            if (!afterSoftBreak) lineEnds_ = afterCr ? LineEnds::CrLf : LineEnds::LfOnly;
            if (lineEnds_ == LineEnds::Unknown) {
                out += '\n';
                from = end + 1;
            }
        } else if (end + 1 < text.size()) {
            lineEnds_ = text[end + 1] == '\n' ? LineEnds::CrLf : LineEnds::CrOnly;
        } else {
            out += '\r';  // the next text tells what this CR ends
            from = end + 1;
        }
    }
    if (lineEnds_ == LineEnds::Unknown || lineEnds_ == LineEnds::CrLf) {
        out.append(text, from);
        pending_ += out;
        return;
    }
    // Every lone LF (or lone CR) from here on becomes CR LF.
    const char lone = lineEnds_ == LineEnds::LfOnly ? '\n' : '\r';
    // The CR that ended the text before, made CR LF, and the LF that begins this one are one.
    if (crMadeCrLf_ && from == 0 && !text.empty() && text.front() == '\n') from = 1;
    crMadeCrLf_ = false;
    for (std::size_t at = text.find(lone, from); at != std::string::npos;
         at = text.find(lone, from)) {
        out.append(text, from, at - from);
        if (lone == '\n') {
            if (!endsBefore(at, "\r") && !endsBefore(at, "\xC2\x8D")) out += '\r';
            out += '\n';
        } else {
            out += "\r\n";
            if (at + 1 == text.size()) {
                crMadeCrLf_ = true;  // an LF that begins the next text belongs to this CR
            } else if (text[at + 1] == '\n') {
                ++at;  // a CR LF among them stays one line end
            }
        }
        from = at + 1;
    }
    out.append(text, from);
    pending_ += out;
}

bool TextPieces::ReadMore(std::size_t count) {
    // One buffer for the reads of a file, as large as what was read so far allows: a small file
    // costs no piece-sized buffer, and a large one is not read into fresh memory each time. The
    // decoder takes a file cut anywhere.
    count =
        std::min(std::clamp(count, kMarkBytes, kReadSize), std::max(kFirstRead, 2 * bytesRead_));
    if (count > bufferSize_) {
        buffer_ = std::make_unique_for_overwrite<char[]>(count);
        bufferSize_ = count;
    }
    if (!decoder_) {
        // The first bytes tell the encoding by a byte-order mark.
        std::size_t got = 0;
        while (got < kMarkBytes) {
            const std::size_t n = file_->Read(buffer_.get() + got, count - got);
            if (n == 0) break;
            got += n;
        }
        bytesRead_ += got;
        if (file_->ReadError() != 0) failure_ = FileFailure{path_, file_->ReadError()};
        const std::string_view head(buffer_.get(), got);
        const auto mark = FindByteOrderMark(head);
        decoder_ = TextDecoder::For(mark ? mark->encoding : TaggedTextEncoding(encoding_));
        if (!decoder_) decoder_ = TextDecoder::For("CP437");
        std::string text;
        decoder_->Decode(head.substr(mark ? mark->length : 0), text);
        if (got == 0) {
            fileEnded_ = true;
            decoder_->Finish(text);
        }
        Decoded(std::move(text));
        return got > 0;
    }
    const std::size_t n = file_->Read(buffer_.get(), count);
    bytesRead_ += n;
    if (file_->ReadError() != 0) failure_ = FileFailure{path_, file_->ReadError()};
    std::string text;
    decoder_->Decode(std::string_view(buffer_.get(), n), text);
    if (n == 0) {
        fileEnded_ = true;
        decoder_->Finish(text);
    }
    Decoded(std::move(text));
    return n > 0;
}

std::string_view TextPieces::NextOfFile() {
    std::size_t length = 0;
    for (;;) {
        if (!fileEnded_ && pending_.size() < pieceSize_) {
            ReadMore(pieceSize_ - pending_.size());
            continue;
        }
        if (fileEnded_) {
            // The end-of-file character closes the file only as its very last character.
            if (!pending_.empty() && pending_.back() == kEndOfFile) pending_.pop_back();
            // A text of one line ended by a CR alone: that CR ends it.
            if (lineEnds_ == LineEnds::Unknown && pending_.ends_with('\r')) pending_ += '\n';
            length = pending_.size();
            break;
        }
        length = PieceLength(pending_, pieceSize_, std::max(longest_, pieceSize_), false);
        if (length != std::string_view::npos) break;
        ReadMore(pieceSize_);  // a line longer than a piece: read on to its end
    }
    piece_.assign(pending_, 0, length);
    pending_.erase(0, length);
    return piece_;
}

void TextPieces::Rewind() {
    ended_ = false;
    pos_ = 0;
    if (file_) {
        file_->Rewind();
        decoder_.reset();
        lineEnds_ = LineEnds::Unknown;
        crMadeCrLf_ = false;
        fileEnded_ = false;
        pending_.clear();
        piece_.clear();
    }
}

int TextSurvey::Width() const {
    return fontTags ? kTaggedWidth : kPlainWidth;
}

namespace {

TextSurvey Read(TextPieces& pieces, bool countLines) {
    TextSurvey survey;
    bool tTag = false;
    bool graphicTag = false;
    MemoCutter lines(kPlainWidth, [&survey](std::string_view) { ++survey.plainLines; });
    // The end of the piece before: a tag may begin there and end in the next piece.
    std::string tail;
    auto look = [&](std::string_view text) {
        survey.fontTags = survey.fontTags || LineWidthFor(text) == kTaggedWidth;
        tTag = tTag || text.find("<t>") != std::string_view::npos;
        graphicTag = graphicTag || HasGraphicTag(text);
        survey.pageNumbers = survey.pageNumbers || PageNoPosition(text) > 0;
    };
    for (auto piece = pieces.Next(); !piece.empty(); piece = pieces.Next()) {
        survey.size += piece.size();
        look(tail + std::string(piece.substr(0, kTagReach)));
        look(piece);
        tail = piece.size() >= kTagReach ? std::string(piece.substr(piece.size() - kTagReach))
                                         : tail + std::string(piece);
        if (tail.size() > kTagReach) tail.erase(0, tail.size() - kTagReach);
        if (countLines) lines.Feed(piece);
    }
    if (countLines) lines.Finish();
    survey.graphics = tTag && graphicTag;
    pieces.Rewind();
    return survey;
}

}  // namespace

TextSurvey Survey(TextPieces& pieces) {
    return Read(pieces, true);
}

TextSurvey SurveyTags(TextPieces& pieces) {
    return Read(pieces, false);
}

MemoLineWindow::MemoLineWindow(TextPieces pieces, int width)
    : pieces_(std::move(pieces)),
      width_(std::max(width, 0)),  // as MemoLines takes a width below zero
      cutLines_(width_),
      cutter_(width_, [this](std::string_view line) { cutLines_.Append(line); }) {}

bool MemoLineWindow::CutNext() {
    std::string_view piece = pieces_.Next();
    if (piece.empty()) {
        cutter_.Finish();
        exhausted_ = true;
    } else {
        cutter_.Feed(piece);
    }
    if (cutLines_.Count() > 0) {
        Block block{cut_ + 1, std::move(cutLines_)};
        cut_ += block.lines.Count();
        blocks_.push_back(std::move(block));
        cutLines_ = MemoLines(width_);
    }
    return !exhausted_;
}

std::string MemoLineWindow::Line(long n) {
    while (n > cut_ && !exhausted_) CutNext();
    if (n > cut_) return n == cut_ + 1 ? std::string(static_cast<std::size_t>(width_), ' ') : "";
    for (const Block& block : blocks_) {
        if (n < block.first + block.lines.Count()) return block.lines.Line(n - block.first + 1);
    }
    return {};
}

void MemoLineWindow::Forget(long n) {
    while (!blocks_.empty() && blocks_.front().first + blocks_.front().lines.Count() <= n)
        blocks_.pop_front();
}

}  // namespace tp::tagtext
