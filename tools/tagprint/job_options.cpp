#include "job_options.h"

#include <filesystem>
#include <set>

#include "pdf/document.h"
#include "printer_for_run.h"
#include "printers/printer_list.h"
#include "run_files.h"
#include "system/files.h"

namespace tp::cli {

namespace {

// Appears only in the message; the three-digit test in Copies enforces the limit, so both must
// change together.
constexpr int kMaxCopies = 999;

int Copies(const std::string& text) {
    // The length and digit tests run before stoi, so it can neither throw nor overflow. "007"
    // gives 7, "000" fails the last test, and "1000" is refused for its four characters.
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

// What the document says about itself; a language or a file to attach that cannot be used is
// refused before anything is printed.
void ReadDocumentOptions(const Options& options, pdf::DocumentProperties& document) {
    document.standards.archival = options.has("pdfa");
    document.standards.accessible = options.has("accessible");
    document.links = options.has("links");
    document.title = options.value("title");
    document.author = options.value("author");
    document.subject = options.value("subject");
    document.keywords = options.value("keywords");
    document.language = options.value("lang");
    if (options.has("lang") && !pdf::IsLanguageTag(document.language))
        throw Failure{
            "--lang " + document.language + ": give a language tag such as en, de or de-CH",
            kExitUsage};
    for (const std::string& file : options.values("attach")) {
        tp::Failure failure;
        if (!InputFile::Open(file, &failure)) throw Failure{"--attach: " + failure.Text()};
        document.attachments.push_back({file, {}});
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
        {{"--pdfa"},
         "",
         "write an archival PDF: PDF/A-2b (PDF/A-3b with --attach), with its metadata, an sRGB "
         "output intent (the profile of icc-profiles-free) and every font embedded"},
        {{"--accessible"},
         "",
         "write an accessible PDF: PDF/UA-1, the document's structure tagged (headings, "
         "paragraphs, tables with their header cells, figures with their text), its language "
         "and title; page furniture left out of what is read"},
        {{"--links"}, "", "web addresses in the text (https://..., www....) become links"},
        {{"--author"}, "NAME", "the document's author"},
        {{"--subject"}, "TEXT", "the document's subject"},
        {{"--keywords"}, "WORDS", "the document's keywords"},
        {{"--lang"},
         "TAG",
         "the language of the text, a language tag such as en, de-CH (default: the locale's)"},
        {{"--attach"},
         "FILE",
         "carry FILE inside the PDF (the data it was printed from); with --pdfa the document "
         "is PDF/A-3b",
         Completion::File,
         {},
         true},
    };
}

OptionSpec TitleOption() {
    return {{"--title"}, "TEXT", "the document's title (default: its name)"};
}

void JobSetUp::Apply() {
    defaults.outputFile = outputPath;
    SetSelectionDefaults(defaults);
}

int JobSetUp::PagesPrinted(int total) const {
    int printed = 0;
    // Pages count from 1. With "2-5,9" selected, a document of 6 pages gives 4, and a total of 0
    // gives 0.
    for (int page = 1; page <= total; ++page)
        printed += PageSelected(defaults.devMode.pages, page) ? 1 : 0;
    return printed;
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
    ReadDocumentOptions(options, job.defaults.document);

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
        const std::string dir = DirName(job.outputPath);
        if (!IsDir(dir))
            throw Failure{"cannot write " + job.outputPath + ": there is no directory " + dir};
        RefuseOutputOverInput("-o", job.outputPath);
    }
    return job;
}

}  // namespace tp::cli
