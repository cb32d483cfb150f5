#pragma once
// The pages/ area: recorded pages as the preview uses them: cached, their text searched, exported
// to PDF, PNG or SVG. It may use: printer. The map of all areas is docs/architecture.md.

#include <QPoint>
#include <QSize>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/export.h"
#include "pdf/document.h"

// Writing a recorded job's pages to files: one PDF document, or an image for each page (PNG at
// a chosen resolution, or SVG). Each page is replayed from its recording over the printable
// part of a whole sheet, where the printer would have put it, so an exported page lies on its
// paper as the printed one does. Each file is written whole or not at all.
namespace tp {

class TPrinter;

enum class ExportFormat { Pdf, Png, Svg };

// "pdf", "png" or "svg", in any letter case; none for anything else.
TP_EXPORT std::optional<ExportFormat> ExportFormatNamed(const std::string& name);
TP_EXPORT const char* ExportFormatName(ExportFormat format);  // "pdf", "png", "svg"

// Where a job's recorded pages lie on their paper, in the printer's pixels.
struct TP_EXPORT PaperFrame {
    QSize paper;          // the whole sheet
    QPoint printable;     // the printable area's top-left corner on the sheet
    QSize printableSize;  // the printable area: what one recorded page covers
    double dpiX = 0;
    double dpiY = 0;
};
TP_EXPORT PaperFrame FrameOf(const TPrinter& device);
// What the job's document says about itself and the PDF standards it is written to: the
// device's own properties over its selection's.
TP_EXPORT pdf::DocumentProperties DocumentOf(const TPrinter& device);

// The size in pixels of an image of a whole sheet at `dpi`.
TP_EXPORT QSize ExportImageSize(const PaperFrame& frame, int dpi);

// An output name that cannot be used, with the reason.
struct TP_EXPORT ExportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file page `page` goes to. In `pattern`, "%d" (or "%03d": zero-padded to a width) stands
// for the page number and "%%" for "%". Without "%d", a single page goes to `pattern` itself and
// each of several pages to `pattern` with "-N" before its extension. Throws ExportError for any
// other "%".
TP_EXPORT std::string ExportFileName(const std::string& pattern, int page, bool severalPages);

struct TP_EXPORT ExportRequest {
    ExportFormat format = ExportFormat::Pdf;
    std::vector<int> pages;  // from 1, in the order written
    std::string output;      // a file name, or a pattern for one file a page (see above)
    int dpi = 150;           // PNG only
    std::string title;       // the document's title (PDF, SVG)
    // The PDF's properties and standards (document.title over `title`); its pages keep the
    // structure and outline entries they were recorded with, and are labelled with their
    // numbers in the job.
    pdf::DocumentProperties document;
};

// Writes `request.pages` of the recorded pages `pageFiles` (the job's page files, in page order).
// Returns the files written, in order. Throws ExportError naming what is wrong when a page is
// not in the job, a page cannot be read, the resolution is out of 10 to 2400, or a file cannot
// be written; files written before the failure stay, each of them whole.
TP_EXPORT std::vector<std::string> ExportPages(const std::vector<std::string>& pageFiles,
                                               const PaperFrame& frame,
                                               const ExportRequest& request);

// The pages from `first` to `last`; an empty list when the range is not within 1 to `count`.
TP_EXPORT std::vector<int> PagesFromTo(int first, int last, int count);

// What became of the pages of the last job exported: the files written, or why not.
struct TP_EXPORT ExportOutcome {
    int pageCount = 0;  // pages the job recorded
    std::vector<std::string> written;
    std::string failure;
};

// Makes recorded jobs go to files instead of the preview window (for programs without one):
// each job TPrinter::Preview hands over has the pages `chosen` (every page when it is empty)
// written as `request` says, then its device is ended, which removes its page files. `outcome`
// (which must outlive the jobs) tells what became of the last one.
TP_EXPORT void ExportInsteadOfPreview(const ExportRequest& request,
                                      std::function<bool(int page)> chosen, ExportOutcome& outcome);

}  // namespace tp
