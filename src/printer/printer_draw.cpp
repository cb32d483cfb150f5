// The device's conversions, shapes, bitmaps, pictures and mapping modes.
#include <algorithm>
#include <cmath>

#include "kit/resources_p.h"
#include "printer/printer.h"
#include "recording/recording_p.h"
#include "system/files.h"

namespace tp {

namespace {

// Drawing works on whole pixels; conversions keep their fractions until here.
double Px(double v) {
    return std::trunc(v);
}

// Selects a pen for one call and puts the previous one back.
class PenForCall {
  public:
    // Without a pen dc_ stays null, so constructor and destructor both do nothing and the
    // surface's current pen draws. The pointer does not own the surface, so an object of this
    // class has to stay a local of one drawing call.
    PenForCall(DeviceContext* dc, const std::shared_ptr<TPen>& pen) : dc_(pen ? dc : nullptr) {
        if (dc_) previous_ = dc_->SelectPen(pen->hPen());
    }
    // Runs at the end of the scope, so the previous pen also comes back when the drawing call
    // throws.
    ~PenForCall() {
        if (dc_) dc_->SelectPen(previous_);
    }
    // A copy would put the previous pen back a second time, possibly over a pen selected since.
    PenForCall(const PenForCall&) = delete;
    PenForCall& operator=(const PenForCall&) = delete;

  private:
    DeviceContext* dc_;
    QPen previous_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Conversions. Inch and centimetre positions are from the paper's edge: the printable area's
// offset is taken off, and a point inside the unprintable margin lands on the area's edge.

std::array<double, 2> TPrinter::Cmtr2Pix(double nRow, double nCol) {
    // Centimetres times ten are millimetres, scaled by the pixels per millimetre of the printable
    // area. With 3000 pixels on 250 mm and an offset of 50, row 2 gives 240 - 50 = 190, while row
    // 0.3 gives 36 - 50 = -14 and is returned as 0.
    const double row = nRow * 10 * nVertRes() / nVertSize() - nYOffset;
    const double col = nCol * 10 * nHorzRes() / nHorzSize() - nXOffset;
    return {std::max(0.0, row), std::max(0.0, col)};
}

std::array<double, 4> TPrinter::CmRect2Pix(const std::array<double, 4>& aRect) {
    // Each corner is limited to the area on its own, so a rectangle that begins in the margin
    // becomes smaller instead of moving: with an offset of 50, edges at 36 and 240 pixels from the
    // paper's edge become 0 and 190.
    const auto [top, left] = Cmtr2Pix(aRect[0], aRect[1]);
    const auto [bottom, right] = Cmtr2Pix(aRect[2], aRect[3]);
    return {top, left, bottom, right};
}

std::array<double, 2> TPrinter::Inch2Pix(double nRow, double nCol) {
    // The size in inches comes first: 3000 pixels on 254 mm are 300 per inch, so row 1.5 is 450
    // less the offset.
    const double row = nRow * nVertRes() / (nVertSize() / kMmPerInch) - nYOffset;
    const double col = nCol * nHorzRes() / (nHorzSize() / kMmPerInch) - nXOffset;
    return {std::max(0.0, row), std::max(0.0, col)};
}

std::array<double, 2> TPrinter::SizeInch2Pix(double nHeight, double nWidth) const {
    // A size is not a position, so no offset is taken off: 2 inches at 300 pixels per inch stay
    // 600. Negative sizes become 0.
    auto scale = [](double value, double res, double sizeMm) {
        return value == 0 ? 0.0 : std::max(0.0, value * res / (sizeMm / kMmPerInch));
    };
    return {scale(nWidth, nHorzRes(), nHorzSize()), scale(nHeight, nVertRes(), nVertSize())};
}

std::array<double, 2> TPrinter::Pix2Mmtr(double nX, double nY) const {
    // Takes and returns the column first and adds no offset, so it does not undo Cmtr2Pix. At 300
    // pixels per inch, 600 pixels are 50.8 mm.
    return {nX * kMmPerInch / nLogPixelX(), nY * kMmPerInch / nLogPixelY()};
}

std::array<double, 2> TPrinter::Pix2Inch(double nX, double nY) const {
    return {nX / nLogPixelX(), nY / nLogPixelY()};
}

std::array<double, 2> TPrinter::GetPhySize() const {
    if (!hDC) return {0, 0};
    const QSize size = hDC->PrnGetSize();
    // The conversion to double keeps the fraction: 2480 pixels at 300 per inch are 8.27 inches,
    // about 210 mm, where whole-number division would give 8 inches.
    return {size.width() / double(nLogPixelX()) * kMmPerInch,
            size.height() / double(nLogPixelY()) * kMmPerInch};
}

// ---------------------------------------------------------------------------------------------
// Shapes. Not guarded beyond the surface: on an inert device they simply have no effect.

void TPrinter::SetPos(double nRow, double nCol) {
    // Line moves to its own start, so a position set here is not where a later Line begins.
    if (hDCOut) hDCOut->MoveTo(Px(nRow), Px(nCol));
}

void TPrinter::Line(double nTop, double nLeft, double nBottom, double nRight,
                    std::shared_ptr<TPen> oPen) {
    if (!hDCOut) return;
    // The object needs a name: an unnamed temporary would put the old pen back before the line is
    // drawn.
    PenForCall pen(hDCOut.get(), oPen);
    hDCOut->MoveTo(Px(nTop), Px(nLeft));
    hDCOut->LineTo(Px(nBottom), Px(nRight));
}

void TPrinter::Box(double nTop, double nLeft, double nBottom, double nRight,
                   std::shared_ptr<TPen> oPen) {
    if (!hDCOut) return;
    PenForCall pen(hDCOut.get(), oPen);
    // Edges are cut to whole pixels one by one, not as a width, so two boxes given the same edge,
    // such as 20.4, meet on the same pixel.
    hDCOut->Rectangle(Px(nTop), Px(nLeft), Px(nBottom), Px(nRight));
}

void TPrinter::RoundBox(double nX1, double nY1, double nX2, double nY2, double nCornerWidth,
                        double nCornerHeight, std::shared_ptr<TPen> oPen,
                        std::optional<Color> nBgColor) {
    if (!hDCOut) return;
    // Without a pen the box gets a one-pixel black line of its own, made for this call only.
    std::shared_ptr<TPen> pen = oPen ? oPen : TPen::New(0, 1, 0);
    PenForCall usePen(hDCOut.get(), pen);
    std::optional<QBrush> previousBrush;
    // previousBrush also records that a brush was changed. Without nBgColor the surface's current
    // brush stays in use; a colour of 0 still counts as given.
    if (nBgColor) previousBrush = hDCOut->SelectBrush(QBrush(ToQColor(*nBgColor)));
    hDCOut->RoundRect(Px(nX1), Px(nY1), Px(nX2), Px(nY2), Px(nCornerWidth), Px(nCornerHeight));
    if (previousBrush) hDCOut->SelectBrush(*previousBrush);
    // Only the pen made here is ended; the caller may go on using its own.
    if (!oPen) pen->End();
}

void TPrinter::Arc(double nTop, double nLeft, double nBottom, double nRight, double nXStart,
                   double nYStart, double nXEnd, double nYEnd, std::shared_ptr<TPen> oPen) {
    if (!hDCOut) return;
    PenForCall pen(hDCOut.get(), oPen);
    // The edges go row first, but the two points are built column first, as QPointF takes x before
    // y.
    hDCOut->Arc(Px(nTop), Px(nLeft), Px(nBottom), Px(nRight), QPointF(Px(nXStart), Px(nYStart)),
                QPointF(Px(nXEnd), Px(nYEnd)));
}

void TPrinter::Chord(double nTop, double nLeft, double nBottom, double nRight, double nXStart,
                     double nYStart, double nXEnd, double nYEnd, std::shared_ptr<TPen> oPen) {
    if (!hDCOut) return;
    PenForCall pen(hDCOut.get(), oPen);
    hDCOut->Chord(Px(nTop), Px(nLeft), Px(nBottom), Px(nRight), QPointF(Px(nXStart), Px(nYStart)),
                  QPointF(Px(nXEnd), Px(nYEnd)));
}

void TPrinter::Ellipse(double nTop, double nLeft, double nBottom, double nRight,
                       std::shared_ptr<TPen> oPen) {
    if (!hDCOut) return;
    PenForCall pen(hDCOut.get(), oPen);
    hDCOut->Ellipse(Px(nTop), Px(nLeft), Px(nBottom), Px(nRight));
}

void TPrinter::Pie(double nTop, double nLeft, double nBottom, double nRight, double nYStart,
                   double nXStart, double nYEnd, double nXEnd, std::shared_ptr<TPen> oPen) {
    if (!hDCOut) return;
    PenForCall pen(hDCOut.get(), oPen);
    // The point parameters arrive row first and are swapped here. All are doubles, so the compiler
    // does not notice arguments ordered as for Arc.
    hDCOut->Pie(Px(nTop), Px(nLeft), Px(nBottom), Px(nRight), QPointF(Px(nXStart), Px(nYStart)),
                QPointF(Px(nXEnd), Px(nYEnd)));
}

void TPrinter::GetPixel(double nRow, double nCol, Color nColor) {
    if (hDCOut) hDCOut->SetPixel(Px(nRow), Px(nCol), nColor);
}

void TPrinter::SetPixel(double nRow, double nCol) {
    if (hDCOut) hDCOut->SetPixel(Px(nRow), Px(nCol), 0);
}

void TPrinter::FillRect(const std::array<double, 4>& aRect, std::shared_ptr<TBrush> oBrush) {
    if (!hDC || !hDCOut || !oBrush || !oBrush->IsValid()) return;
    hDCOut->FillRect(
        QRectF(QPointF(Px(aRect[1]), Px(aRect[0])), QPointF(Px(aRect[3]), Px(aRect[2]))),
        oBrush->hBrush());
}

// ---------------------------------------------------------------------------------------------
// Bitmaps and pictures

void TPrinter::SayBitmap(double nRow, double nCol, const std::string& xBitmap, double nWidth,
                         double nHeight, std::optional<std::uint32_t> nRaster,
                         const std::string& cAlt) {
    if (!hDC || !hDCOut) return;
    const QImage image =
        FileExists(xBitmap) ? LoadBitmapFile(xBitmap) : LoadResourceImage(GetResources(), xBitmap);
    if (image.isNull()) return;
    const bool natural = nWidth == 0 || nHeight == 0;
    AsFigure(cAlt.empty() ? BaseName(xBitmap) : cAlt, [&] {
        hDCOut->DrawImage(Px(nRow), Px(nCol), image, natural ? 0 : Px(nWidth),
                          natural ? 0 : Px(nHeight), nRaster.value_or(0x00CC0020));
    });
}

void TPrinter::SayImage(double nRow, double nCol, const QImage* oImage, double nWidth,
                        double nHeight, std::optional<std::uint32_t> nRaster,
                        const std::string& cAlt) {
    if (!hDC || !hDCOut || !oImage || oImage->isNull()) return;
    // One size given: the other keeps the image's proportions.
    if (nWidth == 0 && nHeight > 0 && oImage->height() > 0) {
        nWidth = std::trunc(nHeight * oImage->width() / oImage->height());
    } else if (nWidth > 0 && nHeight == 0 && oImage->width() > 0) {
        nHeight = std::trunc(nWidth * oImage->height() / oImage->width());
    }
    const bool natural = nWidth == 0 || nHeight == 0;
    auto draw = [&] {
        hDCOut->DrawImage(Px(nRow), Px(nCol), *oImage, natural ? 0 : Px(nWidth),
                          natural ? 0 : Px(nHeight), nRaster.value_or(0x00CC0020));
    };
    if (cAlt.empty()) {
        draw();
    } else {
        AsFigure(cAlt, draw);
    }
}

void TPrinter::ImportWMF(const std::string& cFile, bool) {
    if (!hDC || !hDCOut) return;
    const QSize physical = hDC->PrnGetSize();
    if (!FileExists(cFile)) return;
    // Saved only after the file is known to exist, so no early return can skip the matching
    // RestoreDC.
    const int saved = hDCOut->SaveDC();
    auto picture = GetEnhMetaFile(cFile);
    if (picture) {
        // A scale of one on the printer context: the picture's units are the page's pixels.
        hDC->SetMapMode(MM_ISOTROPIC);
        // In GDI the extents count only once the mode allows them, and isotropic mapping wants the
        // window extent before the viewport extent.
        hDC->SetWindowExt(physical.width(), physical.height());
        hDC->SetViewportExt(physical.width(), physical.height());
        // Printing: the picture's origin is the paper's corner, not the printable area's.
        if (!lMeta) hDCOut->SetViewportOrg(-nXOffset, -nYOffset);
        hDCOut->SetBkMode(TRANSPARENT);
        // The rectangle starts at the origin in force: with an nXOffset of 50 that is 50 pixels
        // left of the printable area when printing, and 0 when recording.
        hDCOut->PlayPage(*picture, QRectF(0, 0, nHorzRes(), nVertRes()));
    }
    // Also runs when no picture was loaded, and undoes the origin and background mode set above.
    hDCOut->RestoreDC(saved);
}

void TPrinter::ImportRAW(const std::string& cFile) {
    if (!hDCOut || !FileExists(cFile)) return;
    if (hDCOut->QueryEscape(19) && hDCOut->QueryEscape(33)) hDCOut->SetEscape(33, 1);
}

// ---------------------------------------------------------------------------------------------
// Mapping of the printer context

int TPrinter::SetPixelMode() {
    return hDC ? hDC->SetMapMode(MM_TEXT) : 0;
}
int TPrinter::SetLoMetricMode() {
    return hDC ? hDC->SetMapMode(MM_LOMETRIC) : 0;
}
int TPrinter::SetHiMetricMode() {
    return hDC ? hDC->SetMapMode(MM_HIMETRIC) : 0;
}
int TPrinter::SetLoInchMode() {
    return hDC ? hDC->SetMapMode(MM_LOINCH) : 0;
}
int TPrinter::SetHiInchMode() {
    return hDC ? hDC->SetMapMode(MM_HIENGLISH) : 0;
}
int TPrinter::SetTwipsMode() {
    return hDC ? hDC->SetMapMode(MM_TWIPS) : 0;
}
int TPrinter::SetIsotropicMode() {
    return hDC ? hDC->SetMapMode(MM_ISOTROPIC) : 0;
}
int TPrinter::SetAnisotropicMode() {
    return hDC ? hDC->SetMapMode(MM_ANISOTROPIC) : 0;
}
QSize TPrinter::SetWindowExt(int nX, int nY) {
    return hDC ? hDC->SetWindowExt(nX, nY) : QSize();
}
QSize TPrinter::SetViewPortExt(int nX, int nY) {
    return hDC ? hDC->SetViewportExt(nX, nY) : QSize();
}

}  // namespace tp
