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
#include "calibration/settings_file.h"
#include "command.h"
#include "core/encoding.h"
#include "core/numtext.h"
#include "core/text.h"
#include "export_options.h"
#include "job_options.h"
#include "kit/kit.h"
#include "one_document.h"
#include "pages/page_export.h"
#include "preview/preview.h"
#include "printer/print_functions.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "printer_absent.h"
#include "printer_for_run.h"
#include "printer_notes.h"
#include "printers/printer_list.h"
#include "run_files.h"
#include "run_settings.h"
#include "shared_options.h"
#include "system/files.h"
#include "tagtext/tag_check_p.h"
#include "tagtext/tag_print.h"
#include "tagtext/text_pieces.h"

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
    FileFailure failure;
    const std::optional<std::string> text = ReadFile(path, &failure);
    if (!text) throw Failure{"the font table: " + failure.Text()};
    std::istringstream in(*text);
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

struct PrintRun {
    FontTable fonts;
    bool preview = false;
    bool keepPrinter = false;
    JobSetUp setup;
    std::optional<TTagPrint::Calibration> calibration;
    bool incomplete = false;  // a bitmap was left out of some page, or a piece of a text
    Exporting* exporting = nullptr;
    // The settings file a plain run takes its printer from, and that printer; empty when the
    // run keeps its printer.
    std::string settingsFile;
    std::string settingsPrinter;

    // Runs one job, showing its page count on a terminal while it prints, and says where it
    // went: the printer, the pages and the output as the job's device told when it ended.
    void Run(TTagPrint& job, const std::string& what) {
        // Read before the job: spool files are gone once printed.
        const std::vector<std::string> removed = RemovedPieces(job, what);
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
        if (!printed)
            throw Failure{"the printer is not ready" + WhyNotReady(PrnGetName()) +
                          "; nothing was printed"};
        // A text or spool file that could not be read is named, whatever else printed.
        if (job.nPage == 0 && !job.cFailure.empty()) throw Failure{job.cFailure};
        // Pages laid out are not pages printed: the output, the spooler or the preview's page
        // files may have refused them.
        if (job.lDocFailed) throw Failure{job.cFailure};
        // A job that did not run has said why on stderr, unless no printer could be opened.
        if (job.nPage == 0)
            throw Failure{MessageLog().empty() ? "nothing was printed (no printer could be opened)"
                                               : "nothing was printed"};
        if (exporting) {
            SayExported(*exporting, what);
            return;
        }
        const int pages = preview ? job.nPage : setup.PagesPrinted(job.nPage);
        if (pages == 0)
            throw Failure{"the document has " + std::to_string(job.nPage) +
                          (job.nPage == 1 ? " page" : " pages") + ", none of them in --pages " +
                          PagesText() + "; nothing was printed"};
        for (const std::string& missing : job.aBitmapsMissing) {
            std::cerr << "tagprint print: warning: " << Shown(what) << ": bitmap " << Shown(missing)
                      << "; printed without it\n";
            incomplete = true;
        }
        std::cout << Shown(what) << ": " << pages;
        if (pages != job.nPage) std::cout << " of " << job.nPage;
        std::cout << (job.nPage == 1 ? " page" : " pages")
                  << (preview ? " in the preview of " : " printed on ") << Shown(job.cPrinterUsed);
        const std::string& where = job.cOutput;
        std::cout << (where.empty() ? "" : " (" + Shown(where) + ")")
                  << WhyThisPrinter(setup.printer, settingsFile, settingsPrinter, job.cPrinterUsed)
                  << "\n";
        if (!preview) SayIfQueueWaits(job.cPrinterUsed, "print");
        SayRemoved(removed);
        // The preview window shows the pages until it is closed, which deletes them.
        if (preview) WaitForPreview();
    }

    // What the job will take for tags although they are none of the format, once a text: the
    // first with its line, and how many ("<sys/socket.h>" of a C file's includes).
    static std::vector<std::string> RemovedPieces(const TTagPrint& job, const std::string& name) {
        std::vector<std::string> said;
        auto check = [&](const std::string& path, bool spool, const std::string& shown) {
            tagtext::TextPieces text = tagtext::TextPieces::OfFile(
                path, spool, tagtext::TextPieces::kPieceSize, job.cEncoding);
            const tagtext::TagCheck check = tagtext::CheckTags(text, shown);
            if (check.count == 0) return;
            std::string line = check.first->Text() + " and was removed";
            if (check.count > 1)
                line += "; " + std::to_string(check.count) + " pieces were removed in all";
            // In a text that is evidently no tagged text, its "<end>" is no tag either.
            if (check.endLine > 0)
                line += "; nothing after the \"<end>\" of line " + std::to_string(check.endLine) +
                        " was printed";
            said.push_back(line + " (use \"tagprint text\" to print a text as it is)");
        };
        if (!job.aSpool.empty()) {
            for (const std::string& file : job.aSpool) check(file, true, file);
        } else if (!job.cTextfile.empty()) {
            check(job.cTextfile, false, name == "-" ? "stdin" : name);
        }
        return said;
    }

    void SayRemoved(const std::vector<std::string>& removed) {
        for (const std::string& line : removed) {
            std::cerr << "tagprint print: warning: " << line << "\n";
            incomplete = true;
        }
    }

    // Several texts into the one document -o names (or --format writes): each prints as its
    // own job on the same printer document, which ends once every one has printed. Nothing
    // is deleted.
    void RunInOneDocument(const std::vector<std::string>& files, const std::string& encoding) {
        auto printer = TPrinter::New(JobName(files.front()), false, preview);
        if (!printer->hDC) throw Failure{"nothing was printed (no printer could be opened)"};
        if (setup.landscape) {
            printer->SetLandscape();
        } else {
            printer->SetPortrait();
        }
        auto document = std::make_shared<OneDocument>(printer);
        std::vector<std::string> removed;
        int laidOut = 0;
        HDC context;
        for (const auto& file : files) {
            std::optional<StandardInputText> input;
            if (file == "-") input.emplace();
            auto job = TTagPrint::New(input ? input->Path() : file, "", fonts, {}, false);
            job->cName = JobName(file);
            job->cEncoding = EncodingOfText(job->cTextfile, encoding);
            if (input) job->cBitmapDir.clear();
            job->oOutput = document;
            job->oCalibration = calibration;
            const std::vector<std::string> pieces = RemovedPieces(*job, file);
            removed.insert(removed.end(), pieces.begin(), pieces.end());
            Progress(file);
            if (!job->Activate(keepPrinter))
                throw Failure{"the printer is not ready; nothing was printed"};
            ProgressDone();
            if (!job->cFailure.empty()) throw Failure{job->cFailure};
            for (const std::string& missing : job->aBitmapsMissing) {
                std::cerr << "tagprint print: warning: " << Shown(file) << ": bitmap "
                          << Shown(missing) << "; printed without it\n";
                incomplete = true;
            }
            laidOut = printer->nPage;
            if (printer->hDC) context = printer->hDC;
        }
        const std::string what = std::to_string(files.size()) + " texts";
        const std::string printerName = ModelPrinterName(printer->cModel.value_or(""));
        if (preview) {
            // Only an export records several texts: the preview shows one at a time.
            printer->Preview();
            if (exporting) SayExported(*exporting, what);
            SayRemoved(removed);
            return;
        }
        printer->End();
        if (printer->lDocFailed)
            throw Failure{printer->cDocError.empty() ? "the printer did not take the document"
                                                     : printer->cDocError};
        const int pages = setup.PagesPrinted(laidOut);
        if (pages == 0)
            throw Failure{"the document has " + std::to_string(laidOut) +
                          " pages, none of them in --pages " + PagesText() +
                          "; nothing was printed"};
        std::cout << what << ": " << pages
                  << (pages != laidOut ? " of " + std::to_string(laidOut) : "")
                  << (laidOut == 1 ? " page" : " pages") << " printed on " << printerName;
        const std::string where = context ? context->OutputDescription() : "";
        std::cout << (where.empty() ? "" : " (" + Shown(where) + ")") << "\n";
        SayRemoved(removed);
    }

    static std::string JobName(const std::string& file) {
        const std::string name = file == "-" ? "stdin" : BaseName(file);
        const std::string bare = name.substr(0, name.find_last_of('.'));
        return bare.empty() ? "Report" : bare;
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
    if (std::count(files.begin(), files.end(), "-") > (spool ? 0 : 1))
        throw Failure{"standard input (\"-\") is one text, read once; a spool file is a file",
                      kExitUsage};
    // What the run reads is never written over, whatever writes it.
    for (const auto& file : files) KeepInput(file, spool ? "the spool file" : "the text");
    KeepInput(options.value("fonts"), "the font table");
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
    if (!run.keepPrinter) {
        const CalibrationSettings settings(settingsName);
        run.settingsFile = settings.File();
        run.settingsPrinter = settings.Get(settings_key::kPrinterSpecs, "");
    }
    // The jobs print on the settings file's printer unless one is kept: that printer, when it is
    // there, is the one whose readiness counts; without it, the default printer must be there.
    const std::string settingsPrinter =
        run.keepPrinter   ? std::string()
        : run.calibration ? run.calibration->cPrinter
                          : CalibrationSettings(settingsName).Get(settings_key::kPrinterSpecs, "");
    const bool settingsPrinterThere = !settingsPrinter.empty() && FindPrinter(settingsPrinter);
    if (run.setup.printer.empty() && !settingsPrinterThere) {
        if (const auto missing = DefaultPrinterMissing()) throw Failure{*missing};
    }
    ProgramPrinter jobPrinter(settingsPrinterThere ? settingsPrinter : std::string());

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
    if (files.size() > 1 && options.has("output")) {
        run.RunInOneDocument(files, encoding);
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
         "named in a warning, the pages are printed without it, and the exit status is 3.\n\n"
         "What begins as a tag begins (\"<b\", \"<s\", \"<g\", \"<f\" ...) is taken for one up to "
         "its \">\": a piece that is no tag of the format, as the \"<sys/socket.h>\" of a C "
         "file or the \"<b && c>\" of \"a<b && c>d\", is removed all the same, named in a warning "
         "with its line (the first of each text, and how many), and the exit status is 3: "
         "\"tagprint text\" prints a text as it is.\n\nSeveral FILEs print as one job each, or "
         "with -o (or --format) into one document; none of them is deleted.\n\nA "
         "tagged text is laid out for portrait pages of 60 lines: with --landscape or a short "
         "--paper, what does not fit a page runs over onto the next one.",
     .operands = OperandSpec{"FILE", true, true},
     .options = Joined(
         {{
              PrinterOption("print on NAME, whatever printer the settings file names (default: "
                            "the settings file's printer, else the default printer; the built-in "
                            "\"PDF\" when there is no other)"),
              TitleOption(),
          },
          JobOptions(),
          EachOptions(),
          {
              {{"--spool"},
               "",
               "the FILEs are spool files, printed one after another into one document: each "
               "one is DELETED once the document has printed (a preview deletes nothing); a "
               "missing one stops the job"},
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
               "lines end with LF or CR alone reads as one with CR LF"},
              PreviewOption(),
          },
          ExportOptions()}),
     .run = Print});

}  // namespace

}  // namespace tp::cli
