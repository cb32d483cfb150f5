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
#include "pdf/document.h"
#include "pdf/sink.h"
#include "pdf/structure.h"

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
    // PDF/A-2b (PDF/A-3b once a file is attached) and PDF/UA-1; see PdfStandards.
    PdfStandards standards;
    // The document information besides its title and creator; empty texts are left out. An
    // accessible document without a language takes DefaultLanguage().
    std::string author, subject, keywords, language;
    // Web addresses in the text become links (FindWebAddresses says which).
    bool links = false;
    // When the document was made, in seconds since 1970; unset: SOURCE_DATE_EPOCH, else now.
    // Only documents written to a standard carry dates, so that other equal input stays equal
    // bytes.
    std::optional<std::int64_t> created;
    // The ICC profile of an archival document's sRGB output intent; empty: the one Debian's
    // icc-profiles-free or colord-data installs (color/icc/sRGB.icc under XDG_DATA_DIRS).
    std::string colorProfile;
};

// The options a document's properties ask for: its standards, information and links.
TP_EXPORT WriterOptions WriterOptionsOf(const DocumentProperties& document);

// A streaming PDF writer: each page's objects are written when the page ends, so memory does not
// grow with the page count; fonts are subset and written at Close; an image is written once
// however often it is drawn; streams are Flate-compressed. Equal input gives equal bytes.
//
// Calls out of order are forgiven rather than turned into a broken file: drawing outside a page
// is ignored, BeginPage ends a page still open, Restore without Save is ignored, saved states are
// restored when the page ends, and Close ends the last page.
//
// An accessible document is tagged: its maker declares structure elements by numbers of its own
// and says, before drawing, which element (or which page furniture) the drawing belongs to. What
// is drawn while nothing is said becomes a paragraph of its own (text) or layout furniture
// (shapes and images), so that every page's content is in the tree or an artifact. Documents
// that are not accessible ignore the structure calls.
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

    // --- structure (accessible documents) ---
    bool Tagged() const;
    // Declares element `id` (> 0, unique in the document) as the next part of element `parent`
    // (0: the document itself; an element already finished: the document). An id declared before
    // is not declared again, so that pages drawn twice (a preview printed) declare nothing new.
    void DeclareElement(int id, int parent, const ElementProperties& properties);
    // Element `id` and the elements still open inside it take nothing more: they are written now.
    // Content said to belong to it later becomes a paragraph of its own.
    void FinishElement(int id);
    // What is drawn from here on belongs to element `id` (0, or one not declared or finished: to a
    // paragraph of its own), or is page furniture, until EndMarked, the next BeginContent or
    // BeginArtifact, or the page's end. A Restore past the Save it was begun after ends it too.
    void BeginContent(int id);
    void BeginArtifact(Artifact kind);
    void EndMarked();
    // The type element `id` was declared with; P for one that is not open.
    StructureType ElementType(int id) const;

    // --- navigation (every document) ---
    // An outline entry (a bookmark) leading to the current page at `y` points from its top;
    // `level` 1 is outermost, and an entry nests under the last one of the level above it. None
    // outside a page.
    void AddOutline(int level, std::string title, double y);
    // The number the current page has in its document, when that is not its place in the file
    // (pages 5 to 9 printed alone): its page label. Pages not numbered count on from the one
    // before.
    void SetPageNumber(int number);
    // A link over the rectangle (points from the page's top-left corner) to `uri`; in an
    // accessible document it belongs to the element drawn in, or to one of its own.
    void AddLink(double x, double y, double w, double h, const std::string& uri);
    // A file carried in the document: `name` as readers list it, its MIME type ("text/csv"),
    // a description. An archival document with attachments is PDF/A-3b, each file associated
    // with the document as its source data. False, with nothing written, once the document is
    // closed or failed.
    bool Attach(const std::string& name, std::string_view bytes, const std::string& mimeType,
                const std::string& description);

    // Writes the fonts, deferred texts, page tree and cross-reference table and finishes the
    // sink; false when any write failed (WhatFailed() says which and why). A second call returns
    // the first call's result.
    bool Close();
    bool Failed() const;
    // The first failure: the sink's (the output and the system's reason), a font that could not
    // be embedded, or an archival document's colour profile that could not be read; none while
    // nothing has failed.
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
