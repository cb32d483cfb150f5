#pragma once

#include <memory>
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

// The file -o names, written under a private name beside it that replaces it only once the
// document is complete: a run that fails or is killed never leaves a half-written file there,
// and a file already there stays as it was until then.
class OutputFile {
  public:
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& Partial() const { return partial_; }
    // Puts the finished document in its place; a failure is one naming the file.
    void Commit();

  private:
    std::string path_;
    std::string partial_;
    bool committed_ = false;
};

struct JobSetUp {
    std::string printer;  // the printer asked for: --printer, or the built-in "PDF" for -o alone
    std::string outputPath;
    SelectionDefaults defaults;
    bool landscape = false;
    std::unique_ptr<OutputFile> output;  // made by Apply

    // Makes the options the run's selection defaults, and -o's file ready to be written.
    void Apply();

    // The pages of a document of `total` pages that the selection prints.
    int PagesPrinted(int total) const;
    // Where the document went, as the device said: the -o file rather than its private name.
    std::string Where(const std::string& deviceOutput) const;
};

// Reads and checks the job options; each failure names the option and what is wrong. Nothing is
// applied or written until Apply.
JobSetUp ReadJobOptions(const Options& options);

}  // namespace tp::cli
