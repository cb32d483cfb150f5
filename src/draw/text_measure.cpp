#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/text.h"
#include "draw/text_measure_p.h"
#include "fonts/font_library.h"

namespace tp {

namespace {

// One font of the page: the face the font tables give for it, at a size and a width. Printable
// ASCII, most of what reports print, is measured from a table of its own.
struct Measure {
    explicit Measure(const FontSpec& s)
        : spec(s),
          face(&pdf::FontLibrary::Instance().Match(pdf::FaceRequest{s.family, s.weight, s.italic})),
          scale(s.pixelSize * s.stretch / 100.0) {
        metrics = {face->Ascent() * s.pixelSize, face->Descent() * s.pixelSize};
        std::u32string ascii;
        for (char32_t c = 0x20; c < 0x7f; ++c) ascii.push_back(c);
        pdf::FontLibrary::Instance().Layout(*face, ascii, placed);
        for (std::size_t i = 0; i < placed.size(); ++i)
            asciiAdvance[0x20 + i] = placed[i].advance * scale;
    }

    double Width(std::string_view text) {
        double width = 0;
        for (char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte >= 0x7f) return WidthOf(DecodeApiText(text));
            width += asciiAdvance[byte];
        }
        return width;
    }
    double WidthOf(std::u32string_view text) {
        return pdf::FontLibrary::Instance().Width(*face, text) * scale;
    }

    // Made the first time a text's ink is asked about: a clip that cuts nothing is not drawn.
    const AsciiGlyphBox* AsciiInk() {
        if (!asciiInk.empty()) return asciiInk.data();
        asciiInk.resize(0x80);
        for (char32_t c = 0x20; c < 0x7f; ++c) {
            const std::uint16_t glyph = face->Glyph(c);
            if (glyph == 0) continue;
            const pdf::Face::InkBox box = face->Ink(glyph);
            asciiInk[c] = {true,
                           face->Advance(glyph) * scale,
                           box.xMin * scale,
                           box.xMax * scale,
                           -box.yMax * spec.pixelSize,
                           -box.yMin * spec.pixelSize};
        }
        return asciiInk.data();
    }

    FontSpec spec;
    const pdf::Face* face;
    double scale;  // em to device pixels across
    FontMetrics metrics;
    std::array<double, 0x80> asciiAdvance{};
    std::vector<pdf::PlacedGlyph> placed;
    std::vector<AsciiGlyphBox> asciiInk;
};

// The fonts measured so far. Reports print with a handful of fonts, switching between them for
// every piece of text: the last one is tried first.
class Measures {
  public:
    Measure& Of(const FontSpec& font) {
        if (last_ < measures_.size() && measures_[last_]->spec == font) return *measures_[last_];
        for (std::size_t i = 0; i < measures_.size(); ++i) {
            if (measures_[i]->spec == font) {
                last_ = i;
                return *measures_[i];
            }
        }
        constexpr std::size_t kMaxFonts = 64;
        if (measures_.size() >= kMaxFonts) measures_.erase(measures_.begin());
        measures_.push_back(std::make_unique<Measure>(font));
        last_ = measures_.size() - 1;
        return *measures_.back();
    }
    std::mutex mutex;

  private:
    std::vector<std::unique_ptr<Measure>> measures_;
    std::size_t last_ = 0;
};

Measures& AllMeasures() {
    static auto* measures = new Measures();
    return *measures;
}

}  // namespace

FontMetrics MetricsOf(const FontSpec& font) {
    Measures& all = AllMeasures();
    std::lock_guard lock(all.mutex);
    return all.Of(font).metrics;
}

double TextWidth(const FontSpec& font, std::string_view text) {
    Measures& all = AllMeasures();
    std::lock_guard lock(all.mutex);
    return all.Of(font).Width(text);
}

void CharacterAdvances(const FontSpec& font, std::u32string_view text, std::vector<double>& out) {
    Measures& all = AllMeasures();
    std::lock_guard lock(all.mutex);
    Measure& m = all.Of(font);
    out.clear();
    if (!pdf::FontLibrary::Instance().Layout(*m.face, text, m.placed)) {
        for (const pdf::PlacedGlyph& g : m.placed) out.push_back(g.advance * m.scale);
        return;
    }
    // Shaped text: each glyph's advance is shared by the characters it stands for; a glyph that
    // stands for none widens the character before it in the text.
    out.assign(text.size(), 0);
    for (const pdf::PlacedGlyph& g : m.placed) {
        const double advance = g.advance * m.scale;
        if (g.length == 0) {
            if (g.index < out.size()) out[g.index] += advance;
            continue;
        }
        for (std::uint32_t k = g.index; k < g.index + g.length && k < out.size(); ++k) {
            out[k] += advance / g.length;
        }
    }
}

void PlaceGlyphs(const FontSpec& font, std::u32string_view text,
                 std::vector<pdf::PlacedGlyph>& out) {
    Measures& all = AllMeasures();
    std::lock_guard lock(all.mutex);
    pdf::FontLibrary::Instance().Layout(*all.Of(font).face, text, out);
}

Decorations DecorationsOf(const FontSpec& font) {
    const pdf::Face& face = FaceOf(font);
    // The face's own underline; a strike-out line a little under half the height of capitals.
    constexpr double kStrikeOutEm = 0.3;
    return {face.UnderlinePosition() * font.pixelSize, -kStrikeOutEm * font.pixelSize,
            std::max(face.UnderlineThickness() * font.pixelSize, 1.0)};
}

TextMeasure MeasureText(const FontSpec& font, std::string_view text, bool width, bool ink) {
    Measures& all = AllMeasures();
    std::lock_guard lock(all.mutex);
    Measure& m = all.Of(font);
    return {m.face, m.metrics, width ? m.Width(text) : 0, ink ? m.AsciiInk() : nullptr};
}

const pdf::Face& FaceOf(const FontSpec& font) {
    Measures& all = AllMeasures();
    std::lock_guard lock(all.mutex);
    return *all.Of(font).face;
}

}  // namespace tp
