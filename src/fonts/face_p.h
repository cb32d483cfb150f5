#pragma once
// Internal to the toolkit: not part of its API.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "fonts/face.h"
#include "fonts/hb_handles_p.h"

namespace tp::pdf {

// What the writer needs to know of a face beyond its public metrics: font units, the kind of
// outlines and the character code each glyph is written with.
struct TP_HIDDEN Face::Impl {
    FT_Face ft = nullptr;
    std::string file;
    int index = 0;
    std::string postScriptName, family;
    int weight = 400;
    bool italic = false;

    int unitsPerEm = 1000;
    double ascent = 0, descent = 0, underlinePosition = 0, underlineThickness = 0;
    double capHeight = 0, italicAngle = 0;
    std::array<int, 4> bbox{};  // font units: x min, y min, x max, y max
    bool cff = false;           // CFF outlines ('CFF ' table); TrueType ('glyf') otherwise
    bool cidKeyed = false;      // a CID-keyed CFF font: glyphs are addressed by CID
    bool fixedPitch = false;
    bool symbolCmap = false;  // only a symbol cmap: characters U+0020-00FF live at U+F020-F0FF
    int glyphCount = 0;

    ~Impl();
    std::uint16_t Glyph(char32_t c) const {
        if (c < 0x10000) {
            if (const std::uint16_t* block = blocks[c >> 8].get()) return block[c & 0xFF];
        }
        return SlowGlyph(c);
    }
    std::uint16_t AdvanceUnits(std::uint16_t glyph) const {
        if (advanceUnits.empty()) BuildAdvances();
        return glyph < advanceUnits.size() ? advanceUnits[glyph] : 0;
    }
    // The glyph and advance (em) of each ASCII character, the most of what reports print,
    // looked up in one step; built on first use.
    struct AsciiGlyph {
        double advance;
        std::uint16_t glyph;
    };
    const AsciiGlyph* Ascii() const {
        if (!asciiBuilt) BuildAscii();
        return ascii.data();
    }
    // The code a glyph is written with in a content stream: its CID in a CID-keyed CFF font (the
    // subsetter keeps CIDs while it renumbers glyphs), its glyph id otherwise.
    std::uint16_t Code(std::uint16_t glyph) const {
        if (!cidKeyed) return glyph;
        if (!cidsBuilt) BuildCids();
        return cids.empty() || glyph >= cids.size() ? glyph : cids[glyph];
    }

    // The face as HarfBuzz reads it, opened on first use and kept: the tables it checks once
    // then serve every later document and every shaping. Null when the file cannot be read.
    hb_face_t* HarfBuzzFace() const;

    // Face::Ink in font units, read from the outline on first use and kept.
    const std::array<std::int16_t, 4>& InkUnits(std::uint16_t glyph) const;

  private:
    void BuildAdvances() const;
    void BuildAscii() const;
    void BuildCids() const;
    std::uint16_t LookUp(char32_t c) const;
    std::uint16_t SlowGlyph(char32_t c) const;

    mutable std::vector<std::uint16_t> advanceUnits;
    mutable bool asciiBuilt = false;
    mutable std::array<AsciiGlyph, 0x80> ascii{};
    mutable bool cidsBuilt = false;
    mutable std::vector<std::uint16_t> cids;  // empty when every CID equals its glyph id
    // Glyphs of the Basic Multilingual Plane, 256 characters a block, filled when first touched.
    mutable std::array<std::unique_ptr<std::uint16_t[]>, 256> blocks;
    mutable std::unordered_map<char32_t, std::uint16_t> astral;
    mutable HbFace harfBuzzFace;
    mutable std::vector<std::array<std::int16_t, 4>> inkUnits;  // x min, y min, x max, y max
    mutable std::vector<bool> inkRead;
};

}  // namespace tp::pdf
