// The graphics of a tagged text: read whole, read in small pieces, and read page by page as a
// job prints them, a text gives the same graphics, and each page draws from them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "tagtext/graphic_specs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tp;
    using tagtext::GraphicSpec;
    FuzzedDataProvider in(data, size);
    const std::size_t pieceSize = in.ConsumeIntegralInRange<std::size_t>(1, 64);
    const double boxCor = in.ConsumeIntegralInRange<int>(-64, 64) / 16.0;
    const double boxCorH = in.ConsumeIntegralInRange<int>(-64, 64) / 16.0;
    const int penCount = in.ConsumeIntegralInRange<int>(0, 4);
    const std::string text = in.ConsumeRemainingBytesAsString();

    tagtext::ParseGraphicTag(text);
    const std::vector<GraphicSpec> whole = tagtext::ReadGraphicSpecs(text);
    FUZZ_CHECK(!whole.empty());
    FUZZ_CHECK(tagtext::ReadGraphicSpecs(tagtext::TextPieces::OfText(text, pieceSize)) == whole);

    // Page by page, each graphic given out once, in the same order.
    tagtext::GraphicPages pages(tagtext::TextPieces::OfText(text, pieceSize));
    std::vector<GraphicSpec> given;
    const int lastPage = whole.back().page;
    for (int page = 1; page <= lastPage; ++page) {
        const std::vector<GraphicSpec> onPage = pages.Page(page);
        for (const GraphicSpec& spec : onPage) FUZZ_CHECK(spec.page == page);
        given.insert(given.end(), onPage.begin(), onPage.end());
        tagtext::PageGraphics(onPage, page, boxCor, boxCorH, penCount);
    }
    const std::vector<GraphicSpec> rest = pages.Rest();
    given.insert(given.end(), rest.begin(), rest.end());
    if (given.empty()) given.emplace_back();
    FUZZ_CHECK(given == whole);
    return 0;
}
