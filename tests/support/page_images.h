#pragma once

#include <QImage>
#include <string>
#include <vector>

// Rendered pages compared as a reader of them would compare them.
namespace tp::testing {

struct PageComparison {
    bool same = false;
    std::string why;  // what differs, and where, when not the same
};

// Whether `page` shows what `reference` shows, apart from anti-aliasing and kerning. Both are
// pages rendered at the same resolution (of about 100 dots per inch); they are compared in grey.
// Two rules:
//  - every ink pixel (grey below 128) of either image has some ink (grey below 224) in the other
//    within 4 pixels (1 mm): edges drawn a little lighter or darker match, and so do letters set
//    up to 1 mm further along their line, which is what kerning moves them by (the references
//    were drawn with the kerning of pairs such as "AY"; pages are now drawn without it, at the
//    advances they are measured with); a word, a line or a box that is missing or moved by more
//    does not;
//  - in every 24-pixel square the amount of ink of the two differs by at most `squareShare` of
//    the larger (and at least 8 dark pixels' worth). Drawn by the same renderer, a quarter:
//    a font drawn bold, larger or in another face changes it by more. Between renderers rules
//    thinner than a pixel differ most (the PDF reader draws them a whole pixel wide and black,
//    where the painter spreads them over two pixels in grey), by up to half again.
struct Tolerance {
    double squareShare = 0.25;
};
inline constexpr Tolerance kSameRenderer{0.25};
inline constexpr Tolerance kOtherRenderer{0.6};
PageComparison ComparePages(const QImage& page, const QImage& reference,
                            Tolerance tolerance = kSameRenderer);

// Whether pdftoppm is there to render PDFs.
bool HavePdfRenderer();
// The first `count` pages of `pdf` rendered in grey at `dpi` dots per inch (fewer when the file
// has fewer; none when it cannot be rendered).
std::vector<QImage> RenderPdfPages(const std::string& pdf, double dpi, int count);

}  // namespace tp::testing
