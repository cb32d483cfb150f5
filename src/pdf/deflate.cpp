#include "pdf/deflate.h"

#include <libdeflate.h>

#include <new>

namespace tp::pdf {

Deflater::Deflater(int level) : compressor_(libdeflate_alloc_compressor(level)) {
    if (!compressor_) throw std::bad_alloc();
}

Deflater::~Deflater() {
    libdeflate_free_compressor(compressor_);
}

void Deflater::Compress(std::string_view in, std::string& out) {
    out.resize(libdeflate_zlib_compress_bound(compressor_, in.size()));
    const std::size_t n =
        libdeflate_zlib_compress(compressor_, in.data(), in.size(), out.data(), out.size());
    out.resize(n);
}

}  // namespace tp::pdf
