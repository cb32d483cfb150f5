#include <QImage>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "platform/dc_internal.h"

namespace tp::dc_detail {

namespace {

// CP1252 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr std::array<char16_t, 256> MakeTable() {
    std::array<char16_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<char16_t>(i);
    for (int i = 0; i < 32; ++i) table[0x80 + i] = kHighControls[i];
    return table;
}

constexpr std::array<char16_t, 256> kCp1252 = MakeTable();

}  // namespace

QString AnsiToQString(std::string_view ansi) {
    QString text(static_cast<qsizetype>(ansi.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (unsigned char c : ansi) *out++ = QChar(kCp1252[c]);
    return text;
}

QPaintDevice* MeasuringDevice(double dpiX, double dpiY) {
    // Kept for the life of the process; fonts measured on them are cached against them.
    static auto* devices = new std::map<std::pair<int, int>, std::unique_ptr<QImage>>();
    const std::pair<int, int> key{static_cast<int>(std::lround(dpiX)),
                                  static_cast<int>(std::lround(dpiY))};
    auto it = devices->find(key);
    if (it == devices->end()) {
        auto image = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
        image->setDotsPerMeterX(static_cast<int>(std::lround(key.first / 0.0254)));
        image->setDotsPerMeterY(static_cast<int>(std::lround(key.second / 0.0254)));
        it = devices->emplace(key, std::move(image)).first;
    }
    return it->second.get();
}

}  // namespace tp::dc_detail
