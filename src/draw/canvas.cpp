#include "draw/canvas.h"

#include <QBrush>
#include <QFont>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "core/text.h"

namespace tp {

FontSpec FontSpecOf(const QFont& font) {
    FontSpec spec;
    const QStringList families = font.families();
    spec.family = (families.isEmpty() ? font.family() : families.front()).toStdString();
    spec.pixelSize = font.pixelSize() > 0 ? font.pixelSize() : 16;
    spec.weight = font.weight();
    spec.italic = font.italic();
    spec.underline = font.underline();
    spec.strikeOut = font.strikeOut();
    spec.stretch = font.stretch() > 0 ? font.stretch() : 100;
    if (font.letterSpacingType() == QFont::PercentageSpacing && font.letterSpacing() > 0)
        spec.stretch = spec.stretch * font.letterSpacing() / 100;
    return spec;
}

void SetStretch(QFont& font, double percent) {
    if (!std::isfinite(percent)) percent = 100;
    percent = std::clamp(percent, 1.0, 4000.0);
    const int whole = static_cast<int>(std::lround(percent));
    font.setStretch(whole);
    // Qt keeps the spacing in 64ths and cuts what lies between them: given in 64ths, it is kept
    // as given, and a font made again from its figures is the same font.
    font.setLetterSpacing(QFont::PercentageSpacing, std::round(6400 * percent / whole) / 64);
}

QFont QFontOf(const FontSpec& spec) {
    QFont font;
    font.setFamily(QString::fromStdString(spec.family));
    // Faces named after the typewriter fall back to a typewriter face, never a proportional one.
    if (Lower(spec.family).rfind("courier", 0) == 0) font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(spec.pixelSize))));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(spec.weight, 1, 1000)));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    if (spec.stretch != 100) SetStretch(font, spec.stretch);
    // Drawn as measured: design advances, no kerning.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

namespace {

struct PenStyles {
    PenStyle ours;
    Qt::PenStyle qt;
};
constexpr PenStyles kPenStyles[] = {
    {PenStyle::Solid, Qt::SolidLine},
    {PenStyle::Dash, Qt::DashLine},
    {PenStyle::Dot, Qt::DotLine},
    {PenStyle::DashDot, Qt::DashDotLine},
    {PenStyle::DashDotDot, Qt::DashDotDotLine},
    {PenStyle::None, Qt::NoPen},
};

struct BrushStyles {
    BrushStyle ours;
    Qt::BrushStyle qt;
};
constexpr BrushStyles kBrushStyles[] = {
    {BrushStyle::None, Qt::NoBrush},
    {BrushStyle::Solid, Qt::SolidPattern},
    {BrushStyle::Horizontal, Qt::HorPattern},
    {BrushStyle::Vertical, Qt::VerPattern},
    {BrushStyle::ForwardDiagonal, Qt::FDiagPattern},
    {BrushStyle::BackwardDiagonal, Qt::BDiagPattern},
    {BrushStyle::Cross, Qt::CrossPattern},
    {BrushStyle::DiagonalCross, Qt::DiagCrossPattern},
};

Color ColorOf(const QColor& c) {
    return nRGB(c.red(), c.green(), c.blue());
}

}  // namespace

PenSpec PenSpecOf(const QPen& pen) {
    PenSpec spec;
    spec.color = ColorOf(pen.color());
    spec.width = pen.isCosmetic() ? 0 : pen.widthF();
    for (const PenStyles& s : kPenStyles) {
        if (s.qt == pen.style()) spec.style = s.ours;
    }
    return spec;
}

QPen QPenOf(const PenSpec& spec) {
    Qt::PenStyle style = Qt::SolidLine;
    for (const PenStyles& s : kPenStyles) {
        if (s.ours == spec.style) style = s.qt;
    }
    QPen pen(ToQColor(spec.color), spec.width, style);
    if (spec.width <= 0) pen.setCosmetic(true);
    return pen;
}

BrushSpec BrushSpecOf(const QBrush& brush) {
    BrushSpec spec{BrushStyle::Solid, ColorOf(brush.color())};
    for (const BrushStyles& s : kBrushStyles) {
        if (s.qt == brush.style()) spec.style = s.ours;
    }
    return spec;
}

QBrush QBrushOf(const BrushSpec& spec) {
    Qt::BrushStyle style = Qt::SolidPattern;
    for (const BrushStyles& s : kBrushStyles) {
        if (s.ours == spec.style) style = s.qt;
    }
    return QBrush(ToQColor(spec.color), style);
}

std::string FillPageCount(std::string_view text, int pages) {
    std::string out;
    const std::string count = std::to_string(pages);
    std::size_t from = 0;
    for (std::size_t at = text.find(kPageCountField); at != std::string_view::npos;
         at = text.find(kPageCountField, from)) {
        out.append(text.substr(from, at - from));
        out += count;
        from = at + kPageCountField.size();
    }
    out.append(text.substr(from));
    return out;
}

QColor ToQColor(Color color) {
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

}  // namespace tp
