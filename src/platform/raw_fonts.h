#pragma once

#include <QRawFont>

namespace tp::pdf {
class Face;
}

namespace tp {

// The face as the screen draws it: the same font file (and the same face of a collection) the
// PDF library measures and embeds, unhinted, at `pixelSize`. Invalid when the file cannot be
// read. Kept for the life of the process, one per face, and the sizes last asked for.
QRawFont RawFontOf(const pdf::Face& face, double pixelSize);

}  // namespace tp
