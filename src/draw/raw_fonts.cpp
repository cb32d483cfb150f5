#include <QByteArray>
#include <QFile>
#include <QTransform>
#include <map>
#include <mutex>

#include "draw/raw_fonts_p.h"
#include "fonts/face.h"

namespace tp {

namespace {

std::uint32_t BigEndian32(const QByteArray& data, qsizetype at) {
    if (at < 0 || at + 4 > data.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + at);
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}
std::uint16_t BigEndian16(const QByteArray& data, qsizetype at) {
    if (at < 0 || at + 2 > data.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + at);
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
void Put32(QByteArray& out, qsizetype at, std::uint32_t v) {
    out[at] = char(v >> 24);
    out[at + 1] = char(v >> 16);
    out[at + 2] = char(v >> 8);
    out[at + 3] = char(v);
}

// Face `index` of a font collection as a font file of its own: the painter reads only the first
// face of the data it is given. Empty when the collection is damaged.
QByteArray FaceOfCollection(const QByteArray& ttc, int index) {
    constexpr std::uint32_t kTtcf = 0x74746366;  // 'ttcf'
    if (BigEndian32(ttc, 0) != kTtcf) return index == 0 ? ttc : QByteArray();
    const std::uint32_t faces = BigEndian32(ttc, 8);
    if (index < 0 || static_cast<std::uint32_t>(index) >= faces) return {};
    const qsizetype directory = BigEndian32(ttc, 12 + 4 * index);
    const int tables = BigEndian16(ttc, directory + 4);
    const qsizetype records = directory + 12;
    if (tables == 0 || records + 16 * tables > ttc.size()) return {};
    QByteArray out = ttc.mid(directory, 12);
    const qsizetype firstRecord = out.size();
    out.append(QByteArray(16 * tables, '\0'));
    for (int t = 0; t < tables; ++t) {
        const qsizetype record = records + 16 * t;
        const std::uint32_t offset = BigEndian32(ttc, record + 8);
        const std::uint32_t length = BigEndian32(ttc, record + 12);
        if (qsizetype(offset) + qsizetype(length) > ttc.size()) return {};
        while (out.size() % 4) out.append('\0');
        const qsizetype at = firstRecord + 16 * t;
        Put32(out, at, BigEndian32(ttc, record));          // tag
        Put32(out, at + 4, BigEndian32(ttc, record + 4));  // checksum
        Put32(out, at + 8, static_cast<std::uint32_t>(out.size()));
        Put32(out, at + 12, length);
        out.append(ttc.constData() + offset, length);
    }
    return out;
}

}  // namespace

QRawFont RawFontOf(const pdf::Face& face, double pixelSize) {
    static std::mutex mutex;
    static auto* fonts = new std::map<const pdf::Face*, QRawFont>();
    // Each size is a font engine of its own, with its own cache of rendered glyphs: one made
    // afresh for every run of text would render every glyph of every page again.
    static auto* sized = new std::map<std::pair<const pdf::Face*, double>, QRawFont>();
    constexpr std::size_t kSizesKept = 64;
    std::lock_guard lock(mutex);
    if (const auto known = sized->find({&face, pixelSize}); known != sized->end()) {
        return known->second;
    }
    auto it = fonts->find(&face);
    if (it == fonts->end()) {
        QFile file(QFile::decodeName(QByteArray::fromStdString(face.File())));
        QRawFont raw;
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray data = FaceOfCollection(file.readAll(), face.Index());
            if (!data.isEmpty()) raw.loadFromData(data, 16, QFont::PreferNoHinting);
        }
        it = fonts->emplace(&face, raw).first;
    }
    QRawFont font = it->second;
    if (!font.isValid()) return font;
    font.setPixelSize(pixelSize);
    // A page zoomed through many sizes must not keep an engine for each of them.
    if (sized->size() >= kSizesKept) sized->clear();
    sized->emplace(std::make_pair(&face, pixelSize), font);
    return font;
}

QPainterPath GlyphOutline(const pdf::Face& face, quint32 glyph, double pixelSize) {
    constexpr double kOutlineSize = 256;
    constexpr std::size_t kOutlinesKept = 4096;
    static std::mutex mutex;
    static auto* outlines = new std::map<std::pair<const pdf::Face*, quint32>, QPainterPath>();
    QPainterPath outline;
    {
        std::lock_guard lock(mutex);
        if (const auto known = outlines->find({&face, glyph}); known != outlines->end()) {
            outline = known->second;
        } else {
            const QRawFont raw = RawFontOf(face, kOutlineSize);
            if (raw.isValid()) outline = raw.pathForGlyph(glyph);
            if (outlines->size() >= kOutlinesKept) outlines->clear();
            outlines->emplace(std::make_pair(&face, glyph), outline);
        }
    }
    const double scale = pixelSize / kOutlineSize;
    return QTransform::fromScale(scale, scale).map(outline);
}

}  // namespace tp
