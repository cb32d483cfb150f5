#include <QByteArray>
#include <bit>
#include <cmath>
#include <cstring>

#include "recording/recording_format_p.h"

namespace tp::recording {

static_assert(
    std::endian::native == std::endian::little,
    "page recordings are written in the machine's byte order, which must be little-endian");

namespace {

template <class T>
void Put(std::string& out, T v) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    out.append(bytes, sizeof(T));
}

template <class T>
T Get(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// Four bytes a pixel in a row; an image narrower or shorter than 1 has no pixels.
std::uint64_t PixelBytes(std::uint64_t width, std::uint64_t height) {
    return width * height * 4;
}

}  // namespace

void Writer::U16(std::uint16_t v) {
    Put(out_, v);
}
void Writer::U32(std::uint32_t v) {
    Put(out_, v);
}
void Writer::U64(std::uint64_t v) {
    Put(out_, v);
}
void Writer::F32(double v) {
    Put(out_, static_cast<float>(v));
}
void Writer::F64(double v) {
    Put(out_, v);
}

void Writer::Varint(std::uint64_t v) {
    while (v >= 0x80) {
        out_.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out_.push_back(static_cast<char>(v));
}

void Writer::Text(std::string_view text) {
    Varint(text.size());
    out_.append(text);
}

const char* Reader::Take(std::size_t n) {
    if (!ok_ || n > bytes_.size() - pos_) {
        ok_ = false;
        return nullptr;
    }
    const char* p = bytes_.data() + pos_;
    pos_ += n;
    return p;
}

std::uint8_t Reader::U8() {
    const char* p = Take(1);
    return p ? static_cast<std::uint8_t>(*p) : 0;
}
std::uint16_t Reader::U16() {
    const char* p = Take(2);
    return p ? Get<std::uint16_t>(p) : 0;
}
std::uint32_t Reader::U32() {
    const char* p = Take(4);
    return p ? Get<std::uint32_t>(p) : 0;
}
std::uint64_t Reader::U64() {
    const char* p = Take(8);
    return p ? Get<std::uint64_t>(p) : 0;
}

double Reader::F32() {
    const char* p = Take(4);
    if (!p) return 0;
    const float v = Get<float>(p);
    if (!std::isfinite(v)) {
        ok_ = false;
        return 0;
    }
    return v;
}

double Reader::F64() {
    const char* p = Take(8);
    if (!p) return 0;
    const double v = Get<double>(p);
    if (!std::isfinite(v)) {
        ok_ = false;
        return 0;
    }
    return v;
}

std::uint64_t Reader::Varint() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const std::uint8_t byte = U8();
        if (!ok_) return 0;
        v |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return v;
    }
    ok_ = false;  // more than ten bytes: no number of ours is that long
    return 0;
}

std::string_view Reader::Text() {
    const std::uint64_t n = Varint();
    return Bytes(static_cast<std::size_t>(std::min<std::uint64_t>(n, SIZE_MAX)));
}

std::string_view Reader::Bytes(std::size_t n) {
    const char* p = Take(n);
    return p ? std::string_view(p, n) : std::string_view();
}

void WriteImagePixels(Writer& out, const QImage& image) {
    const bool alpha = image.hasAlphaChannel();
    const QImage argb = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    out.U32(static_cast<std::uint32_t>(argb.width()));
    out.U32(static_cast<std::uint32_t>(argb.height()));
    out.U8(alpha ? 1 : 0);
    QByteArray rows;
    rows.reserve(static_cast<qsizetype>(PixelBytes(argb.width(), argb.height())));
    for (int y = 0; y < argb.height(); ++y) {
        rows.append(reinterpret_cast<const char*>(argb.constScanLine(y)), argb.width() * 4);
    }
    const QByteArray packed = qCompress(rows, 6);
    out.Varint(static_cast<std::uint64_t>(packed.size()));
    out.Bytes(std::string_view(packed.constData(), static_cast<std::size_t>(packed.size())));
}

QImage ReadImagePixels(Reader& in) {
    const std::uint32_t width = in.U32();
    const std::uint32_t height = in.U32();
    const std::uint8_t alpha = in.U8();
    const std::string_view packed = in.Text();
    if (!in.ok() || width == 0 || height == 0 || alpha > 1) return {};
    if (std::uint64_t(width) * height > kMaxImagePixels) return {};
    const std::uint64_t expected = PixelBytes(width, height);
    // qUncompress trusts the size the data announces in its first four bytes (big-endian);
    // it must be the size the record promises before any memory is taken for it.
    if (packed.size() < 4) return {};
    const auto* p = reinterpret_cast<const unsigned char*>(packed.data());
    const std::uint32_t announced = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                    (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
    if (announced != expected) return {};
    const QByteArray rows =
        qUncompress(p, static_cast<qsizetype>(std::min<std::size_t>(packed.size(), INT32_MAX)));
    if (static_cast<std::uint64_t>(rows.size()) != expected) return {};
    QImage image(static_cast<int>(width), static_cast<int>(height),
                 alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return {};
    for (std::uint32_t y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(static_cast<int>(y)),
                    rows.constData() + std::size_t(y) * width * 4, std::size_t(width) * 4);
    }
    return image;
}

}  // namespace tp::recording
