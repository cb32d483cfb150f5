#include "tagprint/text_pieces.h"

#include <algorithm>

#include "tagprint/graphic_specs.h"
#include "tagprint/tag_text.h"

namespace tp::tagtext {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSpoolEnd = "<endsp>";
constexpr char kEndOfFile = 26;

// Where the piece starting `text` ends: just after the last CR LF within `size` characters, or
// after the first one beyond them when a line is longer; the whole rest when it is short.
std::size_t PieceLength(std::string_view text, std::size_t size) {
    if (text.size() <= size) return text.size();
    auto end = text.substr(0, size).rfind(kLineEnd);
    if (end == std::string_view::npos) end = text.find(kLineEnd, size - 1);
    return end == std::string_view::npos ? text.size() : end + kLineEnd.size();
}

}  // namespace

TextPieces TextPieces::OfText(std::string_view text, std::size_t pieceSize) {
    TextPieces pieces;
    pieces.text_ = text;
    pieces.pieceSize_ = std::max<std::size_t>(pieceSize, kLineEnd.size());
    return pieces;
}

TextPieces TextPieces::OfFile(const std::string& path, bool toFirstEndsp, std::size_t pieceSize) {
    TextPieces pieces;
    FileFailure failure;
    pieces.file_ = InputFile::Open(path, &failure);
    if (!pieces.file_) pieces.failure_ = failure;
    pieces.path_ = path;
    pieces.toFirstEndsp_ = toFirstEndsp;
    pieces.pieceSize_ = std::max<std::size_t>(pieceSize, kLineEnd.size());
    return pieces;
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
    const std::size_t length = PieceLength(text_.substr(pos_), pieceSize_);
    std::string_view piece = text_.substr(pos_, length);
    pos_ += length;
    return piece;
}

bool TextPieces::ReadMore(std::size_t count) {
    const std::size_t before = pending_.size();
    pending_.resize(before + count);
    const std::size_t n = file_->Read(pending_.data() + before, count);
    pending_.resize(before + n);
    if (n == 0) fileEnded_ = true;
    if (file_->ReadError() != 0) failure_ = FileFailure{path_, file_->ReadError()};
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
            // The end-of-file byte closes the file only as its very last byte.
            if (!pending_.empty() && pending_.back() == kEndOfFile) pending_.pop_back();
            length = pending_.size();
            break;
        }
        if (auto end = pending_.rfind(kLineEnd); end != std::string::npos) {
            length = end + kLineEnd.size();
            break;
        }
        ReadMore(pieceSize_);  // a line longer than a piece: it is given out whole
    }
    piece_ = OemToAnsi(std::string_view(pending_).substr(0, length));
    pending_.erase(0, length);
    return piece_;
}

void TextPieces::Rewind() {
    ended_ = false;
    pos_ = 0;
    if (file_) {
        file_->Rewind();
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
    for (auto piece = pieces.Next(); !piece.empty(); piece = pieces.Next()) {
        survey.size += piece.size();
        survey.fontTags = survey.fontTags || LineWidthFor(piece) == kTaggedWidth;
        tTag = tTag || piece.find("<t>") != std::string_view::npos;
        graphicTag = graphicTag || graphics::HasGraphicTag(piece);
        if (countLines) survey.plainLines += MlCount(piece, kPlainWidth);
    }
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
    : pieces_(std::move(pieces)), width_(width) {}

bool MemoLineWindow::CutNext() {
    std::string_view piece = pieces_.Next();
    if (piece.empty()) {
        exhausted_ = true;
        return false;
    }
    Block block{cut_ + 1, MemoLines(piece, width_)};
    cut_ += block.lines.Count();
    if (block.lines.Count() > 0) blocks_.push_back(std::move(block));
    return true;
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
