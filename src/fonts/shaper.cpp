#include <hb.h>
#include <unicode/ubidi.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "fonts/face_p.h"
#include "fonts/hb_handles_p.h"
#include "fonts/shaper_p.h"

namespace tp::pdf {

namespace {

// Blocks whose text is shaped, first and last character, in order.
constexpr std::pair<char32_t, char32_t> kShapedBlocks[] = {
    {0x0300, 0x036F},    // combining diacritical marks
    {0x0483, 0x0489},    // Cyrillic combining marks
    {0x0591, 0x08FF},    // Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan, Mandaic
    {0x0900, 0x0DFF},    // Devanagari to Sinhala
    {0x0E00, 0x0FFF},    // Thai, Lao, Tibetan
    {0x1000, 0x109F},    // Myanmar
    {0x1780, 0x18AF},    // Khmer, Mongolian
    {0x1900, 0x1AFF},    // Limbu to Tai Tham, combining marks extended
    {0x1B00, 0x1CFF},    // Balinese to Vedic extensions
    {0x1DC0, 0x1DFF},    // combining diacritical marks supplement
    {0x200C, 0x200F},    // zero-width joiners, direction marks
    {0x202A, 0x202E},    // direction embeddings and overrides
    {0x2066, 0x2069},    // direction isolates
    {0x20D0, 0x20FF},    // combining marks for symbols
    {0x302A, 0x302F},    // ideographic tone marks
    {0x3099, 0x309A},    // combining kana voicing marks
    {0xA800, 0xA8FF},    // Syloti Nagri to Devanagari extended
    {0xA900, 0xAAFF},    // Kayah Li to Meetei Mayek extensions
    {0xABC0, 0xABFF},    // Meetei Mayek
    {0xFB1D, 0xFDFF},    // Hebrew and Arabic presentation forms
    {0xFE00, 0xFE0F},    // variation selectors
    {0xFE20, 0xFE2F},    // combining half marks
    {0xFE70, 0xFEFE},    // Arabic presentation forms
    {0x10800, 0x11FFF},  // right-to-left and Brahmic scripts of the past
    {0x1E800, 0x1EFFF},  // Mende Kikakui, Adlam, Arabic mathematical letters
    {0xE0100, 0xE01EF},  // variation selectors supplement
};

using Bidi = std::unique_ptr<UBiDi, HbDeleter<ubidi_close>>;

char32_t Valid(char32_t c) {
    return c > 0x10FFFF || (c >= 0xD800 && c < 0xE000) ? 0xFFFD : c;
}

}  // namespace

bool NeedsShapingSlow(char32_t c) {
    const auto* after =
        std::upper_bound(std::begin(kShapedBlocks), std::end(kShapedBlocks), c,
                         [](char32_t value, const std::pair<char32_t, char32_t>& block) {
                             return value < block.first;
                         });
    return after != std::begin(kShapedBlocks) && c <= std::prev(after)->second;
}

struct Shaper::Impl {
    std::unordered_map<const Face*, HbFont> fonts;  // null: the file cannot be read again
    HbBuffer buffer{hb_buffer_create()};
    Bidi bidi{ubidi_open()};
    std::u16string utf16;
    std::vector<std::uint32_t> fromUtf16;  // the text's character for each UTF-16 unit
    std::vector<std::uint32_t> clusters;

    hb_font_t* FontOf(const Face& face) {
        auto it = fonts.find(&face);
        if (it != fonts.end()) return it->second.get();
        HbFont font;
        if (hb_face_t* hbFace = face.impl().HarfBuzzFace()) {
            font.reset(hb_font_create(hbFace));
            // Positions in font units, as the face's advance table has them.
            const int em = face.impl().unitsPerEm;
            hb_font_set_scale(font.get(), em, em);
        }
        return fonts.emplace(&face, std::move(font)).first->second.get();
    }

    // The characters [from, to) as the face's own glyphs, one a character: what a face
    // HarfBuzz cannot open again gets.
    static void Unshaped(std::u32string_view text, const Face& face, std::uint32_t from,
                         std::uint32_t to, bool rightToLeft, std::vector<PlacedGlyph>& out) {
        for (std::uint32_t k = 0; k < to - from; ++k) {
            const std::uint32_t i = rightToLeft ? to - 1 - k : from + k;
            const std::uint16_t glyph = face.Glyph(text[i]);
            out.push_back({&face, face.Advance(glyph), i, glyph});
        }
    }

    // Shapes the characters [from, to), all in `face`, with the rest of the text as context.
    void Shape(std::u32string_view text, const Face& face, std::uint32_t from, std::uint32_t to,
               bool rightToLeft, std::vector<PlacedGlyph>& out) {
        hb_font_t* font = FontOf(face);
        if (!font) {
            Unshaped(text, face, from, to, rightToLeft, out);
            return;
        }
        hb_buffer_t* b = buffer.get();
        hb_buffer_clear_contents(b);
        hb_buffer_add_utf32(b, reinterpret_cast<const std::uint32_t*>(text.data()),
                            static_cast<int>(text.size()), from, static_cast<int>(to - from));
        hb_buffer_set_direction(b, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(b);
        hb_shape(font, b, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, &count);
        // A cluster stands for its characters up to where the next cluster begins.
        clusters.clear();
        for (unsigned k = 0; k < count; ++k) clusters.push_back(info[k].cluster);
        std::sort(clusters.begin(), clusters.end());
        clusters.erase(std::unique(clusters.begin(), clusters.end()), clusters.end());
        const double perUnit = 1.0 / face.impl().unitsPerEm;
        for (unsigned first = 0; first < count;) {
            const std::uint32_t cluster = info[first].cluster;
            unsigned last = first + 1;
            while (last < count && info[last].cluster == cluster) ++last;
            const auto next = std::upper_bound(clusters.begin(), clusters.end(), cluster);
            const std::uint32_t chars =
                std::min<std::uint32_t>((next == clusters.end() ? to : *next) - cluster, 0x7FFF);
            // The characters go with the glyphs that advance the pen, shared out in order, the
            // marks placed over them standing for none: readers take a glyph's characters for
            // the width it advances, and a mark's is only its own. A right-to-left cluster's
            // characters all go with its widest glyph, the letter rather than the marks
            // HarfBuzz puts before it.
            unsigned spacing = 0, widest = first;
            for (unsigned k = first; k < last; ++k) {
                if (pos[k].x_advance > 0) ++spacing;
                if (pos[k].x_advance > pos[widest].x_advance) widest = k;
            }
            unsigned j = 0;  // the spacing glyphs before this one
            for (unsigned k = first; k < last; ++k) {
                std::uint32_t index = cluster, length = 0;
                if (rightToLeft || spacing <= 1) {
                    length = k == widest ? chars : 0;
                } else if (pos[k].x_advance > 0) {
                    index = cluster + j * chars / spacing;
                    length = cluster + (j + 1) * chars / spacing - index;
                    ++j;
                }
                PlacedGlyph g{&face, pos[k].x_advance * perUnit, index,
                              info[k].codepoint <= 0xFFFF
                                  ? static_cast<std::uint16_t>(info[k].codepoint)
                                  : std::uint16_t{0}};
                g.length = static_cast<std::uint16_t>(length);
                g.rightToLeft = rightToLeft && length > 1;
                g.xOffset = static_cast<float>(pos[k].x_offset * perUnit);
                g.yOffset = static_cast<float>(pos[k].y_offset * perUnit);
                out.push_back(g);
            }
            first = last;
        }
    }

    // The characters [from, to) of one direction, cut where the face changes; the pieces go
    // from the left, so a right-to-left run takes its last piece first.
    void Run(std::u32string_view text, std::span<const Face* const> faces, std::uint32_t from,
             std::uint32_t to, bool rightToLeft, std::vector<PlacedGlyph>& out) {
        std::uint32_t end = rightToLeft ? to : from;
        while (rightToLeft ? end > from : end < to) {
            std::uint32_t begin = end;
            if (rightToLeft) {
                const Face* face = faces[end - 1];
                for (begin = end - 1; begin > from && faces[begin - 1] == face;) --begin;
                Shape(text, *face, begin, end, true, out);
                end = begin;
            } else {
                const Face* face = faces[begin];
                for (end = begin + 1; end < to && faces[end] == face;) ++end;
                Shape(text, *face, begin, end, false, out);
            }
        }
    }
};

Shaper::Shaper() : impl_(std::make_unique<Impl>()) {}
Shaper::~Shaper() = default;

void Shaper::Layout(std::u32string_view text, std::span<const Face* const> faces,
                    std::vector<PlacedGlyph>& out) {
    out.clear();
    Impl& m = *impl_;
    // Blanks that indent or pad a line stay where the page's left-to-right layout put them, so
    // a padded right-to-left line keeps to its column's left edge like any other.
    auto blank = [](char32_t c) { return c == U' ' || c == U'\t'; };
    std::uint32_t begin = 0, end = static_cast<std::uint32_t>(text.size());
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    m.Run(text, faces, 0, begin, false, out);
    m.utf16.clear();
    m.fromUtf16.clear();
    for (std::uint32_t i = begin; i < end; ++i) {
        const char32_t c = Valid(text[i]);
        if (c >= 0x10000) {
            m.utf16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            m.utf16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            m.fromUtf16.push_back(i);
        } else {
            m.utf16.push_back(static_cast<char16_t>(c));
        }
        m.fromUtf16.push_back(i);
    }
    // The line's direction is its first strong character's, left to right when it has none.
    UErrorCode status = U_ZERO_ERROR;
    int32_t runs = 0;
    if (m.bidi && !m.utf16.empty()) {
        ubidi_setPara(m.bidi.get(), reinterpret_cast<const UChar*>(m.utf16.data()),
                      static_cast<int32_t>(m.utf16.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
        if (U_SUCCESS(status)) runs = ubidi_countRuns(m.bidi.get(), &status);
    }
    if (runs <= 0 || U_FAILURE(status)) {
        m.Run(text, faces, begin, end, false, out);
    }
    for (int32_t r = 0; r < runs && U_SUCCESS(status); ++r) {
        int32_t start = 0, units = 0;
        const UBiDiDirection direction = ubidi_getVisualRun(m.bidi.get(), r, &start, &units);
        if (units <= 0) continue;
        const std::uint32_t from = m.fromUtf16[start];
        const std::uint32_t to = m.fromUtf16[start + units - 1] + 1;
        m.Run(text, faces, from, to, direction == UBIDI_RTL, out);
    }
    m.Run(text, faces, end, static_cast<std::uint32_t>(text.size()), false, out);
}

}  // namespace tp::pdf
