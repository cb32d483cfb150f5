#include "export_options.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "system/files.h"

namespace tp::cli {

std::vector<OptionSpec> ExportOptions() {
    return {
        {{"--format"},
         "FORMAT",
         "write the pages to files instead of printing them: pdf (one document), png or svg (an "
         "image a page), each page on its whole sheet of the printer's paper. -o names the files, "
         "%d in the name standing for the page number (page-%d.png, page-%03d.png; without it -N "
         "goes before the extension); --pages chooses the pages",
         Completion::Choices,
         {"pdf", "png", "svg"}},
        {{"--dpi"}, "N", "with --format png: pixels per inch (10 to 2400, default 150)"},
    };
}

std::unique_ptr<Exporting> ExportAsked(const Options& options) {
    if (!options.has("format")) {
        if (options.has("dpi")) throw Failure{"--dpi goes with --format", kExitUsage};
        return nullptr;
    }
    if (options.has("preview"))
        throw Failure{"--format and --preview exclude each other", kExitUsage};
    auto exporting = std::make_unique<Exporting>();
    const std::optional<ExportFormat> format = ExportFormatNamed(options.value("format"));
    if (!format)
        throw Failure{"--format " + options.value("format") + ": it is pdf, png or svg",
                      kExitUsage};
    exporting->request.format = *format;
    exporting->request.output = options.value("output");
    if (exporting->request.output.empty()) throw Failure{"--format needs -o FILE", kExitUsage};
    try {
        (void)ExportFileName(exporting->request.output, 1, true);
    } catch (const ExportError& e) {
        throw Failure{e.what(), kExitUsage};
    }
    if (options.has("dpi")) {
        const std::string dpi = options.value("dpi");
        const bool digits = !dpi.empty() && dpi.size() <= 5 &&
                            dpi.find_first_not_of("0123456789") == std::string::npos;
        exporting->request.dpi = digits ? std::stoi(dpi) : 0;
        if (exporting->request.dpi < 10 || exporting->request.dpi > 2400)
            throw Failure{"--dpi " + dpi + ": give pixels per inch, 10 to 2400", kExitUsage};
    }
    return exporting;
}

void SayExported(const Exporting& exporting, const std::string& what) {
    const ExportOutcome& outcome = exporting.outcome;
    if (!outcome.failure.empty()) throw Failure{what + ": " + outcome.failure};
    const std::size_t n = outcome.written.size();
    std::cout << Shown(what) << ": " << n
              << (exporting.request.format == ExportFormat::Pdf ? " document"
                                                                : (n == 1 ? " image" : " images"))
              << " of " << outcome.pageCount << (outcome.pageCount == 1 ? " page" : " pages")
              << " written:";
    for (const std::string& file : outcome.written) std::cout << " " << Shown(file);
    std::cout << "\n";
}

StandardInputText::StandardInputText() {
    std::string pattern = JoinPath(TempDir(), "tagprint-stdin-XXXXXX");
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const FileFailure why{TempDir(), errno, FileFailure::Step::Write};
        throw Failure{"cannot keep standard input in " + TempDir() + ": " + why.Reason()};
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const bool unnamed = ::access(self.c_str(), R_OK) == 0 && ::unlink(pattern.c_str()) == 0;
    path_ = unnamed ? self : pattern;
    named_ = unnamed ? std::string() : pattern;
    char buffer[65536];
    for (ssize_t n; (n = ::read(STDIN_FILENO, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        const bool read = n > 0;
        if (!read || !WriteAll(fd_, std::string_view(buffer, static_cast<std::size_t>(n)))) {
            const FileFailure why{read ? TempDir() : std::string("standard input"), errno,
                                  read ? FileFailure::Step::Write : FileFailure::Step::Read};
            Release();
            throw Failure{"cannot keep standard input: " + why.Text()};
        }
    }
}

StandardInputText::~StandardInputText() {
    Release();
}

void StandardInputText::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!named_.empty()) ::unlink(named_.c_str());
    named_.clear();
}

}  // namespace tp::cli
