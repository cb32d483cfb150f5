#pragma once
// Internal to the toolkit: not part of its API.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/deflate_p.h"
#include "pdf/sink.h"

namespace tp::pdf {

// The file being written: numbered objects appended through a buffer to the sink, their offsets
// kept for the cross-reference table. The first failed write stops all later ones.
class Output {
  public:
    Output(std::unique_ptr<Sink> sink, bool compress);

    int NewObject();
    // Opens object `number`: what is appended to Buffer() until EndObject is its body.
    std::string& BeginObject(int number);
    void EndObject();
    // A stream object: `dictionary` holds the entries besides /Length and /Filter.
    void Stream(int number, std::string_view dictionary, std::string_view data,
                bool compressible = true);
    std::string& Buffer() { return buffer_; }
    // Hands what is buffered to the sink once it has grown past a chunk.
    void MaybeFlush() {
        if (buffer_.size() >= kChunk) Flush();
    }
    // The cross-reference table and the trailer, with the document's ID (16 bytes), then Finish
    // on the sink.
    bool Finish(int root, int info, std::string_view id);
    void Abandon();
    bool Failed() const { return failed_; }
    // What failed in the sink; none while it has not.
    const std::optional<Failure>& WhatFailed() const;
    std::size_t HeldBytes() const;
    std::uint64_t BytesWritten() const { return flushed_ + buffer_.size(); }
    int ObjectCount() const { return static_cast<int>(offsets_.size() - 1); }

  private:
    static constexpr std::size_t kChunk = 256 * 1024;
    void Flush();

    std::unique_ptr<Sink> sink_;
    std::string buffer_, compressed_;
    std::uint64_t flushed_ = 0;  // bytes handed to the sink so far
    std::vector<std::uint64_t> offsets_{0};
    Deflater deflater_;
    bool compress_;
    bool failed_ = false, done_ = false;
};

}  // namespace tp::pdf
