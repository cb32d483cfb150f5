#pragma once

#include <memory>
#include <string>
#include <vector>

#include "report_devices/report_device.h"

namespace tp::test {

// A report device with round figures that logs what reaches it: every character is `charWidth`
// pixels wide, every text `lineHeight` high; pages, texts and lines in order.
class FakeDevice : public ReportDevice {
  public:
    struct Text {
        int page;
        double row;
        double col;
        std::string text;
        double width;
        TextAlign align;
        int bkMode;
        std::shared_ptr<TFont> font;
        std::optional<Color> color;
    };
    struct Rule {
        int page;
        double top, left, bottom, right;
    };
    struct Fill {
        int page;
        std::array<double, 4> rect;
        Color color = 0;
    };
    struct Image {
        int page;
        double row, col, width, height;
    };

    // At 300 pixels per inch this is a printable area of 8 by 10 inches.
    int horzRes = 2400;
    int vertRes = 3000;
    int logPix = 300;
    int widthsMeasured = 0;
    double charWidth = 10;
    double lineHeight = 50;
    int orientation = 1;
    bool ready = true;
    bool recording = false;

    int page = 0;  // pages started
    int pagesEnded = 0;
    bool ended = false;
    int landscapeSwitches = 0;
    std::vector<Text> texts;
    std::vector<Rule> lines;
    std::vector<Fill> fills;
    std::vector<Image> images;
    std::vector<std::string> events;  // "start 1", "end 1", "end-device"

    bool IsReady() const override { return ready; }
    bool IsRecording() const override { return recording; }
    std::string DocumentName() const override { return "Fake"; }

    void StartPage() override {
        ++page;
        events.push_back("start " + std::to_string(page));
    }
    // Pairing is not checked: the event carries the last started page, and an unmatched call shows
    // as pagesEnded differing from page.
    void EndPage() override {
        ++pagesEnded;
        events.push_back("end " + std::to_string(page));
    }
    // Clears nothing, so the records can still be read after the report has finished.
    void End() override {
        ended = true;
        events.push_back("end-device");
    }
    // Leaves ended false, so a preview and a plain end can be told apart.
    void Preview() override { events.push_back("preview"); }

    void Say(double nRow, double nCol, const std::string& cText,
             const std::shared_ptr<TFont>& oFont, double nWidth, std::optional<Color> nClrText,
             int nBkMode, TextAlign align) override {
        texts.push_back({page, nRow, nCol, cText, nWidth, align, nBkMode, oFont, nClrText});
    }
    double GetTextWidth(const std::string& cText, const std::shared_ptr<TFont>&) override {
        ++widthsMeasured;
        return static_cast<double>(cText.size()) * charWidth;
    }
    double GetTextHeight(const std::string&, const std::shared_ptr<TFont>&) override {
        return lineHeight;
    }
    int nHorzRes() const override { return horzRes; }
    int nVertRes() const override { return vertRes; }
    int nLogPixelX() const override { return logPix; }
    int nLogPixelY() const override { return logPix; }
    QSize PhysicalSize() const override { return QSize(horzRes + 100, vertRes + 100); }
    int GetOrientation() const override { return orientation; }
    void SetLandscape() override {
        ++landscapeSwitches;
        orientation = 2;
        std::swap(horzRes, vertRes);
    }
    std::array<double, 2> Inch2Pix(double nRow, double nCol) override {
        return {nRow * logPix, nCol * logPix};
    }
    std::array<double, 2> Cmtr2Pix(double nRow, double nCol) override {
        return {nRow * logPix / 2.54, nCol * logPix / 2.54};
    }
    void Line(double nTop, double nLeft, double nBottom, double nRight,
              const std::shared_ptr<TPen>&) override {
        lines.push_back({page, nTop, nLeft, nBottom, nRight});
    }
    void Box(double nTop, double nLeft, double nBottom, double nRight,
             const std::shared_ptr<TPen>&) override {
        lines.push_back({page, nTop, nLeft, nBottom, nRight});
    }
    void FillRect(const std::array<double, 4>& aRect,
                  const std::shared_ptr<TBrush>& oBrush) override {
        fills.push_back({page, aRect, oBrush ? oBrush->nColor : 0});
    }
    void SayImage(double nRow, double nCol, const QImage&, double nWidth, double nHeight) override {
        images.push_back({page, nRow, nCol, nWidth, nHeight});
    }

    // Texts equal to `text`, in order.
    std::vector<Text> Find(const std::string& text) const {
        std::vector<Text> found;
        for (const auto& t : texts)
            if (t.text == text) found.push_back(t);
        return found;
    }
};

}  // namespace tp::test
