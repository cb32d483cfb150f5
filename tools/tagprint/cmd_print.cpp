// tagprint print: tagged texts (or spool files) printed by the tagged-text job.
#include <QTimer>
#include <fstream>
#include <iostream>
#include <sstream>

#include "calibration/host.h"
#include "command.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/numtext.h"
#include "platform/printers.h"
#include "platform/selection.h"
#include "platform/text.h"
#include "preview/page_export.h"
#include "preview/preview.h"
#include "printer/print_functions.h"
#include "printer/printer.h"
#include "printer_for_run.h"
#include "run_settings.h"
#include "shared_options.h"
#include "tagprint/tag_print.h"

namespace tp::cli {

namespace {

constexpr std::string_view kBlanks = " \t\r";

// A font table file: one entry a line, "face, width, height, style"; blank lines and lines
// beginning with "#" are skipped; an entry with an empty face is the job's default font.
FontTable ReadFontTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw Failure{"cannot read the font table " + path};
    FontTable table;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string trimmed = Trim(line, kBlanks);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        std::vector<std::string> fields;
        std::stringstream parts(trimmed);
        for (std::string field; std::getline(parts, field, ',');)
            fields.push_back(Trim(field, kBlanks));
        fields.resize(4);
        FontEntry entry;
        entry.face = Utf8ToAnsi(fields[0]);
        entry.width = ReadNumber(fields[1]);
        entry.height = ReadNumber(fields[2]);
        entry.style = Upper(fields[3]);
        table.push_back(entry);
        if (table.size() > kFontTableEntries)
            throw Failure{path + " line " + std::to_string(number) + ": more than " +
                          std::to_string(kFontTableEntries) + " fonts"};
    }
    return table;
}

// Runs one job, showing its page count on a terminal while it prints.
void RunJob(TTagPrint& job, bool keepPrinter, const std::string& label) {
    QTimer ticker;
    ticker.setInterval(200);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { Progress(label + ": page " + std::to_string(job.nPage)); });
    ticker.start();
    const bool printed = job.Activate(keepPrinter);
    ticker.stop();
    ProgressDone();
    if (!printed) throw Failure{"the printer is not ready; nothing was printed"};
    if (job.nPage == 0) throw Failure{"nothing was printed (no printer could be opened)"};
}

// --format: the job is recorded as for the preview and its pages written to files instead.
struct Exporting {
    ExportRequest request;
    std::optional<std::pair<int, int>> pages;  // --pages
    ExportOutcome outcome;
};

// The export asked for, checked before anything is printed; none without --format.
std::unique_ptr<Exporting> ExportAsked(const Options& options) {
    if (!options.has("format")) {
        for (const char* name : {"output", "dpi", "pages"}) {
            if (options.has(name)) {
                throw Failure{std::string("--") + name + " goes with --format", kExitUsage};
            }
        }
        return nullptr;
    }
    if (options.has("preview"))
        throw Failure{"--format and --preview exclude each other", kExitUsage};
    auto exporting = std::make_unique<Exporting>();
    const std::optional<ExportFormat> format = ExportFormatNamed(options.value("format"));
    if (!format) {
        throw Failure{"--format " + options.value("format") + ": it is pdf, png or svg",
                      kExitUsage};
    }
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
        if (exporting->request.dpi < 10 || exporting->request.dpi > 2400) {
            throw Failure{"--dpi " + dpi + ": give pixels per inch, 10 to 2400", kExitUsage};
        }
    }
    if (options.has("pages")) {
        exporting->pages = ReadPageRange(options.value("pages"));
        if (!exporting->pages) {
            throw Failure{
                "--pages " + options.value("pages") + ": give a page or a range, as 2 or 2-3",
                kExitUsage};
        }
    }
    ExportInsteadOfPreview(exporting->request, exporting->pages, exporting->outcome);
    return exporting;
}

void ReportExport(const std::string& what, const ExportOutcome& outcome, ExportFormat format) {
    if (!outcome.failure.empty()) throw Failure{what + ": " + outcome.failure};
    const std::size_t n = outcome.written.size();
    std::cout << what << ": " << n
              << (format == ExportFormat::Pdf ? " document" : (n == 1 ? " image" : " images"))
              << " of " << outcome.pageCount << (outcome.pageCount == 1 ? " page" : " pages")
              << " written:";
    for (const std::string& file : outcome.written) std::cout << " " << file;
    std::cout << "\n";
}

// The printer, the pages and where they went, as the job's device told when the document ended.
void Report(const std::string& what, const TTagPrint& job, bool preview) {
    std::cout << what << ": " << job.nPage << (job.nPage == 1 ? " page" : " pages")
              << (preview ? " in the preview of " : " printed on ") << job.cPrinterUsed
              << (job.cOutput.empty() ? "" : " (" + job.cOutput + ")") << "\n";
    // The preview window shows the pages until it is closed, which deletes them.
    if (preview) WaitForPreview();
}

int Print(const Options& options) {
    const auto& files = options.positional();
    const bool spool = options.has("spool");
    // The printer asked for decides, whatever printer the settings file names.
    const bool keepPrinter = options.has("keep-printer") || options.has("printer");
    if (options.has("format") && !spool && files.size() > 1) {
        throw Failure{"--format writes the pages of one FILE at a time", kExitUsage};
    }
    const std::unique_ptr<Exporting> exporting = ExportAsked(options);
    const bool preview = options.has("preview") || exporting;
    if (options.has("preview")) InstallPreview();
    const FontTable fonts =
        options.has("fonts") ? ReadFontTable(options.value("fonts")) : DemoFontTable();
    if (!spool) {
        for (const auto& file : files)
            if (!FileExists(file)) throw Failure{"cannot read " + file};
    }
    const std::string asked = CheckedPrinter(options.value("printer"));
    const std::string settingsName = UseSettingsName(options);
    CalibrateOnFirstUse(settingsName);
    ProgramPrinter printer(asked);
    const auto calibration = CalibrationForJob(settingsName, keepPrinter, "print");

    if (spool) {
        // The job stops at the first spool file that is not on disk, leaving the rest alone.
        std::string missing;
        for (const auto& file : files) {
            if (!FileExists(file)) {
                missing = file;
                break;
            }
        }
        auto job = TTagPrint::New("", "", fonts, files, preview);
        job->cName = "Spool";
        job->oCalibration = calibration;
        RunJob(*job, keepPrinter, "spool files");
        if (exporting) {
            ReportExport(std::to_string(files.size()) + " spool files", exporting->outcome,
                         exporting->request.format);
        } else {
            Report(std::to_string(files.size()) + " spool files", *job, preview);
        }
        if (!missing.empty()) throw Failure{"spool file not on disk: " + missing};
        return 0;
    }
    for (const auto& file : files) {
        auto job = TTagPrint::New(file, "", fonts, {}, preview);
        std::string name = file.substr(file.find_last_of('/') + 1);
        job->cName = name.substr(0, name.find_last_of('.'));
        if (job->cName.empty()) job->cName = "Report";
        job->oCalibration = calibration;
        RunJob(*job, keepPrinter, file);
        if (exporting) {
            ReportExport(file, exporting->outcome, exporting->request.format);
        } else {
            Report(file, *job, preview);
        }
    }
    return 0;
}

TP_COMMAND(
    "print",
    {.summary = "print tagged texts or spool files",
     .description =
         "Prints each tagged text FILE (OEM code page) as one job, through the tagged-text job: "
         "fonts and positions from its font tags, boxes, shading, lines and bitmaps from its "
         "graphic tags, calibrated by the application's settings file.",
     .operands = OperandSpec{"FILE", true, true},
     .options =
         {
             PrinterOption("print on NAME, whatever printer the settings file names (default: "
                           "the settings file's printer, else the default printer; the built-in "
                           "\"PDF\" when there is no other)"),
             {{"--spool"},
              "",
              "the FILEs are spool files, printed one after another into one document and "
              "deleted once printed; a missing one stops the job"},
             {{"--fonts"},
              "FILE",
              "the font table: one font a line, \"face, width, height, style\" (points, a "
              "negative height is a character height; style BOLD, ITALIC, UNDERLINE or empty); an "
              "empty face is Courier New 12. Without it, the demonstration program's table",
              Completion::File},
             SettingsNameOption("it holds the calibration, which the first run makes for the "
                                "default printer"),
             {{"--keep-printer"}, "", "do not switch to the printer named in the settings file"},
             PreviewOption(),
             {{"--format"},
              "FORMAT",
              "write the pages to files instead of printing them: pdf (one document), png or svg "
              "(an image a page), each page on its whole sheet",
              Completion::Choices,
              {"pdf", "png", "svg"}},
             {{"-o", "--output"},
              "FILE",
              "with --format, the file to write; for images %d in it stands for the page number "
              "(page-%d.png, page-%03d.png), else -N is put before the extension",
              Completion::File},
             {{"--dpi"}, "N", "with --format png, pixels per inch (10 to 2400, default 150)"},
             {{"--pages"}, "FIRST-LAST", "with --format, only these pages (2, or 2-3)"},
         },
     .run = Print});

}  // namespace

}  // namespace tp::cli
