#pragma once
// The fonts/ area: font faces found through fontconfig, their metrics, fallback and shaping
// (HarfBuzz, ICU); Qt-free. It may use: core. The map of all areas is docs/architecture.md.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/export.h"
#include "fonts/face.h"

namespace tp::pdf {

struct TP_EXPORT FaceRequest {
    std::string family;
    int weight = 400;  // 400 regular, 700 bold
    bool italic = false;
};

// One glyph of a text as it is drawn, in drawing order from the left: the face that has it (the
// text's own face or a fallback), its glyph there, its advance in em, and the characters it
// reads back as: `length` characters from `index` in the text.
//
// Text drawn character by character has one glyph a character. Shaped text may have a glyph for
// several characters (a ligature, a conjunct) or several glyphs for a cluster of characters: a
// left-to-right cluster's characters are shared out in order over its glyphs that advance the
// pen, a right-to-left cluster's all go with its widest glyph (`rightToLeft`), and marks stand
// for none. Glyphs of shaped text may also sit off the pen's position (marks over letters), by
// an offset in em, y upwards.
struct TP_EXPORT PlacedGlyph {
    const Face* face;
    double advance;
    std::uint32_t index;
    std::uint16_t glyph;
    std::uint16_t length : 15 = 1;
    std::uint16_t rightToLeft : 1 = 0;
    float xOffset = 0;
    float yOffset = 0;
};

// The process-wide font tables, built on first use. Faces are matched through fontconfig, so
// the report faces "Times New Roman", "Arial" and "Courier New" resolve to their metric twins.
// Only faces with TrueType or CFF outlines in an sfnt file are taken, as only those can be
// measured, subset and embedded alike. Used from one thread, as the rest of the system.
class TP_EXPORT FontLibrary {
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
    // of `base` (said on stderr, once a character or a script, naming it). `out` is replaced.
    //
    // Most text is drawn a glyph per character at the face's own advances, in the text's order.
    // Text holding characters of scripts that join, reorder or stack (Arabic, Hebrew, Indic
    // scripts, Thai, ...) or combining marks is shaped by HarfBuzz instead, and put in visual
    // order by the bidirectional algorithm; true is returned then, and the glyphs may stand for
    // several characters or none, and carry offsets and advances of their own.
    bool Layout(const Face& base, std::u32string_view text, std::vector<PlacedGlyph>& out);
    // Makes an empty fontconfig configuration the current one when none was loaded for this
    // library's faces (all came from the cache of matches). Qt's font database, when the
    // application object goes, destroys the current configuration and would otherwise load the
    // whole configuration only for that: a third of a one-page job. A face matched afterwards
    // loads the configuration anew.
    void StandInForFontconfig();
    // What no font has is said once; after this, once more (for a new job).
    void SayMissingAgain();
    // The width of `text` in em: the sum of Layout's advances.
    double Width(const Face& base, std::u32string_view text);

  private:
    FontLibrary();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tp::pdf
