#include "pdf/command_document.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "pdf/writer.h"

namespace tp::pdf {

namespace {

// Reads the command bytes; past their end every read gives zeros.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    // Whether texts may hold CJK characters. A CJK face is megabytes of outlines, and subsetting
    // it takes most of a document's time; documents that leave it out exercise the rest of the
    // writer many times as often.
    void AllowCjk(bool allow) { cjk_ = allow; }
    bool AtEnd() const { return at_ >= bytes_.size(); }
    std::uint8_t Byte() {
        // The position moves only while bytes are left, so it never passes the size; the cast
        // keeps bytes from 0x80 up positive where char is signed.
        return at_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_[at_++]) : 0;
    }
    // A coordinate: mostly on the page, sometimes far off it or not a number at all.
    double Number() {
        // Past the end this is 0, so the coordinates missing from a cut program come out as NaN.
        const std::uint8_t kind = Byte();
        // A signed 16-bit value in sixteenths, from -2048 to 2047.9375: 0x1000 gives 256, 0xFFFF
        // gives -0.0625.
        const double v = static_cast<std::int16_t>(Byte() << 8 | Byte()) / 16.0;
        switch (kind % 16) {
            case 0:
                return std::numeric_limits<double>::quiet_NaN();
            case 1:
                return std::numeric_limits<double>::infinity() * (v < 0 ? -1 : 1);
            case 2:
                return v * 1e12;
            default:
                return v;
        }
    }
    // Up to 63 characters: ASCII, Latin, Cyrillic, CJK (else more Latin), beyond the BMP, or
    // not characters.
    std::u32string Text() {
        std::u32string text(Byte() % 64, U' ');
        for (char32_t& c : text) {
            // Separate declarators are evaluated in order, so the kind is read before the low
            // byte.
            const std::uint8_t kind = Byte(), low = Byte();
            static constexpr char32_t kBase[] = {0x20,   0x00,    0xA0,   0x400,
                                                 0x4E00, 0x1F600, 0xD800, 0x10FF00};
            const char32_t base = kind % 8 == 4 && !cjk_ ? 0x100 : kBase[kind % 8];
            // The low three bits of kind choose the base, the next two one of four blocks of 256
            // after it: kind 12 with low 5 gives 0x4E00 + 0x100 + 5 = 0x4F05, or 0x205 without
            // CJK.
            c = base + (kind / 8 % 4) * 256 + low;
        }
        return text;
    }
    // Braces fix the order of the three reads from left to right, which a call's argument list
    // would not.
    Rgb Color() { return {Byte(), Byte(), Byte()}; }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool cjk_ = true;
};

const Face& FaceFor(std::uint8_t choice) {
    static const FaceRequest kFaces[] = {{"Arial", 400, false},
                                         {"Arial", 700, true},
                                         {"Times New Roman", 400, false},
                                         {"Courier New", 700, false},
                                         {"", 400, false}};
    // The choice wraps around the five requests, so 7 takes the third.
    return FontLibrary::Instance().Match(kFaces[choice % std::size(kFaces)]);
}

std::string Utf8(std::u32string_view text) {
    std::string utf8;
    for (char32_t c : text) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

Image ImageFrom(Reader& in) {
    Image image;
    image.width = in.Byte() % 9;  // 0 and mismatched sizes are refused by the writer
    image.height = in.Byte() % 9;
    const std::uint8_t kind = in.Byte();
    image.gray = kind & 1;
    std::size_t count = static_cast<std::size_t>(image.width) * image.height * (image.gray ? 1 : 3);
    // One byte too many makes the pixels disagree with the size: a 2 by 3 colour image gets 19
    // bytes instead of 18.
    if (kind & 4) count += 1;
    image.pixels.resize(count);
    for (auto& p : image.pixels) p = in.Byte();
    // A single byte fills the whole alpha plane, so the transparency is even over the image.
    if (kind & 2)
        image.alpha.assign(static_cast<std::size_t>(image.width) * image.height, in.Byte());
    return image;
}

}  // namespace

bool WriteCommandDocument(std::string_view commands, std::string& pdf, std::string* error) {
    Reader in(commands);
    const std::uint8_t options = in.Byte();
    in.AllowCjk(options & 2);
    // Whole faces are left out: a CJK face is megabytes, which would only slow the programs down.
    WriterOptions writerOptions;
    writerOptions.compress = (options & 1) == 0;
    writerOptions.standards.accessible = options & 4;
    writerOptions.standards.archival = options & 8;
    writerOptions.links = options & 16;
    writerOptions.created = 0;
    Writer w(MemorySink(pdf), "Commands", "command document", writerOptions);
    std::vector<int> images;
    for (int steps = 0; !in.AtEnd() && steps < 100000; ++steps) {
        const FillRule rule = in.Byte() & 1 ? FillRule::EvenOdd : FillRule::NonZero;
        switch (in.Byte() % 32) {
            case 0: {
                const double width = in.Number();
                w.BeginPage(width, in.Number());
            } break;
            case 1:
                w.EndPage();
                break;
            case 2:
                w.Save();
                break;
            case 3:
                w.Restore();
                break;
            case 4: {
                double m[6];
                for (double& v : m) v = in.Number();
                w.Concat(m[0], m[1], m[2], m[3], m[4], m[5]);
            } break;
            case 5:
                w.SetFillColor(in.Color());
                break;
            case 6:
                w.SetStrokeColor(in.Color());
                break;
            case 7:
                w.SetLineWidth(in.Number());
                break;
            case 8: {
                std::vector<double> pattern(in.Byte() % 5);
                for (double& v : pattern) v = in.Number();
                w.SetDash(std::move(pattern), in.Number());
            } break;
            case 9: {
                const double x = in.Number();
                w.MoveTo(x, in.Number());
            } break;
            case 10: {
                const double x = in.Number();
                w.LineTo(x, in.Number());
            } break;
            case 11: {
                double p[6];
                for (double& v : p) v = in.Number();
                w.CurveTo(p[0], p[1], p[2], p[3], p[4], p[5]);
            } break;
            case 12:
                w.ClosePath();
                break;
            case 13: {
                double r[4];
                for (double& v : r) v = in.Number();
                w.Rectangle(r[0], r[1], r[2], r[3]);
            } break;
            case 14:
                w.Stroke();
                break;
            case 15:
                w.Fill(rule);
                break;
            case 16:
                w.FillStroke(rule);
                break;
            case 17:
                w.Clip(rule);
                break;
            case 18:
                w.EndPath();
                break;
            case 19:
            case 20: {
                const double x = in.Number(), y = in.Number(), size = in.Number(),
                             scale = in.Number();
                const Face& face = FaceFor(in.Byte());
                const std::u32string text = in.Text();
                w.Text(x, y, face, size, scale / 16, text, in.Color());
            } break;
            case 21:
                images.push_back(w.AddImage(ImageFrom(in)));
                break;
            case 22: {
                const int image =
                    images.empty() ? in.Byte() - 1 : images[in.Byte() % images.size()];
                double r[4];
                for (double& v : r) v = in.Number();
                w.DrawImage(image, r[0], r[1], r[2], r[3]);
            } break;
            case 23: {
                const double x = in.Number(), y = in.Number(), anchor = in.Number() / 16;
                const double size = in.Number(), scale = in.Number() / 16;
                const Face& face = FaceFor(in.Byte());
                std::u32string text = in.Text();
                if (in.Byte() & 1) text.insert(text.size() / 2, U"{pages}");
                w.DeferredText(x, y, anchor, face, size, scale, std::move(text), in.Color());
            } break;
            // The structure: a few dozen element numbers, so that parents, kids and finished
            // elements meet.
            case 24: {
                const int id = in.Byte() % 64 + 1, parent = in.Byte() % 64;
                ElementProperties properties;
                properties.type = static_cast<StructureType>(in.Byte() % 19);
                properties.scope = static_cast<HeaderScope>(in.Byte() % 4);
                properties.columnSpan = in.Byte() % 4;
                properties.alt = Utf8(in.Text());
                w.DeclareElement(id, parent, properties);
            } break;
            case 25:
                w.FinishElement(in.Byte() % 64 + 1);
                break;
            case 26:
                w.BeginContent(in.Byte() % 65);
                break;
            case 27:
                w.BeginArtifact(static_cast<Artifact>(in.Byte() % 4));
                break;
            case 28:
                w.EndMarked();
                break;
            case 29: {
                const int level = in.Byte() % 5;
                const std::string title = Utf8(in.Text());
                w.AddOutline(level, title, in.Number());
            } break;
            case 30:
                w.SetPageNumber(in.Byte());
                break;
            case 31: {
                double r[4];
                for (double& v : r) v = in.Number();
                w.AddLink(r[0], r[1], r[2], r[3], Utf8(in.Text()));
            } break;
        }
    }
    const bool ok = w.Close();
    if (error) *error = w.Error();
    return ok;
}

}  // namespace tp::pdf
