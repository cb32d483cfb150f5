// The lines of a tagged text as printing takes them: every memo line goes through the printer
// tag, page headers, form feeds, graphic tags and the cutting into pieces by font and position.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "data/memo.h"
#include "fuzz_check.h"
#include "tagtext/font_pieces_p.h"
#include "tagtext/tag_text_p.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tp::fuzz::QuietMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tp;
    FuzzedDataProvider in(data, size);
    const double multPoint = in.ConsumeIntegralInRange<int>(1, 40) / 8.0;
    const std::string text = in.ConsumeRemainingBytesAsString();

    const MemoLines lines(text, tagtext::LineWidthFor(text));
    tagtext::LineState state;
    for (long n = 1; n <= lines.Count(); ++n) {
        std::string line = tagtext::ReplacePrinterTag(lines.Line(n), "Laser 600");
        tagtext::IsPageHeader(line);
        tagtext::TakeFormFeeds(line);
        line = tagtext::RemoveGraphicTags(line);
        if (tagtext::IsBlankLine(line)) continue;
        const tagtext::CutLine cut = tagtext::CutPieces(line, multPoint, state);
        FUZZ_CHECK(cut.pieces.size() <= static_cast<std::size_t>(tagtext::kMaxPieces));
        if (state.endFlag) break;
    }
    return 0;
}
