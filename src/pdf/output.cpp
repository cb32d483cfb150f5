#include <cstdio>

#include "pdf/output_p.h"
#include "pdf/syntax_p.h"

namespace tp::pdf {

namespace {
// Measured on ledger pages (bench/README.md): libdeflate's level 1 compresses three times as
// fast as its level 6 for content streams a tenth larger; at 6 the writer spent nearly half its
// time compressing.
constexpr int kCompressionLevel = 1;
}  // namespace

Output::Output(std::unique_ptr<Sink> sink, bool compress, bool packObjects)
    : sink_(std::move(sink)),
      deflater_(kCompressionLevel),
      compress_(compress),
      pack_(packObjects && compress) {
    buffer_.reserve(kChunk + kChunk / 2);
    // The binary comment tells transfer programs the file is not text.
    buffer_ = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
}

int Output::NewObject() {
    // Slot 0 is already taken by the table's free entry, so the first number given out is 1.
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size() - 1);
}

std::string& Output::BeginObject(int number) {
    // A position in the whole file, not the buffer: an object opened right after the 15-byte
    // header gets 15.
    offsets_[number] = flushed_ + buffer_.size();
    syntax::AppendInteger(buffer_, number);
    buffer_ += " 0 obj\n";
    return buffer_;
}

void Output::EndObject() {
    buffer_ += "\nendobj\n";
    MaybeFlush();
}

std::string& Output::BeginPacked(int number) {
    if (!pack_) return BeginObject(number);
    packing_ = number;
    packed_.emplace_back(number, packedBody_.size());
    return packedBody_;
}

void Output::EndPacked() {
    if (!pack_) {
        EndObject();
        return;
    }
    packedBody_ += '\n';
    if (packed_.size() >= kPacked || packedBody_.size() >= kPackedBytes) FlushPacked();
}

void Output::FlushPacked() {
    if (packed_.empty()) return;
    const int stream = NewObject();
    std::string data;
    for (const auto& [number, offset] : packed_) {
        syntax::AppendInteger(data, number);
        data += ' ';
        syntax::AppendInteger(data, static_cast<long long>(offset));
        data += ' ';
    }
    const std::size_t first = data.size();
    data += packedBody_;
    for (std::size_t i = 0; i < packed_.size(); ++i)
        offsets_[packed_[i].first] = kInStream | static_cast<std::uint64_t>(stream) << 20 | i;
    std::string dictionary = "/Type/ObjStm/N ";
    syntax::AppendInteger(dictionary, static_cast<long long>(packed_.size()));
    dictionary += "/First ";
    syntax::AppendInteger(dictionary, static_cast<long long>(first));
    packed_.clear();
    packedBody_.clear();
    Stream(stream, dictionary, data);
}

void Output::Stream(int number, std::string_view dictionary, std::string_view data,
                    bool compressible) {
    const bool compress = compress_ && compressible;
    if (compress) {
        deflater_.Compress(data, compressed_);
        data = compressed_;
    }
    std::string& out = BeginObject(number);
    out += "<<";
    out += dictionary;
    out += "/Length ";
    syntax::AppendInteger(out, static_cast<long long>(data.size()));
    if (compress) out += "/Filter/FlateDecode";
    out += ">>stream\n";
    // Data over 256 KiB bypasses the buffer. What is buffered must go out first to keep the file
    // in order, and flushed_ is advanced here so that later offsets stay right.
    if (data.size() > kChunk) {
        Flush();
        if (!failed_ && !sink_->Write(data)) failed_ = true;
        flushed_ += data.size();
    } else {
        out += data;
    }
    buffer_ += "\nendstream";
    EndObject();
}

void Output::Flush() {
    if (!failed_ && !buffer_.empty() && !sink_->Write(buffer_)) failed_ = true;
    // Done after a failure too, so callers can go on appending without the buffer piling up.
    flushed_ += buffer_.size();
    buffer_.clear();
}

bool Output::Finish(int root, int info, std::string_view id) {
    if (done_) return !failed_;
    if (pack_) return FinishWithStream(root, info, id);
    done_ = true;
    const std::uint64_t xref = flushed_ + buffer_.size();
    buffer_ += "xref\n0 ";
    syntax::AppendInteger(buffer_, static_cast<long long>(offsets_.size()));
    buffer_ += "\n0000000000 65535 f \n";
    char entry[24];
    for (std::size_t i = 1; i < offsets_.size(); ++i) {
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(offsets_[i]));
        buffer_ += entry;
        MaybeFlush();
    }
    buffer_ += "trailer\n<</Size ";
    syntax::AppendInteger(buffer_, static_cast<long long>(offsets_.size()));
    buffer_ += "/Root ";
    syntax::AppendInteger(buffer_, root);
    buffer_ += " 0 R/Info ";
    syntax::AppendInteger(buffer_, info);
    // Both parts alike: the document as first written, and this version of it.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char byte : id) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xF];
    }
    buffer_ += " 0 R/ID[<" + hex + "><" + hex + ">]>>\nstartxref\n";
    syntax::AppendInteger(buffer_, static_cast<long long>(xref));
    buffer_ += "\n%%EOF\n";
    Flush();
    if (failed_) {
        sink_->Abandon();
        return false;
    }
    if (!sink_->Finish()) failed_ = true;
    return !failed_;
}

// The cross-reference as a stream: a type byte, five bytes of offset (or the object stream's
// number) and two of generation (or the index in the stream) for each object.
bool Output::FinishWithStream(int root, int info, std::string_view id) {
    FlushPacked();
    const int xrefObject = NewObject();
    const std::uint64_t xref = flushed_ + buffer_.size();
    offsets_[xrefObject] = xref;
    // The fields as wide as the largest offset (or object stream number) and index need.
    std::uint64_t largest = 0;
    std::uint32_t largestIndex = 0;
    for (const std::uint64_t o : offsets_) {
        largest = std::max(largest, o & kInStream ? (o & ~kInStream) >> 20 : o);
        if (o & kInStream) largestIndex = std::max<std::uint32_t>(largestIndex, o & 0xFFFFF);
    }
    int width = 1, second = 1;
    while (width < 8 && largest >> (8 * width)) ++width;
    if (largestIndex > 0xFF) second = 2;
    const std::size_t count = offsets_.size();
    std::string table;
    table.reserve(count * (1 + width + second));
    auto entry = [&](int type, std::uint64_t field, std::uint32_t index) {
        table += static_cast<char>(type);
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
            table += static_cast<char>(field >> shift);
        if (second == 2) table += static_cast<char>(index >> 8);
        table += static_cast<char>(index & 0xFF);
    };
    // The offsets are let go of as the table takes them, so that both are never held whole.
    entry(0, 0, 0);
    offsets_.pop_front();
    for (; !offsets_.empty(); offsets_.pop_front()) {
        const std::uint64_t o = offsets_.front();
        if (o & kInStream) {
            entry(2, (o & ~kInStream) >> 20, static_cast<std::uint32_t>(o & 0xFFFFF));
        } else {
            entry(1, o, 0);
        }
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char byte : id) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xF];
    }
    std::string dictionary = "/Type/XRef/Size ";
    syntax::AppendInteger(dictionary, static_cast<long long>(count));
    dictionary += "/W[1 ";
    syntax::AppendInteger(dictionary, width);
    dictionary += ' ';
    syntax::AppendInteger(dictionary, second);
    dictionary += "]/Root ";
    syntax::AppendInteger(dictionary, root);
    dictionary += " 0 R/Info ";
    syntax::AppendInteger(dictionary, info);
    dictionary += " 0 R/ID[<" + hex + "><" + hex + ">]";
    // Written here rather than by Stream, which would keep its offset in the table let go.
    deflater_.Compress(table, compressed_);
    std::string().swap(table);
    syntax::AppendInteger(buffer_, xrefObject);
    buffer_ += " 0 obj\n<<";
    buffer_ += dictionary;
    buffer_ += "/Length ";
    syntax::AppendInteger(buffer_, static_cast<long long>(compressed_.size()));
    buffer_ += "/Filter/FlateDecode>>stream\n";
    Flush();
    if (!failed_ && !sink_->Write(compressed_)) failed_ = true;
    flushed_ += compressed_.size();
    buffer_ += "\nendstream\nendobj\n";
    done_ = true;
    buffer_ += "startxref\n";
    syntax::AppendInteger(buffer_, static_cast<long long>(xref));
    buffer_ += "\n%%EOF\n";
    Flush();
    if (failed_) {
        sink_->Abandon();
        return false;
    }
    if (!sink_->Finish()) failed_ = true;
    return !failed_;
}

void Output::Abandon() {
    if (done_) return;
    done_ = true;
    sink_->Abandon();
}

const std::optional<Failure>& Output::WhatFailed() const {
    return sink_->WhatFailed();
}

std::size_t Output::HeldBytes() const {
    return buffer_.capacity() + compressed_.capacity() + packedBody_.capacity() +
           packed_.capacity() * sizeof(std::pair<int, std::size_t>) +
           offsets_.size() * sizeof(std::uint64_t);
}

}  // namespace tp::pdf
