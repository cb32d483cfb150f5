#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/export.h"

namespace tp::pdf {

// One face of a font file, found through fontconfig. Metrics are in em (1.0 = the font size),
// unhinted, and kerning is never applied: what is measured is what is drawn, in every backend.
// Faces belong to the FontLibrary and live as long as the process.
class TP_EXPORT Face {
  public:
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // The font file and the face's index in it (a collection holds several faces).
    const std::string& File() const;
    int Index() const;
    const std::string& PostScriptName() const;
    // The family and style fontconfig gave the face.
    const std::string& Family() const;
    int Weight() const;  // 100 (thin) to 900 (black), 400 regular, 700 bold
    bool Italic() const;

    double Ascent() const;   // above the baseline
    double Descent() const;  // below the baseline, positive
    // Distance of the underline's centre below the baseline (positive downwards) and its thickness.
    double UnderlinePosition() const;
    double UnderlineThickness() const;

    // The face's glyph for `c`; 0 when the face lacks it.
    std::uint16_t Glyph(char32_t c) const;
    // The advance of `glyph`, from a table built on first use; 0 for a glyph the face lacks.
    double Advance(std::uint16_t glyph) const;
    int GlyphCount() const;

    // Where `glyph`'s outline may put ink, in em from its origin on the baseline (y upwards):
    // the box of its outline's points, which holds the outline itself. All zero for a glyph
    // without an outline (a blank) or one the face lacks.
    struct InkBox {
        double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    };
    InkBox Ink(std::uint16_t glyph) const;

    // Font units, outline kind and glyph codes, for the writer's own use (pdf/face_impl.h).
    struct Impl;
    const Impl& impl() const { return *impl_; }

  private:
    friend class FontLibrary;
    explicit Face(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tp::pdf
