// tagprint report: a record source printed as a banded report.
#include <iostream>
#include <memory>
#include <optional>

#include "batch.h"
#include "builder/table_report_p.h"
#include "command.h"
#include "core/encoding.h"
#include "errors/error_record.h"
#include "job_options.h"
#include "kit/kit.h"
#include "preview/preview.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "printer_absent.h"
#include "printer_for_run.h"
#include "printer_notes.h"
#include "printers/printer_list.h"
#include "report_definitions.h"
#include "report_devices/rfile.h"
#include "report_sources.h"
#include "run_files.h"
#include "run_settings.h"
#include "shared_options.h"
#include "sources/source_csv.h"
#include "sources/source_sqlite.h"
#include "system/files.h"
#include "table_choices.h"
#include "text_file_check.h"

namespace tp::cli {

namespace {

// The document's name: the file's, without its extension.
std::string DocumentName(const std::string& path) {
    std::string name = BaseName(path);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name.empty() ? "report" : name;
}

// The delimiter asked for: one character, or its name.
char DelimiterOf(const std::string& given) {
    // The second form is a backslash followed by a t, as a shell passes \t on when it does not
    // expand it.
    if (given == "tab" || given == "\\t") return '\t';
    if (given == "comma") return ',';
    if (given == "semicolon") return ';';
    if (given == "bar" || given == "pipe") return '|';
    // Quotes and line ends already have a meaning in CSV, so they cannot separate fields. The size
    // counts bytes: a character that takes several bytes in UTF-8 is refused below.
    if (given.size() == 1 && given != "\"" && given != "\r" && given != "\n") return given[0];
    throw Failure{
        "--delimiter \"" + given + "\": give one character, or tab, comma, semicolon or bar",
        kExitUsage};
}

std::unique_ptr<RecordSource> OpenSource(const Options& options) {
    if (UsesServerOrJson(options)) return OpenServerOrJsonSource(options);
    const bool csv = options.has("csv");
    const bool sqlite = options.has("sqlite");
    if (csv == sqlite)
        throw Failure{
            "give one of --csv FILE, --sqlite DB --query SQL, --db URL --query SQL and "
            "--json FILE",
            kExitUsage};
    if (csv && (options.has("query") || options.has("param")))
        throw Failure{"--query and --param go with --sqlite", kExitUsage};
    if (sqlite && (options.has("encoding") || options.has("delimiter")))
        throw Failure{"--encoding and --delimiter go with --csv: SQLite texts are UTF-8",
                      kExitUsage};
    if (csv) {
        CsvFormat format;
        format.encoding = options.value("encoding");
        if (!format.encoding.empty() && !IsKnownEncoding(format.encoding))
            throw Failure{"--encoding \"" + format.encoding + "\" is no encoding known here",
                          kExitUsage};
        if (options.has("delimiter")) format.delimiter = DelimiterOf(options.value("delimiter"));
        auto source = std::make_unique<CsvSource>(options.value("csv"), std::string(), format);
        if (source->FieldCount() == 0) {
            const std::string name =
                options.value("csv") == "-" ? "on standard input" : options.value("csv");
            throw Failure{
                "the CSV file " + name +
                " is empty: its first row must name the fields, one record a row after it"};
        }
        return source;
    }
    if (!options.has("query")) throw Failure{"--sqlite needs --query SQL", kExitUsage};
    ValueList params;
    for (const auto& p : options.values("param")) params.push_back(Value(p));
    return std::make_unique<SqliteSource>(options.value("sqlite"), options.value("query"),
                                          std::move(params));
}

// Why a run printed nothing, from the last message the kit logged.
std::string LastMessage() {
    const auto& log = MessageLog();
    return log.empty() ? std::string() : AnsiToUtf8(log.back().text);
}

// Options that cannot go together, refused before anything is opened.
void RefuseConflictingOptions(const Options& options) {
    if (options.has("printer") && options.has("text"))
        throw Failure{"give either --printer NAME or --text FILE, not both", kExitUsage};
    const bool preview = options.has("preview");
    if (preview && options.has("text"))
        throw Failure{"give either --preview or --text FILE, not both", kExitUsage};
    for (const OptionSpec& spec : JobOptions()) {
        const std::string name = spec.longName().substr(2);
        if (options.has("text") && options.has(name))
            throw Failure{"--text writes a text file: " + spec.longName() + " is for printers",
                          kExitUsage};
        if (preview && options.has(name) && (name == "output" || name == "pages"))
            throw Failure{"--preview shows every page on the screen: leave out -o and --pages",
                          kExitUsage};
    }
}

// The table the options describe: columns, groups, lines and the document's name.
TableReportOptions TableOptionsOf(const Options& options) {
    TableReportOptions table;
    if (options.has("columns")) table.columns = ParseColumnList(options.value("columns"));
    for (const auto& g : options.values("group")) table.groups.push_back(g);
    table.title = options.value("title");
    table.header = options.value("header");
    if (options.has("footer")) table.footer = options.value("footer");
    const std::string input = options.has("csv")      ? options.value("csv")
                              : options.has("sqlite") ? options.value("sqlite")
                                                      : ServerOrJsonInput(options);
    table.file = input == "-" ? "stdin" : BaseName(input);
    table.autoLandscape = options.has("auto-landscape");
    table.cells = options.has("cells");
    table.document = table.title.empty() ? DocumentName(input) : table.title;
    ReadTableChoices(options, table);
    return table;
}

// A group prints whenever its field changes: records of one group must stand together. A
// query's records come in its own order.
void SortForGroups(RecordSource& source, const std::vector<std::string>& groups) {
    if (auto* csv = dynamic_cast<CsvSource*>(&source); csv && !groups.empty()) csv->SortBy(groups);
    PrepareServerOrJsonGroups(source, groups);
}

// Where the report goes: a text file, or a printer (the preview's when `preview`).
struct Destination {
    std::shared_ptr<TPrinter> printer;  // null for a text file
    std::shared_ptr<ReportDevice> device;
    std::string textFile;  // empty on a printer
};

Destination OpenDestination(const Options& options, const std::string& document, bool preview) {
    if (options.has("text-encoding") && !options.has("text"))
        throw Failure{"--text-encoding goes with --text FILE", kExitUsage};
    Destination to;
    if (options.has("text")) {
        to.textFile = options.value("text");
        const std::string encoding = options.value("text-encoding", "oem");
        if (encoding != "oem" && !IsUtf8Name(encoding))
            throw Failure{"--text-encoding \"" + encoding + "\": give oem or utf-8", kExitUsage};
        auto file = TRFile::New(to.textFile,
                                encoding == "oem" ? TextFileEncoding::Oem : TextFileEncoding::Utf8);
        if (!file->IsReady())
            throw Failure{file->WhatFailed() ? file->WhatFailed()->Text()
                                             : "cannot create the text file " + to.textFile};
        to.device = file;
    } else {
        if (!options.has("printer")) {
            if (const auto missing = DefaultPrinterMissing()) throw Failure{*missing};
        }
        to.printer = TPrinter::New(document, false, preview);
        if (!to.printer->hDC) throw Failure{"no printer context could be made: " + LastMessage()};
        to.device = AsReportDevice(to.printer);
    }
    return to;
}

// What a run counts while it prints.
struct RunCounts {
    long records = 0;
    HDC context;  // the printer's context as the last page had it: it tells where output went
};

// Counts the records and pages as they print, on the progress line.
void CountProgress(TReport& report, TPrinter* printer, RunCounts& counts) {
    report.bStartRecord = [&counts, before = report.bStartRecord](TReport& r) {
        if (before) before(r);    // a definition's
        if (r.lCounting) return;  // the run that counts the groups' pages
        ++counts.records;
        if (counts.records % 1000 == 0)
            Progress("page " + std::to_string(r.nPage) + ", " + std::to_string(counts.records) +
                     " records");
    };
    report.bStartPage = [printer, &counts](TReport& r) {
        if (printer) counts.context = printer->hDC;
        Progress("page " + std::to_string(r.nPage) + ", " + std::to_string(counts.records) +
                 " records");
    };
}

// Prints the report. A table too wide for the page even in landscape, in the smallest font and
// with its texts wrapped asks whether to print it cut at the page's edge: `yes` answers.
void RunReport(TReport& report, bool yes) {
    ClearMessageLog();
    ClearAnswers();
    if (yes) PushAnswer(Answer::Yes);
    try {
        report.Activate();
    } catch (const report::DefinitionError& e) {
        RefuseDefinition(e);  // an expression that failed on a record
    }
    ClearAnswers();
    ProgressDone();
    report.End();  // releases what a run that did not start still holds
}

// Refuses a run that printed nothing, or whose output did not take everything.
void RefuseFailedRun(const TReport& report, const Destination& to) {
    if (report.nPage == 0) {
        const std::string why = LastMessage();
        const auto& log = MessageLog();
        if (!log.empty() && log.back().kind == MessageKind::YesNo)
            throw Failure{
                "the report is wider than the page even in landscape, in the smallest font and "
                "with its texts wrapped; nothing was printed (--yes prints it cut at the page's "
                "edge; fewer --columns make it fit)"};
        throw Failure{"nothing was printed" + (why.empty() ? std::string() : ": " + why)};
    }
    // Pages laid out are not pages printed: the output or the spooler may have refused them.
    if (to.printer && to.printer->lDocFailed)
        throw Failure{to.printer->cDocError.empty() ? "the printer did not take the report"
                                                    : to.printer->cDocError};
    if (auto file = std::dynamic_pointer_cast<TRFile>(to.device); file && file->lWriteError)
        throw Failure{file->WhatFailed()
                          ? file->WhatFailed()->Text()
                          : "the text file " + to.textFile + " could not be written completely"};
}

// The pages printed of those laid out: --pages chooses on a printer; refused when it chose none.
int PagesPrinted(const TReport& report, const Destination& to, const JobSetUp& setup, bool preview,
                 const std::string& pagesOption) {
    const int pages = to.printer && !preview ? setup.PagesPrinted(report.nPage) : report.nPage;
    if (pages == 0)
        throw Failure{"the report has " + std::to_string(report.nPage) +
                      " pages, none of them in --pages " + pagesOption + "; nothing was printed"};
    return pages;
}

// The line that tells what was printed, where.
void SayPrinted(const Destination& to, const JobSetUp& setup, const RunCounts& counts, bool preview,
                int pages, int laidOut) {
    std::string where = to.textFile;
    if (counts.context) where = counts.context->OutputDescription();
    const std::string name = to.printer ? ModelPrinterName(to.printer->cModel.value_or("")) : "";
    const long records = counts.records;
    std::cout << (preview ? "report in the preview of " + Shown(name)
                          : "report printed" + (name.empty() ? "" : " on " + Shown(name)))
              << ": " << pages << (pages != laidOut ? " of " + std::to_string(laidOut) : "")
              << (laidOut == 1 ? " page, " : " pages, ") << records
              << (records == 1 ? " record" : " records")
              << (where.empty() ? "" : " -> " + Shown(where))
              << (to.printer ? WhyThisPrinter(setup.printer, {}, {}, name) : "") << "\n";
    if (to.printer && !preview) SayIfQueueWaits(name, "report");
}

int Report(const Options& options) {
    if (!options.positional().empty())
        throw Failure{"FILE operands go with --each (or give --csv FILE)", kExitUsage};
    KeepInput(options.value("csv"), "the CSV file");
    KeepInput(options.value("sqlite"), "the SQLite database");
    KeepInput(options.value("definition"), "the report definition");
    KeepInput(options.value("json"), "the JSON file");
    if (options.has("text")) RefuseOutputOverInput("--text", options.value("text"));
    RefuseConflictingOptions(options);
    if (options.has("print-definition")) {
        std::unique_ptr<RecordSource> source = OpenSource(options);
        return PrintDefinition(options, *source, TableOptionsOf(options));
    }
    const bool preview = options.has("preview");
    JobSetUp setup = ReadJobOptions(options);

    // A definition file, or the table the options describe.
    std::optional<DefinitionRun> definition;
    std::unique_ptr<RecordSource> tableSource;
    TableReportOptions table;
    if (options.has("definition")) {
        definition = LoadDefinitionRun(options, setup);
    } else {
        tableSource = OpenSource(options);
        table = TableOptionsOf(options);
        SortForGroups(*tableSource, table.groups);
    }
    RecordSource& source = definition ? *definition->source : *tableSource;

    // As an application's start-up does, the first run of a settings name calibrates it.
    CalibrateOnFirstUse(UseSettingsName(options));
    setup.Apply();
    ProgramPrinter runPrinter(setup.printer);
    // A text file takes its place only when the report has ended whole: a run that fails
    // leaves it as it was.
    const Destination to =
        OpenDestination(options, definition ? definition->document : table.document, preview);

    const TextFileCheck textCheck(options, table);
    auto report = definition ? BuildDefinitionReport(*definition, to.device)
                             : TableReport(source, table, to.device);
    if (auto file = std::dynamic_pointer_cast<TRFile>(to.device); file && !definition)
        textCheck.Decide(*file);
    RunCounts counts;
    CountProgress(*report, to.printer.get(), counts);
    RunReport(*report, options.has("yes"));

    RefuseFailedRun(*report, to);
    const int pages = PagesPrinted(*report, to, setup, preview, options.value("pages"));
    SayPrinted(to, setup, counts, preview, pages, report->nPage);
    // The preview window shows the pages until it is closed, which deletes them.
    if (preview) WaitForPreview();
    return 0;
}

TP_COMMAND(
    "report",
    {.summary = "print a CSV or JSON file or a database query as a banded report",
     .description =
         "Prints the records of a CSV file (the first row names the fields), a JSON file, or a "
         "query on SQLite, PostgreSQL, MariaDB or an ODBC data source as a banded report: column "
         "titles between double rules, one line per record, page totals and the grand total. "
         "Give one of --csv FILE, --sqlite DB --query SQL, --db URL --query SQL and --json FILE, "
         "or --definition FILE for a report described in a file: invoices, statements, ledgers, "
         "labels."
         "\n\nWith --each, every FILE after the options is another input of the same kind "
         "(--csv a.csv b.csv c.csv, --sqlite one.db two.db --query SQL, --json a.json b.json), "
         "printed as a report of its own.",
     .operands = OperandSpec{"FILE", false, true},
     .options = Joined(
         {{
              {{"--csv"},
               "FILE",
               "the CSV file (RFC 4180); \"-\" reads standard input",
               Completion::File},
              {{"--encoding"},
               "NAME",
               "the CSV file's encoding when it has no byte-order mark (UTF-8, CP1252, "
               "ISO-8859-7, SHIFT_JIS ...; default: UTF-8 when the file is UTF-8 throughout, else "
               "CP1252)"},
              {{"--delimiter"},
               "CHAR",
               "the character between the CSV file's fields: one character, or tab, comma, "
               "semicolon or bar (default: told from the first lines)"},
              {{"--sqlite"}, "DB", "the SQLite database, opened read-only", Completion::File},
              {{"--query"},
               "SQL",
               "the query (--sqlite or --db), which may only read; --param values are bound to its "
               "placeholders in order, as text, never pasted into the SQL"},
              {{"--param"},
               "VALUE",
               "a value for the query's next placeholder; with --definition NAME=VALUE, the "
               "definition's parameter NAME (checked against its type and bound, never pasted "
               "into a query)",
               {},
               {},
               true},
              {{"--definition"},
               "FILE",
               "print the report the definition FILE describes (TOML: docs/report-definitions.md); "
               "--csv, --sqlite, --json or --db then name other data of its kind",
               Completion::File},
              {{"--print-definition"},
               "",
               "write the definition the other options describe to standard output instead of "
               "printing: a starting point to edit"},
          },
          ServerAndJsonOptions(),
          {
              {{"--columns"},
               "LIST",
               "field[:word]...,... (default: every field in order). Words: text or number (the "
               "column's kind), total (a number column's sum; with a kind given, only such a "
               "column totals), picture=PICTURE (\"picture=\\\"999,999.99\\\"\" for one "
               "holding commas). A word the list does not know is refused"},
              {{"--group"},
               "FIELD",
               "a new group whenever the field changes, with a header and, when a column totals, "
               "a \"Total...\" footer holding the group's sums; repeat for inner groups (a CSV "
               "or JSON file's records are sorted by the groups, keeping their order within a "
               "group; a query's come in its own order: ORDER BY them)",
               {},
               {},
               true},
              {{"--title"}, "TEXT", "the report title, and the document's title"},
              {{"--header"}, "TEXT", "the page header line"},
              {{"--footer"},
               "TEXT",
               "the page footer line (default: \"Page {page} of {pages}\"; \"\" for none)"},
              PrinterOption("print on that printer (default: the default printer)"),
          },
          TableChoiceOptions(),
          JobOptions(),
          EachOptions(),
          {
              {{"--text"},
               "FILE",
               "write a text file instead: pages of 64 lines ended by CR LF and a form feed, rules "
               "in the OEM box-drawing characters",
               Completion::File},
              {{"--text-encoding"},
               "ENCODING",
               "the text file's characters: oem (the OEM code page, TAGPRINT_OEM_CP, CP437 by "
               "default; lines end with CR LF) or utf-8 (lines end with LF). Without it, a report "
               "holding characters the OEM code page lacks is written in UTF-8, as stderr says; "
               "with oem it is refused, naming the first of them",
               Completion::Choices,
               {"oem", "utf-8"}},
              {{"--yes"},
               "",
               "print a report too wide for the page even in landscape, in the smallest font and "
               "with its texts wrapped, cut at the page's edge, instead of refusing it"},
              {{"--auto-landscape"},
               "",
               "kept for older scripts: a report wider than the page turns it to landscape by "
               "itself"},
              {{"--cells"}, "", "draw the report as a table of cells"},
              PreviewOption(),
              SettingsNameOption("the first run calibrates the default printer into it, as an "
                                 "application's start does"),
          }}),
     .notes = "Numbers are right-aligned and print as written: a column is a number column only "
              "when all its values are plain numbers (\"012\" is a code, printed as it is, never "
              "added up; an SQLite column only when declared numeric), and an empty cell stays "
              "empty; an SQLite column's numbers print with its largest number of decimals, "
              "their points aligned. Number columns total unless their names say they identify "
              "records (see --totals). Dates print as written (2038-01-19) unless --date-format "
              "asks otherwise; a NULL prints as nothing. Columns are as wide as their values in "
              "the report's font. A table wider "
              "than the page turns the page to landscape, then uses a smaller font, down to 7 "
              "points, then wraps its longest texts over several lines; only a table too wide "
              "even so is refused (see --yes).\n\nThe title, header and footer may name "
              "{page}, {pages}, {date}, {time} and {file} (also %p and %P).",
     .run = Report,
     .inputOptions = {"csv", "sqlite", "json"}});

}  // namespace

}  // namespace tp::cli
