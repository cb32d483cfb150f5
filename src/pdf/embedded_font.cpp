#include "pdf/embedded_font.h"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "pdf/face_impl.h"
#include "pdf/syntax.h"

namespace tp::pdf {

namespace {

template <auto Destroy>
struct HbDeleter {
    template <typename T>
    void operator()(T* p) const {
        Destroy(p);
    }
};
using Blob = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_destroy>>;
using HbFace = std::unique_ptr<hb_face_t, HbDeleter<hb_face_destroy>>;
using Input = std::unique_ptr<hb_subset_input_t, HbDeleter<hb_subset_input_destroy>>;
using Plan = std::unique_ptr<hb_subset_plan_t, HbDeleter<hb_subset_plan_destroy>>;

// Tables a PDF reader never looks at in an embedded font: layout, vertical metrics, signatures.
constexpr const char* kDroppedTables[] = {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH",
                                          "kern", "morx", "mort", "feat", "vhea", "vmtx",
                                          "VORG", "DSIG", "LTSH", "hdmx", "VDMX", "gasp"};

// The font program: the face's tables copied whole, or a subset; `newGlyph` gets each old glyph
// id's new one (empty when ids stay as they are). `bareCff` gives the CFF table alone.
std::string Program(hb_face_t* face, const std::vector<std::uint16_t>& glyphs, bool subset,
                    bool retainIds, bool bareCff, std::vector<std::uint16_t>& newGlyph) {
    HbFace result;
    Plan plan;
    if (subset) {
        Input input(hb_subset_input_create_or_fail());
        if (!input) return {};
        hb_set_t* set = hb_subset_input_glyph_set(input.get());
        for (std::uint16_t g : glyphs) hb_set_add(set, g);
        hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
        for (const char* tag : kDroppedTables) hb_set_add(dropped, hb_tag_from_string(tag, 4));
        unsigned flags = HB_SUBSET_FLAGS_NO_HINTING;
        if (retainIds) flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
        hb_subset_input_set_flags(input.get(), flags);
        plan.reset(hb_subset_plan_create_or_fail(face, input.get()));
        if (!plan) return {};
        result.reset(hb_subset_plan_execute_or_fail(plan.get()));
        if (!result) return {};
        if (!retainIds) {
            const hb_map_t* map = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
            newGlyph.assign(glyphs.back() + 1, 0);
            for (std::uint16_t g : glyphs) {
                const hb_codepoint_t n = hb_map_get(map, g);
                newGlyph[g] = n == HB_MAP_VALUE_INVALID ? 0 : static_cast<std::uint16_t>(n);
            }
        }
    } else {
        result.reset(hb_face_builder_create());
        hb_tag_t tags[64];
        unsigned offset = 0, count = 64;
        while (hb_face_get_table_tags(face, offset, &count, tags), count > 0) {
            for (unsigned i = 0; i < count; ++i) {
                Blob table(hb_face_reference_table(face, tags[i]));
                hb_face_builder_add_table(result.get(), tags[i], table.get());
            }
            offset += count;
            count = 64;
        }
    }
    Blob blob(bareCff ? hb_face_reference_table(result.get(), HB_TAG('C', 'F', 'F', ' '))
                      : hb_face_reference_blob(result.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob.get(), &length);
    return data ? std::string(data, length) : std::string();
}

// Six capital letters naming the subset, the same for the same face and glyphs, so that equal
// documents are equal bytes.
std::string Tag(const std::string& name, const std::vector<std::uint16_t>& glyphs) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](unsigned char byte) { h = (h ^ byte) * 1099511628211ull; };
    for (const char c : name) mix(c);
    for (const std::uint16_t g : glyphs) {
        mix(g >> 8);
        mix(g & 0xFF);
    }
    std::string tag;
    for (int i = 0; i < 6; ++i, h /= 26) tag += static_cast<char>('A' + h % 26);
    return tag;
}

void AppendHex(std::string& out, char32_t value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

void AppendUtf16Hex(std::string& out, char32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        AppendHex(out, 0xD800 + (c >> 10), 4);
        AppendHex(out, 0xDC00 + (c & 0x3FF), 4);
    } else {
        AppendHex(out, c, 4);
    }
}

}  // namespace

EmbeddedFont::EmbeddedFont(const Face& face, int number)
    : face_(face), number_(number), characters_(std::max(face.GlyphCount(), 1), 0) {}

bool EmbeddedFont::Write(Output& out, int type0, bool subset, std::string& error) const {
    const Face::Impl& f = face_.impl();
    std::vector<std::uint16_t> glyphs{0};
    for (std::size_t g = 1; g < characters_.size(); ++g) {
        if (characters_[g] != 0) glyphs.push_back(static_cast<std::uint16_t>(g));
    }
    Blob file(hb_blob_create_from_file_or_fail(f.file.c_str()));
    if (!file) {
        error = "cannot read the font file " + f.file;
        return false;
    }
    HbFace face(hb_face_create(file.get(), f.index));
    std::vector<std::uint16_t> newGlyph;
    const bool retainIds = f.cff && !f.cidKeyed;
    const std::string program =
        Program(face.get(), glyphs, subset, retainIds, f.cidKeyed, newGlyph);
    if (program.empty()) {
        error = "cannot embed the font " + f.postScriptName + " from " + f.file;
        return false;
    }

    // Codes in the order a reader looks them up.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> codes;  // code, glyph
    for (std::uint16_t g : glyphs) codes.emplace_back(f.Code(g), g);
    std::sort(codes.begin(), codes.end());

    const std::string name = (subset ? Tag(f.postScriptName, glyphs) + "+" : "") + f.postScriptName;
    const int descendant = out.NewObject(), descriptor = out.NewObject();
    const int program_object = out.NewObject(), toUnicode = out.NewObject();
    const int cidToGid = !f.cff && !newGlyph.empty() ? out.NewObject() : 0;

    std::string& t0 = out.BeginObject(type0);
    t0 += "<</Type/Font/Subtype/Type0/BaseFont/" + name + "/Encoding/Identity-H/DescendantFonts[";
    syntax::AppendInteger(t0, descendant);
    t0 += " 0 R]/ToUnicode ";
    syntax::AppendInteger(t0, toUnicode);
    t0 += " 0 R>>";
    out.EndObject();

    const double perUnit = 1000.0 / f.unitsPerEm;
    std::string& cid = out.BeginObject(descendant);
    cid += f.cff ? "<</Type/Font/Subtype/CIDFontType0" : "<</Type/Font/Subtype/CIDFontType2";
    cid += "/BaseFont/" + name;
    cid += "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ";
    syntax::AppendInteger(cid, descriptor);
    cid += " 0 R";
    if (!f.cff) {
        if (cidToGid) {
            cid += "/CIDToGIDMap ";
            syntax::AppendInteger(cid, cidToGid);
            cid += " 0 R";
        } else {
            cid += "/CIDToGIDMap/Identity";
        }
    }
    // Widths exactly as measured, so readers space text as the layout did.
    cid += "/W[";
    for (std::size_t i = 0; i < codes.size();) {
        syntax::AppendInteger(cid, codes[i].first);
        cid += '[';
        std::size_t j = i;
        do {
            if (j > i) cid += ' ';
            syntax::AppendNumber(cid, f.AdvanceUnits(codes[j].second) * perUnit);
            ++j;
        } while (j < codes.size() && codes[j].first == codes[j - 1].first + 1);
        cid += ']';
        i = j;
    }
    cid += "]>>";
    out.EndObject();

    std::string& d = out.BeginObject(descriptor);
    d += "<</Type/FontDescriptor/FontName/" + name + "/Flags ";
    syntax::AppendInteger(d, 4 | (f.fixedPitch ? 1 : 0) | (f.italic ? 64 : 0));
    d += "/FontBBox[";
    for (int i = 0; i < 4; ++i) {
        if (i) d += ' ';
        syntax::AppendNumber(d, f.bbox[i] * perUnit);
    }
    d += "]/ItalicAngle ";
    syntax::AppendNumber(d, f.italicAngle);
    d += "/Ascent ";
    syntax::AppendNumber(d, f.ascent * 1000);
    d += "/Descent ";
    syntax::AppendNumber(d, -f.descent * 1000);
    d += "/CapHeight ";
    syntax::AppendNumber(d, f.capHeight * 1000);
    d += "/StemV ";
    syntax::AppendInteger(d, 50 + f.weight * f.weight / 4000);
    d += f.cff ? "/FontFile3 " : "/FontFile2 ";
    syntax::AppendInteger(d, program_object);
    d += " 0 R>>";
    out.EndObject();

    std::string dictionary;
    if (f.cidKeyed) {
        dictionary = "/Subtype/CIDFontType0C";
    } else if (f.cff) {
        dictionary = "/Subtype/OpenType";
    } else {
        dictionary = "/Length1 ";
        syntax::AppendInteger(dictionary, static_cast<long long>(program.size()));
    }
    out.Stream(program_object, dictionary, program);

    std::string cmap =
        "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
        "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    std::vector<std::pair<std::uint16_t, char32_t>> mapped;
    for (const auto& [code, glyph] : codes) {
        if (glyph != 0) mapped.emplace_back(code, characters_[glyph]);
    }
    for (std::size_t i = 0; i < mapped.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, mapped.size() - i);
        syntax::AppendInteger(cmap, static_cast<long long>(n));
        cmap += " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k) {
            cmap += '<';
            AppendHex(cmap, mapped[k].first, 4);
            cmap += "><";
            AppendUtf16Hex(cmap, mapped[k].second);
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    out.Stream(toUnicode, {}, cmap);

    if (cidToGid) {
        std::string map(2 * (static_cast<std::size_t>(codes.back().first) + 1), '\0');
        for (const auto& [code, glyph] : codes) {
            const std::uint16_t n = glyph < newGlyph.size() ? newGlyph[glyph] : 0;
            map[2 * code] = static_cast<char>(n >> 8);
            map[2 * code + 1] = static_cast<char>(n & 0xFF);
        }
        out.Stream(cidToGid, {}, map);
    }
    return true;
}

}  // namespace tp::pdf
