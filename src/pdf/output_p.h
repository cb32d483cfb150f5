#pragma once
// Internal to the toolkit: not part of its API.

#include <cstdint>
#include <deque>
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
//
// With `packObjects`, small objects written with BeginPacked go into compressed object streams
// of up to kPacked objects, and the cross-reference is a stream too: a tagged document's
// thousands of structure elements take a tenth of the bytes they would as objects of their own.
class Output {
  public:
    Output(std::unique_ptr<Sink> sink, bool compress, bool packObjects = false);

    int NewObject();
    // Opens object `number`: what is appended to Buffer() until EndObject is its body.
    std::string& BeginObject(int number);
    void EndObject();
    // The same for an object that is no stream, which may go into an object stream.
    std::string& BeginPacked(int number);
    void EndPacked();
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
    static constexpr std::size_t kPacked = 200, kPackedBytes = 64 * 1024;
    // An offset entry for an object in an object stream: the stream's number and the index.
    static constexpr std::uint64_t kInStream = 1ull << 63;
    void Flush();
    void FlushPacked();
    bool FinishWithStream(int root, int info, std::string_view id);

    std::unique_ptr<Sink> sink_;
    std::string buffer_, compressed_;
    std::uint64_t flushed_ = 0;  // bytes handed to the sink so far
    // By object number. A deque grows without copying itself: a tagged document has objects by
    // the hundred thousand, and a vector's doubling would hold both its old and new arrays.
    std::deque<std::uint64_t> offsets_{0};
    Deflater deflater_;
    bool compress_;
    bool pack_;
    bool failed_ = false, done_ = false;
    // The object stream being filled: its objects' numbers and offsets in `packedBody_`.
    std::vector<std::pair<int, std::size_t>> packed_;
    std::string packedBody_;
    int packing_ = 0;  // the object open in it
};

}  // namespace tp::pdf
