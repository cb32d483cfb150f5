#pragma once
// The printers/ area: the printer list (spooler queues, virtual printers, the built-in PDF
// printer), the system profile, device modes, spooler jobs. It may use: pdf, system. The map of
// all areas is docs/architecture.md.

#include <optional>
#include <string>
#include <vector>

#include "core/export.h"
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
TP_EXPORT std::vector<PrinterEntry> EnumPrinters();
TP_EXPORT std::optional<PrinterEntry> FindPrinter(const std::string& name);  // exact name
TP_EXPORT std::string SpoolerDefaultPrinter();  // "" when the spooler has none

// Whether the spooler queue `name` exists and can print now: not stopped, and none of its state
// reasons is an error. Asks the spooler each time, never a kept list.
TP_EXPORT bool SpoolerQueueReady(const std::string& name);
// Whether printer-state-reasons (comma-separated keywords) let a queue print: "none", empty, or
// only reasons ending in "-report" or "-warning".
TP_EXPORT bool StateReasonsAllowPrinting(const std::string& reasons);

// The virtual printers a printers.ini text defines, in its order; `builtIn`, when given, tells
// whether the text keeps the built-in printer. Figures out of range are said on stderr.
TP_EXPORT std::vector<PrinterEntry> VirtualPrintersOf(const std::string& text,
                                                      bool* builtIn = nullptr);

// Expands a virtual printer's output pattern for one document.
TP_EXPORT std::string VirtualOutputPath(const std::string& pattern,
                                        const std::string& documentName);

}  // namespace tp
