#include <QImage>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "platform/dc_internal.h"
#include "platform/text.h"

namespace tp::dc_detail {

QString ApiTextToQString(std::string_view text) {
    const std::u32string decoded = DecodeApiText(text);
    return QString::fromUcs4(decoded.data(), static_cast<qsizetype>(decoded.size()));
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
