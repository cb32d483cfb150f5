#pragma once
// The pdf/ area: the streaming PDF writer: objects, content streams, compression, embedded font
// subsets; Qt-free. It may use: fonts, system (its files are written by the output writer). The
// map of all areas is docs/architecture.md.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/export.h"
#include "fonts/face.h"
#include "fonts/font_library.h"
#include "pdf/sink.h"

namespace tp::pdf {

struct TP_EXPORT Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

enum class FillRule { NonZero, EvenOdd };

// An 8-bit RGB or gray image, rows packed top to bottom; `alpha`, when not empty, holds one
// coverage byte per pixel and is drawn as the image's soft mask.
struct TP_EXPORT Image {
    int width = 0, height = 0;
    bool gray = false;
    std::vector<std::uint8_t> pixels, alpha;
};

struct TP_EXPORT WriterOptions {
    // Fonts are embedded as subsets of the glyphs used; whole faces on request (larger files that
    // can be edited further).
    bool subsetFonts = true;
    // Streams are Flate-compressed; uncompressed streams are for reading a document by eye.
    bool compress = true;
};

// A streaming PDF writer: each page's objects are written when the page ends, so memory does not
// grow with the page count; fonts are subset and written at Close; an image is written once
// however often it is drawn; streams are Flate-compressed. Equal input gives equal bytes.
//
// Calls out of order are forgiven rather than turned into a broken file: drawing outside a page
// is ignored, BeginPage ends a page still open, Restore without Save is ignored, saved states are
// restored when the page ends, and Close ends the last page.
class TP_EXPORT Writer {
  public:
    Writer(std::unique_ptr<Sink> sink, std::string title, std::string creator,
           WriterOptions options = {});
    // Without Close, the sink is abandoned: no partial document is left at its path.
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // A page of the given size in points; sizes outside 1 to 14,400 points are clamped.
    void BeginPage(double widthPt, double heightPt);

    // Page content, in points from the page's top-left corner, y growing downwards.
    void Save();
    void Restore();
    void Concat(double a, double b, double c, double d, double e, double f);  // rotation, scaling
    void SetFillColor(Rgb color);
    void SetStrokeColor(Rgb color);
    void SetLineWidth(double pt);
    void SetDash(std::vector<double> pattern, double phase);  // an empty pattern draws solid
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void ClosePath();
    void Rectangle(double x, double y, double w, double h);
    void Stroke();
    void Fill(FillRule rule);
    void FillStroke(FillRule rule);
    // Intersects the clip with the current path and ends the path.
    void Clip(FillRule rule);
    void EndPath();  // ends the path without painting it

    // Text from its left end on its baseline, with fallback faces as FontLibrary::Layout gives
    // them; horizontalScale stretches the advances (a font made wider or narrower than its face).
    void Text(double x, double baseline, const Face& face, double sizePt, double horizontalScale,
              std::u32string_view text, Rgb color);

    // The image's number for DrawImage, the same for images of equal content; -1 for an image
    // whose sizes and pixel counts do not agree.
    int AddImage(const Image& image);
    // Draws the image stretched to the rectangle; an unknown number draws nothing.
    void DrawImage(int image, double x, double y, double w, double h);

    // Text containing "{pages}", filled in with the document's page count at Close; anchor 0 puts
    // its left end at x, 0.5 its centre, 1 its right end.
    void DeferredText(double x, double baseline, double anchor, const Face& face, double sizePt,
                      double horizontalScale, std::u32string text, Rgb color);

    void EndPage();

    // Writes the fonts, deferred texts, page tree and cross-reference table and finishes the
    // sink; false when any write failed (WhatFailed() says which and why). A second call returns
    // the first call's result.
    bool Close();
    bool Failed() const;
    // The first failure: the sink's (the output and the system's reason), or a font that could
    // not be embedded; none while nothing has failed.
    std::optional<Failure> WhatFailed() const;
    // The same as one line; empty while nothing has failed.
    std::string Error() const;
    int PageCount() const;
    // Bytes the writer itself holds (buffers, font usage, offsets): what memory it needs beyond
    // the fonts' own tables. Grows with the page count only by a few bytes of offsets a page.
    std::size_t HeldBytes() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tp::pdf
