#pragma once
// Internal to the toolkit: not part of its API.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "fonts/font_library.h"

namespace tp::pdf {

// Whether a text holding `c` must be shaped: letters that join or change form by their
// neighbours, are written right to left, reorder or stack (Arabic, Hebrew, Syriac, Thaana, N'Ko,
// the Indic scripts, Thai, Lao, Tibetan, Myanmar, Khmer, Mongolian, ...), and combining marks.
// Everything below U+0300 (Latin, most of what reports print) is answered by one comparison.
bool NeedsShapingSlow(char32_t c);
inline bool NeedsShaping(char32_t c) {
    return c >= 0x0300 && NeedsShapingSlow(c);
}

// Lays a text out through HarfBuzz, a line at a time: the bidirectional algorithm (ICU) cuts it
// into runs of one direction and puts them in visual order, each run is cut again where the face
// changes, and each piece is shaped with its neighbours as context. Fonts are opened for HarfBuzz
// on first use and kept, like the faces they belong to.
class Shaper {
  public:
    Shaper();
    ~Shaper();
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;

    // `faces[i]` is the face character i of `text` is drawn with. `out` is replaced, in visual
    // order from the left.
    void Layout(std::u32string_view text, std::span<const Face* const> faces,
                std::vector<PlacedGlyph>& out);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tp::pdf
