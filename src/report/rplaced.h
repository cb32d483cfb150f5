#pragma once

#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "barcodes/barcode.h"
#include "core/export.h"
#include "report/report.h"

namespace tp {

// Something a report draws at a place on the page rather than in its columns: a text (wrapped in
// its box), an image, a box, a line, a shaded rectangle or a barcode. It is drawn at a moment of
// the run: on every page, on the first or the last page, with a group's header or footer, or with
// every record (with every label of a label sheet).
//
// Positions and sizes are centimetres. Drawn on a page, an item's top and left are measured from
// the paper's top-left corner, as TReport::Box measures them; drawn with a band (a group's header
// or footer, a record or a label), its top is measured from the band's top and its left from the
// band's left (the paper's left edge for group bands, the label's left edge for labels), so that
// it moves with the band. The text file draws no placed items.
class TP_EXPORT TRPlaced {
  public:
    enum class Kind { Text, Image, Box, Line, Shade, Barcode };
    enum class When { EveryPage, FirstPage, LastPage, GroupHeader, GroupFooter, Record };

    static std::shared_ptr<TRPlaced> New(Kind kind, When when = When::EveryPage);

    Kind nKind = Kind::Text;
    When nWhen = When::EveryPage;
    int nGroup = 0;  // the group (from 1) of GroupHeader and GroupFooter items
    // A band's item placed on the page (from the paper's corner) rather than with the band: an
    // invoice's addresses, drawn when its group starts, in the room a first page keeps
    // (TReport::nFirstPageRoom).
    bool lOnPage = false;

    double nTop = 0;  // centimetres
    double nLeft = 0;
    double nWidth = 0;   // 0: a text as wide as it is; an image as the file says
    double nHeight = 0;  // 0: a text as high as its lines; an image in its own proportions

    // Called when the item is about to be drawn; false leaves it out this time.
    std::function<bool()> bWhen;

    // Text: the text, its font number in the report, colour and alignment code in its box (1 left,
    // 2 right, 3 centre). A text wider than a box of width nWidth wraps; lines beyond nHeight are
    // not drawn. Also the human-readable line of a barcode when lShowText.
    TextCallback bText;
    int nFont = 1;
    std::optional<Color> nColor;
    int nPad = 1;

    // Box and Line: the report's pen number (a line runs from the top-left corner to the
    // bottom-right one). Box and Shade: the fill colour (unset: a box is an outline only).
    int nPen = 1;
    std::optional<Color> nFill;

    // Image: the file (PNG, JPEG, BMP, SVG ...), already resolved by the caller.
    std::string cImage;

    // Barcode: the symbology, the data to encode (a callback: it may change from record to record)
    // and whether the human-readable text is printed under a linear code. A barcode fills its box;
    // a two-dimensional one keeps its modules square, centred in the box.
    Symbology nSymbology = Symbology::Code128;
    TextCallback bData;
    bool lShowText = true;

    // Draws the item on the report's device: on the page, or with its top measured from a band
    // at bandRow and its left from a label at bandCol (device pixels; unset: from the paper's
    // edge). An image that cannot be read is left out; data a barcode cannot encode raises
    // ErrorRecord naming the data and what is wrong with it.
    void Draw(TReport& report, std::optional<double> bandRow = std::nullopt,
              std::optional<double> bandCol = std::nullopt);

  private:
    TRPlaced() = default;
    struct Frame {
        double top, left, width, height;  // device pixels
    };
    Frame FrameOn(TReport& report, std::optional<double> bandRow,
                  std::optional<double> bandCol) const;
    void DrawText(TReport& report, const Frame& f, const std::string& text);
    void DrawImage(TReport& report, const Frame& f);
    void DrawBarcode(TReport& report, const Frame& f);
    std::shared_ptr<TBrush> BrushOf(Color color);

    QImage image_;     // read once a run, so that a page recording stores it once
    QSize imageSize_;  // the device pixels it was read for
    QSize drawSize_;   // and is drawn at
    bool imageRead_ = false;
    std::shared_ptr<TBrush> brush_;
};

}  // namespace tp
