#pragma once

#include <QBrush>
#include <QFont>
#include <QPen>
#include <memory>
#include <optional>
#include <string>

#include "core/export.h"
#include "core/geometry.h"
#include "draw/canvas.h"

namespace tp {

class DeviceContext;

// A font object. Height and width are given as applications know them: in points for a font
// made without a device, in the device's pixels (scaled by its pixels per inch ÷ 72) for one
// made for a device; a negative height is a character height, a positive one a cell height.
// The object reports its height as positive and, when made with width 0, its width as
// 0.44 × height.
class TP_EXPORT TFont {
  public:
    struct Options {
        bool fromUser = false;
        bool bold = false;
        int escapement = 0;
        int orientation = 0;
        int weight = 0;  // 0: 400, or 700 when bold
        bool italic = false;
        bool underline = false;
        bool strikeOut = false;
        int charSet = 0;
        int outPrecision = 0;
        int clipPrecision = 0;
        int quality = 0;
    };

    static std::shared_ptr<TFont> New(const std::string& face, double width, double height,
                                      const Options& options,
                                      const DeviceContext* device = nullptr);
    static std::shared_ptr<TFont> New(const std::string& face, double width, double height,
                                      const DeviceContext* device = nullptr) {
        return New(face, width, height, Options{}, device);
    }

    std::string cFaceName;
    double nWidth = 0;   // reported width
    double nHeight = 0;  // reported height, positive
    bool lBold = false;
    bool lItalic = false;
    bool lUnderline = false;
    bool lStrikeOut = false;
    bool lFromUser = false;
    int nWeight = 400;
    int nEscapement = 0;
    int nOrientation = 0;
    int nCharSet = 0;
    int nOutPrecision = 0;
    int nClipPrecision = 0;
    int nQuality = 0;

    const QFont& hFont() const { return font_; }  // the face as it is drawn, in device pixels
    bool IsValid() const { return valid_; }
    double PixelHeight() const { return pixelHeight_; }

    // Selects the font into `dc` (keeping the one it replaced) and puts that one back.
    void Activate(DeviceContext& dc);
    void DeActivate(DeviceContext& dc);
    void End();  // releases the font; safe to call twice

  private:
    QFont font_;
    double pixelHeight_ = 0;
    bool valid_ = false;
    std::optional<QFont> saved_;  // what Activate replaced, until DeActivate
    int savedEscapement_ = 0;
};

class TP_EXPORT TPen {
  public:
    // style 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none; width in pixels.
    static std::shared_ptr<TPen> New(int style = 0, int width = 1, Color color = 0);
    int nStyle = 0;
    int nWidth = 1;
    Color nColor = 0;
    const QPen& hPen() const { return pen_; }
    bool IsValid() const { return valid_; }
    void End();

  private:
    QPen pen_;
    bool valid_ = false;
};

class TP_EXPORT TBrush {
  public:
    // A solid brush of `color`; style "NULL" paints nothing.
    static std::shared_ptr<TBrush> New(const std::string& style, Color color = 0);
    static std::shared_ptr<TBrush> Solid(Color color) { return New("", color); }
    std::string cStyle;
    Color nColor = 0;
    const QBrush& hBrush() const { return brush_; }
    bool IsValid() const { return valid_; }  // false after End: FillRect then does nothing
    void End();

  private:
    QBrush brush_;
    bool valid_ = false;
};

}  // namespace tp
