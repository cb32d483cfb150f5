#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "device/dc.h"
#include "device/drawing_objects.h"
#include "report_devices/report_device.h"
#include "support/recording_surface.h"

namespace tp::testing {

// A report device that draws every page on one recording surface, remembering where each page's
// primitives begin, and logs the text calls it receives with the font they name.
class SurfaceDevice : public ReportDevice {
  public:
    struct SayCall {
        int page;
        double row, col;
        std::string text;  // as said, trailing blanks (the padding of memo lines) left off
        std::string face;
        bool bold, italic;
    };
    struct BitmapCall {
        int page;
        double row, col;
        std::string name;
        double width, height;
    };

    explicit SurfaceDevice(const PageGeometry& geometry)
        : geometry_(geometry),
          surface_(RecordingSurface::Make(geometry)),
          dc_(CreateSurfaceDC(surface_.get(), geometry)) {}

    // Page n's primitives of one kind (n from 1).
    std::vector<SurfaceItem> Items(int page, const std::string& kind) const {
        std::vector<SurfaceItem> out;
        const auto& all = surface_->items();
        const std::size_t from = pageStarts[page - 1];
        const std::size_t to =
            page < static_cast<int>(pageStarts.size()) ? pageStarts[page] : all.size();
        for (std::size_t i = from; i < to && i < all.size(); ++i)
            if (all[i].kind == kind) out.push_back(all[i]);
        return out;
    }
    std::vector<SayCall> Says(int page) const {
        std::vector<SayCall> out;
        for (const auto& s : says)
            if (s.page == page) out.push_back(s);
        return out;
    }
    // The texts said on a page, blank ones left out.
    std::vector<std::string> Texts(int page) const {
        std::vector<std::string> out;
        for (const auto& s : says)
            if (s.page == page && !s.text.empty()) out.push_back(s.text);
        return out;
    }

    bool IsReady() const override { return dc_ != nullptr; }
    void StartPage() override {
        pageStarts.push_back(surface_->items().size());
        ++pages;
    }
    void EndPage() override { ++pageEnds; }
    void End() override { ended = true; }

    void Say(double nRow, double nCol, const std::string& cText,
             const std::shared_ptr<TFont>& oFont, double, std::optional<Color>, int nBkMode,
             TextAlign) override {
        std::string text = cText.substr(0, cText.find_last_not_of(' ') + 1);
        if (cText.find_first_not_of(' ') == std::string::npos) text.clear();
        says.push_back({pages, nRow, nCol, text, oFont ? oFont->cFaceName : "",
                        oFont && oFont->lBold, oFont && oFont->lItalic});
        if (oFont) dc_->SelectFont(oFont->hFont());
        dc_->SetBkMode(nBkMode);
        dc_->TextOut(nRow, nCol, cText);
    }
    double GetTextWidth(const std::string& cText, const std::shared_ptr<TFont>& oFont) override {
        return dc_->TextExtent(cText, oFont ? oFont->hFont() : dc_->CurrentFont()).width();
    }
    double GetTextHeight(const std::string& cText, const std::shared_ptr<TFont>& oFont) override {
        return dc_
            ->TextExtent(cText.empty() ? "B" : cText, oFont ? oFont->hFont() : dc_->CurrentFont())
            .height();
    }

    int nHorzRes() const override { return geometry_.horzRes(); }
    int nVertRes() const override { return geometry_.vertRes(); }
    int nLogPixelX() const override { return static_cast<int>(geometry_.dpiX); }
    int nLogPixelY() const override { return static_cast<int>(geometry_.dpiY); }
    QSize PhysicalSize() const override {
        return {geometry_.physicalWidth(), geometry_.physicalHeight()};
    }
    int GetOrientation() const override { return 1; }
    const DeviceContext* Context() const override { return dc_.get(); }

    std::array<double, 2> Inch2Pix(double nRow, double nCol) override {
        return {std::max(0.0, nRow * geometry_.dpiY - geometry_.offsetY()),
                std::max(0.0, nCol * geometry_.dpiX - geometry_.offsetX())};
    }
    void Line(double nTop, double nLeft, double nBottom, double nRight,
              const std::shared_ptr<TPen>& oPen) override {
        if (oPen) dc_->SelectPen(oPen->hPen());
        dc_->MoveTo(nTop, nLeft);
        dc_->LineTo(nBottom, nRight);
    }
    void Box(double nTop, double nLeft, double nBottom, double nRight,
             const std::shared_ptr<TPen>& oPen) override {
        if (oPen) dc_->SelectPen(oPen->hPen());
        dc_->Rectangle(nTop, nLeft, nBottom, nRight);
    }
    void FillRect(const std::array<double, 4>& r, const std::shared_ptr<TBrush>& oBrush) override {
        if (oBrush && oBrush->IsValid())
            dc_->FillRect(QRectF(QPointF(r[1], r[0]), QPointF(r[3], r[2])), oBrush->hBrush());
    }
    void SayBitmap(double nRow, double nCol, const std::string& cBitmap, double nWidth,
                   double nHeight) override {
        bitmaps.push_back({pages, nRow, nCol, cBitmap, nWidth, nHeight});
    }

    std::vector<std::size_t> pageStarts;
    std::vector<SayCall> says;
    std::vector<BitmapCall> bitmaps;
    int pages = 0;
    int pageEnds = 0;
    bool ended = false;

  private:
    PageGeometry geometry_;
    std::unique_ptr<RecordingSurface> surface_;
    HDC dc_;
};

// A letter page at `dpi` pixels per inch with margins of `marginInches` on every side.
inline PageGeometry LetterPage(double dpi, double marginInches) {
    PageGeometry g;
    g.dpiX = g.dpiY = dpi;
    g.paperWidthMm = 215.9;
    g.paperHeightMm = 279.4;
    g.marginLeftMm = g.marginTopMm = g.marginRightMm = g.marginBottomMm = marginInches * 25.4;
    return g;
}

}  // namespace tp::testing
