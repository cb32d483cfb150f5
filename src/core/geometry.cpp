#include "core/geometry.h"

#include <cmath>
#include <utility>

#include "core/numtext.h"

namespace tp {

namespace {

// Millimetres to whole device pixels. Every pixel figure of a page goes through here, so the
// figures of one page add up: offset + printable width + right margin = paper width.
// A figure no page has saturates instead of overflowing.
int MmToPixels(double mm, double dpi) {
    return SaturatingInt<int>(std::round(mm / kMmPerInch * dpi));
}

double Half(double width, Halving halving) {
    return halving == Halving::Whole ? std::trunc(width / 2) : width / 2;
}

}  // namespace

double AlignedLeft(TextAlign align, double anchor, double textWidth, Halving halving) {
    switch (align) {
        case TextAlign::Right:
            return anchor - textWidth;
        case TextAlign::Centre:
            return anchor - Half(textWidth, halving);
        case TextAlign::Left:
            break;
    }
    return anchor;
}

double AnchorIn(TextAlign align, CellSpan cell, Halving halving) {
    switch (align) {
        case TextAlign::Right:
            return cell.left + cell.width;
        case TextAlign::Centre:
            return cell.left + Half(cell.width, halving);
        case TextAlign::Left:
            break;
    }
    return cell.left;
}

double AlignedLeft(TextAlign align, CellSpan cell, double textWidth, Halving halving) {
    return AlignedLeft(align, AnchorIn(align, cell, halving), textWidth, halving);
}

int PageGeometry::physicalWidth() const {
    return MmToPixels(paperWidthMm, dpiX);
}
int PageGeometry::physicalHeight() const {
    return MmToPixels(paperHeightMm, dpiY);
}
int PageGeometry::offsetX() const {
    return MmToPixels(marginLeftMm, dpiX);
}
int PageGeometry::offsetY() const {
    return MmToPixels(marginTopMm, dpiY);
}

int PageGeometry::horzRes() const {
    const int res = physicalWidth() - offsetX() - MmToPixels(marginRightMm, dpiX);
    return res > 0 ? res : 0;
}

int PageGeometry::vertRes() const {
    const int res = physicalHeight() - offsetY() - MmToPixels(marginBottomMm, dpiY);
    return res > 0 ? res : 0;
}

double PageGeometry::horzSizeMm() const {
    return dpiX > 0 ? horzRes() / dpiX * kMmPerInch : 0;
}
double PageGeometry::vertSizeMm() const {
    return dpiY > 0 ? vertRes() / dpiY * kMmPerInch : 0;
}

PageGeometry PageGeometry::turned() const {
    PageGeometry g = *this;
    std::swap(g.dpiX, g.dpiY);
    std::swap(g.paperWidthMm, g.paperHeightMm);
    std::swap(g.marginLeftMm, g.marginTopMm);
    std::swap(g.marginRightMm, g.marginBottomMm);
    return g;
}

double PageGeometry::capability(int index) const {
    switch (index) {
        case HORZSIZE:
            return horzSizeMm();
        case VERTSIZE:
            return vertSizeMm();
        case HORZRES:
            return horzRes();
        case VERTRES:
            return vertRes();
        case LOGPIXELSX:
            return dpiX;
        case LOGPIXELSY:
            return dpiY;
        case PHYSICALWIDTH:
            return physicalWidth();
        case PHYSICALHEIGHT:
            return physicalHeight();
        case PHYSICALOFFSETX:
            return offsetX();
        case PHYSICALOFFSETY:
            return offsetY();
        default:
            return 0;
    }
}

}  // namespace tp
