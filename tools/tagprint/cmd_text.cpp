// tagprint text: plain texts printed as they are, every character, none read as a tag.
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "command.h"
#include "core/numtext.h"
#include "core/text.h"
#include "export_options.h"
#include "job_options.h"
#include "kit/kit.h"
#include "pages/page_export.h"
#include "plaintext/plain_text.h"
#include "preview/preview.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "printer_for_run.h"
#include "run_files.h"
#include "shared_options.h"
#include "system/files.h"

namespace tp::cli {

namespace {

// A whole number of an option, from `least` to `most`.
int WholeNumber(const Options& options, const std::string& name, int least, int most,
                const std::string& what) {
    const std::string text = options.value(name);
    const bool digits = !text.empty() && text.size() <= 6 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    const int n = digits ? std::stoi(text) : -1;
    if (n < least || n > most) throw Failure{"--" + name + " " + text + ": " + what, kExitUsage};
    return n;
}

// The settings the options ask for; each one that is wrong is named.
PlainTextSettings SettingsOf(const Options& options, const JobSetUp& setup) {
    PlainTextSettings s;
    s.face = options.value("font");
    if (options.has("font-size")) {
        const std::string text = options.value("font-size");
        const bool number = !text.empty() && text.size() <= 8 &&
                            text.find_first_not_of("0123456789.") == std::string::npos;
        s.fontSize = number ? ReadNumber(text) : 0;
        if (s.fontSize < 2 || s.fontSize > 200)
            throw Failure{"--font-size " + text + ": give points, from 2 to 200", kExitUsage};
    }
    if (options.has("chars-per-line"))
        s.charsPerLine = WholeNumber(options, "chars-per-line", 10, 1000,
                                     "give the characters a line holds, from 10 to 1000");
    if (s.fontSize > 0 && s.charsPerLine > 0)
        throw Failure{"--font-size and --chars-per-line both choose the size: give one",
                      kExitUsage};
    if (options.has("tab-size"))
        s.tabSize = WholeNumber(options, "tab-size", 1, 64, "give a tab's columns, from 1 to 64");
    s.truncate = options.has("truncate");
    if (options.has("no-header") && options.has("header"))
        throw Failure{"--no-header and --header exclude each other", kExitUsage};
    s.header = !options.has("no-header");
    if (options.has("header")) s.headerText = options.value("header");
    s.footerText = options.value("footer");
    s.lineNumbers = options.has("line-numbers");
    if (options.has("columns"))
        s.columns = WholeNumber(options, "columns", 1, 8, "give 1 to 8 columns a page");
    if (options.has("n-up")) {
        s.nUp = WholeNumber(options, "n-up", 1, 4, "give 1, 2 or 4 pages a sheet");
        if (s.nUp == 3) throw Failure{"--n-up 3: give 1, 2 or 4 pages a sheet", kExitUsage};
    }
    if (options.has("landscape") && options.has("portrait"))
        throw Failure{"--landscape and --portrait exclude each other", kExitUsage};
    if (options.has("landscape")) s.landscape = true;
    if (options.has("portrait")) s.landscape = false;
    s.encoding = options.value("encoding");
    if (options.has("highlight")) s.highlight = options.value("highlight");
    if (options.has("color") && options.has("no-color"))
        throw Failure{"--color and --no-color exclude each other", kExitUsage};
    s.colour = !options.has("no-color");
    s.duplex = setup.defaults.devMode.duplex == Duplex::LongEdge ||
               setup.defaults.devMode.duplex == Duplex::ShortEdge;
    if (const std::string problem = TPlainText::SettingsProblem(s); !problem.empty())
        throw Failure{problem, kExitUsage};
    return s;
}

std::string Plural(int n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What a summary calls the texts: the one, or how many.
std::string WhatWasPrinted(const std::vector<std::string>& files) {
    return files.size() == 1 ? files.front()
                             : Plural(static_cast<int>(files.size()), "text", "texts");
}

int Text(const Options& options) {
    const std::vector<std::string>& files = options.positional();
    const bool preview = options.has("preview");
    if (preview && (options.has("output") || options.has("pages")))
        throw Failure{"--preview shows every page on the screen: leave out -o and --pages",
                      kExitUsage};
    if (std::count(files.begin(), files.end(), "-") > 1)
        throw Failure{"standard input (\"-\") is one text, read once", kExitUsage};
    for (const auto& file : files) {
        FileFailure failure;
        if (file != "-" && !InputFile::Open(file, &failure)) throw Failure{failure.Text()};
    }
    // What the run reads is never written over, whatever writes it.
    for (const auto& file : files) KeepInput(file, "the text");
    const std::unique_ptr<Exporting> exporting = ExportAsked(options);
    JobSetUp setup = ReadJobOptions(options);
    const PlainTextSettings settings = SettingsOf(options, setup);
    if (exporting) {
        // -o names the files the pages go to and --pages chooses them: the job is recorded
        // whole, on the printer it would print on, and nothing is printed.
        setup.outputPath.clear();
        setup.printer = CheckedPrinter(options.value("printer"));
        const std::vector<PageRange> pages = setup.defaults.devMode.pages;
        setup.defaults.devMode.pages.clear();
        ExportInsteadOfPreview(
            exporting->request, [pages](int page) { return PageSelected(pages, page); },
            exporting->outcome);
    }

    std::optional<StandardInputText> input;
    std::vector<PlainTextInput> texts;
    for (const auto& file : files) {
        PlainTextInput text;
        if (file == "-") {
            input.emplace();
            text.path = input->Path();
            text.name = "stdin";
        } else {
            text.path = file;
        }
        texts.push_back(std::move(text));
    }
    setup.Apply();
    ProgramPrinter printer(setup.printer);
    const bool recorded = preview || exporting;
    auto job = TPlainText::New(std::move(texts), settings, options.value("title"), recorded);
    QTimer ticker;
    ticker.setInterval(200);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (job->oDevice) Progress("page " + std::to_string(job->oDevice->nPage));
    });
    ticker.start();
    const bool printed = job->Activate();
    ticker.stop();
    ProgressDone();
    for (const std::string& note : job->aNotes) std::cerr << "tagprint text: " << note << "\n";
    if (!printed) throw Failure{job->cFailure.empty() ? "nothing was printed" : job->cFailure};

    const std::string what = WhatWasPrinted(files);
    if (exporting) {
        SayExported(*exporting, what);
        return kExitOk;
    }
    if (!job->cFailure.empty()) throw Failure{job->cFailure};
    const int sheets = preview ? job->nSheets : setup.PagesPrinted(job->nSheets);
    if (sheets == 0)
        throw Failure{"the document has " + Plural(job->nSheets, "page", "pages") +
                      ", none of them in --pages " + options.value("pages") +
                      "; nothing was printed"};
    if (job->nTruncated > 0)
        std::cerr << "tagprint text: " << Plural(static_cast<int>(job->nTruncated), "line", "lines")
                  << " cut at the page's edge (--truncate)\n";
    int pages = 0;
    for (const int n : job->aPages) pages += n;
    std::cout << Shown(what) << ": ";
    if (settings.nUp > 1) {
        std::cout << Plural(pages, "page", "pages") << " on " << sheets
                  << (sheets != job->nSheets ? " of " + std::to_string(job->nSheets) : "")
                  << (job->nSheets == 1 ? " sheet" : " sheets");
    } else {
        std::cout << sheets << (sheets != job->nSheets ? " of " + std::to_string(job->nSheets) : "")
                  << (job->nSheets == 1 ? " page" : " pages");
    }
    std::cout << (preview ? " in the preview of " : " printed on ") << Shown(job->cPrinterUsed);
    const std::string& where = job->cOutput;
    std::cout << (where.empty() ? "" : " (" + Shown(where) + ")") << "\n";
    // The preview window shows the pages until it is closed, which deletes them.
    if (preview) WaitForPreview();
    return kExitOk;
}

TP_COMMAND(
    "text",
    {.summary = "print plain texts as they are: source code, logs, man pages",
     .description =
         "Prints each FILE as it is, every character of it: nothing in a plain text is a tag. "
         "The texts make one document; each begins on a new page (on the front of a sheet with "
         "--duplex) with its own header and its own page numbers. A FILE \"-\" is the text on "
         "standard input.\n\nLines end with LF, CR LF or CR, mixed in one text too; a line "
         "longer than the page is wide is wrapped, the margin marking where, or cut with "
         "--truncate. Tabs stop every 8 columns; a form feed starts a new page; overstrikes "
         "(\"X\\bX\", \"_\\bX\", as man pages write them) print bold and underlined, and "
         "terminal colour codes as a terminal shows them; other control characters show as ^X. "
         "Characters of every script print, shaped and right to left where their script is, "
         "from other installed faces where the font has none; wide East Asian characters take "
         "two columns.\n\nA text is read in the encoding of its byte-order mark, else --encoding, "
         "else UTF-8 when it is UTF-8 throughout, else CP1252 (Latin-1's superset). A file "
         "holding NUL bytes is no text and is refused unless --encoding names its encoding.",
     .operands = OperandSpec{"FILE", true, true},
     .options = Joined(
         {{
              PrinterOption("print on NAME (default: the default printer; the built-in \"PDF\" "
                            "when there is no other)"),
          },
          JobOptions(),
          {
              {{"--portrait"}, "", "portrait pages, also with several --columns"},
              PreviewOption(),
          },
          ExportOptions(),
          {
              {{"--title"},
               "TEXT",
               "the document's name: the PDF's title, the spooler's job, the built-in printer's "
               "file name (default: the first FILE's name without its extension)"},
              {{"--font"},
               "FACE",
               "the font (default Liberation Mono, the face of Courier New); a face that is not "
               "monospaced prints, but its columns do not line up"},
              {{"--font-size"}, "PT", "the font's size in points (default 10)"},
              {{"--chars-per-line"},
               "N",
               "the size that fits N characters in a line of the page (or of a column), line "
               "numbers besides"},
              {{"--tab-size"}, "N", "tabs stop every N columns (default 8)"},
              {{"--truncate"}, "", "cut lines at the page's edge instead of wrapping them"},
              {{"--no-header"}, "", "no header"},
              {{"--header"},
               "TEXT",
               "the header instead of the file name, its date and time and \"Page N of M\": "
               "\"left|centre|right\", each part optional, with {file}, {page}, {pages} (the "
               "file's own pages), {date} and {time} (when the file was last changed)"},
              {{"--footer"}, "TEXT", "a footer, written as --header is"},
              {{"--line-numbers"}, "", "number the lines of each text"},
              {{"--columns"},
               "N",
               "N columns of text on a page, a frame between them, on landscape pages unless "
               "--portrait; without --font-size the size that fits 80 characters a column "
               "(10 points at most)"},
              {{"--n-up"},
               "N",
               "2 or 4 pages made smaller onto one sheet: 2 side by side on a sheet turned "
               "against them, 4 in two rows",
               Completion::Choices,
               {"1", "2", "4"}},
              {{"--encoding"},
               "NAME",
               "the encoding of texts without a byte-order mark (UTF-8, CP1252, ISO-8859-7, "
               "CP437, UTF-16LE ...; default: UTF-8 for a text that is UTF-8 throughout, else "
               "CP1252)"},
              {.names = {"--highlight"},
               .value = "LANG",
               .help = "highlight source code with GNU Source-highlight: keywords bold, comments "
                       "italic, strings and numbers in colour. The language is the one the file's "
                       "name tells (else its first line, \"#!/bin/sh\"), or LANG (c, cpp, python, "
                       "sh, java ...)",
               .optionalValue = true},
              {{"--color"},
               "",
               "colours for highlighting and the text's own colour codes (the default)"},
              {{"--no-color"},
               "",
               "no colours, for a printer without them: only bold, italic and underline"},
          }}),
     .notes = "The page holds as many characters a line as its printable width allows in the "
              "font: 89 on A4 paper at 10 points, 130 in landscape. The summary line names the "
              "pages printed, the printer and the output.",
     .run = Text});

}  // namespace

}  // namespace tp::cli
