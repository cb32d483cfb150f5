#pragma once
// The printers/ area: the printer list (spooler queues, virtual printers, the built-in PDF
// printer), the system profile, device modes, spooler jobs. It may use: pdf, system. The map of
// all areas is docs/architecture.md.

#include <optional>
#include <string>
#include <vector>

#include "core/export.h"
#include "core/failure.h"
#include "core/geometry.h"
#include "pdf/document.h"

// The printer list: spooler (CUPS) destinations, virtual printers from printers.ini, and the
// built-in "PDF" printer, in that order.
namespace tp {

enum class PrinterKind { Spooler, Virtual, BuiltIn };

// A virtual printer: exact geometry, output to PDF files.
struct TP_EXPORT VirtualPrinter {
    PageGeometry geometry;  // upright; one resolution both ways
    std::string output;     // %n document name, %j job number; relative to the cwd
    bool ready = true;
    // The PDF standards its documents are written to: PdfStandard=A-2b,UA-1 (for the built-in
    // printer, in the section [Options]).
    pdf::PdfStandards standards;
};

struct TP_EXPORT PrinterEntry {
    std::string name;
    std::string driver;  // never holds a comma: "name,driver,port" must split back
    std::string port;
    PrinterKind kind = PrinterKind::Spooler;
    VirtualPrinter page;  // virtual and built-in printers
};

inline constexpr const char* kBuiltInPrinter = "PDF";

// printers.ini: $TAGPRINT_PRINTERS, else printers.ini in the system directory.
TP_EXPORT std::string VirtualPrintersFile();
// Why printers.ini is there and cannot be read (a directory, no permission); none when it reads
// or is not there. Its virtual printers are then left out of the list, which says so on stderr
// once a reason.
TP_EXPORT std::optional<Failure> VirtualPrintersUnreadable();
TP_EXPORT std::vector<PrinterEntry> EnumPrinters();
TP_EXPORT std::optional<PrinterEntry> FindPrinter(const std::string& name);  // exact name
TP_EXPORT std::string SpoolerDefaultPrinter();  // "" when the spooler has none

// What the spooler says of the queue `name` now: whether it is there, whether it takes jobs
// (cupsaccept, cupsreject) and whether it prints them now: not stopped (cupsenable,
// cupsdisable) and none of its state reasons an error. Asks the spooler each time, never a kept
// list.
struct TP_EXPORT SpoolerQueueState {
    bool exists = false;
    bool accepting = false;
    bool printing = false;
    std::string reasons;  // printer-state-reasons, as the spooler gives them
};
TP_EXPORT SpoolerQueueState SpoolerQueueStateOf(const std::string& name);
// Whether the spooler queue `name` is ready for a job: it is there and takes jobs. A stopped
// queue that accepts them is ready: the job waits in it, as lp leaves it, until the queue is
// started.
TP_EXPORT bool SpoolerQueueReady(const std::string& name);
// Whether printer-state-reasons (comma-separated keywords) let a queue print: "none", empty, or
// only reasons ending in "-report" or "-warning".
TP_EXPORT bool StateReasonsAllowPrinting(const std::string& reasons);

// The virtual printers a printers.ini text defines, in its order; `builtIn`, when given, tells
// whether the text keeps the built-in printer. Figures out of range are said on stderr.
TP_EXPORT std::vector<PrinterEntry> VirtualPrintersOf(const std::string& text,
                                                      bool* builtIn = nullptr);

// Expands a virtual printer's output pattern for one document: with "%j", the first job number
// whose name is free now (a writer claims it only as it puts the document in place: see
// OutputNumbersJobs).
TP_EXPORT std::string VirtualOutputPath(const std::string& pattern,
                                        const std::string& documentName);
// Whether the pattern numbers its jobs ("%j"): each document then claims the first free number
// as it is put in place (pdf::NumberedFileSink), so that jobs printing at once never share one.
TP_EXPORT bool OutputNumbersJobs(const std::string& pattern);
// The pattern expanded for job number `job`, its directory made.
TP_EXPORT std::string VirtualOutputPathOf(const std::string& pattern,
                                          const std::string& documentName, int job);

}  // namespace tp
