// tagprint print: tagged texts (or spool files) printed by the tagged-text job.
#include <QTimer>
#include <fstream>
#include <iostream>
#include <sstream>

#include "calibration/host.h"
#include "command.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/printers.h"
#include "platform/selection.h"
#include "platform/text.h"
#include "preview/preview.h"
#include "printer/print_functions.h"
#include "printer/printer.h"
#include "printer_for_run.h"
#include "platform/numtext.h"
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

struct Printed {
    int pages = 0;
    std::string output;  // where the document went, when the printer says
};

// Runs one job, showing its page count while it prints and keeping hold of its printer context
// so that the place the document went can be told afterwards.
Printed RunJob(TTagPrint& job, bool keepPrinter, const std::string& label) {
    HDC context;
    QTimer ticker;
    ticker.setInterval(200);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!context && job.oDevice && job.oDevice->hDC) context = job.oDevice->hDC;
        Progress(label + ": page " + std::to_string(job.nPage));
    });
    ticker.start();
    const bool printed = job.Activate(keepPrinter);
    ticker.stop();
    ProgressDone();
    if (!printed) throw Failure{"the printer is not ready; nothing was printed"};
    if (job.nPage == 0) throw Failure{"nothing was printed (no printer could be opened)"};
    Printed result{job.nPage, {}};
    if (!context && job.oDevice) context = job.oDevice->hDC;
    if (context) result.output = context->OutputDescription();
    return result;
}

void Report(const std::string& what, const Printed& printed, bool preview) {
    std::cout << what << ": " << printed.pages << (printed.pages == 1 ? " page" : " pages")
              << (preview ? " in the preview of " : " printed on ") << PrnGetName()
              << (printed.output.empty() ? "" : " (" + printed.output + ")") << "\n";
    // The preview window shows the pages until it is closed, which deletes them.
    if (preview) WaitForPreview();
}

int Print(const Args& args) {
    Options options(args, {"printer", "fonts", "name"}, {"spool", "keep-printer", "preview"});
    const auto& files = options.positional();
    if (files.empty()) throw Failure{"no file to print (see tagprint print --help)", 2};
    const bool spool = options.has("spool");
    const bool keepPrinter = options.has("keep-printer");
    const bool preview = options.has("preview");
    if (preview) InstallPreview();
    const FontTable fonts =
        options.has("fonts") ? ReadFontTable(options.value("fonts")) : DemoFontTable();
    if (options.has("name")) {
        HostFunctions host;
        host.getIniNam = [name = options.value("name")] { return name; };
        RegisterHost(host);
    }
    if (!spool) {
        for (const auto& file : files) {
            FileFailure failure;
            if (!InputFile::Open(file, &failure)) throw Failure{failure.Text()};
        }
    }
    PrinterForRun printer(options.value("printer"));

    if (spool) {
        // The job stops at the first spool file that is not on disk or cannot be read, leaving
        // it and the rest alone.
        auto job = TTagPrint::New("", "", fonts, files, preview);
        job->cName = "Spool";
        Printed printed = RunJob(*job, keepPrinter, "spool files");
        Report(std::to_string(files.size()) + " spool files", printed, preview);
        if (!job->cFailure.empty()) throw Failure{job->cFailure};
        return 0;
    }
    for (const auto& file : files) {
        auto job = TTagPrint::New(file, "", fonts, {}, preview);
        std::string name = file.substr(file.find_last_of('/') + 1);
        job->cName = name.substr(0, name.find_last_of('.'));
        if (job->cName.empty()) job->cName = "Report";
        Report(file, RunJob(*job, keepPrinter, file), preview);
        if (!job->cFailure.empty()) throw Failure{job->cFailure};
    }
    return 0;
}

TP_COMMAND(
    "print", "print tagged texts or spool files",
    "usage: tagprint print FILE... [--printer NAME] [--spool] [--fonts FILE] [--name SETTINGS]\n"
    "                              [--keep-printer] [--preview]\n"
    "Prints each tagged text FILE (OEM code page) as one job, through the tagged-text job:\n"
    "fonts and positions from its font tags, boxes, shading, lines and bitmaps from its\n"
    "graphic tags, calibrated by the application's settings file.\n"
    "\n"
    "  --printer NAME   print on NAME: it is the default printer while the command runs\n"
    "                   (the default printer otherwise; the built-in \"PDF\" when there is\n"
    "                   no other)\n"
    "  --spool          the FILEs are spool files, printed one after another into one\n"
    "                   document and deleted once printed; a missing one stops the job\n"
    "  --fonts FILE     the font table: one font a line, \"face, width, height, style\"\n"
    "                   (points, a negative height is a character height; style BOLD,\n"
    "                   ITALIC, UNDERLINE or empty); an empty face is Courier New 12.\n"
    "                   Without it, the demonstration program's table\n"
    "  --name SETTINGS  the settings name: SETTINGS.ini holds the calibration (default\n"
    "                   MyApp)\n"
    "  --keep-printer   do not switch to the printer named in the settings file\n"
    "  --preview        show the pages in the preview window instead of printing them; the\n"
    "                   command ends when the window is closed (at once without a display)\n",
    Print);

}  // namespace

}  // namespace tp::cli
