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
// its text more than once, a pipe only once. The file has no name from the start (it is read
// through its descriptor), so nothing of the user's text is left behind however the run ends,
// killed included.
class StandardInputText {
  public:
    StandardInputText();
    ~StandardInputText();
    StandardInputText(const StandardInputText&) = delete;
    StandardInputText& operator=(const StandardInputText&) = delete;
    const std::string& Path() const { return path_; }

  private:
    void Release();
    int fd_ = -1;
    std::string path_;
    std::string named_;  // where the file has a name after all (no /proc): removed at the end
};

}  // namespace tp::cli
