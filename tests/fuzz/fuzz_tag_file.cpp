// A tagged-text file is decoded as it is read: read in small pieces, it reads as the whole file
// does and gives the same spool text. (Pieces of any length cut into the same memo lines as
// the whole text: the target of texts in memory holds that.)
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "fuzz_tag_pieces.h"
#include "tagtext/tag_text_p.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tp::fuzz::QuietMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tp;
    using tagtext::TextPieces;
    static fuzz::MemoryFile file;
    FuzzedDataProvider in(data, size);
    const std::size_t pieceSize = in.ConsumeIntegralInRange<std::size_t>(1, 48);
    const std::size_t longest = in.ConsumeIntegralInRange<std::size_t>(1, 96);
    const std::string& path = file.Holding(in.ConsumeRemainingBytesAsString());

    const std::string whole = tagtext::ReadTaggedFile(path);
    auto pieces = TextPieces::OfFile(path, false, pieceSize);
    pieces.SetLongestPiece(longest);
    FUZZ_CHECK(fuzz::Joined(std::move(pieces)) == whole);
    FUZZ_CHECK(fuzz::Joined(TextPieces::OfFile(path, true, pieceSize)) ==
               tagtext::SpoolText(whole));
    return 0;
}
