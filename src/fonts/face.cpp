#include "fonts/face.h"

#include "fonts/face_p.h"

#include FT_ADVANCES_H
#include FT_CID_H
#include FT_OUTLINE_H

namespace tp::pdf {

Face::Face(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Face::~Face() = default;

const std::string& Face::File() const {
    return impl_->file;
}
int Face::Index() const {
    return impl_->index;
}
const std::string& Face::PostScriptName() const {
    return impl_->postScriptName;
}
const std::string& Face::Family() const {
    return impl_->family;
}
int Face::Weight() const {
    return impl_->weight;
}
bool Face::Italic() const {
    return impl_->italic;
}
double Face::Ascent() const {
    return impl_->ascent;
}
double Face::Descent() const {
    return impl_->descent;
}
double Face::UnderlinePosition() const {
    return impl_->underlinePosition;
}
double Face::UnderlineThickness() const {
    return impl_->underlineThickness;
}
std::uint16_t Face::Glyph(char32_t c) const {
    return impl_->Glyph(c);
}
double Face::Advance(std::uint16_t glyph) const {
    return impl_->AdvanceUnits(glyph) / static_cast<double>(impl_->unitsPerEm);
}
int Face::GlyphCount() const {
    return impl_->glyphCount;
}

Face::InkBox Face::Ink(std::uint16_t glyph) const {
    const std::array<std::int16_t, 4>& units = impl_->InkUnits(glyph);
    const double em = impl_->unitsPerEm;
    return {units[0] / em, units[1] / em, units[2] / em, units[3] / em};
}

const std::array<std::int16_t, 4>& Face::Impl::InkUnits(std::uint16_t glyph) const {
    static const std::array<std::int16_t, 4> kNone{};
    if (glyph >= glyphCount) return kNone;
    if (inkUnits.empty()) {
        inkUnits.assign(glyphCount, kNone);
        inkRead.assign(glyphCount, false);
    }
    if (!inkRead[glyph]) {
        inkRead[glyph] = true;
        if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ==
                0 &&
            ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE && ft->glyph->outline.n_points > 0) {
            FT_BBox box;
            FT_Outline_Get_CBox(&ft->glyph->outline, &box);
            auto clamp = [](FT_Pos v) {
                return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
            };
            inkUnits[glyph] = {clamp(box.xMin), clamp(box.yMin), clamp(box.xMax), clamp(box.yMax)};
        }
    }
    return inkUnits[glyph];
}

Face::Impl::~Impl() {
    if (ft) FT_Done_Face(ft);
}

hb_face_t* Face::Impl::HarfBuzzFace() const {
    if (!harfBuzzFace) {
        // Not kept when it fails: the next use asks again, and says why when it must.
        const Blob blob(hb_blob_create_from_file_or_fail(file.c_str()));
        if (!blob) return nullptr;
        harfBuzzFace.reset(hb_face_create(blob.get(), index));
    }
    return harfBuzzFace.get();
}

std::uint16_t Face::Impl::LookUp(char32_t c) const {
    FT_UInt g = FT_Get_Char_Index(ft, c);
    if (g == 0 && symbolCmap && c >= 0x20 && c <= 0xFF) g = FT_Get_Char_Index(ft, 0xF000 + c);
    return g <= 0xFFFF ? static_cast<std::uint16_t>(g) : 0;
}

std::uint16_t Face::Impl::SlowGlyph(char32_t c) const {
    if (c < 0x10000) {
        auto& block = blocks[c >> 8];
        if (!block) {
            block = std::make_unique<std::uint16_t[]>(256);
            const char32_t first = c & ~char32_t{0xFF};
            for (char32_t i = 0; i < 256; ++i) block[i] = LookUp(first + i);
        }
        return block[c & 0xFF];
    }
    if (c > 0x10FFFF) return 0;
    auto it = astral.find(c);
    if (it == astral.end()) it = astral.emplace(c, LookUp(c)).first;
    return it->second;
}

void Face::Impl::BuildAdvances() const {
    std::vector<FT_Fixed> units(glyphCount > 0 ? glyphCount : 1, 0);
    if (glyphCount > 0) {
        FT_Get_Advances(ft, 0, glyphCount, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, units.data());
    }
    advanceUnits.resize(units.size());
    for (std::size_t g = 0; g < units.size(); ++g) {
        const FT_Fixed u = units[g];
        advanceUnits[g] = static_cast<std::uint16_t>(u < 0 ? 0 : u > 0xFFFF ? 0xFFFF : u);
    }
}

void Face::Impl::BuildAscii() const {
    const double scale = 1.0 / unitsPerEm;
    for (char32_t c = 0; c < ascii.size(); ++c) {
        const std::uint16_t glyph = Glyph(c);
        ascii[c] = {AdvanceUnits(glyph) * scale, glyph};
    }
    asciiBuilt = true;
}

void Face::Impl::BuildCids() const {
    cidsBuilt = true;
    bool identity = true;
    std::vector<std::uint16_t> table(glyphCount);
    for (int g = 0; g < glyphCount; ++g) {
        FT_UInt cid = g;
        if (FT_Get_CID_From_Glyph_Index(ft, g, &cid) != 0) cid = g;
        table[g] = static_cast<std::uint16_t>(cid);
        identity = identity && cid == static_cast<FT_UInt>(g);
    }
    if (!identity) cids = std::move(table);
}

}  // namespace tp::pdf
