// The tagged-text reader and the memo-line cutter, over a text in memory: read in pieces, it reads
// as the whole text does, with the same memo lines and the same survey.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "data/memo.h"
#include "fuzz_check.h"
#include "fuzz_tag_pieces.h"
#include "tagtext/tag_text_p.h"

namespace tp::fuzz {
namespace {

// The memo lines of the text cut whole and cut piece by piece agree, line for line.
void CutsAgree(std::string_view text, tagtext::TextPieces pieces, int width) {
    const MemoLines whole(text, width);
    tagtext::MemoLineWindow window(std::move(pieces), width);
    for (long n = 1; n <= whole.Count() + 2; ++n) {
        FUZZ_CHECK(window.Line(n) == whole.Line(n));
        if (n % 3 == 0) window.Forget(n);
    }
}

}  // namespace
}  // namespace tp::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tp::fuzz::QuietMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tp;
    using tagtext::TextPieces;
    FuzzedDataProvider in(data, size);
    const int width = in.ConsumeIntegralInRange<int>(-2, 260);
    const std::size_t pieceSize = in.ConsumeIntegralInRange<std::size_t>(1, 48);
    const std::size_t longest = in.ConsumeIntegralInRange<std::size_t>(1, 96);
    const std::string text = in.ConsumeRemainingBytesAsString();

    auto piecesOf = [&] {
        auto pieces = TextPieces::OfText(text, pieceSize);
        pieces.SetLongestPiece(longest);
        return pieces;
    };
    FUZZ_CHECK(fuzz::Joined(piecesOf()) == text);
    fuzz::CutsAgree(text, piecesOf(), width);

    auto pieces = piecesOf();
    const tagtext::TextSurvey survey = tagtext::Survey(pieces);
    FUZZ_CHECK(survey.size == text.size());
    FUZZ_CHECK(survey.fontTags == (tagtext::LineWidthFor(text) == tagtext::kTaggedWidth));
    FUZZ_CHECK(survey.plainLines == MlCount(text, tagtext::kPlainWidth));
    FUZZ_CHECK(survey.pageNumbers == (text.find("Page No.") != std::string::npos));
    return 0;
}
