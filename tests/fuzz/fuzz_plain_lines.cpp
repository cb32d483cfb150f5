// A plain text as tagprint text takes it: its encoding chosen, its lines read (LF, CR LF, CR),
// each expanded (tabs, overstrikes, colour codes, control characters), cut into rows and into
// the pieces a row is drawn in; and the same lines as tagprint print would take them for tags.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "plaintext/line_rules_p.h"
#include "plaintext/page_writer_p.h"
#include "plaintext/text_source_p.h"
#include "tagtext/tag_check_p.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tp::fuzz::QuietMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tp::plaintext;
    FuzzedDataProvider in(data, size);
    const int tab = in.ConsumeIntegralInRange<int>(1, 16);
    const int width = in.ConsumeIntegralInRange<int>(1, 40);
    const bool truncate = in.ConsumeBool();
    const bool asked = in.ConsumeBool();
    const std::string text = in.ConsumeRemainingBytesAsString();

    TextBytes bytes = TextBytes::OfText(text);
    const TextEncoding encoding = ChooseEncoding(bytes, asked ? "ISO-8859-7" : "");
    LineReader lines(bytes, encoding);
    LineState state;
    std::vector<Glyph> glyphs;
    std::vector<Row> rows;
    std::vector<Piece> pieces;
    std::size_t read = 0;
    std::string_view line;
    while (lines.Next(line)) {
        FUZZ_CHECK(line.find('\n') == std::string_view::npos);
        FUZZ_CHECK(line.find('\r') == std::string_view::npos);
        read += line.size();
        ExpandLine(line, tab, {}, state, glyphs);
        CutRows(glyphs, width, truncate, rows);
        FUZZ_CHECK(!rows.empty());
        std::uint32_t last = 0;
        for (const Row& row : rows) {
            FUZZ_CHECK(row.begin >= last && row.begin <= row.end && row.end <= glyphs.size());
            last = row.end;
            const std::span<const Glyph> cells(glyphs.data() + row.begin, row.end - row.begin);
            // A row passes the width only by one character wider than the whole row (and the
            // marks on it).
            int wide = 0;
            for (const Glyph& g : cells) wide += g.cells > 0;
            FUZZ_CHECK(CellsOf(cells) <= width || wide == 1);
            CutPieces(
                cells, [](char32_t c) { return c % 3 != 0; }, false, pieces);
            int cell = 0;
            for (const Piece& piece : pieces) {
                FUZZ_CHECK(piece.begin < piece.end && piece.end <= cells.size());
                FUZZ_CHECK(piece.cell >= cell);
                cell = piece.cell;
            }
        }
        for (const auto& tag : tp::tagtext::UnsoundTagsOf(line)) {
            FUZZ_CHECK(tag.column >= 1);
            FUZZ_CHECK(!tag.piece.empty() && tag.piece.front() == '<');
        }
    }
    // A text found in UTF-8 is read as it is: its lines hold every byte but the line ends.
    if (encoding.validUtf8) {
        std::size_t ends = 0;
        for (const char c : text) ends += c == '\n' || c == '\r';
        FUZZ_CHECK(read + ends == text.size());
    }
    return 0;
}
