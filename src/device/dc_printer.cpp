#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/text.h"
#include "device/dc.h"
#include "draw/pdf_canvas_p.h"
#include "pdf/sink.h"
#include "pdf/writer.h"
#include "printers/device_mode.h"
#include "printers/printer_list.h"
#include "printers/spool_job_p.h"
#include "system/files.h"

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
    PageGeometry g = page.geometry;
    if (const auto paper = RequestedPaper(mode)) {
        g.paperWidthMm = paper->width();
        g.paperHeightMm = paper->height();
    }
    return mode.orientation == Orientation::Landscape ? g.turned() : g;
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

// A document's title: its first 31 characters.
std::string DocumentTitle(const std::string& documentName) {
    std::u32string title = DecodeApiText(documentName);
    if (title.size() > kMaxDocumentName) title.resize(kMaxDocumentName);
    std::string utf8;
    for (char32_t c : title) AppendUtf8(utf8, c);
    return utf8;
}

constexpr const char* kCreator = "tagprint";
constexpr double kPointsPerInch = 72;

// A printer of the printer list. Documents are written by the PDF writer: to a file for virtual
// printers, the built-in one and a selection printing to a file, to the spooler as one job for a
// spooler queue. A queue keeps a QPrinter for its page geometry only; Qt draws nothing here.
class PrinterContext final : public DeviceContext {
  public:
    PrinterContext(const PrinterEntry& entry, const PrinterSelection& selection,
                   const PageGeometry& geometry, std::unique_ptr<QPrinter> spooler)
        : DeviceContext(Kind::Printer, geometry),
          entry_(entry),
          selection_(selection),
          printer_(std::move(spooler)) {}

    // A document never ended is abandoned, as deleting a context mid-job cancels it: the writer
    // leaves no partial file, the spooler job is cancelled.
    ~PrinterContext() override {
        canvas_.reset();
        writer_.reset();
    }

    // A page left out by the page selection has no surface: what is drawn on it goes nowhere.
    Canvas* surface() override { return pageOpen_ && !skipping_ ? canvas_.get() : nullptr; }

    bool StartDoc(const std::string& documentName) override {
        if (docOpen_) return false;
        documentName_ = documentName;
        documentPage_ = 0;
        error_.reset();
        output_.clear();
        // With a page selection the document begins with its first selected page, so that one
        // which selects none leaves no file and sends no job.
        docOpen_ = !selection_.devMode.pages.empty() || Begin();
        return docOpen_;
    }

    bool StartPage() override {
        if (!docOpen_ || pageOpen_) return false;
        skipping_ = !PageSelected(selection_.devMode.pages, ++documentPage_);
        if (!skipping_) {
            if (!writer_ && !Begin()) return false;
            // The page as it is now: a reset between pages changes the pages after it. Its size
            // is whole points, as paper sizes are known by (A4 is 595 × 842).
            writer_->BeginPage(std::round(geometry_.paperWidthMm / kMmPerInch * kPointsPerInch),
                               std::round(geometry_.paperHeightMm / kMmPerInch * kPointsPerInch));
            // Its label is its number in the document as laid out, also when pages are left out.
            writer_->SetPageNumber(documentPage_);
            canvas_ =
                std::make_unique<PdfCanvas>(*writer_, geometry_.dpiX, geometry_.dpiY,
                                            QPointF(geometry_.offsetX(), geometry_.offsetY()));
        }
        pageOpen_ = true;
        return true;
    }

    bool EndPage() override {
        if (!pageOpen_) return false;
        pageOpen_ = false;
        if (!skipping_) writer_->EndPage();
        return true;
    }

    bool EndDoc() override {
        if (!docOpen_) return false;
        pageOpen_ = false;
        docOpen_ = false;
        canvas_.reset();
        if (!writer_) return true;  // no page was selected: there is nothing to end
        const bool written = writer_->Close();
        if (written) {
            // A numbered name is known once the document took it.
            const std::string destination = sink_ ? sink_->Destination() : std::string();
            output_ = destination.empty() ? pendingOutput_ : destination;
        } else {
            error_ = writer_->WhatFailed();
        }
        writer_.reset();
        sink_ = nullptr;
        return written;
    }

    bool ResetDC(const PrinterSelection& current) override {
        if (current.name == selection_.name) selection_.devMode = current.devMode;
        if (entry_.kind == PrinterKind::Spooler) {
            if (!printer_) return false;
            ApplyMode(*printer_, selection_.devMode);
            geometry_ = SpoolerGeometry(*printer_);
        } else {
            geometry_ = VirtualGeometry(entry_.page, selection_.devMode);
        }
        return true;
    }

    std::string OutputDescription() const override { return output_; }
    const PrinterSelection* Selection() const override { return &selection_; }
    std::optional<Failure> LastFailure() const override { return error_; }

    void SetDocumentProperties(const pdf::DocumentProperties& own) override { own_ = own; }
    pdf::DocumentProperties DocumentPropertiesInForce() const override {
        pdf::DocumentProperties printer;
        printer.standards = entry_.page.standards;
        return pdf::Overlaid(pdf::Overlaid(selection_.document, printer), own_);
    }
    bool KeepsStructure() const override {
        return DocumentPropertiesInForce().standards.accessible;
    }

  private:
    // Opens the document's output: the PDF file of a virtual printer or of a print to a file, or
    // a job on the spooler's queue.
    bool Begin() {
        const std::string title = DocumentTitle(documentName_);
        // A selection with an output file prints to that file, on any kind of printer.
        const std::string& file = selection_.outputFile;
        std::unique_ptr<pdf::Sink> sink;
        std::string output;
        if (entry_.kind == PrinterKind::Spooler && file.empty()) {
            std::string refused;
            auto job = SpoolJob::Start(entry_.name, title, selection_.devMode, geometry_, refused);
            if (!job) {
                // The spooler's words name the queue and its reason: they are the whole message.
                error_ = Failure{.step = Failure::Step::Open, .problem = refused};
                return false;
            }
            output = "job " + job->Name();
            sink = std::move(job);
        } else if (file.empty() && OutputNumbersJobs(entry_.page.output)) {
            // The job number is claimed as the document is put in place: concurrent jobs each
            // get a file of their own.
            const std::string pattern = entry_.page.output;
            sink = pdf::NumberedFileSink(
                [pattern, title](int job) { return VirtualOutputPathOf(pattern, title, job); });
            output = VirtualOutputPathOf(pattern, title, 1);
        } else {
            output = file.empty() ? VirtualOutputPath(entry_.page.output, title) : file;
            sink = pdf::FileSink(output);
        }
        if (sink->WhatFailed()) {
            error_ = sink->WhatFailed();
            return false;
        }
        const pdf::DocumentProperties document = DocumentPropertiesInForce();
        sink_ = sink.get();
        writer_ = std::make_unique<pdf::Writer>(std::move(sink),
                                                document.title.empty() ? title : document.title,
                                                kCreator, pdf::WriterOptionsOf(document));
        if (writer_->Failed() || !Attach(document.attachments)) {
            // No colour profile for an archival document, an attachment that cannot be read:
            // nothing is printed (the writer let go without Close leaves no file), and the
            // reason is the document's.
            if (!error_) error_ = writer_->WhatFailed();
            writer_.reset();
            sink_ = nullptr;
            return false;
        }
        pendingOutput_ = output;
        return true;
    }

    // The files the document carries, read whole now; one that cannot be read stops it.
    bool Attach(const std::vector<pdf::Attachment>& files) {
        for (const pdf::Attachment& file : files) {
            Failure failure;
            const std::optional<std::string> bytes = ReadFile(file.path, &failure);
            if (!bytes) {
                error_ = failure;
                return false;
            }
            writer_->Attach(BaseName(file.path), *bytes, pdf::MimeTypeOf(file.path),
                            file.description);
        }
        return !writer_->Failed();
    }

    PrinterEntry entry_;
    PrinterSelection selection_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<pdf::Writer> writer_;
    pdf::Sink* sink_ = nullptr;  // the writer's, while it stands
    std::unique_ptr<PdfCanvas> canvas_;
    bool docOpen_ = false;
    bool pageOpen_ = false;
    bool skipping_ = false;  // the open page is left out by the page selection
    int documentPage_ = 0;   // pages of the document, printed or left out
    std::string documentName_;
    std::string pendingOutput_;
    std::string output_;
    std::optional<Failure> error_;
    pdf::DocumentProperties own_;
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
