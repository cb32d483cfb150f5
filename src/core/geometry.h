#pragma once

#include <cstdint>

#include "core/export.h"

namespace tp {

// A colour: red in the low byte, then green, then blue (red + green × 256 + blue × 65536).
using Color = std::uint32_t;
constexpr Color nRGB(int r, int g, int b) {
    return static_cast<Color>((r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16));
}
constexpr int RedOf(Color c) {
    return c & 0xff;
}
constexpr int GreenOf(Color c) {
    return (c >> 8) & 0xff;
}
constexpr int BlueOf(Color c) {
    return (c >> 16) & 0xff;
}

enum class Orientation { Portrait = 1, Landscape = 2 };

// Where a text lies against the position it is given: its left end, its right end or its centre.
enum class TextAlign : std::uint8_t { Left, Right, Centre };

// How a centred placement halves a width: exactly, or to the whole part of each half (towards
// zero). The report takes whole halves, so that the texts it centres start on a whole pixel when
// their cells do; the canvases and the printer place exactly what they are given.
enum class Halving : std::uint8_t { Exact, Whole };

// A stretch across the page that a text is aligned in: a column, the report body. Units are the
// caller's (device pixels, character columns).
struct TP_EXPORT CellSpan {
    double left = 0;
    double width = 0;
};

// Every aligned text is placed by these, from the report down to the canvases.
//
// The left edge of a text `textWidth` wide whose `align` end (or centre) is at `anchor`.
TP_EXPORT double AlignedLeft(TextAlign align, double anchor, double textWidth, Halving halving);
// The point of `cell` that a text aligned `align` in it is anchored at: the cell's left end, its
// right end or its middle.
TP_EXPORT double AnchorIn(TextAlign align, CellSpan cell, Halving halving);
// The left edge of a text `textWidth` wide aligned in `cell`: AlignedLeft at AnchorIn. A text
// wider than the cell overhangs it: to the left when it is right-aligned, on both sides when it
// is centred.
TP_EXPORT double AlignedLeft(TextAlign align, CellSpan cell, double textWidth, Halving halving);

// Device capability indexes, with the numbers applications pass.
enum DeviceCap : int {
    HORZSIZE = 4,  // printable width, millimetres (exact, fractional)
    VERTSIZE = 6,  // printable height, millimetres
    HORZRES = 8,   // printable width, pixels
    VERTRES = 10,  // printable height, pixels
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
    PHYSICALWIDTH = 110,
    PHYSICALHEIGHT = 111,
    PHYSICALOFFSETX = 112,
    PHYSICALOFFSETY = 113,
};

inline constexpr double kMmPerInch = 25.4;

// The page of a printer context in its current orientation: paper and the printable area's
// offsets in millimetres, resolution in pixels per inch. Pixel figures are derived, rounded to
// whole pixels, so that a 4.2333 mm margin at 600 ppi is 100 pixels.
struct TP_EXPORT PageGeometry {
    double dpiX = 600;
    double dpiY = 600;
    double paperWidthMm = 215.9;
    double paperHeightMm = 279.4;
    double marginLeftMm = 0;
    double marginTopMm = 0;
    double marginRightMm = 0;
    double marginBottomMm = 0;

    int physicalWidth() const;  // pixels
    int physicalHeight() const;
    int offsetX() const;  // printable area from the paper's left edge, pixels
    int offsetY() const;
    int horzRes() const;  // printable area, pixels
    int vertRes() const;
    double horzSizeMm() const;  // horzRes in millimetres, exact
    double vertSizeMm() const;

    // The same paper turned a quarter: width and height, and the margins with them, exchange.
    PageGeometry turned() const;
    Orientation orientation() const {
        return paperWidthMm > paperHeightMm ? Orientation::Landscape : Orientation::Portrait;
    }
    double capability(int index) const;  // one of DeviceCap; 0 for an unknown index
};

}  // namespace tp
