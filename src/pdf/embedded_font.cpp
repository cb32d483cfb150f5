#include <fcntl.h>
#include <hb-subset.h>
#include <hb.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

#include "fonts/face_p.h"
#include "fonts/hb_handles_p.h"
#include "pdf/embedded_font_p.h"
#include "pdf/syntax_p.h"

namespace tp::pdf {

namespace {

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
    // An empty string means failure, which Write turns into its message. For a subset `glyphs`
    // must be sorted and not empty, as its last entry sizes newGlyph.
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
        // Glyphs then keep their numbers, those left out become empty places, and newGlyph stays
        // empty.
        if (retainIds) flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
        hb_subset_input_set_flags(input.get(), flags);
        plan.reset(hb_subset_plan_create_or_fail(face, input.get()));
        if (!plan) return {};
        result.reset(hb_subset_plan_execute_or_fail(plan.get()));
        if (!result) return {};
        if (!retainIds) {
            const hb_map_t* map = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
            // Indexed by old id up to the highest one used: glyphs 0, 3 and 36 give 37 entries, of
            // which only those three places are set.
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
        // `count` goes in as the room in `tags` and comes back as the number filled, so it must be
        // set to 64 again for each round. A font of 70 tables comes in rounds of 64, 6 and 0.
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
    // Copied because the bytes belong to the blob, which is released on return.
    return data ? std::string(data, length) : std::string();
}

// Six capital letters naming the subset, the same for the same face and glyphs, so that equal
// documents are equal bytes.
std::string Tag(const std::string& name, const std::vector<std::uint16_t>& glyphs) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](unsigned char byte) { h = (h ^ byte) * 1099511628211ull; };
    for (const char c : name) mix(c);
    for (const std::uint16_t g : glyphs) {
        // Both bytes of the id go in; with the low one alone, glyphs 1 and 257 would count as the
        // same.
        mix(g >> 8);
        mix(g & 0xFF);
    }
    std::string tag;
    // Takes the hash as base-26 digits, lowest first: 27 would give "BBAAAA".
    for (int i = 0; i < 6; ++i, h /= 26) tag += static_cast<char>('A' + h % 26);
    return tag;
}

void AppendHex(std::string& out, char32_t value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Highest digit first, padded with zeros to the given width: 0x41 in four digits is "0041".
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// The start of a CMap over our code space: one byte 00-7F, two bytes 8000-FFFF.
std::string CMapHead(std::string_view ordering, std::string_view name, int type) {
    std::string head = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n";
    head += "/CIDSystemInfo<</Registry(Adobe)/Ordering(";
    head += ordering;
    head += ")/Supplement 0>>def\n/CMapName/";
    head += name;
    head += " def\n/CMapType ";
    head += static_cast<char>('0' + type);
    head += " def\n";
    if (type == 1) head += "/WMode 0 def\n";
    head += "2 begincodespacerange\n<00><7F>\n<8000><FFFF>\nendcodespacerange\n";
    return head;
}

// The printable ASCII characters, which one-byte codes stand for.
constexpr char32_t kAscii[] =
    U" !\"#$%&'()*+,-./"
    U"0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
// 95 characters and the closing null. Write finds a character by its distance from 0x20, so a
// missing one would shift all those after it.
static_assert(std::size(kAscii) == 0x7F - 0x20 + 1);

// The two "end"s at the close match the two "begin"s that CMapHead opens for dictionaries, so head
// and tail must change together.
constexpr std::string_view kCMapTail =
    "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";

// `entries` as blocks of at most 100 "<code> value" lines, as CMaps allow.
template <typename Entry, typename Value>
void AppendEntries(std::string& to, const std::vector<Entry>& entries, std::string_view kind,
                   Value value) {
    // 250 entries give blocks of 100, 100 and 50; no entries give no block at all.
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
        syntax::AppendInteger(to, static_cast<long long>(n));
        to += " begin";
        to += kind;
        to += '\n';
        for (std::size_t k = i; k < i + n; ++k) {
            to += '<';
            // The number of digits must agree with the code space ranges in CMapHead: <41> for one
            // byte, <8005> for two.
            AppendHex(to, entries[k].code, entries[k].code < 0x80 ? 2 : 4);
            to += "> ";
            value(to, entries[k]);
            to += '\n';
        }
        to += "end";
        to += kind;
        to += '\n';
    }
}

void AppendUtf16Hex(std::string& out, char32_t c) {
    // Characters beyond the BMP become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
    // splits into D83D and DE00.
    if (c >= 0x10000) {
        c -= 0x10000;
        AppendHex(out, 0xD800 + (c >> 10), 4);
        AppendHex(out, 0xDC00 + (c & 0x3FF), 4);
    } else {
        AppendHex(out, c, 4);
    }
}

// The glyphs the codes show, and glyph 0, which every font program keeps; sorted, each once.
std::vector<std::uint16_t> GlyphsOf(const std::vector<FontCode>& codes) {
    std::vector<std::uint16_t> glyphs{0};
    for (const FontCode& e : codes) glyphs.push_back(e.glyph);
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    return glyphs;
}

// Why the face's file cannot be read: HarfBuzz does not say; opening the file again does.
std::string UnreadableFontFile(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const int reason = fd < 0 ? errno : EIO;
    if (fd >= 0) ::close(fd);
    return "cannot read the font file " + file + ": " + std::strerror(reason);
}

// CIDs with their glyphs, in the order a reader looks them up.
using Cids = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
Cids CidsOf(const Face::Impl& f, const std::vector<std::uint16_t>& glyphs) {
    Cids cids;
    for (std::uint16_t g : glyphs) cids.emplace_back(f.Code(g), g);
    std::sort(cids.begin(), cids.end());
    return cids;
}

// The objects a font is written in besides its Type0 font, numbered in this order.
struct FontObjects {
    int descendant = 0, descriptor = 0, program = 0, encoding = 0, toUnicode = 0;
    int cidToGid = 0;  // 0: no CIDToGIDMap stream
};

FontObjects NewFontObjects(Output& out, bool cidToGidMap) {
    FontObjects objects;
    objects.descendant = out.NewObject();
    objects.descriptor = out.NewObject();
    objects.program = out.NewObject();
    objects.encoding = out.NewObject();
    objects.toUnicode = out.NewObject();
    if (cidToGidMap) objects.cidToGid = out.NewObject();
    return objects;
}

void WriteType0Font(Output& out, int object, const std::string& name, const FontObjects& objects) {
    std::string& t0 = out.BeginObject(object);
    t0 += "<</Type/Font/Subtype/Type0/BaseFont/" + name + "/Encoding ";
    syntax::AppendInteger(t0, objects.encoding);
    t0 += " 0 R/DescendantFonts[";
    syntax::AppendInteger(t0, objects.descendant);
    t0 += " 0 R]/ToUnicode ";
    syntax::AppendInteger(t0, objects.toUnicode);
    t0 += " 0 R>>";
    out.EndObject();
}

// Widths exactly as measured, so readers space text as the layout did: one run of widths for
// each run of consecutive CIDs.
void AppendWidths(std::string& cid, const Face::Impl& f, const Cids& cids) {
    const double perUnit = 1000.0 / f.unitsPerEm;
    cid += "/W[";
    for (std::size_t i = 0; i < cids.size();) {
        syntax::AppendInteger(cid, cids[i].first);
        cid += '[';
        std::size_t j = i;
        do {
            if (j > i) cid += ' ';
            syntax::AppendNumber(cid, f.AdvanceUnits(cids[j].second) * perUnit);
            ++j;
        } while (j < cids.size() && cids[j].first == cids[j - 1].first + 1);
        cid += ']';
        i = j;
    }
    cid += ']';
}

void WriteCidFont(Output& out, const Face::Impl& f, const std::string& name,
                  const FontObjects& objects, const Cids& cids) {
    std::string& cid = out.BeginObject(objects.descendant);
    cid += f.cff ? "<</Type/Font/Subtype/CIDFontType0" : "<</Type/Font/Subtype/CIDFontType2";
    cid += "/BaseFont/" + name;
    cid += "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ";
    syntax::AppendInteger(cid, objects.descriptor);
    cid += " 0 R";
    if (!f.cff) {
        if (objects.cidToGid) {
            cid += "/CIDToGIDMap ";
            syntax::AppendInteger(cid, objects.cidToGid);
            cid += " 0 R";
        } else {
            cid += "/CIDToGIDMap/Identity";
        }
    }
    AppendWidths(cid, f, cids);
    cid += ">>";
    out.EndObject();
}

void WriteDescriptor(Output& out, const Face::Impl& f, const std::string& name,
                     const FontObjects& objects) {
    const double perUnit = 1000.0 / f.unitsPerEm;
    std::string& d = out.BeginObject(objects.descriptor);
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
    syntax::AppendInteger(d, objects.program);
    d += " 0 R>>";
    out.EndObject();
}

void WriteProgram(Output& out, const Face::Impl& f, int object, const std::string& program) {
    std::string dictionary;
    if (f.cidKeyed) {
        dictionary = "/Subtype/CIDFontType0C";
    } else if (f.cff) {
        dictionary = "/Subtype/OpenType";
    } else {
        dictionary = "/Length1 ";
        syntax::AppendInteger(dictionary, static_cast<long long>(program.size()));
    }
    out.Stream(object, dictionary, program);
}

// The embedded CMap that leads each code to its CID.
void WriteEncoding(Output& out, const Face::Impl& f, int object, const std::string& name,
                   const std::vector<FontCode>& codes) {
    const std::string cmapName = "TP-" + name;
    std::string encodingCMap = CMapHead("Identity", cmapName, 1);
    AppendEntries(encodingCMap, codes, "cidchar", [&](std::string& to, const FontCode& e) {
        syntax::AppendInteger(to, f.Code(e.glyph));
    });
    encodingCMap += kCMapTail;
    out.Stream(object,
               "/Type/CMap/CMapName/" + cmapName +
                   "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/WMode 0",
               encodingCMap);
}

// The CMap that leads each code back to the characters it stands for, so the text can be copied
// and searched.
void WriteToUnicode(Output& out, int object, const std::vector<FontCode>& codes,
                    bool everyCodeReads) {
    // A glyph that stands for no character of its own (the second glyph of a cluster) reads as
    // nothing: the cluster's first glyph gives back all of its characters. Where every code must
    // read as some character, it reads as a zero-width space.
    static constexpr char32_t kNothing = 0x200B;
    std::vector<FontCode> readable;
    for (const FontCode& e : codes) {
        if (!e.characters.empty()) {
            readable.push_back(e);
        } else if (everyCodeReads) {
            readable.push_back({e.code, e.glyph, {&kNothing, 1}});
        }
    }
    std::string unicodeCMap = CMapHead("UCS", "Adobe-Identity-UCS", 2);
    AppendEntries(unicodeCMap, readable, "bfchar", [](std::string& to, const FontCode& e) {
        to += '<';
        for (const char32_t c : e.characters) AppendUtf16Hex(to, c);
        to += '>';
    });
    unicodeCMap += kCMapTail;
    out.Stream(object, {}, unicodeCMap);
}

// A TrueType subset's new glyph id for each CID, two bytes a CID.
void WriteCidToGidMap(Output& out, int object, const Cids& cids,
                      const std::vector<std::uint16_t>& newGlyph) {
    std::string map(2 * (static_cast<std::size_t>(cids.back().first) + 1), '\0');
    for (const auto& [code, glyph] : cids) {
        const std::uint16_t n = glyph < newGlyph.size() ? newGlyph[glyph] : 0;
        map[2 * code] = static_cast<char>(n >> 8);
        map[2 * code + 1] = static_cast<char>(n & 0xFF);
    }
    out.Stream(object, {}, map);
}

}  // namespace

EmbeddedFont::EmbeddedFont(const Face& face, int number)
    : face_(face), number_(number), codes_(std::max(face.GlyphCount(), 1), 0) {}

std::vector<FontCode> EmbeddedFont::Codes() const {
    std::vector<FontCode> codes;
    for (char32_t c = 0x20; c < 0x7F; ++c) {
        if (ascii_[c]) {
            codes.push_back({static_cast<std::uint16_t>(c), ascii_[c], {&kAscii[c - 0x20], 1}});
        }
    }
    for (std::size_t k = 0; k < wide_.size(); ++k) {
        const Wide& w = wide_[k];
        codes.push_back({static_cast<std::uint16_t>(0x8000 + k), w.glyph,
                         w.cluster ? std::u32string_view(clusterTexts_[w.cluster - 1])
                                   : std::u32string_view(&w.character, 1)});
    }
    return codes;
}

bool EmbeddedFont::Write(Output& out, bool subset, bool everyCodeReads, std::string& error) const {
    const Face::Impl& f = face_.impl();
    const std::vector<FontCode> codes = Codes();
    const std::vector<std::uint16_t> glyphs = GlyphsOf(codes);

    hb_face_t* face = f.HarfBuzzFace();
    if (!face) {
        error = UnreadableFontFile(f.file);
        return false;
    }
    std::vector<std::uint16_t> newGlyph;
    const bool retainIds = f.cff && !f.cidKeyed;
    const std::string program = Program(face, glyphs, subset, retainIds, f.cidKeyed, newGlyph);
    if (program.empty()) {
        error = "cannot embed the font " + f.postScriptName + " from " + f.file;
        return false;
    }
    const Cids cids = CidsOf(f, glyphs);
    const std::string name = (subset ? Tag(f.postScriptName, glyphs) + "+" : "") + f.postScriptName;
    const FontObjects objects = NewFontObjects(out, !f.cff && !newGlyph.empty());

    WriteType0Font(out, object, name, objects);
    WriteCidFont(out, f, name, objects, cids);
    WriteDescriptor(out, f, name, objects);
    WriteProgram(out, f, objects.program, program);
    WriteEncoding(out, f, objects.encoding, name, codes);
    WriteToUnicode(out, objects.toUnicode, codes, everyCodeReads);
    if (objects.cidToGid) WriteCidToGidMap(out, objects.cidToGid, cids, newGlyph);
    return true;
}

}  // namespace tp::pdf
