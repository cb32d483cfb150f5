#include "platform/text_measure.h"

#include <QFontMetricsF>
#include <QString>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/text.h"

namespace tp {

namespace {

// One font's metrics, and the widths of texts measured before: reports measure every line they
// print, mostly in a handful of fonts.
struct Measure {
    explicit Measure(const FontSpec& s) : spec(s), metrics(QFontOf(s)) {
        fontMetrics = {metrics.ascent(), metrics.descent()};
    }
    FontSpec spec;
    QFontMetricsF metrics;
    FontMetrics fontMetrics;
    std::unordered_map<std::string, double> widths;
};

Measure& MeasureOf(const FontSpec& font) {
    // Never destroyed: font metrics must not outlive the application's font database, and the
    // process ends soon after the application anyway.
    static auto* cache = new std::vector<std::unique_ptr<Measure>>();
    static std::size_t last = 0;
    constexpr std::size_t kMaxFonts = 64;
    if (last < cache->size() && (*cache)[last]->spec == font) return *(*cache)[last];
    for (std::size_t i = 0; i < cache->size(); ++i) {
        if ((*cache)[i]->spec == font) {
            last = i;
            return *(*cache)[i];
        }
    }
    if (cache->size() >= kMaxFonts) cache->erase(cache->begin());
    cache->push_back(std::make_unique<Measure>(font));
    last = cache->size() - 1;
    return *cache->back();
}

QString ToQString(std::u32string_view text) {
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

FontMetrics MetricsOf(const FontSpec& font) {
    return MeasureOf(font).fontMetrics;
}

double TextWidth(const FontSpec& font, std::string_view text) {
    Measure& m = MeasureOf(font);
    const std::string key(text);
    auto it = m.widths.find(key);
    if (it != m.widths.end()) return it->second;
    constexpr std::size_t kMaxWidths = 4096;
    const double width = m.metrics.horizontalAdvance(ToQString(DecodeApiText(text)));
    if (m.widths.size() >= kMaxWidths) m.widths.clear();
    m.widths.emplace(key, width);
    return width;
}

void CharacterAdvances(const FontSpec& font, std::u32string_view text, std::vector<double>& out) {
    Measure& m = MeasureOf(font);
    out.clear();
    for (char32_t c : text) out.push_back(m.metrics.horizontalAdvance(ToQString({&c, 1})));
}

}  // namespace tp
