#pragma once
// Internal to the toolkit: not part of its API.

#include <QPainterPath>
#include <QRawFont>

namespace tp::pdf {
class Face;
}

namespace tp {

// The face as the screen draws it: the same font file (and the same face of a collection) the
// PDF library measures and embeds, unhinted, at `pixelSize`. Invalid when the file cannot be
// read. Kept for the life of the process, one per face, and the sizes last asked for.
QRawFont RawFontOf(const pdf::Face& face, double pixelSize);

// The outline of `glyph` of the face at `pixelSize`, its origin on the baseline: taken once for
// each glyph at one size and scaled, so that drawing large text at many sizes (a zoomed page)
// does not run the font's hinting program for every glyph at every size. Empty when the file
// cannot be read.
QPainterPath GlyphOutline(const pdf::Face& face, quint32 glyph, double pixelSize);

}  // namespace tp
