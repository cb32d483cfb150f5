#include <utility>

#include "core/encoding.h"
#include "printer/printer.h"
#include "report_devices/page_placeholders.h"
#include "report_devices/report_device.h"
#include "system/files.h"

namespace tp {

void ReportDevice::SayOem(double nRow, double nCol, const std::string& cOemText,
                          const std::shared_ptr<TFont>& oFont, double nWidth) {
    Say(nRow, nCol, OemToUtf8(cOemText), oFont, nWidth);
}

void ReportDevice::SayDeferred(double nRow, double nCol, const std::string& cText,
                               const std::shared_ptr<TFont>& oFont, std::optional<Color> nClrText,
                               TextAlign align) {
    std::string text;
    std::size_t from = 0;
    for (auto at = cText.find(kPagesPlaceholder); at != std::string::npos;
         at = cText.find(kPagesPlaceholder, from)) {
        text.append(cText, from, at - from);
        text += '?';
        from = at + kPagesPlaceholder.size();
    }
    text.append(cText, from);
    Say(nRow, nCol, text, oFont, 0, nClrText, TRANSPARENT, align);
}

namespace {

// A TPrinter seen as a report device: every call goes straight to the printer.
class PrinterDevice final : public ReportDevice {
  public:
    explicit PrinterDevice(std::shared_ptr<TPrinter> printer) : printer_(std::move(printer)) {}

    bool IsReady() const override { return printer_->hDC != nullptr; }
    bool IsRecording() const override { return printer_->lMeta; }
    std::string DocumentName() const override { return printer_->cDocument; }
    std::shared_ptr<TPrinter> Printer() const override { return printer_; }

    void StartPage() override { printer_->StartPage(); }
    void EndPage() override { printer_->EndPage(); }
    void End() override { printer_->End(); }
    void Preview() override { printer_->Preview(); }

    void Say(double nRow, double nCol, const std::string& cText,
             const std::shared_ptr<TFont>& oFont, double nWidth, std::optional<Color> nClrText,
             int nBkMode, TextAlign align) override {
        printer_->Say(nRow, nCol, cText, oFont, nWidth, nClrText, nBkMode, align);
    }
    // The printer fills the page count in when its document ends (a PDF), or when the page is
    // shown or printed from the preview (a recording).
    void SayDeferred(double nRow, double nCol, const std::string& cText,
                     const std::shared_ptr<TFont>& oFont, std::optional<Color> nClrText,
                     TextAlign align) override {
        printer_->SayDeferred(nRow, nCol, cText, oFont, nClrText, align);
    }
    bool CanDeferPageCount() const override { return true; }
    double GetTextWidth(const std::string& cText, const std::shared_ptr<TFont>& oFont) override {
        return printer_->GetTextWidth(cText, oFont);
    }
    double GetTextHeight(const std::string& cText, const std::shared_ptr<TFont>& oFont) override {
        return printer_->GetTextHeight(cText, oFont);
    }

    int nHorzRes() const override { return printer_->nHorzRes(); }
    int nVertRes() const override { return printer_->nVertRes(); }
    int nLogPixelX() const override { return printer_->nLogPixelX(); }
    int nLogPixelY() const override { return printer_->nLogPixelY(); }
    QSize PhysicalSize() const override {
        return printer_->hDC ? printer_->hDC->PrnGetSize() : QSize();
    }
    int GetOrientation() const override { return printer_->GetOrientation(); }
    void SetLandscape() override { printer_->SetLandscape(); }
    const DeviceContext* Context() const override { return printer_->hDC.get(); }

    std::array<double, 2> Inch2Pix(double nRow, double nCol) override {
        return printer_->Inch2Pix(nRow, nCol);
    }
    std::array<double, 2> Cmtr2Pix(double nRow, double nCol) override {
        return printer_->Cmtr2Pix(nRow, nCol);
    }

    void Line(double nTop, double nLeft, double nBottom, double nRight,
              const std::shared_ptr<TPen>& oPen) override {
        printer_->Line(nTop, nLeft, nBottom, nRight, oPen);
    }
    void Box(double nTop, double nLeft, double nBottom, double nRight,
             const std::shared_ptr<TPen>& oPen) override {
        printer_->Box(nTop, nLeft, nBottom, nRight, oPen);
    }
    void FillRect(const std::array<double, 4>& aRect,
                  const std::shared_ptr<TBrush>& oBrush) override {
        printer_->FillRect(aRect, oBrush);
    }
    void SayBitmap(double nRow, double nCol, const std::string& cBitmap, double nWidth,
                   double nHeight) override {
        printer_->SayBitmap(nRow, nCol, cBitmap, nWidth, nHeight);
    }
    void SayImage(double nRow, double nCol, const QImage& oImage, double nWidth,
                  double nHeight) override {
        printer_->SayImage(nRow, nCol, &oImage, nWidth, nHeight);
    }
    void SetTransparent() override {
        if (printer_->hDCOut) printer_->hDCOut->SetBkMode(TRANSPARENT);
    }

    bool KeepsStructure() override { return printer_->KeepsStructure(); }
    int OpenElement(const ElementProperties& properties, int parent) override {
        return printer_->OpenElement(properties, parent);
    }
    void CloseElement(int element) override { printer_->CloseElement(element); }
    void DrawAs(const DrawnAs& what) override { printer_->DrawAs(what); }
    void Outline(int level, const std::string& title, double nRow) override {
        printer_->Outline(level, title, nRow);
    }

  private:
    std::shared_ptr<TPrinter> printer_;
};

}  // namespace

std::shared_ptr<ReportDevice> AsReportDevice(std::shared_ptr<TPrinter> printer) {
    if (!printer) return nullptr;
    return std::make_shared<PrinterDevice>(std::move(printer));
}

}  // namespace tp
