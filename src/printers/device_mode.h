#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/export.h"
#include "core/geometry.h"
#include "pdf/document.h"

// What a printer is asked to print with: pages, paper, orientation, copies, two-sided printing,
// and the printer a selection names. The process-wide selection itself is the printer area's
// (printer/printer_selection.h).
namespace tp {

struct TP_EXPORT PageRange {
    int from = 1;
    int to = 1;
};

// Two-sided printing, with the numbers device modes use; Printer leaves it to the printer.
enum class Duplex { Printer = 0, Simplex = 1, LongEdge = 2, ShortEdge = 3 };

struct TP_EXPORT DeviceMode {
    Orientation orientation = Orientation::Portrait;
    int copies = 1;
    int paperSize = 0;   // a paper number (1 letter, 5 legal, 9 A4, 256 user size); 0: default
    int paperWidth = 0;  // user size, tenths of a millimetre
    int paperLength = 0;
    int defaultSource = 0;  // paper bin; 0: default
    int printQuality = 0;   // -1 draft, -4 high; 0: default
    Duplex duplex = Duplex::Printer;
    // The pages of each document that are printed, counted from 1; empty: all. The printer's
    // context leaves the others out itself, on every kind of printer (a spooler is not asked to
    // select them again), and a document none of whose pages is selected is not printed at all.
    std::vector<PageRange> pages;
};

// Page ranges as people write them: "2-5,9", "7-" (to the last page), "3". None when the text is
// not such a list (a page 0, a range that runs backwards, anything else).
TP_EXPORT std::optional<std::vector<PageRange>> ParsePageRanges(std::string_view text);
TP_EXPORT bool PageSelected(const std::vector<PageRange>& pages,
                            int page);  // every page when empty
// A paper by name, "A4", "Letter" or "Legal" in any letter case, or a size "WIDTHxHEIGHTmm"
// ("210x297mm", decimals allowed), put into `mode`. False, `mode` unchanged, for anything else.
TP_EXPORT bool SetPaper(DeviceMode& mode, std::string_view text);

struct TP_EXPORT PrinterSelection {
    std::string name;
    std::string driver;
    std::string port;
    DeviceMode devMode;
    std::string outputFile;  // not empty: documents are written to this file, not the printer's
    // What the PDF documents printed say about themselves and the standards they are written to.
    pdf::DocumentProperties document;
};

}  // namespace tp
