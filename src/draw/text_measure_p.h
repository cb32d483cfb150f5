#pragma once
// Internal to the toolkit: not part of its API.

#include <string_view>
#include <vector>

#include "draw/canvas.h"
#include "fonts/font_library.h"

// Text measured one way for everything: the report's layout, the device's text extents, where
// a recorded page puts aligned text, and the advances every backend draws with, so that what
// was measured is what is drawn. A font is the face the PDF library's font tables give for its
// family, weight and slant, at its pixel size, its advances stretched by its width. Kerning is
// never applied.
namespace tp {

struct FontMetrics {
    double ascent = 0;   // device pixels above the baseline
    double descent = 0;  // below it, positive
    double height() const { return ascent + descent; }
};

FontMetrics MetricsOf(const FontSpec& font);
// The width of an application's text (UTF-8; see DecodeApiText) in `font`, in device pixels.
double TextWidth(const FontSpec& font, std::string_view text);
// The advance of every character of `text`, in device pixels, in the text's order (for shaped
// text, each character's share of its glyphs'; they add up to the text's width).
void CharacterAdvances(const FontSpec& font, std::u32string_view text, std::vector<double>& out);
// The glyphs `text` is drawn with (advances in em of the face's size, before the font's width).
void PlaceGlyphs(const FontSpec& font, std::u32string_view text,
                 std::vector<pdf::PlacedGlyph>& out);
// Where lines under and through a text go: offsets from the baseline, downwards positive, and
// their thickness, in device pixels.
struct Decorations {
    double underline = 0;
    double strikeOut = 0;
    double thickness = 0;
};
Decorations DecorationsOf(const FontSpec& font);
// The face a font is drawn with.
const pdf::Face& FaceOf(const FontSpec& font);

// Where a glyph of printable ASCII puts its ink, in device pixels from its pen position on the
// baseline (y downwards): the box of its outline's points, and its advance. `present` is false
// for a character the font's face lacks (it would come from another face).
struct AsciiGlyphBox {
    bool present = false;
    double advance = 0;
    double left = 0, right = 0, top = 0, bottom = 0;
};
// What drawing one text takes of its font, in one look-up: its face, its metrics, the text's
// width when `width` is asked for, and, when `ink` is asked for, the ink boxes of the printable
// ASCII characters (0x20 to 0x7E; valid until another font is measured).
struct TextMeasure {
    const pdf::Face* face = nullptr;
    FontMetrics metrics;
    double width = 0;
    const AsciiGlyphBox* asciiInk = nullptr;  // indexed by the character
};
TextMeasure MeasureText(const FontSpec& font, std::string_view text, bool width, bool ink);

}  // namespace tp
