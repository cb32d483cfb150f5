#pragma once

#include <string_view>
#include <vector>

#include "platform/canvas.h"

// Text measured one way for everything: the report's layout, the device's text extents, where
// a recorded page puts aligned text, and the advances every backend draws with, so that what
// was measured is what is drawn. Kerning is never applied.
namespace tp {

struct FontMetrics {
    double ascent = 0;   // device pixels above the baseline
    double descent = 0;  // below it, positive
    double height() const { return ascent + descent; }
};

FontMetrics MetricsOf(const FontSpec& font);
// The width of an application's text (UTF-8; see DecodeApiText) in `font`, in device pixels.
double TextWidth(const FontSpec& font, std::string_view text);
// The advance of every character of `text`, in device pixels.
void CharacterAdvances(const FontSpec& font, std::u32string_view text, std::vector<double>& out);

}  // namespace tp
