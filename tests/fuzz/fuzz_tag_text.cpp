// The tagged-text reader and the memo-line cutter. A text read in pieces, from memory or from a
// file, reads as the whole text does: the same memo lines, the same survey, the same spool text.
// Every line then goes through what printing does to it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "report/memo.h"
#include "tagprint/font_pieces.h"
#include "tagprint/tag_text.h"
#include "tagprint/text_pieces.h"

namespace tp {
namespace {

using tagtext::TextPieces;

std::string Joined(TextPieces pieces) {
    std::string text;
    for (auto piece = pieces.Next(); !piece.empty(); piece = pieces.Next()) text += piece;
    return text;
}

// The memo lines of the text cut whole and cut piece by piece agree, line for line.
void CutsAgree(std::string_view text, TextPieces pieces, int width) {
    const MemoLines whole(text, width);
    tagtext::MemoLineWindow window(std::move(pieces), width);
    for (long n = 1; n <= whole.Count() + 2; ++n) {
        FUZZ_CHECK(window.Line(n) == whole.Line(n));
        if (n % 3 == 0) window.Forget(n);
    }
}

void PrintLines(std::string_view text, double multPoint) {
    const MemoLines lines(text, tagtext::LineWidthFor(text));
    pieces::LineState state;
    for (long n = 1; n <= lines.Count(); ++n) {
        std::string line = tagtext::ReplacePrinterTag(lines.Line(n), "Laser 600");
        tagtext::IsPageHeader(line);
        tagtext::TakeFormFeeds(line);
        line = tagtext::RemoveGraphicTags(line);
        if (tagtext::IsBlankLine(line)) continue;
        const pieces::CutLine cut = pieces::CutPieces(line, multPoint, state);
        FUZZ_CHECK(cut.pieces.size() <= static_cast<std::size_t>(pieces::kMaxPieces));
        if (state.endFlag) break;
    }
}

}  // namespace
}  // namespace tp

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tp::fuzz::QuietMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tp;
    static fuzz::MemoryFile file;
    FuzzedDataProvider in(data, size);
    const int width = in.ConsumeIntegralInRange<int>(-2, 260);
    const std::size_t pieceSize = in.ConsumeIntegralInRange<std::size_t>(1, 48);
    const std::size_t longest = in.ConsumeIntegralInRange<std::size_t>(1, 96);
    const double multPoint = in.ConsumeIntegralInRange<int>(1, 40) / 8.0;
    const bool fromFile = in.ConsumeBool();
    const std::string text = in.ConsumeRemainingBytesAsString();

    if (!fromFile) {
        auto piecesOf = [&] {
            auto pieces = TextPieces::OfText(text, pieceSize);
            pieces.SetLongestPiece(longest);
            return pieces;
        };
        FUZZ_CHECK(Joined(piecesOf()) == text);
        CutsAgree(text, piecesOf(), width);

        auto pieces = piecesOf();
        const tagtext::TextSurvey survey = tagtext::Survey(pieces);
        FUZZ_CHECK(survey.size == text.size());
        FUZZ_CHECK(survey.fontTags == (tagtext::LineWidthFor(text) == tagtext::kTaggedWidth));
        FUZZ_CHECK(survey.plainLines == MlCount(text, tagtext::kPlainWidth));
        FUZZ_CHECK(survey.pageNumbers == (text.find("Page No.") != std::string::npos));
        PrintLines(text, multPoint);
        return 0;
    }

    // A file is decoded as it is read: small pieces read as the whole file does.
    const std::string& path = file.Holding(text);
    const std::string whole = tagtext::ReadTaggedFile(path);
    auto pieces = TextPieces::OfFile(path, false, pieceSize);
    pieces.SetLongestPiece(longest);
    FUZZ_CHECK(Joined(std::move(pieces)) == whole);
    CutsAgree(whole, TextPieces::OfFile(path, false, pieceSize), width);
    FUZZ_CHECK(Joined(TextPieces::OfFile(path, true, pieceSize)) == tagtext::SpoolText(whole));
    PrintLines(whole, multPoint);
    return 0;
}
