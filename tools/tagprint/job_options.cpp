#include "job_options.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "printer_for_run.h"
#include "printers/printer_list.h"
#include "system/files.h"

namespace tp::cli {

namespace {

constexpr int kMaxCopies = 999;

int Copies(const std::string& text) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != text.npos ||
        std::stoi(text) < 1)
        throw Failure{"--copies " + text + ": give a number of copies from 1 to " +
                          std::to_string(kMaxCopies),
                      kExitUsage};
    return std::stoi(text);
}

Duplex DuplexByName(const std::string& text) {
    if (text == "long") return Duplex::LongEdge;
    if (text == "short") return Duplex::ShortEdge;
    if (text == "none") return Duplex::Simplex;
    throw Failure{"--duplex " + text + ": give long, short or none", kExitUsage};
}

// Removes the private files that runs killed while writing left in `dir`: those named for a
// process that no longer exists, and only regular files of this user. Once a directory a run:
// a run that prints thousands of documents into one folder (--each) would otherwise read the
// whole folder again for each of them.
void SweepKilledRuns(const std::filesystem::path& dir) {
    static std::set<std::string> swept;
    std::error_code ec;
    if (!swept.insert(std::filesystem::absolute(dir, ec).lexically_normal().string()).second)
        return;
    constexpr std::string_view kMark = ".tagprint-";
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        const std::size_t mark = name.rfind(kMark);
        if (name.front() != '.' || mark == std::string::npos || mark == 0 ||
            !name.ends_with(".part"))
            continue;
        const std::size_t from = mark + kMark.size();
        if (name.size() < from + 5) continue;
        const std::string digits = name.substr(from, name.size() - from - 5);
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != digits.npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            ::unlink(entry.path().c_str());
    }
}

}  // namespace

std::vector<OptionSpec> JobOptions() {
    return {
        {{"-o", "--output"},
         "FILE",
         "write the document to FILE, a PDF, exactly there (its directory must exist); on the "
         "built-in \"PDF\" printer unless a printer is named, whose page it then has",
         Completion::File},
        {{"--copies"}, "N", "the number of copies the spooler prints (1 to 999)"},
        {{"--pages"},
         "LIST",
         "print only these pages, as \"2-5,9\" or \"7-\" (from page 7 on); counted in the "
         "document as laid out"},
        {{"--landscape"}, "", "landscape pages"},
        {{"--paper"},
         "PAPER",
         "the paper: A4, Letter, Legal or WIDTHxHEIGHTmm (\"148x210mm\")",
         Completion::Choices,
         {"A4", "Letter", "Legal"}},
        {{"--duplex"},
         "SIDES",
         "print on both sides, bound on the long or the short edge, or none (one side)",
         Completion::Choices,
         {"long", "short", "none"}},
    };
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file(path_);
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!fs::is_directory(dir, ec))
        throw Failure{"cannot write " + path_ + ": there is no directory " + dir.string()};
    // A device or a pipe (/dev/stdout, /dev/full, a FIFO) is written as it is: a file renamed
    // over it would replace the device itself.
    const fs::file_status status = fs::status(file, ec);
    if (!ec && fs::exists(status) && !fs::is_regular_file(status)) {
        partial_ = path_;
        committed_ = true;
        return;
    }
    SweepKilledRuns(dir);
    partial_ = (dir / ("." + file.filename().string() + ".tagprint-" + std::to_string(::getpid()) +
                       ".part"))
                   .string();
    // Made here, exclusively and never through a link, so the printer writes into our own file.
    const int fd =
        ::open(partial_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw Failure{"cannot write " + path_ + ": " + std::strerror(errno)};
    ::close(fd);
}

OutputFile::~OutputFile() {
    if (!committed_) ::unlink(partial_.c_str());
}

void OutputFile::Commit() {
    if (partial_ == path_) return;
    if (::rename(partial_.c_str(), path_.c_str()) != 0)
        throw Failure{"cannot write " + path_ + ": " + std::strerror(errno)};
    committed_ = true;
}

void JobSetUp::Apply() {
    if (!outputPath.empty()) {
        output = std::make_unique<OutputFile>(outputPath);
        defaults.outputFile = output->Partial();
    }
    SetSelectionDefaults(defaults);
}

int JobSetUp::PagesPrinted(int total) const {
    int printed = 0;
    for (int page = 1; page <= total; ++page)
        printed += PageSelected(defaults.devMode.pages, page) ? 1 : 0;
    return printed;
}

std::string JobSetUp::Where(const std::string& deviceOutput) const {
    return output && deviceOutput == output->Partial() ? output->Path() : deviceOutput;
}

JobSetUp ReadJobOptions(const Options& options) {
    JobSetUp job;
    DeviceMode& mode = job.defaults.devMode;
    if (options.has("copies")) mode.copies = Copies(options.value("copies"));
    if (options.has("pages")) {
        const auto pages = ParsePageRanges(options.value("pages"));
        if (!pages)
            throw Failure{
                "--pages " + options.value("pages") + ": give pages and ranges as 2-5,9 or 7-",
                kExitUsage};
        mode.pages = *pages;
    }
    if (options.has("paper") && !SetPaper(mode, options.value("paper")))
        throw Failure{
            "--paper " + options.value("paper") + ": give A4, Letter, Legal or a size as 210x297mm",
            kExitUsage};
    if (options.has("duplex")) mode.duplex = DuplexByName(options.value("duplex"));
    job.landscape = options.has("landscape");
    if (job.landscape) mode.orientation = Orientation::Landscape;

    job.printer = CheckedPrinter(options.value("printer"));
    if (options.has("output")) {
        if (job.printer.empty()) {
            if (!FindPrinter(kBuiltInPrinter))
                throw Failure{
                    "-o without --printer prints on the built-in \"PDF\" printer, "
                    "which printers.ini removes: name a printer"};
            job.printer = kBuiltInPrinter;
        }
        job.outputPath = options.value("output");
        if (job.outputPath.empty() || job.outputPath.back() == '/' ||
            std::filesystem::is_directory(job.outputPath))
            throw Failure{"-o " + job.outputPath + ": give a file name, not a directory",
                          kExitUsage};
    }
    return job;
}

}  // namespace tp::cli
