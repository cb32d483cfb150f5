#pragma once

#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "pages/page_export.h"

// --format and --dpi: a job recorded as for the preview and its pages written to files instead
// of printed, named by -o and chosen by --pages. The commands that print documents share them.
namespace tp::cli {

struct Exporting {
    ExportRequest request;
    ExportOutcome outcome;
};

// --format FORMAT and --dpi N.
std::vector<OptionSpec> ExportOptions();

// The export asked for, checked before anything is printed; none without --format.
std::unique_ptr<Exporting> ExportAsked(const Options& options);

// Says where the exported pages of `what` went; a failure when they could not be written.
void SayExported(const Exporting& exporting, const std::string& what);

// A text read from standard input, kept in a private file for as long as it prints: a job reads
// its text more than once, a pipe only once.
class StandardInputText {
  public:
    StandardInputText();
    ~StandardInputText();
    StandardInputText(const StandardInputText&) = delete;
    StandardInputText& operator=(const StandardInputText&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace tp::cli
