#include <algorithm>
#include <cstring>

#include "plaintext/text_source_p.h"

namespace tp::plaintext {

namespace {

constexpr std::size_t kBlock = 64 * 1024;
// The longest part of a line held at a time: a text of one line of gigabytes prints too.
constexpr std::size_t kLongestPart = 256 * 1024;
constexpr std::size_t kMarkBytes = 4;

// The length of the UTF-8 sequence a lead byte begins; 0 for a byte that begins none.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

// --- TextBytes ---

std::optional<TextBytes> TextBytes::OfFile(const std::string& path, Failure* failure) {
    auto file = InputFile::Open(path, failure);
    if (!file) return std::nullopt;
    TextBytes bytes;
    bytes.size_ = file->Size();
    bytes.file_ = std::move(file);
    bytes.path_ = path;
    return bytes;
}

TextBytes TextBytes::OfText(std::string_view text) {
    TextBytes bytes;
    bytes.text_ = text;
    bytes.size_ = text.size();
    return bytes;
}

TextBytes::TextBytes(TextBytes&&) noexcept = default;
TextBytes& TextBytes::operator=(TextBytes&&) noexcept = default;
TextBytes::~TextBytes() = default;

std::size_t TextBytes::Read(char* into, std::size_t count) {
    count = std::min(count, size_ - at_);
    if (count == 0) return 0;
    std::size_t n = 0;
    if (file_) {
        while (n < count) {
            const std::size_t got = file_->Read(into + n, count - n);
            if (got == 0) {
                shrunk_ = file_->ReadError() == 0;
                break;
            }
            n += got;
        }
    } else {
        std::memcpy(into, text_.data() + at_, count);
        n = count;
    }
    at_ += n;
    return n;
}

void TextBytes::Rewind() {
    at_ = 0;
    shrunk_ = false;
    if (file_) file_->Rewind();
}

std::optional<Failure> TextBytes::ReadFailure() const {
    if (file_ && file_->ReadError() != 0) return Failure{path_, file_->ReadError()};
    if (shrunk_)
        return Failure{.path = path_, .problem = "became shorter while it was being printed"};
    return std::nullopt;
}

// --- Utf8Check ---

void Utf8Check::Feed(std::string_view block) {
    if (!valid_) return;
    std::size_t start = 0;
    if (!pending_.empty()) {
        // Complete the character the block before ended in.
        const std::size_t need = SequenceLength(static_cast<unsigned char>(pending_[0]));
        while (pending_.size() < need && start < block.size()) pending_ += block[start++];
        if (pending_.size() < need) return;
        valid_ = IsValidUtf8(pending_);
        pending_.clear();
        if (!valid_) return;
    }
    std::string_view rest = block.substr(start);
    // A character cut by the block's end waits for the next block.
    std::size_t whole = rest.size();
    for (std::size_t back = 1; back <= 3 && back <= rest.size(); ++back) {
        const auto byte = static_cast<unsigned char>(rest[rest.size() - back]);
        if (byte < 0x80) break;
        if (byte >= 0xC0) {
            if (SequenceLength(byte) > back) whole = rest.size() - back;
            break;
        }
    }
    valid_ = IsValidUtf8(rest.substr(0, whole));
    pending_.assign(rest.substr(whole));
}

bool Utf8Check::Valid() const {
    return valid_ && pending_.empty();
}

// --- ChooseEncoding ---

TextEncoding ChooseEncoding(TextBytes& bytes, const std::string& asked) {
    TextEncoding encoding;
    bytes.Rewind();
    char head[kMarkBytes];
    const std::size_t got = bytes.Read(head, sizeof head);
    if (const auto mark = FindByteOrderMark(std::string_view(head, got))) {
        encoding.name = mark->encoding;
        encoding.markLength = mark->length;
    } else if (!asked.empty()) {
        encoding.name = NormalEncodingName(asked);
    } else {
        Utf8Check check;
        std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(kBlock);
        std::memcpy(block.get(), head, got);
        std::size_t n = got;
        std::size_t offset = 0;
        for (;;) {
            const std::string_view view(block.get(), n);
            if (!encoding.nulAt) {
                if (const auto nul = view.find('\0'); nul != std::string_view::npos)
                    encoding.nulAt = offset + nul;
            }
            check.Feed(view);
            offset += n;
            n = bytes.Read(block.get(), kBlock);
            if (n == 0) break;
        }
        encoding.validUtf8 = check.Valid();
        encoding.name = encoding.validUtf8 ? "UTF-8" : "CP1252";
    }
    bytes.Rewind();
    return encoding;
}

// --- LineReader ---

LineReader::LineReader(TextBytes& bytes, const TextEncoding& encoding) : bytes_(bytes) {
    bytes_.Rewind();
    if (encoding.markLength > 0) {
        char mark[kMarkBytes];
        bytes_.Read(mark, encoding.markLength);
    }
    if (!encoding.validUtf8) {
        decoder_ = TextDecoder::For(encoding.name);
        if (!decoder_) decoder_ = TextDecoder::For("CP1252");
    }
    block_ = std::make_unique_for_overwrite<char[]>(kBlock);
}

bool LineReader::Fill() {
    if (ended_) return false;
    // What was given out already goes: a line is valid until the next call only.
    buffer_.erase(0, at_);
    at_ = 0;
    const std::size_t n = bytes_.Read(block_.get(), kBlock);
    const std::string_view block(block_.get(), n);
    if (decoder_) {
        decoder_->Decode(block, buffer_);
        if (n == 0) decoder_->Finish(buffer_);
    } else {
        buffer_.append(block);
    }
    if (n == 0) ended_ = true;
    return true;
}

bool LineReader::Next(std::string_view& line) {
    std::size_t scanned = at_;
    for (;;) {
        const char* data = buffer_.data();
        const std::size_t size = buffer_.size();
        std::size_t end = scanned;
        while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
        if (end - at_ > kLongestPart) {
            // A line too long to hold is given in parts, cut between two characters.
            std::size_t cut = at_ + kLongestPart;
            while (cut > at_ + 1 && (static_cast<unsigned char>(data[cut]) & 0xC0) == 0x80) --cut;
            line = std::string_view(buffer_).substr(at_, cut - at_);
            at_ = cut;
            if (!partGiven_) ++count_;
            partGiven_ = true;
            return true;
        }
        if (end < size) {
            // A CR at the end of what is decoded may be the first half of a CR LF.
            if (data[end] == '\r' && end + 1 == size && !ended_) {
                const std::size_t from = at_;
                Fill();
                scanned = end - from;
                continue;
            }
            line = std::string_view(buffer_).substr(at_, end - at_);
            at_ = end + (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n' ? 2 : 1);
            if (!partGiven_) ++count_;
            partGiven_ = false;
            return true;
        }
        if (!ended_) {
            const std::size_t from = at_;
            Fill();
            scanned = end - from;
            continue;
        }
        if (at_ < size) {
            line = std::string_view(buffer_).substr(at_);
            at_ = size;
            if (!partGiven_) ++count_;
            partGiven_ = false;
            return true;
        }
        return false;
    }
}

}  // namespace tp::plaintext
