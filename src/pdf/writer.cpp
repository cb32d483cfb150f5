#include "pdf/writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "fonts/face_p.h"
#include "pdf/embedded_font_p.h"
#include "pdf/output_p.h"
#include "pdf/syntax_p.h"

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
    word(static_cast<std::uint64_t>(image.width) << 32 | static_cast<std::uint32_t>(image.height));
    word(image.gray);
    bytes(image.pixels);
    bytes(image.alpha);
    return {a, b};
}

std::string_view Bytes(const std::vector<std::uint8_t>& v) {
    return {reinterpret_cast<const char*>(v.data()), v.size()};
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
    };
    struct Deferred {
        const Face* face;
        double size, horizontalScale, anchor;
        std::u32string text;
        Rgb color;
        int object;
    };

    Impl(std::unique_ptr<Sink> sink, std::string title, std::string creator, WriterOptions o)
        : out(std::move(sink), o.compress),
          options(o),
          title(std::move(title)),
          creator(std::move(creator)) {
        catalog = out.NewObject();
        pagesRoot = out.NewObject();
        resources = out.NewObject();
        info = out.NewObject();
        content.reserve(64 * 1024);
    }

    Output out;
    WriterOptions options;
    std::string title, creator, error;
    int catalog, pagesRoot, resources, info;
    std::vector<int> pageObjects;
    bool inPage = false, closed = false, closeResult = false;
    double pageWidth = 0, pageHeight = 0;
    std::string content;
    State state;
    std::vector<State> saved;
    bool inText = false, textPositioned = false;
    double lineX = 0, lineY = 0;  // where the text line matrix stands

    std::vector<std::unique_ptr<EmbeddedFont>> fonts;
    std::unordered_map<const Face*, EmbeddedFont*> fontOf;
    const Face* lastFace = nullptr;
    EmbeddedFont* lastFont = nullptr;
    std::vector<PlacedGlyph> placed;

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
        content += "ET\n";
        inText = false;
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
        fonts.push_back(std::make_unique<EmbeddedFont>(*face, static_cast<int>(fonts.size()) + 1));
        if (face == lastFace) lastFont = fonts.back().get();
        return fonts.back().get();
    }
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

    void WriteImage(const Image& image, int object) {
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
        std::u32string text = d.text;
        for (std::size_t at = text.find(kPagesPlaceholder); at != std::u32string::npos;
             at = text.find(kPagesPlaceholder, at + count.size())) {
            text.replace(at, kPagesPlaceholder.size(), count);
        }
        const bool shaped = FontLibrary::Instance().Layout(*d.face, text, placed);
        double width = 0;
        for (const PlacedGlyph& g : placed) width += g.advance;
        width *= d.size * d.horizontalScale;
        const double left = -d.anchor * width;
        std::string form = "BT\n";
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
    // Pages are drawn from the top-left corner downwards: one flip here, and text matrices flip
    // the glyphs upright again.
    m.content += "1 0 0 -1 0 ";
    m.Number(m.pageHeight);
    m.Op("cm");
}

void Writer::Save() {
    if (!impl_->Graphics()) return;
    impl_->saved.push_back(impl_->state);
    impl_->Op("q");
}

void Writer::Restore() {
    Impl& m = *impl_;
    if (!m.Graphics() || m.saved.empty()) return;
    m.state = m.saved.back();
    m.saved.pop_back();
    m.Op("Q");
}

void Writer::Concat(double a, double b, double c, double d, double e, double f) {
    Impl& m = *impl_;
    if (!m.Graphics()) return;
    for (const double v : {a, b, c, d, e, f}) m.Number(v);
    m.Op("cm");
}

void Writer::SetFillColor(Rgb color) {
    impl_->state.wantFill = color;
}
void Writer::SetStrokeColor(Rgb color) {
    impl_->state.wantStroke = color;
}

void Writer::SetLineWidth(double pt) {
    Impl& m = *impl_;
    if (!m.inPage || !std::isfinite(pt) || pt < 0) return;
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
    m.content += '[';
    if (valid) {
        for (const double v : pattern) m.Number(v);
    }
    m.content += "] ";
    m.Number(valid ? phase : 0);
    m.Op("d");
}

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
    impl_->UseStroke(impl_->state.wantStroke);
    impl_->Op("S");
}

void Writer::Fill(FillRule rule) {
    if (!impl_->Graphics()) return;
    impl_->UseFill(impl_->state.wantFill);
    impl_->Op(rule == FillRule::EvenOdd ? "f*" : "f");
}

void Writer::FillStroke(FillRule rule) {
    if (!impl_->Graphics()) return;
    impl_->UseFill(impl_->state.wantFill);
    impl_->UseStroke(impl_->state.wantStroke);
    impl_->Op(rule == FillRule::EvenOdd ? "B*" : "B");
}

void Writer::Clip(FillRule rule) {
    if (!impl_->Graphics()) return;
    impl_->Op(rule == FillRule::EvenOdd ? "W* n" : "W n");
}

void Writer::EndPath() {
    if (impl_->Graphics()) impl_->Op("n");
}

void Writer::Text(double x, double baseline, const Face& face, double sizePt,
                  double horizontalScale, std::u32string_view text, Rgb color) {
    Impl& m = *impl_;
    if (!m.inPage || text.empty() || !std::isfinite(sizePt) || sizePt <= 0 ||
        !std::isfinite(horizontalScale) || horizontalScale <= 0) {
        return;
    }
    const bool shaped = FontLibrary::Instance().Layout(face, text, m.placed);
    if (!m.inText) {
        m.content += "BT\n";
        m.inText = true;
        m.textPositioned = false;
    }
    m.UseFill(color);
    const double scale = Rounded(horizontalScale * 100);
    if (scale != m.state.horizontalScale) {
        m.Number(scale);
        m.Op("Tz");
        m.state.horizontalScale = scale;
    }
    if (!m.textPositioned) {
        m.lineX = Rounded(x);
        m.lineY = Rounded(baseline);
        m.content += "1 0 0 -1 ";
        m.Number(m.lineX);
        m.Number(m.lineY);
        m.Op("Tm");
        m.textPositioned = true;
    } else {
        // Td moves from the start of the previous line; the text matrix's flip turns down into up.
        const double dx = Rounded(x - m.lineX), dy = Rounded(m.lineY - baseline);
        m.Number(dx);
        m.Number(dy);
        m.Op("Td");
        m.lineX += dx;
        m.lineY -= dy;
    }
    m.Show(m.content, m.state, text, Rounded(sizePt), shaped);
}

int Writer::AddImage(const Image& image) {
    Impl& m = *impl_;
    if (m.closed || image.width <= 0 || image.height <= 0) return -1;
    const std::uint64_t pixels = static_cast<std::uint64_t>(image.width) * image.height;
    if (image.pixels.size() != pixels * (image.gray ? 1 : 3) ||
        (!image.alpha.empty() && image.alpha.size() != pixels)) {
        return -1;
    }
    const ImageKey key = HashImage(image);
    auto it = m.imageByKey.find(key);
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
    m.EndText();
    for (; !m.saved.empty(); m.saved.pop_back()) m.Op("Q");
    const int contents = m.out.NewObject(), page = m.out.NewObject();
    m.out.Stream(contents, {}, m.content);
    std::string& p = m.out.BeginObject(page);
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
    p += " 0 R>>";
    m.out.EndObject();
    m.pageObjects.push_back(page);
    m.inPage = false;
    m.content.clear();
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
        if (m.error.empty() && !font->Write(m.out, m.options.subsetFonts, m.error)) {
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

    std::string& catalog = m.out.BeginObject(m.catalog);
    catalog += "<</Type/Catalog/Pages ";
    syntax::AppendInteger(catalog, m.pagesRoot);
    catalog += " 0 R>>";
    m.out.EndObject();

    std::string& info = m.out.BeginObject(m.info);
    info += "<</Title";
    syntax::AppendTextString(info, m.title);
    info += "/Creator";
    syntax::AppendTextString(info, m.creator);
    info += "/Producer(tagprint)>>";
    m.out.EndObject();
    return m.closeResult = m.out.Finish(m.catalog, m.info);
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
    return bytes;
}

}  // namespace tp::pdf
