#include <libdeflate.h>

#include <new>
#include <utility>

#include "pdf/deflate_p.h"

namespace tp::pdf {

namespace {

// The compressor of the last document a thread wrote, kept for its next one: a compressor is a
// few hundred kilobytes of tables, and a program writing many documents would otherwise make
// and clear them for each.
struct Spare {
    libdeflate_compressor* compressor = nullptr;
    int level = 0;
    ~Spare() {
        if (compressor) libdeflate_free_compressor(compressor);
    }
};
thread_local Spare spare;

libdeflate_compressor* Take(int level) {
    if (spare.compressor && spare.level == level) {
        return std::exchange(spare.compressor, nullptr);
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    if (!compressor) throw std::bad_alloc();
    return compressor;
}

}  // namespace

Deflater::Deflater(int level) : compressor_(Take(level)), level_(level) {}

Deflater::~Deflater() {
    if (spare.compressor) libdeflate_free_compressor(spare.compressor);
    spare.compressor = compressor_;
    spare.level = level_;
}

void Deflater::Compress(std::string_view in, std::string& out) {
    out.resize(libdeflate_zlib_compress_bound(compressor_, in.size()));
    const std::size_t n =
        libdeflate_zlib_compress(compressor_, in.data(), in.size(), out.data(), out.size());
    out.resize(n);
}

}  // namespace tp::pdf
