#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/dc.h"
#include "platform/dc_internal.h"
#include "platform/painter_canvas.h"
#include "platform/printers.h"
#include "platform/selection.h"

namespace tp {

namespace {

constexpr int kUserPaper = 256;
constexpr std::size_t kMaxDocumentName = 31;

// The paper a device mode asks for, in millimetres, or none when it leaves the printer's own.
std::optional<QSizeF> RequestedPaper(const DeviceMode& mode) {
    if (mode.paperSize == kUserPaper && mode.paperWidth > 0 && mode.paperLength > 0) {
        return QSizeF(mode.paperWidth / 10.0, mode.paperLength / 10.0);
    }
    if (mode.paperSize > 0 && mode.paperSize != kUserPaper) {
        const QPageSize::PageSizeId id = QPageSize::id(mode.paperSize);
        if (id != QPageSize::Custom) return QPageSize(id).size(QPageSize::Millimeter);
    }
    return std::nullopt;
}

PageGeometry VirtualGeometry(const VirtualPrinter& page, const DeviceMode& mode) {
    PageGeometry g;
    g.dpiX = g.dpiY = page.resolution;
    g.paperWidthMm = page.paperWidthMm;
    g.paperHeightMm = page.paperHeightMm;
    if (const auto paper = RequestedPaper(mode)) {
        g.paperWidthMm = paper->width();
        g.paperHeightMm = paper->height();
    }
    g.marginLeftMm = page.marginLeftMm;
    g.marginTopMm = page.marginTopMm;
    g.marginRightMm = page.marginRightMm;
    g.marginBottomMm = page.marginBottomMm;
    return mode.orientation == Orientation::Landscape ? g.turned() : g;
}

// The PDF page of a virtual printer: exactly the geometry's paper and printable area, the page
// given as it lies so that the painter's origin is the printable area's top-left corner.
QPageLayout PdfLayout(const PageGeometry& g) {
    const QPageSize size(QSizeF(g.paperWidthMm, g.paperHeightMm), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    QPageLayout layout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::StandardMode);
    layout.setMargins(QMarginsF(g.marginLeftMm, g.marginTopMm, g.marginRightMm, g.marginBottomMm));
    return layout;
}

void ApplyMode(QPrinter& printer, const DeviceMode& mode) {
    if (const auto paper = RequestedPaper(mode)) {
        printer.setPageSize(
            QPageSize(*paper, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
    }
    printer.setPageOrientation(mode.orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait);
    printer.setCopyCount(std::max(1, mode.copies));
    switch (mode.duplex) {
        case Duplex::Simplex:
            printer.setDuplex(QPrinter::DuplexNone);
            break;
        case Duplex::LongEdge:
            printer.setDuplex(QPrinter::DuplexLongSide);
            break;
        case Duplex::ShortEdge:
            printer.setDuplex(QPrinter::DuplexShortSide);
            break;
        case Duplex::Printer:
            break;
    }
    // Paper bins by the numbers device modes use; Qt's list follows the same order from 1.
    if (mode.defaultSource >= 1 && mode.defaultSource <= 11) {
        printer.setPaperSource(static_cast<QPrinter::PaperSource>(mode.defaultSource - 1));
    } else if (mode.defaultSource == 14) {
        printer.setPaperSource(QPrinter::Cassette);
    } else if (mode.defaultSource == 15) {
        printer.setPaperSource(QPrinter::FormSource);
    }
}

// A spooler printer's page as its driver lays it out, in whole pixels of its resolution.
PageGeometry SpoolerGeometry(const QPrinter& printer) {
    const int dpi = std::max(1, printer.resolution());
    const QPageLayout layout = printer.pageLayout();
    const QRect full = layout.fullRectPixels(dpi);
    const QRect paint = layout.paintRectPixels(dpi);
    auto mm = [dpi](int pixels) { return pixels * kMmPerInch / dpi; };
    PageGeometry g;
    g.dpiX = g.dpiY = dpi;
    g.paperWidthMm = mm(full.width());
    g.paperHeightMm = mm(full.height());
    g.marginLeftMm = mm(paint.x() - full.x());
    g.marginTopMm = mm(paint.y() - full.y());
    g.marginRightMm = mm(full.x() + full.width() - paint.x() - paint.width());
    g.marginBottomMm = mm(full.y() + full.height() - paint.y() - paint.height());
    return g;
}

std::unique_ptr<QPrinter> SpoolerPrinter(const std::string& name, const DeviceMode& mode) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
    if (info.isNull()) return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setFullPage(false);
    ApplyMode(*printer, mode);
    return printer;
}

// A printer of the printer list. Spooler printers keep one QPrinter from creation, which
// measures the page and sends documents to the spooler; virtual printers open a PDF writer for
// each document.
class PrinterContext final : public DeviceContext {
  public:
    PrinterContext(const PrinterEntry& entry, const PrinterSelection& selection,
                   const PageGeometry& geometry, std::unique_ptr<QPrinter> spooler)
        : DeviceContext(Kind::Printer, geometry),
          entry_(entry),
          selection_(selection),
          printer_(std::move(spooler)) {}

    ~PrinterContext() override {
        // A document never ended is abandoned, as deleting a context mid-job cancels it.
        if (docOpen_ && printer_) printer_->abort();
        canvas_.reset();
        if (painter_ && painter_->isActive()) painter_->end();
    }

    // A page left out by the page selection has no surface: what is drawn on it goes nowhere.
    Canvas* surface() override { return pageOpen_ && !skipping_ ? canvas_.get() : nullptr; }

    bool StartDoc(const std::string& documentName) override {
        if (docOpen_) return false;
        documentName_ = documentName;
        documentPage_ = 0;
        pages_ = 0;
        // With a page selection the document begins with its first selected page, so that one
        // which selects none leaves no file and sends no job.
        docOpen_ = !selection_.devMode.pages.empty() || Begin();
        return docOpen_;
    }

    bool StartPage() override {
        if (!docOpen_ || pageOpen_) return false;
        skipping_ = !PageSelected(selection_.devMode.pages, ++documentPage_);
        if (!skipping_) {
            if (!painter_ && !Begin()) return false;
            // The painter's first page comes with the document; each later one is asked for.
            if (pages_ > 0 && !printer_->newPage()) return false;
            ++pages_;
        }
        pageOpen_ = true;
        return true;
    }

    bool EndPage() override {
        if (!pageOpen_) return false;
        pageOpen_ = false;
        return true;
    }

    bool EndDoc() override {
        if (!docOpen_) return false;
        pageOpen_ = false;
        docOpen_ = false;
        if (!painter_) return true;  // no page was selected: there is nothing to end
        canvas_.reset();
        const bool ended = painter_->end();
        painter_.reset();
        if (entry_.kind != PrinterKind::Spooler) printer_.reset();
        if (ended) output_ = pendingOutput_;
        return ended;
    }

    bool ResetDC() override {
        const PrinterSelection& current = CurrentSelection();
        if (current.name == selection_.name) selection_.devMode = current.devMode;
        if (entry_.kind == PrinterKind::Spooler) {
            if (!printer_) return false;
            ApplyMode(*printer_, selection_.devMode);
            geometry_ = SpoolerGeometry(*printer_);
        } else {
            geometry_ = VirtualGeometry(entry_.page, selection_.devMode);
            // An open document takes the new page from its next page on.
            if (printer_ && docOpen_) printer_->setPageLayout(PdfLayout(geometry_));
        }
        return true;
    }

    std::string OutputDescription() const override { return output_; }

    // Opens the document's output: the PDF file of a virtual printer or of a print to a file, or
    // the spooler's job.
    bool Begin() {
        const std::string name = documentName_.substr(0, kMaxDocumentName);
        const QString title = dc_detail::ApiTextToQString(name);
        // A selection with an output file prints to that file, on any kind of printer.
        const std::string& file = selection_.outputFile;
        std::string output;
        if (entry_.kind == PrinterKind::Spooler) {
            if (!printer_) return false;
            output = "job sent to " + entry_.name;
            if (!file.empty()) {
                printer_->setOutputFileName(QFile::decodeName(QByteArray::fromStdString(file)));
                output = file;
            }
        } else {
            output =
                file.empty() ? VirtualOutputPath(entry_.page.output, title.toStdString()) : file;
            printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer_->setOutputFormat(QPrinter::PdfFormat);
            printer_->setResolution(static_cast<int>(std::lround(geometry_.dpiX)));
            printer_->setFullPage(false);
            printer_->setPageLayout(PdfLayout(geometry_));
            printer_->setOutputFileName(QFile::decodeName(QByteArray::fromStdString(output)));
        }
        printer_->setDocName(title);
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(printer_.get())) {
            painter_.reset();
            if (entry_.kind != PrinterKind::Spooler) printer_.reset();
            return false;
        }
        canvas_ = std::make_unique<PainterCanvas>(*painter_);
        pendingOutput_ = output;
        return true;
    }

  private:
    PrinterEntry entry_;
    PrinterSelection selection_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<PainterCanvas> canvas_;
    bool docOpen_ = false;
    bool pageOpen_ = false;
    bool skipping_ = false;  // the open page is left out by the page selection
    int pages_ = 0;          // pages printed
    int documentPage_ = 0;   // pages of the document, printed or left out
    std::string documentName_;
    std::string pendingOutput_;
    std::string output_;
};

}  // namespace

HDC CreatePrinterDC(const PrinterSelection& selection) {
    const std::optional<PrinterEntry> entry = FindPrinter(selection.name);
    if (!entry) return nullptr;
    if (entry->kind == PrinterKind::Spooler) {
        auto printer = SpoolerPrinter(entry->name, selection.devMode);
        if (!printer) return nullptr;
        const PageGeometry geometry = SpoolerGeometry(*printer);
        return std::make_shared<PrinterContext>(*entry, selection, geometry, std::move(printer));
    }
    return std::make_shared<PrinterContext>(
        *entry, selection, VirtualGeometry(entry->page, selection.devMode), nullptr);
}

}  // namespace tp
