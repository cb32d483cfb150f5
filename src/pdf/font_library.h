#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/face.h"

namespace tp::pdf {

struct FaceRequest {
    std::string family;
    int weight = 400;  // 400 regular, 700 bold
    bool italic = false;
};

// One character of a text as it is drawn: the face that has it (the text's own face or a
// fallback), its glyph there, its advance in em, and the character's index in the text.
struct PlacedGlyph {
    const Face* face;
    std::uint16_t glyph;
    double advance;
    std::uint32_t index;
};

// The process-wide font tables, built on first use. Faces are matched through fontconfig, so
// the report faces "Times New Roman", "Arial" and "Courier New" resolve to their metric twins.
// Only faces with TrueType or CFF outlines in an sfnt file are taken, as only those can be
// measured, subset and embedded alike. Used from one thread, as the rest of the system.
class FontLibrary {
  public:
    static FontLibrary& Instance();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The face fontconfig gives for `request`, cached per request. Throws std::runtime_error
    // when the machine has no usable font at all.
    const Face& Match(const FaceRequest& request);
    // The face in `file` at `index`, or null when it cannot be read or has no usable outlines.
    const Face* Load(const std::string& file, int index);

    // The glyphs `text` is drawn with in `base`: characters `base` lacks come from fallback faces
    // fontconfig finds for them (cached per character), and a character no face has is glyph 0
    // of `base`. `out` is replaced, one entry per character.
    void Layout(const Face& base, std::u32string_view text, std::vector<PlacedGlyph>& out);
    // The width of `text` in em: the sum of Layout's advances.
    double Width(const Face& base, std::u32string_view text);

  private:
    FontLibrary();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tp::pdf
