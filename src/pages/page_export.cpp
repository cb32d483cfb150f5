#include "pages/page_export.h"

#include <QBuffer>
#include <QImage>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "core/text.h"
#include "device/dc.h"
#include "draw/pdf_canvas_p.h"
#include "pages/page_cache_p.h"
#include "pdf/sink.h"
#include "pdf/writer.h"
#include "printer/printer.h"
#include "recording/recording_p.h"
#include "system/files.h"
#include "system/output_file.h"

namespace tp {

namespace {

constexpr int kMinDpi = 10;
constexpr int kMaxDpi = 2400;
// SVG lengths are CSS pixels, 96 to the inch.
constexpr double kSvgDpi = 96;
constexpr double kPointsPerInch = 72;

// The printable area on a sheet drawn `scaleX` and `scaleY` times the printer's pixels.
QRectF PrintableOn(const PaperFrame& frame, double scaleX, double scaleY) {
    return QRectF(frame.printable.x() * scaleX, frame.printable.y() * scaleY,
                  frame.printableSize.width() * scaleX, frame.printableSize.height() * scaleY);
}

std::shared_ptr<const RecordedPage> ReadPage(const std::vector<std::string>& pageFiles, int page) {
    const std::string& file = pageFiles[static_cast<std::size_t>(page - 1)];
    std::string error;
    std::shared_ptr<const RecordedPage> recorded = GetEnhMetaFile(file, error);
    if (!recorded) {
        throw ExportError("page " + std::to_string(page) + " of the preview cannot be read (" +
                          file + (error.empty() ? "" : ": " + error) + ")");
    }
    return recorded;
}

// A page image by the output writer: it appears whole or not at all, never over an input.
void WriteWhole(const std::string& path, const QByteArray& bytes) {
    OutputFile file = OutputFile::Open(path);
    if (file.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        file.Commit();
    if (file.WhatFailed()) throw ExportError(file.WhatFailed()->Text());
}

// Deferred texts ("page 3 of 7") show the job's page count wherever the pages go.
QByteArray PngOf(const RecordedPage& page, int pageCount, const PaperFrame& frame, int dpi) {
    QImage image(ExportImageSize(frame, dpi), QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dotsPerMetre = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    PlayPage(image, page, PrintableOn(frame, dpi / frame.dpiX, dpi / frame.dpiY), pageCount);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw ExportError("the PNG image could not be made");
    return bytes;
}

QByteArray SvgOf(const RecordedPage& page, int pageCount, const PaperFrame& frame,
                 const std::string& title) {
    const double sx = kSvgDpi / frame.dpiX;
    const double sy = kSvgDpi / frame.dpiY;
    const QSize size(static_cast<int>(std::lround(frame.paper.width() * sx)),
                     static_cast<int>(std::lround(frame.paper.height() * sy)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setResolution(static_cast<int>(kSvgDpi));
    svg.setTitle(QString::fromStdString(ApiTextToUtf8(title)));
    {
        // The document is finished when the context lets go of its painter.
        HDC dc = CreateSurfaceDC(&svg, PageGeometry{});
        if (!dc) throw ExportError("the SVG image could not be made");
        dc->FillRect(QRectF(QPointF(0, 0), QSizeF(size)), QBrush(Qt::white));
        dc->PlayPage(page, PrintableOn(frame, sx, sy), pageCount);
    }
    return bytes;
}

// One document of all the pages, each on a sheet of the job's paper, written by the streaming
// PDF writer page by page: the text is set in the faces and at the advances it was measured
// with, as the printer's PDF has it, and the file appears at `path` only once it is whole.
void WritePdf(const std::string& path, const std::vector<std::string>& pageFiles,
              const std::vector<int>& pages, const PaperFrame& frame, const std::string& title,
              const pdf::DocumentProperties& document) {
    std::unique_ptr<pdf::Sink> sink = pdf::FileSink(path);
    if (!sink->Error().empty()) throw ExportError(sink->Error());
    pdf::Writer writer(std::move(sink),
                       document.title.empty() ? ApiTextToUtf8(title) : document.title, "tagprint",
                       pdf::WriterOptionsOf(document));
    for (const pdf::Attachment& file : document.attachments) {
        Failure failure;
        const std::optional<std::string> bytes = ReadFile(file.path, &failure);
        if (!bytes) throw ExportError(failure.Text());
        writer.Attach(BaseName(file.path), *bytes, pdf::MimeTypeOf(file.path), file.description);
    }
    if (writer.Failed()) throw ExportError(writer.Error());
    // Whole points, as the printer's own document has its sheets.
    const double widthPt = std::round(frame.paper.width() / frame.dpiX * kPointsPerInch);
    const double heightPt = std::round(frame.paper.height() / frame.dpiY * kPointsPerInch);
    const int count = static_cast<int>(pageFiles.size());
    const QRectF printable(QPointF(0, 0), QSizeF(frame.printableSize));
    for (int page : pages) {
        const std::shared_ptr<const RecordedPage> recorded = ReadPage(pageFiles, page);
        writer.BeginPage(widthPt, heightPt);
        writer.SetPageNumber(page);
        PdfCanvas canvas(writer, frame.dpiX, frame.dpiY, QPointF(frame.printable));
        recorded->Replay(canvas, recorded->ToTarget(printable), count);
        writer.EndPage();
        if (writer.Failed()) break;
    }
    if (!writer.Close()) throw ExportError(writer.Error());
}

}  // namespace

std::optional<ExportFormat> ExportFormatNamed(const std::string& name) {
    const std::string lower = Lower(name);
    if (lower == "pdf") return ExportFormat::Pdf;
    if (lower == "png") return ExportFormat::Png;
    if (lower == "svg") return ExportFormat::Svg;
    return std::nullopt;
}

const char* ExportFormatName(ExportFormat format) {
    switch (format) {
        case ExportFormat::Pdf:
            return "pdf";
        case ExportFormat::Png:
            return "png";
        case ExportFormat::Svg:
            return "svg";
    }
    return "pdf";
}

PaperFrame FrameOf(const TPrinter& device) {
    PaperFrame frame;
    frame.printableSize = QSize(device.nHorzRes(), device.nVertRes());
    frame.dpiX = device.nLogPixelX();
    frame.dpiY = device.nLogPixelY();
    if (device.hDC) {
        frame.paper = device.hDC->PrnGetSize();
        frame.printable = device.hDC->PrnOffset();
    }
    // A device that knows no sheet: the printable area is the whole of it.
    if (frame.paper.isEmpty()) frame.paper = frame.printableSize;
    return frame;
}

pdf::DocumentProperties DocumentOf(const TPrinter& device) {
    pdf::DocumentProperties document =
        device.hDC ? device.hDC->DocumentPropertiesInForce() : pdf::DocumentProperties{};
    // The device's own may have changed since its last page.
    return pdf::Overlaid(std::move(document), device.oProperties);
}

QSize ExportImageSize(const PaperFrame& frame, int dpi) {
    if (frame.dpiX <= 0 || frame.dpiY <= 0) return {};
    return QSize(static_cast<int>(std::lround(frame.paper.width() * dpi / frame.dpiX)),
                 static_cast<int>(std::lround(frame.paper.height() * dpi / frame.dpiY)));
}

std::string ExportFileName(const std::string& pattern, int page, bool severalPages) {
    std::string name;
    bool numbered = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            name += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            name += '%';
            ++i;
            continue;
        }
        // %d, or %0Nd for a number zero-padded to N digits.
        std::size_t j = i + 1;
        const bool zeros = j < pattern.size() && pattern[j] == '0';
        if (zeros) ++j;
        int width = 0;
        while (j < pattern.size() && IsDigit(pattern[j]) && width < 100) {
            width = width * 10 + (pattern[j++] - '0');
        }
        if (j >= pattern.size() || pattern[j] != 'd') {
            throw ExportError("the output name " + pattern +
                              " holds a % that is not %d (the page number) or %%");
        }
        char number[128];
        std::snprintf(number, sizeof number, zeros ? "%0*d" : "%*d", width, page);
        name += number;
        numbered = true;
        i = j;
    }
    if (numbered || !severalPages) return name;
    // Several pages and nowhere to put their numbers: before the extension.
    // The extension is what follows the last "." of the file's own name, unless that name
    // begins with it (".hidden" has none).
    const std::size_t base = name.size() - BaseName(name).size();
    const std::size_t dot = name.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot > base;
    const std::string suffix = "-" + std::to_string(page);
    return hasExtension ? name.substr(0, dot) + suffix + name.substr(dot) : name + suffix;
}

std::vector<int> PagesFromTo(int first, int last, int count) {
    std::vector<int> pages;
    if (first < 1 || last > count || first > last) return pages;
    for (int page = first; page <= last; ++page) pages.push_back(page);
    return pages;
}

void ExportInsteadOfPreview(const ExportRequest& request, std::function<bool(int page)> chosen,
                            ExportOutcome& outcome) {
    SetPreviewHandler([request, chosen, &outcome](std::shared_ptr<TPrinter> device) {
        outcome = {};
        const std::vector<std::string> files = device->aMeta.value_or(std::vector<std::string>{});
        outcome.pageCount = static_cast<int>(files.size());
        ExportRequest job = request;
        job.title = device->cDocument;
        job.document = DocumentOf(*device);
        for (int page = 1; page <= outcome.pageCount; ++page) {
            if (!chosen || chosen(page)) job.pages.push_back(page);
        }
        try {
            if (job.pages.empty()) {
                throw ExportError("none of the job's " + std::to_string(outcome.pageCount) +
                                  " pages is among the pages asked for");
            }
            outcome.written = ExportPages(files, FrameOf(*device), job);
        } catch (const ExportError& e) {
            outcome.failure = e.what();
        }
        device->End();  // the page files go
    });
}

std::vector<std::string> ExportPages(const std::vector<std::string>& pageFiles,
                                     const PaperFrame& frame, const ExportRequest& request) {
    if (request.pages.empty()) throw ExportError("no page to export");
    for (int page : request.pages) {
        if (page < 1 || page > static_cast<int>(pageFiles.size())) {
            throw ExportError("page " + std::to_string(page) +
                              " is not in the preview (pages 1 to " +
                              std::to_string(pageFiles.size()) + ")");
        }
    }
    if (request.output.empty()) throw ExportError("no output file named");
    if (frame.dpiX <= 0 || frame.dpiY <= 0 || frame.paper.isEmpty()) {
        throw ExportError("the preview's page size is not known");
    }
    if (request.format == ExportFormat::Png && (request.dpi < kMinDpi || request.dpi > kMaxDpi)) {
        throw ExportError("the resolution " + std::to_string(request.dpi) + " is not within " +
                          std::to_string(kMinDpi) + " to " + std::to_string(kMaxDpi) +
                          " pixels per inch");
    }

    std::vector<std::string> written;
    if (request.format == ExportFormat::Pdf) {
        const std::string path = ExportFileName(request.output, request.pages.front(), false);
        WritePdf(path, pageFiles, request.pages, frame, request.title, request.document);
        written.push_back(path);
        return written;
    }
    const bool several = request.pages.size() > 1;
    // Every name is checked before the first file is written.
    for (int page : request.pages) (void)ExportFileName(request.output, page, several);
    for (int page : request.pages) {
        const std::shared_ptr<const RecordedPage> recorded = ReadPage(pageFiles, page);
        const std::string path = ExportFileName(request.output, page, several);
        const int count = static_cast<int>(pageFiles.size());
        WriteWhole(path, request.format == ExportFormat::Png
                             ? PngOf(*recorded, count, frame, request.dpi)
                             : SvgOf(*recorded, count, frame, request.title));
        written.push_back(path);
    }
    return written;
}

}  // namespace tp
