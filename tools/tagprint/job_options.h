#pragma once

#include <string>
#include <vector>

#include "command.h"
#include "printer/printer_selection.h"

// The options of a print job as lp and enscript users type them: where the document goes (-o),
// copies, pages, orientation, paper and two-sided printing. They become the device mode every
// printer selection of the run starts with; the spooler gets copies, paper, orientation and
// sides with the job, and the printer's context selects the pages itself.
namespace tp::cli {

// -o/--output, --copies, --pages, --landscape, --paper, --duplex, and what the PDF says of
// itself and the standards it is written to: --pdfa, --accessible, --links, --author, --subject,
// --keywords, --lang, --attach.
std::vector<OptionSpec> JobOptions();
// --title: the document's title, for commands that have no title of their own (a report's
// --title is its title line and the document's title).
OptionSpec TitleOption();

struct JobSetUp {
    std::string printer;  // the printer asked for: --printer, or the built-in "PDF" for -o alone
    std::string outputPath;
    SelectionDefaults defaults;
    bool landscape = false;

    // Makes the options the run's selection defaults. The printer writes -o's file itself, by
    // the output writer: it appears there only once complete, so a run that fails or is killed
    // never leaves a half-written file, and a file already there stays as it was until then.
    void Apply();

    // The pages of a document of `total` pages that the selection prints.
    int PagesPrinted(int total) const;
};

// Reads and checks the job options; each failure names the option and what is wrong (-o naming
// an input of the run among them: see run_files.h). Nothing is applied or written until Apply.
JobSetUp ReadJobOptions(const Options& options);

}  // namespace tp::cli
