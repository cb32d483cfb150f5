#pragma once

#include <memory>
#include <string>

#include "printer/printer.h"
#include "report_devices/report_device.h"

// One printer document that several tagged-text jobs print into in turn: each job's report
// starts and ends its own pages on it, and none ends the document, which its owner ends once
// every job has printed.
namespace tp::cli {

class OneDocument final : public ReportDevice {
  public:
    explicit OneDocument(std::shared_ptr<TPrinter> printer)
        : printer_(std::move(printer)), device_(AsReportDevice(printer_)) {}

    bool IsReady() const override { return device_->IsReady(); }
    bool IsRecording() const override { return device_->IsRecording(); }
    std::string DocumentName() const override { return device_->DocumentName(); }
    std::shared_ptr<TPrinter> Printer() const override { return printer_; }

    void StartPage() override { device_->StartPage(); }
    void EndPage() override { device_->EndPage(); }
    // The document outlives each job's report.
    void End() override {}
    void Preview() override {}

    void Say(double nRow, double nCol, const std::string& cText,
             const std::shared_ptr<TFont>& oFont, double nWidth, std::optional<Color> nClrText,
             int nBkMode, TextAlign align) override {
        device_->Say(nRow, nCol, cText, oFont, nWidth, nClrText, nBkMode, align);
    }
    void SayOem(double nRow, double nCol, const std::string& cOemText,
                const std::shared_ptr<TFont>& oFont, double nWidth) override {
        device_->SayOem(nRow, nCol, cOemText, oFont, nWidth);
    }
    void SayDeferred(double nRow, double nCol, const std::string& cText,
                     const std::shared_ptr<TFont>& oFont, std::optional<Color> nClrText,
                     TextAlign align) override {
        device_->SayDeferred(nRow, nCol, cText, oFont, nClrText, align);
    }
    bool CanDeferPageCount() const override { return device_->CanDeferPageCount(); }
    double GetTextWidth(const std::string& cText, const std::shared_ptr<TFont>& oFont) override {
        return device_->GetTextWidth(cText, oFont);
    }
    double GetTextHeight(const std::string& cText, const std::shared_ptr<TFont>& oFont) override {
        return device_->GetTextHeight(cText, oFont);
    }

    int nHorzRes() const override { return device_->nHorzRes(); }
    int nVertRes() const override { return device_->nVertRes(); }
    int nLogPixelX() const override { return device_->nLogPixelX(); }
    int nLogPixelY() const override { return device_->nLogPixelY(); }
    QSize PhysicalSize() const override { return device_->PhysicalSize(); }
    int GetOrientation() const override { return device_->GetOrientation(); }
    void SetLandscape() override { device_->SetLandscape(); }
    const DeviceContext* Context() const override { return device_->Context(); }

    std::array<double, 2> Inch2Pix(double nRow, double nCol) override {
        return device_->Inch2Pix(nRow, nCol);
    }
    std::array<double, 2> Cmtr2Pix(double nRow, double nCol) override {
        return device_->Cmtr2Pix(nRow, nCol);
    }

    void Line(double nTop, double nLeft, double nBottom, double nRight,
              const std::shared_ptr<TPen>& oPen) override {
        device_->Line(nTop, nLeft, nBottom, nRight, oPen);
    }
    void Box(double nTop, double nLeft, double nBottom, double nRight,
             const std::shared_ptr<TPen>& oPen) override {
        device_->Box(nTop, nLeft, nBottom, nRight, oPen);
    }
    void FillRect(const std::array<double, 4>& aRect,
                  const std::shared_ptr<TBrush>& oBrush) override {
        device_->FillRect(aRect, oBrush);
    }
    void SayBitmap(double nRow, double nCol, const std::string& cBitmap, double nWidth,
                   double nHeight) override {
        device_->SayBitmap(nRow, nCol, cBitmap, nWidth, nHeight);
    }
    void SetTransparent() override { device_->SetTransparent(); }

  private:
    std::shared_ptr<TPrinter> printer_;
    std::shared_ptr<ReportDevice> device_;
};

}  // namespace tp::cli
