#pragma once
// Internal to the toolkit: not part of its API.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fonts/face.h"
#include "fonts/face_p.h"
#include "pdf/output_p.h"
#include "pdf/syntax_p.h"

namespace tp::pdf {

// A code a font's pages are written with, the glyph it shows and the characters it stands for
// (none for a further glyph of a cluster).
struct FontCode {
    std::uint16_t code, glyph;
    std::u32string_view characters;
};

// One face as a document uses it: a composite font whose glyphs are collected while pages are
// written and embedded at Close, subset by HarfBuzz.
//
// Text is written in a code of the font's own (an embedded CMap): a printable ASCII character
// is the one byte it is in ASCII, so most report text reads and compresses like plain text;
// every other glyph gets a two-byte code from 0x8000 on, in the order of first use. A font
// holds 32,768 such codes; the writer opens another font for the same face past that.
//
// The codes lead to CIDs, which the font program resolves the way it was made, so that pages can
// be written before the subset exists:
// - TrueType: CID = the face's glyph id; the subsetter renumbers glyphs and a CIDToGIDMap leads
//   each CID to its new id;
// - CID-keyed CFF: CID = the glyph's CID, which the subsetter keeps in the font's charset; the
//   CFF program is embedded bare (CIDFontType0C), where every reader looks CIDs up there;
// - other CFF: CID = glyph id, and ids are kept (empty slots are a few bytes each in such small
//   fonts); the OpenType program is embedded, where readers take CIDs for glyph ids.
class EmbeddedFont {
  public:
    EmbeddedFont(const Face& face, int number);

    // The Type0 font's object number, given at Close.
    int object = 0;

    const Face& face() const { return face_; }
    int number() const { return number_; }  // its resource name is /F<number>

    // False when `glyph` would need a two-byte code and none is left.
    bool CanShow(std::uint16_t glyph, char32_t c) const {
        return IsAscii(c, glyph) || Existing(glyph, c) != 0 || wide_.size() < kWideCodes;
    }
    // Writes the code for `glyph`, drawn for the character `c`, escaped for a literal string,
    // at `to`, which has room for four bytes; returns the end of what it wrote.
    char* Show(char* to, std::uint16_t glyph, char32_t c) {
        if (IsAscii(c, glyph)) {
            if (ascii_[c] == 0) ascii_[c] = glyph;
            if (c == '(' || c == ')' || c == '\\') *to++ = '\\';
            *to++ = static_cast<char>(c);
            return to;
        }
        if (glyph >= codes_.size()) glyph = 0;
        std::uint16_t code = Existing(glyph, c);
        if (code == 0) code = Assign(glyph, c);
        return syntax::WriteCode(to, code);
    }

    // The same for a glyph of shaped text, which stands for the characters `chars`: none (a
    // further glyph of a cluster), one, or several (a ligature, a conjunct). Each such pair gets
    // a code of its own, so the text reads back as the characters the glyphs were made from.
    bool CanShow(std::uint16_t glyph, std::u32string_view chars) const {
        if (chars.size() == 1 && (!IsAscii(chars[0], glyph) || AsciiFree(chars[0], glyph))) {
            return CanShow(glyph, chars[0]);
        }
        return ExistingCluster(glyph, chars) != 0 || wide_.size() < kWideCodes;
    }
    char* Show(char* to, std::uint16_t glyph, std::u32string_view chars) {
        // A character shaped into another glyph than the one its one-byte code already shows
        // (a digit in a face's own form) gets a two-byte code.
        if (chars.size() == 1 && (!IsAscii(chars[0], glyph) || AsciiFree(chars[0], glyph))) {
            return Show(to, glyph, chars[0]);
        }
        if (glyph >= codes_.size()) glyph = 0;
        std::uint16_t code = ExistingCluster(glyph, chars);
        if (code == 0) code = AssignCluster(glyph, chars);
        return syntax::WriteCode(to, code);
    }

    // Writes the font's objects, the Type0 font under `object`. `everyCodeReads` gives a code
    // that stands for no character (a further glyph of a cluster) U+200B in the Unicode map, as
    // accessible documents must have a character for every code. False, with `error` set, when
    // the face cannot be read again or subset.
    bool Write(Output& out, bool subset, bool everyCodeReads, std::string& error) const;
    std::size_t HeldBytes() const {
        std::size_t held =
            codes_.capacity() * sizeof(std::uint16_t) + wide_.capacity() * sizeof(Wide);
        for (const auto& text : clusterTexts_) held += 2 * text.capacity() * sizeof(char32_t);
        return held;
    }

  private:
    static constexpr std::size_t kWideCodes = 0x8000;
    // Every code given out, in code order: the one-byte codes, then the two-byte ones.
    std::vector<FontCode> Codes() const;
    static bool IsAscii(char32_t c, std::uint16_t glyph) { return c >= 0x20 && c < 0x7F && glyph; }
    bool AsciiFree(char32_t c, std::uint16_t glyph) const {
        return ascii_[c] == 0 || ascii_[c] == glyph;
    }
    std::uint16_t ExistingCluster(std::uint16_t glyph, std::u32string_view chars) const {
        if (glyph >= codes_.size()) glyph = 0;
        const auto it = clusters_.find({glyph, std::u32string(chars)});
        return it == clusters_.end() ? 0 : it->second;
    }
    std::uint16_t AssignCluster(std::uint16_t glyph, std::u32string_view chars) {
        const auto code = static_cast<std::uint16_t>(0x8000 + wide_.size());
        clusterTexts_.emplace_back(chars);
        wide_.push_back({glyph, chars.empty() ? 0 : chars[0],
                         static_cast<std::uint32_t>(clusterTexts_.size())});
        clusters_.emplace(std::make_pair(glyph, std::u32string(chars)), code);
        return code;
    }
    // The code already given to `glyph` drawn for `c`, or 0. Characters that share a glyph (a
    // compatibility ideograph and its unified twin) get a code each, so each reads back as itself.
    std::uint16_t Existing(std::uint16_t glyph, char32_t c) const {
        if (glyph >= codes_.size()) glyph = 0;
        const std::uint16_t code = codes_[glyph];
        if (code == 0 || wide_[code - 0x8000].character == c) return code;
        const auto it = shared_.find(static_cast<std::uint64_t>(glyph) << 32 | c);
        return it == shared_.end() ? 0 : it->second;
    }
    std::uint16_t Assign(std::uint16_t glyph, char32_t c) {
        const auto code = static_cast<std::uint16_t>(0x8000 + wide_.size());
        wide_.push_back({glyph, c});
        if (codes_[glyph] == 0) {
            codes_[glyph] = code;
        } else {
            shared_.emplace(static_cast<std::uint64_t>(glyph) << 32 | c, code);
        }
        return code;
    }
    struct Wide {
        std::uint16_t glyph;
        char32_t character;
        std::uint32_t cluster = 0;  // the characters of shaped text: clusterTexts_[cluster - 1]
    };
    const Face& face_;
    int number_;
    std::uint16_t ascii_[0x80] = {};    // glyph by one-byte code; 0 where unused
    std::vector<std::uint16_t> codes_;  // two-byte code by glyph; 0 where none
    std::vector<Wide> wide_;            // by two-byte code - 0x8000
    std::unordered_map<std::uint64_t, std::uint16_t> shared_;  // glyph << 32 | character
    std::map<std::pair<std::uint16_t, std::u32string>, std::uint16_t> clusters_;
    std::vector<std::u32string> clusterTexts_;
};

}  // namespace tp::pdf
