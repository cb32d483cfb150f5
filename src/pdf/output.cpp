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

Output::Output(std::unique_ptr<Sink> sink, bool compress)
    : sink_(std::move(sink)), deflater_(kCompressionLevel), compress_(compress) {
    buffer_.reserve(kChunk + kChunk / 2);
    // The binary comment tells transfer programs the file is not text.
    buffer_ = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
}

int Output::NewObject() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size() - 1);
}

std::string& Output::BeginObject(int number) {
    offsets_[number] = flushed_ + buffer_.size();
    syntax::AppendInteger(buffer_, number);
    buffer_ += " 0 obj\n";
    return buffer_;
}

void Output::EndObject() {
    buffer_ += "\nendobj\n";
    MaybeFlush();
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
    flushed_ += buffer_.size();
    buffer_.clear();
}

bool Output::Finish(int root, int info, std::string_view id) {
    if (done_) return !failed_;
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

void Output::Abandon() {
    if (done_) return;
    done_ = true;
    sink_->Abandon();
}

const std::optional<Failure>& Output::WhatFailed() const {
    return sink_->WhatFailed();
}

std::size_t Output::HeldBytes() const {
    return buffer_.capacity() + compressed_.capacity() +
           offsets_.capacity() * sizeof(std::uint64_t);
}

}  // namespace tp::pdf
