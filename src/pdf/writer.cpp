#include "pdf/writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "core/text.h"
#include "fonts/face_p.h"
#include "pdf/color_profile_p.h"
#include "pdf/embedded_font_p.h"
#include "pdf/metadata_p.h"
#include "pdf/output_p.h"
#include "pdf/structure_tree_p.h"
#include "pdf/syntax_p.h"
#include "pdf/web_address_p.h"

namespace tp::pdf {

namespace {

constexpr double kMinPagePt = 1, kMaxPagePt = 14400;
constexpr std::u32string_view kPagesPlaceholder = U"{pages}";

// What AppendNumber writes for `v`, so positions written as differences stay exact. Kept inline:
// every piece of text takes several.
[[gnu::always_inline]] inline double Rounded(double v) {
    if (!std::isfinite(v)) return 0;
    return std::llround(std::clamp(v, -1e12, 1e12) * 1000.0) / 1000.0;
}

// "0.502 " for every colour byte, made once.
const std::array<std::string, 256>& ColorComponents() {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int i = 0; i < 256; ++i) {
            syntax::AppendNumber(t[i], i / 255.0);
            t[i] += ' ';
        }
        return t;
    }();
    return table;
}

// Two independent 64-bit hashes of an image's content: images are deduplicated without being
// kept, and a false match needs a collision of both.
struct ImageKey {
    std::uint64_t a, b;
    friend bool operator==(const ImageKey&, const ImageKey&) = default;
};
struct ImageKeyHash {
    // One half is enough to pick a bucket; equality still compares both.
    std::size_t operator()(const ImageKey& k) const { return k.a; }
};

ImageKey HashImage(const Image& image) {
    std::uint64_t a = 0x9E3779B97F4A7C15ull, b = 0xC2B2AE3D27D4EB4Full;
    auto word = [&](std::uint64_t w) {
        a = (a ^ w) * 0xFF51AFD7ED558CCDull;
        a ^= a >> 32;
        b = (b + w) * 0x100000001B3ull;
        b ^= b >> 29;
        b = b * 0xC4CEB9FE1A85EC53ull;
    };
    auto bytes = [&](const std::vector<std::uint8_t>& v) {
        // The length goes in first because the tail is padded with zeros: {1} and {1, 0} give the
        // same tail word and differ only here. It also marks where the pixels end and the alpha
        // begins.
        word(v.size());
        std::size_t i = 0;
        for (; i + 8 <= v.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, v.data() + i, 8);
            word(w);
        }
        std::uint64_t tail = 0;
        if (i < v.size()) std::memcpy(&tail, v.data() + i, v.size() - i);
        word(tail);
    };
    // The dimensions are part of the key, as a 2x3 and a 3x2 image can have the same bytes.
    word(static_cast<std::uint64_t>(image.width) << 32 | static_cast<std::uint32_t>(image.height));
    word(image.gray);
    bytes(image.pixels);
    bytes(image.alpha);
    return {a, b};
}

std::string_view Bytes(const std::vector<std::uint8_t>& v) {
    return {reinterpret_cast<const char*>(v.data()), v.size()};
}

ElementProperties ElementOf(StructureType type, std::string alt = {}) {
    ElementProperties properties;
    properties.type = type;
    properties.alt = std::move(alt);
    return properties;
}

std::string Utf8Of(std::u32string_view text) {
    std::string utf8;
    for (char32_t c : text) AppendUtf8(utf8, c > 0x10FFFF ? U'\uFFFD' : c);
    return utf8;
}

void AppendReference(std::string& to, int object) {
    syntax::AppendInteger(to, object);
    to += " 0 R";
}

// The marked-content tag and properties of page furniture.
const char* ArtifactProperties(Artifact kind) {
    switch (kind) {
        case Artifact::Header:
            return "/Artifact<</Type/Pagination/Subtype/Header>>BDC\n";
        case Artifact::Footer:
            return "/Artifact<</Type/Pagination/Subtype/Footer>>BDC\n";
        case Artifact::Page:
            return "/Artifact<</Type/Page>>BDC\n";
        case Artifact::Layout:
            break;
    }
    return "/Artifact<</Type/Layout>>BDC\n";
}

// Sixteen bytes that name the document: the same for the same document, different for another.
std::string DocumentId(const std::vector<std::string_view>& parts, std::uint64_t a,
                       std::uint64_t b) {
    std::uint64_t h1 = 0x9E3779B97F4A7C15ull ^ a, h2 = 0xC2B2AE3D27D4EB4Full ^ b;
    for (std::string_view part : parts) {
        for (const char c : part) {
            h1 = (h1 ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
            h2 = (h2 + static_cast<unsigned char>(c)) * 0xFF51AFD7ED558CCDull;
            h2 ^= h2 >> 29;
        }
        h1 ^= 0xFF;
    }
    std::string id;
    for (std::uint64_t h : {h1, h2})
        for (int i = 0; i < 8; ++i) id += static_cast<char>(h >> (56 - 8 * i));
    return id;
}

}  // namespace

struct TP_HIDDEN Writer::Impl {
    // The parts of the PDF graphics state the writer tracks, so that unchanged settings are not
    // written again; saved and restored with q and Q.
    struct State {
        Rgb fill, stroke;          // as the content stream has set them
        Rgb wantFill, wantStroke;  // as the caller has asked for shapes
        double lineWidth = 1;
        const EmbeddedFont* font = nullptr;
        double fontSize = -1;
        double horizontalScale = 100;
        bool transformed = false;  // a Concat since the page began: links are not placed
    };
    // Text whose content is settled only at Close, drawn through a form XObject that pages can
    // name beforehand. The scale is a fraction (1 is normal width) and the anchor is the share of
    // the width that lies left of the drawing point. The face is not owned and must live until
    // Close has laid the text out.
    struct Deferred {
        const Face* face;
        double size, horizontalScale, anchor;
        std::u32string text;
        Rgb color;
        int object;
    };

    Impl(std::unique_ptr<Sink> sink, std::string title, std::string creator, WriterOptions o)
        : out(std::move(sink), o.compress, o.standards.accessible),
          options(std::move(o)),
          title(std::move(title)),
          creator(std::move(creator)) {
        catalog = out.NewObject();
        pagesRoot = out.NewObject();
        resources = out.NewObject();
        info = out.NewObject();
        content.reserve(64 * 1024);
        if (options.standards.accessible) tree = std::make_unique<StructureTree>(out);
        if (options.standards.archival) {
            // Read now: a document that cannot be made archival fails before its first page.
            std::optional<std::string> profile = ReadSrgbProfile(options.colorProfile, error);
            if (profile) colorProfile = std::move(*profile);
        }
    }

    Output out;
    WriterOptions options;
    std::string title, creator, error;
    int catalog, pagesRoot, resources, info;
    std::vector<int> pageObjects;
    bool inPage = false, closed = false, closeResult = false;
    double pageWidth = 0, pageHeight = 0;
    int pageObject = 0;  // the open page's, given when it begins

    // Structure: the tree of an accessible document, and the marked-content sequence open on
    // the page.
    enum class Marked : std::uint8_t { None, Content, Artifact };
    std::unique_ptr<StructureTree> tree;
    Marked marked = Marked::None;
    std::size_t markedDepth = 0;  // the saved states when it began
    int markedKey = 0;
    StructureType markedType = StructureType::P;
    Artifact markedArtifact = Artifact::Layout;
    bool markedInText = false;     // begun inside the text object open
    bool markedAnonymous = false;  // an element of its own, finished when the sequence ends
    int lastTextKey = 0;           // the element the last text was drawn in
    bool lastTextEndsBlank = true;

    // Navigation.
    struct OutlineEntry {
        std::string title;
        int level;
        int page;
        double top;  // points from the page's bottom
    };
    std::vector<OutlineEntry> outlines;
    std::vector<std::pair<int, int>> pageLabels;  // the page where a run of numbers begins
    int pageNumber = 0, lastPageNumber = 0;
    std::vector<int> pageAnnotations;
    struct Attached {
        std::string name;
        int spec;
    };
    std::vector<Attached> attached;
    std::string colorProfile;
    std::string content;
    State state;
    std::vector<State> saved;
    bool inText = false, textPositioned = false;
    double lineX = 0, lineY = 0;  // where the text line matrix stands

    // Owned through pointers so that a font's address stays the same while the vector grows:
    // fontOf, lastFont and every State hold plain pointers to them.
    std::vector<std::unique_ptr<EmbeddedFont>> fonts;
    // The font that takes new glyphs of each face. A face may have several fonts in the list
    // above, and the earlier ones stay there because text already written uses them.
    std::unordered_map<const Face*, EmbeddedFont*> fontOf;
    const Face* lastFace = nullptr;
    EmbeddedFont* lastFont = nullptr;
    // The result of the latest layout, reused to spare allocations. The Show methods read it, so
    // no other layout may come between filling it and showing it.
    std::vector<PlacedGlyph> placed;

    // Maps to an index in imageObjects, which is also the number AddImage hands out.
    std::unordered_map<ImageKey, int, ImageKeyHash> imageByKey;
    std::vector<int> imageObjects;
    std::vector<Deferred> deferred;
    std::unordered_map<std::uint64_t, int> deferredByKey;  // by a hash of the text and font

    void Number(double v) {
        syntax::AppendNumber(content, v);
        content += ' ';
    }
    void Op(const char* op) {
        content += op;
        content += '\n';
    }
    void EndText() {
        if (!inText) return;
        // A marked-content sequence begun inside the text object ends with it and goes on
        // outside it.
        const bool carry = marked != Marked::None && markedInText;
        if (carry) content += "EMC\n";
        content += "ET\n";
        inText = false;
        if (!carry) return;
        markedInText = false;
        if (marked == Marked::Artifact) {
            content += ArtifactProperties(markedArtifact);
            return;
        }
        const int mcid = tree->Mark(markedKey);
        if (mcid < 0) {
            marked = Marked::None;
            return;
        }
        AppendContentMark(mcid);
    }
    // Path and state operators stand outside text objects.
    bool Graphics() {
        if (!inPage) return false;
        EndText();
        return true;
    }
    static void AppendColor(std::string& to, Rgb c, const char* op) {
        const auto& table = ColorComponents();
        to += table[c.r];
        to += table[c.g];
        to += table[c.b];
        to += op;
        to += '\n';
    }
    void UseFill(Rgb c) {
        if (state.fill == c) return;
        AppendColor(content, c, "rg");
        state.fill = c;
    }
    void UseStroke(Rgb c) {
        if (state.stroke == c) return;
        AppendColor(content, c, "RG");
        state.stroke = c;
    }

    // Consecutive pieces of text mostly share a face, so the last answer is kept and the map is
    // searched only when the face changes.
    EmbeddedFont* FontFor(const Face* face) {
        if (face == lastFace) return lastFont;
        auto& font = fontOf[face];
        if (!font) font = NewFont(face);
        lastFace = face;
        lastFont = font;
        return font;
    }
    // A font for `face`, also when the face's font has run out of codes.
    EmbeddedFont* NewFont(const Face* face) {
        // Numbers start at 1 and become the names /F1, /F2 and so on. The caller must store the
        // result in fontOf; only the one-entry cache is refreshed here, since otherwise FontFor
        // would go on returning the full font.
        fonts.push_back(std::make_unique<EmbeddedFont>(*face, static_cast<int>(fonts.size()) + 1));
        if (face == lastFace) lastFont = fonts.back().get();
        return fonts.back().get();
    }
    // The state comes in as a parameter because a form has its own, apart from the page's. Callers
    // pass sizes already rounded to thousandths, so equal sizes here are equal in the output too.
    static void SelectFont(std::string& to, State& s, const EmbeddedFont* font, double size) {
        if (font == s.font && size == s.fontSize) return;
        to += "/F";
        syntax::AppendInteger(to, font->number());
        to += ' ';
        syntax::AppendNumber(to, size);
        to += " Tf\n";
        s.font = font;
        s.fontSize = size;
    }

    // Shows `placed` (laid out from `text`) in runs of one face each, continuing where the text
    // matrix stands; `s` is the text state of the stream written to.
    void ShowRuns(std::string& to, State& s, std::u32string_view text, double size) {
        const bool skipNotdef = Standard();
        for (std::size_t i = 0; i < placed.size();) {
            const Face* face = placed[i].face;
            EmbeddedFont* font = FontFor(face);
            SelectFont(to, s, font, size);
            // Each glyph takes at most four bytes; the run is written in place and trimmed.
            std::size_t used = to.size();
            auto open = [&] {
                to.resize(used + 1 + 4 * (placed.size() - i) + 8);
                to[used++] = '(';
            };
            open();
            for (; i < placed.size() && placed[i].face == face; ++i) {
                const PlacedGlyph& g = placed[i];
                if (g.glyph == 0 && skipNotdef) [[unlikely]] {
                    used = SkipGlyph(to, used, g.advance);
                    open();
                    continue;
                }
                char32_t c = text[g.index];
                if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;  // not a character
                if (!font->CanShow(g.glyph, c)) {
                    to.resize(used);
                    to += ")Tj\n";
                    font = fontOf[face] = NewFont(face);
                    SelectFont(to, s, font, size);
                    used = to.size();
                    open();
                }
                used = font->Show(to.data() + used, g.glyph, c) - to.data();
            }
            to.resize(used);
            to += ")Tj\n";
        }
    }

    // A character no font has, in a document of a standard: its box is left out and its place
    // kept; the run's string ends at `used` and goes on after. Returns where it goes on.
    [[gnu::noinline]] static std::size_t SkipGlyph(std::string& to, std::size_t used,
                                                   double advance) {
        to.resize(used);
        to += ")Tj\n[";
        syntax::AppendNumber(to, -advance * 1000);
        to += "]TJ\n";
        return to.size();
    }

    // Shows `placed` when it was shaped: glyphs stand for clusters of `text`, may sit off the
    // pen's position and advance by other amounts than their widths in the font, so each run is
    // a TJ array whose numbers move the pen to where the layout put the next glyph, and marks
    // above or below their letters are raised by the text rise.
    void ShowShapedRuns(std::string& to, State& s, std::u32string_view text, double size) {
        std::u32string cluster;
        for (std::size_t i = 0; i < placed.size();) {
            const Face* face = placed[i].face;
            EmbeddedFont* font = FontFor(face);
            SelectFont(to, s, font, size);
            to += '[';
            bool inString = false;
            double rise = 0;
            double move = 0;  // thousandths of an em the pen goes back before the next glyph
            auto closeString = [&] {
                if (inString) to += ')';
                inString = false;
            };
            auto closeArray = [&] {
                closeString();
                if (Rounded(move) != 0) syntax::AppendNumber(to, Rounded(move));
                move = 0;
                to += "]TJ\n";
            };
            for (; i < placed.size() && placed[i].face == face; ++i) {
                const PlacedGlyph& g = placed[i];
                if (g.glyph == 0 && Standard()) {
                    move -= g.advance * 1000.0;
                    continue;
                }
                cluster.clear();
                for (std::uint32_t k = g.index; k < g.index + g.length && k < text.size(); ++k) {
                    const char32_t c = text[k];
                    cluster += c > 0x10FFFF || (c >= 0xD800 && c < 0xE000) ? U'\uFFFD' : c;
                }
                // Readers share a glyph's characters out over its width from the left and read
                // a right-to-left word from the right: a right-to-left ligature's characters are
                // given from the left too, so that the word reads back in its own order.
                if (g.rightToLeft) std::reverse(cluster.begin(), cluster.end());
                const double wantRise = Rounded(g.yOffset * size);
                const bool newFont = !font->CanShow(g.glyph, cluster);
                if (wantRise != rise || newFont) {
                    closeArray();
                    if (newFont) {
                        font = fontOf[face] = NewFont(face);
                        SelectFont(to, s, font, size);
                    }
                    if (wantRise != rise) {
                        syntax::AppendNumber(to, wantRise);
                        to += " Ts\n";
                        rise = wantRise;
                    }
                    to += '[';
                }
                move -= g.xOffset * 1000.0;
                if (Rounded(move) != 0) {
                    closeString();
                    syntax::AppendNumber(to, Rounded(move));
                }
                if (!inString) to += '(';
                inString = true;
                char code[8];
                to.append(code, font->Show(code, g.glyph, cluster));
                move = (g.xOffset + face->Advance(g.glyph) - g.advance) * 1000.0;
            }
            closeArray();
            if (rise != 0) to += "0 Ts\n";
        }
    }
    void Show(std::string& to, State& s, std::u32string_view text, double size, bool shaped) {
        if (shaped) {
            ShowShapedRuns(to, s, text, size);
        } else {
            ShowRuns(to, s, text, size);
        }
    }

    // --- marked content ---

    // What is painted while nothing is marked: a text is a paragraph of its own, anything else
    // layout furniture, so that no content of an accessible document is left outside both.
    void Painting(bool text) {
        if (!tree || marked != Marked::None) return;
        if (text) {
            BeginContentOf(0);
        } else {
            BeginArtifactOf(Artifact::Layout);
        }
    }
    // Marked content nests with text objects: a sequence begun inside one ends inside it (a
    // text object that ends first ends the sequence and begins it again after), one begun
    // outside ends outside. Texts of one line that belong to different cells thus stay in one
    // text object.
    void BeginContentOf(int key) {
        EndMarkedContent(true);
        StructureType type = StructureType::P;
        int mcid = key == 0 ? -1 : tree->Mark(key, &type);
        markedAnonymous = mcid < 0;
        if (markedAnonymous) {
            key = tree->Anonymous(0, {});
            mcid = tree->Mark(key, &type);
        }
        marked = Marked::Content;
        markedKey = key;
        markedType = type;
        markedDepth = saved.size();
        markedInText = inText;
        AppendContentMark(mcid);
    }
    void AppendContentMark(int mcid) {
        content += '/';
        content += StructureTypeName(markedType);
        content += "<</MCID ";
        syntax::AppendInteger(content, mcid);
        content += ">>BDC\n";
    }
    void BeginArtifactOf(Artifact kind) {
        EndMarkedContent(true);
        marked = Marked::Artifact;
        markedArtifact = kind;
        markedDepth = saved.size();
        markedInText = inText;
        content += ArtifactProperties(kind);
    }
    // Ends the sequence open; `finish` writes an element of the writer's own with it.
    void EndMarkedContent(bool finish) {
        if (marked == Marked::None) return;
        if (!markedInText) EndText();
        content += "EMC\n";
        if (marked == Marked::Content && markedAnonymous && finish) tree->Finish(markedKey);
        marked = Marked::None;
    }

    // --- text ---

    // One run of text, as Text draws it; `laidOut` tells that `placed` holds its layout.
    // Kept inline: it is the body of every text drawn.
    [[gnu::always_inline]] inline void TextRun(double x, double baseline, const Face& face,
                                               double sizePt, double horizontalScale,
                                               std::u32string_view text, Rgb color, bool laidOut,
                                               bool shaped) {
        if (!laidOut) shaped = FontLibrary::Instance().Layout(face, text, placed);
        if (!inText) {
            content += "BT\n";
            inText = true;
            textPositioned = false;
        }
        UseFill(color);
        const double scale = Rounded(horizontalScale * 100);
        if (scale != state.horizontalScale) {
            Number(scale);
            Op("Tz");
            state.horizontalScale = scale;
        }
        if (!textPositioned) {
            lineX = Rounded(x);
            lineY = Rounded(baseline);
            content += "1 0 0 -1 ";
            Number(lineX);
            Number(lineY);
            Op("Tm");
            textPositioned = true;
        } else {
            // Td moves from the start of the previous line; the text matrix's flip turns down
            // into up.
            const double dx = Rounded(x - lineX), dy = Rounded(lineY - baseline);
            Number(dx);
            Number(dy);
            Op("Td");
            lineX += dx;
            lineY -= dy;
        }
        // Shaped glyphs stand in visual order and for clusters of characters: readers of the
        // structure are given the characters as written.
        const bool actualText = tree && shaped && marked == Marked::Content;
        if (actualText) {
            content += "/Span<</ActualText";
            syntax::AppendTextString(content, Utf8Of(text));
            content += ">>BDC\n";
        }
        Show(content, state, text, Rounded(sizePt), shaped);
        if (actualText) content += "EMC\n";
    }

    // A text holding web addresses: each becomes a link over its glyphs and, when the text
    // belongs to an element and is laid out character by character, a Link element of that
    // element holding the address's own glyphs.
    void TextWithLinks(double x, double baseline, const Face& face, double sizePt,
                       double horizontalScale, std::u32string_view text, Rgb color,
                       const std::vector<WebAddress>& addresses) {
        const bool shaped = FontLibrary::Instance().Layout(face, text, placed);
        const double unit = sizePt * horizontalScale;
        // Where each glyph's pen position lies, and the span of each character's glyphs.
        std::vector<double> from(text.size() + 1, -1), to(text.size() + 1, -1);
        double pen = 0;
        for (const PlacedGlyph& g : placed) {
            const double left = x + pen * unit, right = x + (pen + g.advance) * unit;
            for (std::uint32_t k = g.index;
                 k < g.index + std::max<std::uint32_t>(1, g.length) && k < text.size(); ++k) {
                from[k] = from[k] < 0 ? left : std::min(from[k], left);
                to[k] = std::max(to[k], right);
            }
            pen += g.advance;
        }
        auto box = [&](const WebAddress& a) {
            double left = 1e12, right = -1e12;
            for (std::size_t k = a.begin; k < a.end; ++k) {
                if (from[k] < 0) continue;
                left = std::min(left, from[k]);
                right = std::max(right, to[k]);
            }
            return std::array<double, 4>{left, baseline - face.Ascent() * sizePt, right,
                                         baseline + face.Descent() * sizePt};
        };
        const bool split = tree && !shaped && marked == Marked::Content;
        if (!split) {
            TextRun(x, baseline, face, sizePt, horizontalScale, text, color, true, shaped);
            for (const WebAddress& a : addresses) {
                const auto b = box(a);
                if (b[2] > b[0]) Link(b, a.uri);
            }
            return;
        }
        const int outer = markedKey;
        const bool outerAnonymous = markedAnonymous;
        auto at = [&](std::size_t k) { return k < text.size() && from[k] >= 0 ? from[k] : x; };
        std::size_t done = 0;
        for (const WebAddress& a : addresses) {
            if (a.begin > done) {
                TextRun(at(done), baseline, face, sizePt, horizontalScale,
                        text.substr(done, a.begin - done), color, false, false);
            }
            const int link = tree->Anonymous(outer, ElementOf(StructureType::Link));
            EndMarkedContent(false);
            BeginContentOf(link);
            markedAnonymous = false;
            TextRun(at(a.begin), baseline, face, sizePt, horizontalScale,
                    text.substr(a.begin, a.end - a.begin), color, false, false);
            const auto b = box(a);
            if (b[2] > b[0]) Annotation(b, a.uri, link);
            EndMarkedContent(false);
            tree->Finish(link);
            BeginContentOf(outer);
            markedAnonymous = outerAnonymous;
            done = a.end;
        }
        if (done < text.size()) {
            TextRun(at(done), baseline, face, sizePt, horizontalScale, text.substr(done), color,
                    false, false);
        }
    }

    // --- links ---

    // A link annotation on the page over `box` (x0 y0 x1 y1, points from the top-left corner),
    // part of element `key` of the structure.
    void Annotation(const std::array<double, 4>& box, const std::string& uri, int key) {
        const int object = out.NewObject();
        std::string& a = out.BeginPacked(object);
        a += "<</Type/Annot/Subtype/Link/Rect[";
        for (const double v : {box[0], pageHeight - box[3], box[2], pageHeight - box[1]}) {
            syntax::AppendNumber(a, v);
            a += ' ';
        }
        a += "]/Border[0 0 0]/F 4/P ";
        AppendReference(a, pageObject);
        a += "/A<</S/URI/URI";
        syntax::AppendLiteral(a, uri);
        a += ">>/Contents";
        syntax::AppendTextString(a, uri);
        if (tree) {
            const int parentKey = tree->Annotation(key, object);
            if (parentKey >= 0) {
                a += "/StructParent ";
                syntax::AppendInteger(a, parentKey);
            }
        }
        a += ">>";
        out.EndPacked();
        pageAnnotations.push_back(object);
    }
    // A link of its own: in an accessible document, a Link element of the element drawn in (or
    // of the document) that holds the annotation.
    void Link(const std::array<double, 4>& box, const std::string& uri) {
        if (!tree) {
            Annotation(box, uri, 0);
            return;
        }
        const int parent = marked == Marked::Content ? markedKey : 0;
        const int link = tree->Anonymous(parent, ElementOf(StructureType::Link, uri));
        Annotation(box, uri, link);
        tree->Finish(link);
    }

    // --- what the document says about itself ---

    Metadata MetadataOf() const {
        Metadata m;
        m.title = CleanText(title);
        m.author = CleanText(options.author);
        m.subject = CleanText(options.subject);
        m.keywords = CleanText(options.keywords);
        m.language = Language();
        m.creator = CleanText(creator);
        m.producer = "tagprint";
        m.created = DocumentTime(options.created);
        if (options.standards.archival) m.archivalPart = attached.empty() ? 2 : 3;
        m.accessible = options.standards.accessible;
        return m;
    }
    std::string Language() const {
        const std::string given = Trim(options.language);
        if (IsLanguageTag(given)) return given;
        return options.standards.accessible ? DefaultLanguage() : std::string();
    }
    bool Standard() const { return options.standards.archival || options.standards.accessible; }

    // The outline's objects; 0 when there are no entries.
    int WriteOutlines() {
        if (outlines.empty()) return 0;
        const std::size_t n = outlines.size();
        const int root = out.NewObject();
        std::vector<int> object(n), parent(n, -1), first(n, -1), last(n, -1), next(n, -1),
            prev(n, -1), count(n, 0);
        for (std::size_t i = 0; i < n; ++i) object[i] = out.NewObject();
        // Each entry nests under the nearest entry before it of a lower level.
        std::vector<int> open;  // the entries a new one may nest under, outermost first
        int rootFirst = -1, rootLast = -1;
        for (std::size_t i = 0; i < n; ++i) {
            while (!open.empty() && outlines[open.back()].level >= outlines[i].level)
                open.pop_back();
            const int up = open.empty() ? -1 : open.back();
            parent[i] = up;
            int& lastOf = up < 0 ? rootLast : last[up];
            if (lastOf >= 0) {
                next[lastOf] = static_cast<int>(i);
                prev[i] = lastOf;
            } else if (up < 0) {
                rootFirst = static_cast<int>(i);
            } else {
                first[up] = static_cast<int>(i);
            }
            lastOf = static_cast<int>(i);
            for (int a = up; a >= 0; a = parent[a]) ++count[a];
            open.push_back(static_cast<int>(i));
        }
        for (std::size_t i = 0; i < n; ++i) {
            const OutlineEntry& e = outlines[i];
            std::string& d = out.BeginPacked(object[i]);
            d += "<</Title";
            syntax::AppendTextString(d, e.title);
            d += "/Parent ";
            AppendReference(d, parent[i] < 0 ? root : object[parent[i]]);
            for (auto [key, other] :
                 {std::pair{"/Prev ", prev[i]}, std::pair{"/Next ", next[i]},
                  std::pair{"/First ", first[i]}, std::pair{"/Last ", last[i]}}) {
                if (other < 0) continue;
                d += key;
                AppendReference(d, object[other]);
            }
            if (count[i]) {
                d += "/Count ";
                syntax::AppendInteger(d, count[i]);
            }
            d += "/Dest[";
            AppendReference(d, e.page);
            d += "/XYZ 0 ";
            syntax::AppendNumber(d, e.top);
            d += " null]>>";
            out.EndPacked();
        }
        std::string& r = out.BeginObject(root);
        r += "<</Type/Outlines/First ";
        AppendReference(r, object[rootFirst]);
        r += "/Last ";
        AppendReference(r, object[rootLast]);
        r += "/Count ";
        syntax::AppendInteger(r, static_cast<long long>(n));
        r += ">>";
        out.EndObject();
        return root;
    }

    // The catalog's entries of an archival or accessible document besides its pages.
    void AppendStandardEntries(std::string& c, int metadata, int structure, int intent) {
        if (metadata) {
            c += "/Metadata ";
            AppendReference(c, metadata);
        }
        if (intent) {
            c += "/OutputIntents[<</Type/OutputIntent/S/GTS_PDFA1"
                 "/OutputConditionIdentifier(sRGB IEC61966-2.1)/RegistryName(http://www.color.org)"
                 "/Info(sRGB IEC61966-2.1)/DestOutputProfile ";
            AppendReference(c, intent);
            c += ">>]";
        }
        if (structure) {
            c += "/MarkInfo<</Marked true>>/StructTreeRoot ";
            AppendReference(c, structure);
            c += "/ViewerPreferences<</DisplayDocTitle true>>";
        }
        const std::string language = Language();
        if (!language.empty()) {
            c += "/Lang";
            syntax::AppendLiteral(c, language);
        }
    }

    void AppendPageLabels(std::string& c) {
        if (pageLabels.empty() && !Standard()) return;
        if (pageLabels.empty() || pageLabels.front().first != 0)
            pageLabels.insert(pageLabels.begin(), {0, 1});
        c += "/PageLabels<</Nums[";
        for (std::size_t i = 0; i < pageLabels.size(); ++i) {
            if (i) c += ' ';
            syntax::AppendInteger(c, pageLabels[i].first);
            c += "<</S/D";
            if (pageLabels[i].second != 1) {
                c += "/St ";
                syntax::AppendInteger(c, pageLabels[i].second);
            }
            c += ">>";
        }
        c += "]>>";
    }

    void AppendAttachments(std::string& c) {
        if (attached.empty()) return;
        std::vector<Attached> sorted = attached;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Attached& a, const Attached& b) { return a.name < b.name; });
        c += "/Names<</EmbeddedFiles<</Names[";
        for (const Attached& a : sorted) {
            syntax::AppendTextString(c, a.name);
            c += ' ';
            AppendReference(c, a.spec);
        }
        c += "]>>>>/AF[";
        for (const Attached& a : attached) {
            AppendReference(c, a.spec);
            c += ' ';
        }
        c += ']';
    }

    void WriteImage(const Image& image, int object) {
        // The alpha channel becomes a grey image of its own, written first so that the main image
        // can name it. Zero can stand for "no mask" because object 0 is never a usable object in a
        // PDF.
        int mask = 0;
        if (!image.alpha.empty()) {
            mask = out.NewObject();
            std::string dictionary = "/Type/XObject/Subtype/Image/Width ";
            syntax::AppendInteger(dictionary, image.width);
            dictionary += "/Height ";
            syntax::AppendInteger(dictionary, image.height);
            dictionary += "/ColorSpace/DeviceGray/BitsPerComponent 8";
            out.Stream(mask, dictionary, Bytes(image.alpha));
        }
        std::string dictionary = "/Type/XObject/Subtype/Image/Width ";
        syntax::AppendInteger(dictionary, image.width);
        dictionary += "/Height ";
        syntax::AppendInteger(dictionary, image.height);
        dictionary += image.gray ? "/ColorSpace/DeviceGray" : "/ColorSpace/DeviceRGB";
        dictionary += "/BitsPerComponent 8";
        if (mask) {
            dictionary += "/SMask ";
            syntax::AppendInteger(dictionary, mask);
            dictionary += " 0 R";
        }
        out.Stream(object, dictionary, Bytes(image.pixels));
    }

    void WriteDeferred(const Deferred& d, const std::u32string& count) {
        // Works on a copy, and the search resumes after the inserted digits. With 12 pages,
        // "1/{pages}" becomes "1/12"; only then is the text laid out, as its width depends on the
        // count.
        std::u32string text = d.text;
        for (std::size_t at = text.find(kPagesPlaceholder); at != std::u32string::npos;
             at = text.find(kPagesPlaceholder, at + count.size())) {
            text.replace(at, kPagesPlaceholder.size(), count);
        }
        const bool shaped = FontLibrary::Instance().Layout(*d.face, text, placed);
        double width = 0;
        for (const PlacedGlyph& g : placed) width += g.advance;
        width *= d.size * d.horizontalScale;
        // Four advances of 0.5 em at 10 pt and normal scale are 20 pt wide: anchor 0 starts at the
        // origin, 0.5 at -10 and 1 at -20, which puts the right edge on the origin.
        const double left = -d.anchor * width;
        std::string form = "BT\n";
        // Starts with no font, so the form selects its own and does not depend on the page that
        // draws it.
        State s;
        AppendColor(form, d.color, "rg");
        // A form inherits the text state of the page it is drawn on: its scale is set always.
        syntax::AppendNumber(form, d.horizontalScale * 100);
        form += " Tz\n";
        form += "1 0 0 -1 ";
        syntax::AppendNumber(form, left);
        form += " 0 Tm\n";
        Show(form, s, text, d.size, shaped);
        form += "ET\n";
        std::string dictionary = "/Type/XObject/Subtype/Form/BBox[";
        // A form is clipped to its box. The margin of one size at the sides and two above and
        // below leaves room for glyphs that reach past their advance or line.
        for (const double v : {left - d.size, -2 * d.size, left + width + d.size, 2 * d.size}) {
            syntax::AppendNumber(dictionary, v);
            dictionary += ' ';
        }
        dictionary += "]/Resources ";
        syntax::AppendInteger(dictionary, resources);
        dictionary += " 0 R";
        out.Stream(d.object, dictionary, form);
    }

    void WriteResources() {
        // Has to run after every font has its object number and after the last image and deferred
        // text are known, since it lists them all.
        std::string& r = out.BeginObject(resources);
        r += "<<";
        if (!fonts.empty()) {
            r += "/Font<<";
            for (const auto& font : fonts) {
                r += "/F";
                syntax::AppendInteger(r, font->number());
                r += ' ';
                syntax::AppendInteger(r, font->object);
                r += " 0 R";
            }
            r += ">>";
        }
        if (!imageObjects.empty() || !deferred.empty()) {
            r += "/XObject<<";
            for (std::size_t i = 0; i < imageObjects.size(); ++i) {
                r += "/I";
                // Names count from 1, as they do where DrawImage and DeferredText write them; the
                // two sides must stay in step.
                syntax::AppendInteger(r, static_cast<long long>(i + 1));
                r += ' ';
                syntax::AppendInteger(r, imageObjects[i]);
                r += " 0 R";
                out.MaybeFlush();
            }
            for (std::size_t i = 0; i < deferred.size(); ++i) {
                r += "/D";
                syntax::AppendInteger(r, static_cast<long long>(i + 1));
                r += ' ';
                syntax::AppendInteger(r, deferred[i].object);
                r += " 0 R";
                out.MaybeFlush();
            }
            r += ">>";
        }
        r += ">>";
        out.EndObject();
    }
};

Writer::Writer(std::unique_ptr<Sink> sink, std::string title, std::string creator,
               WriterOptions options)
    : impl_(
          std::make_unique<Impl>(std::move(sink), std::move(title), std::move(creator), options)) {}

Writer::~Writer() {
    // A document that was never closed is given up. After Close there is nothing left to do,
    // whether it succeeded or not.
    if (!impl_->closed) impl_->out.Abandon();
}

void Writer::BeginPage(double widthPt, double heightPt) {
    Impl& m = *impl_;
    if (m.closed) return;
    if (m.inPage) EndPage();
    auto clamp = [](double v) {
        return std::isfinite(v) ? std::clamp(v, kMinPagePt, kMaxPagePt) : 612.0;
    };
    m.pageWidth = Rounded(clamp(widthPt));
    m.pageHeight = Rounded(clamp(heightPt));
    m.inPage = true;
    m.state = {};
    m.content.clear();
    m.pageObject = m.out.NewObject();
    m.pageNumber = m.lastPageNumber + 1;
    if (m.tree) m.tree->BeginPage(m.pageObject);
    // Pages are drawn from the top-left corner downwards: one flip here, and text matrices flip
    // the glyphs upright again.
    m.content += "1 0 0 -1 0 ";
    m.Number(m.pageHeight);
    m.Op("cm");
}

void Writer::Save() {
    if (!impl_->Graphics()) return;
    // The colours the caller has asked for are saved along with those the stream has set, so
    // Restore brings both back.
    impl_->saved.push_back(impl_->state);
    impl_->Op("q");
}

void Writer::Restore() {
    Impl& m = *impl_;
    if (!m.Graphics() || m.saved.empty()) return;
    // A marked-content sequence begun after the matching Save ends before it.
    if (m.marked != Impl::Marked::None && m.markedDepth >= m.saved.size()) m.EndMarkedContent(true);
    m.state = m.saved.back();
    m.saved.pop_back();
    m.Op("Q");
}

void Writer::Concat(double a, double b, double c, double d, double e, double f) {
    Impl& m = *impl_;
    if (!m.Graphics()) return;
    for (const double v : {a, b, c, d, e, f}) m.Number(v);
    m.Op("cm");
    m.state.transformed = true;
}

void Writer::SetFillColor(Rgb color) {
    // Only remembered here and written when a shape is painted. Text sets the stream's fill colour
    // for itself, and keeping the two apart lets the next shape still get the colour asked for.
    impl_->state.wantFill = color;
}
void Writer::SetStrokeColor(Rgb color) {
    impl_->state.wantStroke = color;
}

void Writer::SetLineWidth(double pt) {
    Impl& m = *impl_;
    if (!m.inPage || !std::isfinite(pt) || pt < 0) return;
    // Rounded before comparing, so that a change too small to show in the output writes nothing.
    pt = Rounded(pt);
    if (pt == m.state.lineWidth) return;
    m.state.lineWidth = pt;
    m.Number(pt);
    m.Op("w");
}

void Writer::SetDash(std::vector<double> pattern, double phase) {
    Impl& m = *impl_;
    if (!m.inPage) return;
    // A pattern of only zeros (or with a negative length) is not valid: it draws solid.
    const bool valid = std::all_of(pattern.begin(), pattern.end(),
                                   [](double v) { return std::isfinite(v) && v >= 0; }) &&
                       std::any_of(pattern.begin(), pattern.end(), [](double v) { return v > 0; });
    // Dashes are not tracked in State, so each call writes an operator. An empty pattern counts as
    // not valid as well and gives "[] 0 d", a solid line.
    m.content += '[';
    if (valid) {
        for (const double v : pattern) m.Number(v);
    }
    m.content += "] ";
    m.Number(valid ? phase : 0);
    m.Op("d");
}

// The path calls that follow share one pattern: without an open page they do nothing, and an open
// text object is closed first.
void Writer::MoveTo(double x, double y) {
    if (!impl_->Graphics()) return;
    impl_->Number(x);
    impl_->Number(y);
    impl_->Op("m");
}

void Writer::LineTo(double x, double y) {
    if (!impl_->Graphics()) return;
    impl_->Number(x);
    impl_->Number(y);
    impl_->Op("l");
}

void Writer::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!impl_->Graphics()) return;
    for (const double v : {x1, y1, x2, y2, x3, y3}) impl_->Number(v);
    impl_->Op("c");
}

void Writer::ClosePath() {
    if (impl_->Graphics()) impl_->Op("h");
}

void Writer::Rectangle(double x, double y, double w, double h) {
    if (!impl_->Graphics()) return;
    for (const double v : {x, y, w, h}) impl_->Number(v);
    impl_->Op("re");
}

void Writer::Stroke() {
    if (!impl_->Graphics()) return;
    impl_->Painting(false);
    impl_->UseStroke(impl_->state.wantStroke);
    impl_->Op("S");
}

void Writer::Fill(FillRule rule) {
    if (!impl_->Graphics()) return;
    impl_->Painting(false);
    impl_->UseFill(impl_->state.wantFill);
    impl_->Op(rule == FillRule::EvenOdd ? "f*" : "f");
}

void Writer::FillStroke(FillRule rule) {
    if (!impl_->Graphics()) return;
    impl_->Painting(false);
    impl_->UseFill(impl_->state.wantFill);
    impl_->UseStroke(impl_->state.wantStroke);
    impl_->Op(rule == FillRule::EvenOdd ? "B*" : "B");
}

void Writer::Clip(FillRule rule) {
    if (!impl_->Graphics()) return;
    impl_->Painting(false);
    impl_->Op(rule == FillRule::EvenOdd ? "W* n" : "W n");
}

void Writer::EndPath() {
    if (!impl_->Graphics()) return;
    impl_->Painting(false);
    impl_->Op("n");
}

void Writer::Text(double x, double baseline, const Face& face, double sizePt,
                  double horizontalScale, std::u32string_view text, Rgb color) {
    Impl& m = *impl_;
    if (!m.inPage || text.empty() || !std::isfinite(sizePt) || sizePt <= 0 ||
        !std::isfinite(horizontalScale) || horizontalScale <= 0) {
        return;
    }
    m.Painting(true);
    std::u32string joined;
    if (m.marked == Impl::Marked::Content) {
        // Pieces of one element's text placed apart (columns of a line, lines of a cell) read as
        // separate words: a space glyph is put before a piece that does not begin or follow one,
        // where it shows nothing. Text that begins right to left is left as it is.
        auto blank = [](char32_t c) { return c == U' ' || c == U'\t' || c == 0xA0; };
        const std::uint16_t space = face.Glyph(U' ');
        if (m.markedKey == m.lastTextKey && !m.lastTextEndsBlank && !blank(text.front()) &&
            text.front() < 0x0590 && space) {
            joined = U" ";
            joined += text;
            x -= face.Advance(space) * sizePt * horizontalScale;
            text = joined;
        }
        m.lastTextKey = m.markedKey;
        m.lastTextEndsBlank = blank(text.back());
    }
    if (m.options.links && !m.state.transformed) {
        const std::vector<WebAddress> addresses = FindWebAddresses(text);
        if (!addresses.empty()) {
            m.TextWithLinks(x, baseline, face, sizePt, horizontalScale, text, color, addresses);
            return;
        }
    }
    m.TextRun(x, baseline, face, sizePt, horizontalScale, text, color, false, false);
}

int Writer::AddImage(const Image& image) {
    Impl& m = *impl_;
    if (m.closed || image.width <= 0 || image.height <= 0) return -1;
    // Multiplied in 64 bits, as the product of two large dimensions would overflow an int. The
    // buffers must match exactly: a 2x2 colour image needs 12 bytes of pixels and, if it has
    // alpha, 4 more for that.
    const std::uint64_t pixels = static_cast<std::uint64_t>(image.width) * image.height;
    if (image.pixels.size() != pixels * (image.gray ? 1 : 3) ||
        (!image.alpha.empty() && image.alpha.size() != pixels)) {
        return -1;
    }
    const ImageKey key = HashImage(image);
    auto it = m.imageByKey.find(key);
    // The same content added again gives the earlier number, and nothing more is written.
    if (it != m.imageByKey.end()) return it->second;
    const int number = static_cast<int>(m.imageObjects.size());
    m.imageObjects.push_back(m.out.NewObject());
    m.WriteImage(image, m.imageObjects.back());
    m.imageByKey.emplace(key, number);
    return number;
}

void Writer::DrawImage(int image, double x, double y, double w, double h) {
    Impl& m = *impl_;
    if (image < 0 || image >= static_cast<int>(m.imageObjects.size()) || !m.Graphics()) return;
    m.Painting(false);
    if (m.tree && m.marked == Impl::Marked::Content && !m.state.transformed &&
        m.tree->TypeOf(m.markedKey) == StructureType::Figure) {
        m.tree->SetBox(m.markedKey, {Rounded(x), Rounded(m.pageHeight - y - h), Rounded(x + w),
                                     Rounded(m.pageHeight - y)});
    }
    // The image's first row is at the top of its unit square, which the page's flip puts at y.
    m.content += "q ";
    for (const double v : {w, 0.0, 0.0, -h, x, y + h}) m.Number(v);
    m.content += "cm /I";
    syntax::AppendInteger(m.content, image + 1);
    m.content += " Do Q\n";
}

void Writer::DeferredText(double x, double baseline, double anchor, const Face& face, double sizePt,
                          double horizontalScale, std::u32string text, Rgb color) {
    Impl& m = *impl_;
    if (!m.inPage || text.empty() || !std::isfinite(sizePt) || sizePt <= 0 ||
        !std::isfinite(horizontalScale) || horizontalScale <= 0 || !std::isfinite(anchor)) {
        return;
    }
    sizePt = Rounded(sizePt);
    horizontalScale = Rounded(horizontalScale * 1000) / 1000;
    anchor = std::clamp(anchor, 0.0, 1.0);
    // One form for every use of the same text in the same font, each placed where it is drawn.
    std::uint64_t key = std::hash<std::u32string>()(text);
    for (const double v : {sizePt, horizontalScale, anchor}) {
        key = key * 0x100000001B3ull ^ std::hash<double>()(v);
    }
    key = key * 0x100000001B3ull ^ std::hash<const Face*>()(&face);
    key = key * 0x100000001B3ull ^ (color.r << 16 | color.g << 8 | color.b);
    int index = -1;
    if (auto it = m.deferredByKey.find(key); it != m.deferredByKey.end()) {
        const Impl::Deferred& d = m.deferred[it->second];
        if (d.face == &face && d.size == sizePt && d.horizontalScale == horizontalScale &&
            d.anchor == anchor && d.color == color && d.text == text) {
            index = it->second;
        }
    }
    if (index < 0) {
        index = static_cast<int>(m.deferred.size());
        m.deferredByKey.emplace(key, index);
        m.deferred.push_back(
            {&face, sizePt, horizontalScale, anchor, std::move(text), color, m.out.NewObject()});
    }
    m.Painting(true);
    m.EndText();
    m.content += "q 1 0 0 1 ";
    m.Number(x);
    m.Number(baseline);
    m.content += "cm /D";
    syntax::AppendInteger(m.content, index + 1);
    m.content += " Do Q\n";
}

void Writer::EndPage() {
    Impl& m = *impl_;
    if (!m.inPage) return;
    m.EndMarkedContent(true);
    m.EndText();
    for (; !m.saved.empty(); m.saved.pop_back()) m.Op("Q");
    const int contents = m.out.NewObject(), page = m.pageObject;
    m.out.Stream(contents, {}, m.content);
    const int structParents = m.tree ? m.tree->EndPage() : -1;
    std::string& p = m.out.BeginPacked(page);
    p += "<</Type/Page/Parent ";
    syntax::AppendInteger(p, m.pagesRoot);
    p += " 0 R/MediaBox[0 0 ";
    syntax::AppendNumber(p, m.pageWidth);
    p += ' ';
    syntax::AppendNumber(p, m.pageHeight);
    p += "]/Resources ";
    syntax::AppendInteger(p, m.resources);
    p += " 0 R/Contents ";
    syntax::AppendInteger(p, contents);
    p += " 0 R";
    if (structParents >= 0) {
        p += "/StructParents ";
        syntax::AppendInteger(p, structParents);
    }
    if (!m.pageAnnotations.empty()) {
        p += "/Annots[";
        for (const int a : m.pageAnnotations) {
            AppendReference(p, a);
            p += ' ';
        }
        p += ']';
        // Links are visited in the order of the structure.
        if (m.tree) p += "/Tabs/S";
    }
    p += ">>";
    m.out.EndPacked();
    m.pageObjects.push_back(page);
    m.pageAnnotations.clear();
    m.lastPageNumber = m.pageNumber;
    m.inPage = false;
    m.content.clear();
}

bool Writer::Tagged() const {
    return impl_->tree != nullptr;
}

void Writer::DeclareElement(int id, int parent, const ElementProperties& properties) {
    Impl& m = *impl_;
    if (m.tree && !m.closed) m.tree->Declare(id, parent, properties);
}

void Writer::FinishElement(int id) {
    Impl& m = *impl_;
    if (!m.tree || m.closed) return;
    m.tree->Finish(id);
    // Marked content of it (or of an element inside it) on the page ends with it.
    if (m.marked == Impl::Marked::Content && !m.markedAnonymous && !m.tree->IsOpen(m.markedKey))
        m.EndMarkedContent(false);
}

void Writer::BeginContent(int id) {
    Impl& m = *impl_;
    if (m.tree && m.inPage) m.BeginContentOf(id);
}

void Writer::BeginArtifact(Artifact kind) {
    Impl& m = *impl_;
    if (m.tree && m.inPage) m.BeginArtifactOf(kind);
}

StructureType Writer::ElementType(int id) const {
    return impl_->tree ? impl_->tree->TypeOf(id) : StructureType::P;
}

void Writer::EndMarked() {
    Impl& m = *impl_;
    if (m.inPage) m.EndMarkedContent(true);
}

void Writer::AddOutline(int level, std::string title, double y) {
    Impl& m = *impl_;
    if (!m.inPage) return;
    title = CleanText(title);
    if (title.empty()) title = "-";
    const double top = std::isfinite(y) ? std::clamp(m.pageHeight - y, 0.0, m.pageHeight) : 0;
    m.outlines.push_back({std::move(title), std::max(1, level), m.pageObject, Rounded(top)});
}

void Writer::SetPageNumber(int number) {
    Impl& m = *impl_;
    if (!m.inPage || number < 1 || number == m.pageNumber) return;
    const int index = static_cast<int>(m.pageObjects.size());
    if (!m.pageLabels.empty() && m.pageLabels.back().first == index) m.pageLabels.pop_back();
    // A page numbered as the one before it would number it needs no label of its own.
    if (number != m.lastPageNumber + 1 || index == 0) m.pageLabels.emplace_back(index, number);
    m.pageNumber = number;
}

void Writer::AddLink(double x, double y, double w, double h, const std::string& uri) {
    Impl& m = *impl_;
    if (!m.inPage || uri.empty() || !(w > 0) || !(h > 0)) return;
    std::string ascii;
    for (const char c : uri)
        if (c > 0x20 && c < 0x7F) ascii += c;
    if (ascii.empty()) return;
    m.Link({Rounded(x), Rounded(y), Rounded(x + w), Rounded(y + h)}, ascii);
}

bool Writer::Attach(const std::string& name, std::string_view bytes, const std::string& mimeType,
                    const std::string& description) {
    Impl& m = *impl_;
    if (m.closed || Failed()) return false;
    std::string shown = CleanText(name);
    if (shown.empty()) shown = "attachment";
    // Readers list attached files by name: a second file of the same name is told apart.
    for (int n = 2; std::any_of(m.attached.begin(), m.attached.end(),
                                [&](const Impl::Attached& a) { return a.name == shown; });
         ++n) {
        shown = CleanText(name) + " (" + std::to_string(n) + ")";
    }
    const std::string date = PdfDate(DocumentTime(m.options.created));
    const int file = m.out.NewObject(), spec = m.out.NewObject();
    std::string dictionary = "/Type/EmbeddedFile/Subtype";
    syntax::AppendName(dictionary, mimeType.empty() ? "application/octet-stream" : mimeType);
    dictionary += "/Params<</Size ";
    syntax::AppendInteger(dictionary, static_cast<long long>(bytes.size()));
    dictionary += "/ModDate";
    syntax::AppendLiteral(dictionary, date);
    dictionary += ">>";
    m.out.Stream(file, dictionary, bytes);
    std::string& d = m.out.BeginObject(spec);
    d += "<</Type/Filespec/F";
    syntax::AppendTextString(d, shown);
    d += "/UF";
    syntax::AppendTextString(d, shown);
    d += "/Desc";
    syntax::AppendTextString(d, CleanText(description.empty() ? shown : description));
    d += "/AFRelationship/Source/EF<</F ";
    AppendReference(d, file);
    d += "/UF ";
    AppendReference(d, file);
    d += ">>>>";
    m.out.EndObject();
    m.attached.push_back({shown, spec});
    return !m.out.Failed();
}

bool Writer::Close() {
    Impl& m = *impl_;
    if (m.closed) return m.closeResult;
    EndPage();
    m.closed = true;
    std::u32string count;
    for (char c : std::to_string(m.pageObjects.size())) count += static_cast<char32_t>(c);
    for (const auto& d : m.deferred) m.WriteDeferred(d, count);
    // The document's text is all laid out: the next document says again what no font has.
    FontLibrary::Instance().SayMissingAgain();
    for (const auto& font : m.fonts) {
        font->object = m.out.NewObject();
        if (m.error.empty() &&
            !font->Write(m.out, m.options.subsetFonts, m.options.standards.accessible, m.error)) {
            break;
        }
    }
    if (!m.error.empty()) {
        m.out.Abandon();
        return m.closeResult = false;
    }
    m.WriteResources();

    std::string& pages = m.out.BeginObject(m.pagesRoot);
    pages += "<</Type/Pages/Count ";
    syntax::AppendInteger(pages, static_cast<long long>(m.pageObjects.size()));
    pages += "/Kids[";
    for (std::size_t i = 0; i < m.pageObjects.size(); ++i) {
        if (i) m.out.Buffer() += i % 10 ? " " : "\n";
        syntax::AppendInteger(m.out.Buffer(), m.pageObjects[i]);
        m.out.Buffer() += " 0 R";
        m.out.MaybeFlush();
    }
    m.out.Buffer() += "]>>";
    m.out.EndObject();

    const int structure = m.tree ? m.tree->Write() : 0;
    const int outlines = m.WriteOutlines();
    const Metadata metadata = m.MetadataOf();
    int xmp = 0, profile = 0;
    if (m.Standard()) {
        // Readers of archives take the metadata as it is: it is never compressed.
        xmp = m.out.NewObject();
        m.out.Stream(xmp, "/Type/Metadata/Subtype/XML", XmpPacket(metadata), false);
    }
    if (m.options.standards.archival) {
        profile = m.out.NewObject();
        m.out.Stream(profile, "/N 3", m.colorProfile);
    }

    std::string& catalog = m.out.BeginObject(m.catalog);
    catalog += "<</Type/Catalog/Pages ";
    syntax::AppendInteger(catalog, m.pagesRoot);
    catalog += " 0 R";
    m.AppendStandardEntries(catalog, xmp, structure, profile);
    if (outlines) {
        catalog += "/Outlines ";
        AppendReference(catalog, outlines);
        catalog += "/PageMode/UseOutlines";
    }
    m.AppendPageLabels(catalog);
    m.AppendAttachments(catalog);
    catalog += ">>";
    m.out.EndObject();

    std::string& info = m.out.BeginObject(m.info);
    info += "<<";
    info += InfoEntries(metadata, m.Standard());
    info += ">>";
    m.out.EndObject();
    const std::string created = m.Standard() ? XmpDate(metadata.created) : std::string();
    const std::string id = DocumentId(
        {metadata.title, metadata.author, metadata.creator, created}, m.out.BytesWritten(),
        static_cast<std::uint64_t>(m.out.ObjectCount()) << 32 | m.pageObjects.size());
    return m.closeResult = m.out.Finish(m.catalog, m.info, id);
}

bool Writer::Failed() const {
    return impl_->out.Failed() || !impl_->error.empty();
}

std::optional<Failure> Writer::WhatFailed() const {
    if (impl_->error.empty()) return impl_->out.WhatFailed();
    Failure font;
    font.problem = impl_->error;
    return font;
}

std::string Writer::Error() const {
    const std::optional<Failure> failure = WhatFailed();
    return failure ? failure->Text() : std::string();
}

int Writer::PageCount() const {
    // A page counts once it has ended, so the one being drawn is not included.
    return static_cast<int>(impl_->pageObjects.size());
}

std::size_t Writer::HeldBytes() const {
    const Impl& m = *impl_;
    std::size_t bytes =
        m.out.HeldBytes() + m.content.capacity() + m.pageObjects.capacity() * sizeof(int) +
        m.placed.capacity() * sizeof(PlacedGlyph) + m.imageObjects.capacity() * sizeof(int) +
        m.imageByKey.size() * (sizeof(ImageKey) + 2 * sizeof(void*) + sizeof(int));
    for (const auto& font : m.fonts) bytes += font->HeldBytes() + sizeof(EmbeddedFont);
    for (const auto& d : m.deferred) bytes += sizeof d + d.text.capacity() * sizeof(char32_t);
    if (m.tree) bytes += m.tree->HeldBytes();
    for (const auto& e : m.outlines) bytes += sizeof e + e.title.capacity();
    bytes += m.pageLabels.capacity() * sizeof(std::pair<int, int>) + m.colorProfile.capacity();
    return bytes;
}

WriterOptions WriterOptionsOf(const DocumentProperties& document) {
    WriterOptions options;
    options.standards = document.standards;
    options.author = document.author;
    options.subject = document.subject;
    options.keywords = document.keywords;
    options.language = document.language;
    options.links = document.links;
    return options;
}

}  // namespace tp::pdf
