#pragma once
// Internal to the toolkit: not part of its API.

#include <string>
#include <string_view>

struct libdeflate_compressor;

namespace tp::pdf {

// Flate (zlib format) compression of whole streams, as PDF's FlateDecode reads them.
class Deflater {
  public:
    explicit Deflater(int level);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    // Replaces `out` with the compressed `in`.
    void Compress(std::string_view in, std::string& out);

  private:
    libdeflate_compressor* compressor_;
    int level_;
};

}  // namespace tp::pdf
