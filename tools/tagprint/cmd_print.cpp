// tagprint print: tagged texts (or spool files) printed by the tagged-text job.
#include <fcntl.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "batch.h"
#include "calibration/host.h"
#include "command.h"
#include "core/encoding.h"
#include "core/numtext.h"
#include "core/text.h"
#include "job_options.h"
#include "kit/kit.h"
#include "pages/page_export.h"
#include "preview/preview.h"
#include "printer/print_functions.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "printer_for_run.h"
#include "printers/printer_list.h"
#include "run_settings.h"
#include "shared_options.h"
#include "system/files.h"
#include "tagtext/tag_print.h"

namespace tp::cli {

namespace {

constexpr std::string_view kBlanks = " \t\r";

// Whether the file holds UTF-8 throughout with at least one character beyond ASCII: what a text
// written today is. A text of the OEM code page is almost never one: its line-drawing
// characters are lead bytes that the next one does not continue.
bool WrittenInUtf8(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string pending;
    bool beyondAscii = false, valid = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) valid = false;
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        // A character cut by the buffer's end waits for the rest of its bytes.
        std::size_t whole = pending.size();
        for (std::size_t back = 1; back <= 3 && back <= pending.size(); ++back) {
            const auto byte = static_cast<unsigned char>(pending[pending.size() - back]);
            if (byte < 0x80) break;
            if (byte >= 0xC0) {
                const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
                if (length > back) whole = pending.size() - back;
                break;
            }
        }
        const std::string_view checked(pending.data(), whole);
        beyondAscii = beyondAscii ||
                      std::any_of(checked.begin(), checked.end(), [](char c) { return c & 0x80; });
        if (!IsValidUtf8(checked)) {
            valid = false;
            break;
        }
        pending.erase(0, whole);
    }
    ::close(fd);
    return valid && pending.empty() && beyondAscii;
}

// The encoding a text is read in: the one asked for; else, unless TAGPRINT_OEM_CP names the
// OEM code page, UTF-8 for a text that is UTF-8 throughout; else the job's own rule (the
// byte-order mark, then the OEM code page).
std::string EncodingOfText(const std::string& path, const std::string& asked) {
    if (!asked.empty() || !GetEnv("TAGPRINT_OEM_CP").empty()) return asked;
    return WrittenInUtf8(path) ? "UTF-8" : "";
}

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

// A text read from standard input, kept in a private file for as long as it prints: the job
// reads its text more than once, a pipe only once.
class StandardInputText {
  public:
    StandardInputText() {
        std::string pattern = JoinPath(TempDir(), "tagprint-stdin-XXXXXX");
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) throw Failure{"cannot keep standard input in " + TempDir()};
        path_ = pattern;
        char buffer[65536];
        for (ssize_t n; (n = ::read(STDIN_FILENO, buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || ::write(fd, buffer, n) != n) {
                ::close(fd);
                throw Failure{"cannot read standard input into " + path_};
            }
        }
        ::close(fd);
    }
    ~StandardInputText() { ::unlink(path_.c_str()); }
    StandardInputText(const StandardInputText&) = delete;
    StandardInputText& operator=(const StandardInputText&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// --format: the job is recorded as for the preview and its pages written to files instead,
// named by -o, chosen by --pages.
struct Exporting {
    ExportRequest request;
    ExportOutcome outcome;
};

// The export asked for, checked before anything is printed; none without --format.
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

struct PrintRun {
    FontTable fonts;
    bool preview = false;
    bool keepPrinter = false;
    JobSetUp setup;
    std::optional<TTagPrint::Calibration> calibration;
    bool incomplete = false;  // a bitmap was left out of some page
    Exporting* exporting = nullptr;

    // Runs one job, showing its page count on a terminal while it prints, and says where it
    // went: the printer, the pages and the output as the job's device told when it ended.
    void Run(TTagPrint& job, const std::string& what) {
        job.oCalibration = calibration;
        job.lLandscape = setup.landscape;
        QTimer ticker;
        ticker.setInterval(200);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { Progress(what + ": page " + std::to_string(job.nPage)); });
        ticker.start();
        const bool printed = job.Activate(keepPrinter);
        ticker.stop();
        ProgressDone();
        if (!printed) throw Failure{"the printer is not ready; nothing was printed"};
        // A text or spool file that could not be read is named, whatever else printed.
        if (job.nPage == 0 && !job.cFailure.empty()) throw Failure{job.cFailure};
        // Pages laid out are not pages printed: the output or the spooler may have refused them.
        if (job.oDevice && job.oDevice->lDocFailed) throw Failure{job.cFailure};
        // A job that did not run has said why on stderr, unless no printer could be opened.
        if (job.nPage == 0)
            throw Failure{MessageLog().empty() ? "nothing was printed (no printer could be opened)"
                                               : "nothing was printed"};
        if (exporting) {
            Exported(what);
            return;
        }
        const int pages = preview ? job.nPage : setup.PagesPrinted(job.nPage);
        if (pages == 0)
            throw Failure{"the document has " + std::to_string(job.nPage) +
                          (job.nPage == 1 ? " page" : " pages") + ", none of them in --pages " +
                          PagesText() + "; nothing was printed"};
        if (setup.output) setup.output->Commit();
        for (const std::string& missing : job.aBitmapsMissing) {
            std::cerr << "tagprint print: warning: " << what << ": bitmap " << missing
                      << "; printed without it\n";
            incomplete = true;
        }
        std::cout << what << ": " << pages;
        if (pages != job.nPage) std::cout << " of " << job.nPage;
        std::cout << (job.nPage == 1 ? " page" : " pages")
                  << (preview ? " in the preview of " : " printed on ") << job.cPrinterUsed;
        const std::string where = setup.Where(job.cOutput);
        std::cout << (where.empty() ? "" : " (" + where + ")") << "\n";
        // The preview window shows the pages until it is closed, which deletes them.
        if (preview) WaitForPreview();
    }

    // Where the exported pages went.
    void Exported(const std::string& what) const {
        const ExportOutcome& outcome = exporting->outcome;
        if (!outcome.failure.empty()) throw Failure{what + ": " + outcome.failure};
        const std::size_t n = outcome.written.size();
        std::cout << what << ": " << n
                  << (exporting->request.format == ExportFormat::Pdf
                          ? " document"
                          : (n == 1 ? " image" : " images"))
                  << " of " << outcome.pageCount << (outcome.pageCount == 1 ? " page" : " pages")
                  << " written:";
        for (const std::string& file : outcome.written) std::cout << " " << file;
        std::cout << "\n";
    }

    std::string PagesText() const {
        std::string text;
        for (const PageRange& r : setup.defaults.devMode.pages) {
            text += (text.empty() ? "" : ",") + std::to_string(r.from);
            if (r.to != r.from) text += "-" + (r.to >= 1000000 ? "" : std::to_string(r.to));
        }
        return text;
    }
};

int Print(const Options& options) {
    const auto& files = options.positional();
    const bool spool = options.has("spool");
    PrintRun run;
    run.preview = options.has("preview");
    if (run.preview && (options.has("output") || options.has("pages")))
        throw Failure{"--preview shows every page on the screen: leave out -o and --pages",
                      kExitUsage};
    if (options.has("output") && !spool && files.size() > 1)
        throw Failure{"-o writes one document: give one FILE (or --spool)", kExitUsage};
    if (std::count(files.begin(), files.end(), "-") > (spool ? 0 : 1))
        throw Failure{"standard input (\"-\") is one text, read once; a spool file is a file",
                      kExitUsage};
    run.fonts = options.has("fonts") ? ReadFontTable(options.value("fonts")) : DemoFontTable();
    const std::string encoding = options.value("encoding");
    if (!encoding.empty() && !IsKnownEncoding(encoding))
        throw Failure{"--encoding \"" + encoding + "\" is no encoding known here", kExitUsage};
    if (!spool) {
        for (const auto& file : files) {
            FileFailure failure;
            if (file != "-" && !InputFile::Open(file, &failure)) throw Failure{failure.Text()};
        }
    }
    const std::unique_ptr<Exporting> exporting = ExportAsked(options);
    run.setup = ReadJobOptions(options);
    for (const auto& file : files) {
        std::error_code ec;
        if (!run.setup.outputPath.empty() && file != "-" &&
            std::filesystem::equivalent(file, run.setup.outputPath, ec))
            throw Failure{"-o " + run.setup.outputPath + " is a text to print: give another file",
                          kExitUsage};
    }
    if (exporting) {
        // -o names the files the pages go to and --pages chooses them: the job is recorded
        // whole, on the printer it would print on, and nothing is printed.
        run.setup.outputPath.clear();
        run.setup.printer = CheckedPrinter(options.value("printer"));
        const std::vector<PageRange> pages = run.setup.defaults.devMode.pages;
        run.setup.defaults.devMode.pages.clear();
        ExportInsteadOfPreview(
            exporting->request, [pages](int page) { return PageSelected(pages, page); },
            exporting->outcome);
        run.exporting = exporting.get();
    }
    // The printer asked for decides, whatever printer the settings file names.
    run.keepPrinter = options.has("keep-printer") || !run.setup.printer.empty();
    // Exported pages are recorded as for the preview, whose window they then skip.
    if (exporting) run.preview = true;

    const std::string settingsName = UseSettingsName(options);
    CalibrateOnFirstUse(settingsName);
    run.setup.Apply();
    ProgramPrinter printer(run.setup.printer);
    run.calibration = CalibrationForJob(settingsName, run.keepPrinter, "print");

    if (spool) {
        // The job stops at the first spool file that is not on disk or cannot be read, leaving
        // it and the rest alone.
        auto job = TTagPrint::New("", "", run.fonts, files, run.preview);
        job->cName = "Spool";
        job->cEncoding = encoding;
        run.Run(*job, std::to_string(files.size()) + " spool files");
        if (!job->cFailure.empty()) throw Failure{job->cFailure};
        return run.incomplete ? kExitIncomplete : kExitOk;
    }
    for (const auto& file : files) {
        std::optional<StandardInputText> input;
        if (file == "-") input.emplace();
        auto job = TTagPrint::New(input ? input->Path() : file, "", run.fonts, {}, run.preview);
        std::string name = input ? "stdin" : BaseName(file);
        job->cName = name.substr(0, name.find_last_of('.'));
        job->cEncoding = EncodingOfText(input ? input->Path() : file, encoding);
        if (job->cName.empty()) job->cName = "Report";
        // The bitmaps of a text from a pipe come from the current directory.
        if (input) job->cBitmapDir.clear();
        run.Run(*job, file);
        if (!job->cFailure.empty()) throw Failure{job->cFailure};
    }
    return run.incomplete ? kExitIncomplete : kExitOk;
}

TP_COMMAND(
    "print",
    {.summary = "print tagged texts or spool files",
     .description =
         "Prints each tagged text FILE (UTF-8 when it is UTF-8 throughout, else the OEM code "
         "page, unless its byte-order mark or --encoding says otherwise) as one job, through the "
         "tagged-text job: "
         "fonts and positions from its font tags, boxes, shading, lines and bitmaps from its "
         "graphic tags, calibrated by the application's settings file. A FILE \"-\" is the text "
         "on standard input.\n\nA graphic's bitmap file is looked for beside the text file, then "
         "in the current directory, its name in any letter case; a name that is absolute or "
         "climbs out with \"..\" is not used. A bitmap that is missing or cannot be read is "
         "named in a warning, the pages are printed without it, and the exit status is 3.\n\nA "
         "tagged text is laid out for portrait pages of 60 lines: with --landscape or a short "
         "--paper, what does not fit a page runs over onto the next one.",
     .operands = OperandSpec{"FILE", true, true},
     .options = Joined(
         {{
              PrinterOption("print on NAME, whatever printer the settings file names (default: "
                            "the settings file's printer, else the default printer; the built-in "
                            "\"PDF\" when there is no other)"),
          },
          JobOptions(),
          EachOptions(),
          {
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
              {{"--encoding"},
               "NAME",
               "the encoding of texts without a byte-order mark (UTF-8, CP850, ISO-8859-7 ...; "
               "default: UTF-8 for a text that is UTF-8 throughout, else the OEM code page: "
               "TAGPRINT_OEM_CP, which also turns that guess off, else CP437); a text whose "
               "lines end "
               "with LF alone reads as one with CR LF"},
              PreviewOption(),
              {{"--format"},
               "FORMAT",
               "write the pages to files instead of printing them: pdf (one document), png or "
               "svg (an image a page), each page on its whole sheet of the printer's paper. -o "
               "names the files, %d in the name standing for the page number (page-%d.png, "
               "page-%03d.png; without it -N goes before the extension); --pages chooses the "
               "pages",
               Completion::Choices,
               {"pdf", "png", "svg"}},
              {{"--dpi"}, "N", "with --format png: pixels per inch (10 to 2400, default 150)"},
          }}),
     .run = Print});

}  // namespace

}  // namespace tp::cli
