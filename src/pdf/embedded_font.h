#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/face.h"
#include "pdf/output.h"

namespace tp::pdf {

// One face as a document uses it: a composite font (Identity-H, two-byte codes) whose glyphs
// are collected while pages are written and embedded at Close, subset by HarfBuzz.
//
// A content stream holds each glyph's code as the face gives it (Face::Impl::Code: the glyph id,
// or the CID of a CID-keyed CFF font), so pages can be written before the subset exists:
// - TrueType: the subsetter renumbers glyphs and a CIDToGIDMap leads each code to its new id;
// - CID-keyed CFF: the subsetter keeps each glyph's CID in the font's charset, and the CFF
//   program is embedded bare (CIDFontType0C), where every reader looks CIDs up in the charset;
// - other CFF: glyph ids are kept (empty slots are a few bytes each in such small fonts) and the
//   OpenType program is embedded, where readers take codes for glyph ids.
class EmbeddedFont {
  public:
    EmbeddedFont(const Face& face, int number);

    // The Type0 font's object number, given at Close.
    int object = 0;

    const Face& face() const { return face_; }
    int number() const { return number_; }  // its resource name is /F<number>

    // Records that `glyph` is drawn for the character `c`.
    void Use(std::uint16_t glyph, char32_t c) {
        if (glyph < characters_.size() && characters_[glyph] == 0) {
            characters_[glyph] = c ? c : 0xFFFD;
            ++used_;
        }
    }

    // Writes the font's objects, the Type0 font under `object`. False, with `error` set, when the
    // face cannot be read again or subset.
    bool Write(Output& out, int object, bool subset, std::string& error) const;
    std::size_t HeldBytes() const { return characters_.capacity() * sizeof(char32_t); }

  private:
    const Face& face_;
    int number_;
    std::vector<char32_t> characters_;  // by glyph id; 0 where unused
    int used_ = 0;
};

}  // namespace tp::pdf
