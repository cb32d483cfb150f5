// tagprint report: a record source printed as a banded report.
#include <iostream>
#include <memory>

#include "command.h"
#include "errors/error_record.h"
#include "job_options.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/printers.h"
#include "platform/selection.h"
#include "preview/preview.h"
#include "printer/printer.h"
#include "printer_for_run.h"
#include "report/rfile.h"
#include "report/source_csv.h"
#include "report/source_sqlite.h"
#include "report/table_report.h"
#include "run_settings.h"
#include "shared_options.h"

namespace tp::cli {

namespace {

std::string BaseName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name.empty() ? "report" : name;
}

std::unique_ptr<RecordSource> OpenSource(const Options& options) {
    const bool csv = options.has("csv");
    const bool sqlite = options.has("sqlite");
    if (csv == sqlite) throw Failure{"give either --csv FILE or --sqlite DB --query SQL", 2};
    if (csv && (options.has("query") || options.has("param")))
        throw Failure{"--query and --param go with --sqlite", 2};
    if (csv) return std::make_unique<CsvSource>(options.value("csv"));
    if (!options.has("query")) throw Failure{"--sqlite needs --query SQL", 2};
    ValueList params;
    for (const auto& p : options.values("param")) params.push_back(Value(Utf8ToAnsi(p)));
    return std::make_unique<SqliteSource>(options.value("sqlite"),
                                          Utf8ToAnsi(options.value("query")), std::move(params));
}

// Why a run printed nothing, from the last message the kit logged.
std::string LastMessage() {
    const auto& log = MessageLog();
    return log.empty() ? std::string() : AnsiToUtf8(log.back().text);
}

int Report(const Options& options) {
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
    JobSetUp setup = ReadJobOptions(options);
    if (preview) InstallPreview();

    std::unique_ptr<RecordSource> source = OpenSource(options);
    TableReportOptions table;
    if (options.has("columns"))
        table.columns = ParseColumnList(Utf8ToAnsi(options.value("columns")));
    for (const auto& g : options.values("group")) table.groups.push_back(Utf8ToAnsi(g));
    // A group prints whenever its field changes: records of one group must stand together.
    if (auto* csv = dynamic_cast<CsvSource*>(source.get()); csv && !table.groups.empty())
        csv->SortBy(table.groups);
    table.title = Utf8ToAnsi(options.value("title"));
    table.header = Utf8ToAnsi(options.value("header"));
    if (options.has("footer")) table.footer = Utf8ToAnsi(options.value("footer"));
    table.autoLandscape = options.has("auto-landscape");
    table.cells = options.has("cells");
    table.document = table.title.empty() ? BaseName(options.has("csv") ? options.value("csv")
                                                                       : options.value("sqlite"))
                                         : table.title;

    // As an application's start-up does, the first run of a settings name calibrates it.
    CalibrateOnFirstUse(UseSettingsName(options));
    setup.Apply();
    ProgramPrinter runPrinter(setup.printer);
    std::shared_ptr<TPrinter> printer;
    std::shared_ptr<ReportDevice> device;
    std::string textFile;
    if (options.has("text")) {
        textFile = options.value("text");
        device = TRFile::New(textFile);
        if (!device->IsReady()) throw Failure{"cannot create the text file " + textFile};
    } else {
        printer = TPrinter::New(table.document, false, preview);
        if (!printer->hDC) throw Failure{"no printer context could be made: " + LastMessage()};
        device = AsReportDevice(printer);
    }

    // A text file of a report that fails is not left behind looking like a report.
    struct RemoveOnFailure {
        std::shared_ptr<ReportDevice> device;
        std::string file;
        bool done = false;
        ~RemoveOnFailure() {
            if (done || file.empty()) return;
            device->End();
            DeleteFile(file);
        }
    } cleanup{device, textFile};

    auto report = TableReport(*source, table, device);
    long records = 0;
    HDC context;  // the printer's context as the last page had it: it tells where output went
    report->bStartRecord = [&](TReport& r) {
        ++records;
        if (records % 1000 == 0)
            Progress("page " + std::to_string(r.nPage) + ", " + std::to_string(records) +
                     " records");
    };
    report->bStartPage = [&](TReport& r) {
        if (printer) context = printer->hDC;
        Progress("page " + std::to_string(r.nPage) + ", " + std::to_string(records) + " records");
    };
    ClearMessageLog();
    report->Activate();
    ProgressDone();
    report->End();  // releases what a run that did not start still holds

    if (report->nPage == 0) {
        const std::string why = LastMessage();
        if (!report->lStable && report->lCreated && report->nRptWidth > report->nWidth)
            throw Failure{
                "the report is wider than the page; nothing was printed (try "
                "--auto-landscape or fewer --columns)"};
        throw Failure{"nothing was printed" + (why.empty() ? std::string() : ": " + why)};
    }
    if (auto file = std::dynamic_pointer_cast<TRFile>(device); file && file->lWriteError)
        throw Failure{"the text file " + textFile + " could not be written completely"};
    const int pages = printer && !preview ? setup.PagesPrinted(report->nPage) : report->nPage;
    if (pages == 0)
        throw Failure{"the report has " + std::to_string(report->nPage) +
                      " pages, none of them in --pages " + options.value("pages") +
                      "; nothing was printed"};
    if (setup.output) setup.output->Commit();

    cleanup.done = true;
    std::string where = textFile;
    if (context) where = setup.Where(context->OutputDescription());
    const std::string name = printer ? ModelPrinterName(printer->cModel.value_or("")) : "";
    std::cout << (preview ? "report in the preview of " + name
                          : "report printed" + (name.empty() ? "" : " on " + name))
              << ": " << pages
              << (pages != report->nPage ? " of " + std::to_string(report->nPage) : "")
              << (report->nPage == 1 ? " page, " : " pages, ") << records
              << (records == 1 ? " record" : " records") << (where.empty() ? "" : " -> " + where)
              << "\n";
    // The preview window shows the pages until it is closed, which deletes them.
    if (preview) WaitForPreview();
    return 0;
}

TP_COMMAND(
    "report",
    {.summary = "print a CSV file or an SQLite query as a banded report",
     .description =
         "Prints the records of a CSV file (the first row names the fields) or of an SQLite "
         "query as a banded report: column titles between double rules, one line per record, "
         "page totals and the grand total. Give either --csv FILE or --sqlite DB --query SQL.",
     .options = Joined(
         {{
              {{"--csv"}, "FILE", "the CSV file (RFC 4180)", Completion::File},
              {{"--sqlite"}, "DB", "the SQLite database, opened read-only", Completion::File},
              {{"--query"},
               "SQL",
               "the query; --param values are bound to its placeholders in order, as text, never "
               "pasted into the SQL"},
              {{"--param"}, "VALUE", "a value for the query's next placeholder", {}, {}, true},
              {{"--columns"},
               "LIST",
               "field[:picture[:total|nototal]],... (default: every field in order); numbers are "
               "right-aligned and total unless \"nototal\"; put a picture holding commas in double "
               "quotes: Amount:\"999,999.99\""},
              {{"--group"},
               "FIELD",
               "a new group whenever the field changes, with a header and a \"Total...\" footer "
               "holding the group's sums; repeat for inner groups (a CSV file's records are sorted "
               "by the groups, keeping their order within a group; a query's come in its own "
               "order: ORDER BY them)",
               {},
               {},
               true},
              {{"--title"}, "TEXT", "the report title"},
              {{"--header"}, "TEXT", "the page header line"},
              {{"--footer"}, "TEXT", "the page footer line"},
              PrinterOption("print on that printer (default: the default printer)"),
          },
          JobOptions(),
          {
              {{"--text"},
               "FILE",
               "write a text file instead: pages of 64 lines ended by CR LF and a form feed, rules "
               "in the OEM box-drawing characters",
               Completion::File},
              {{"--auto-landscape"},
               "",
               "turn the page to landscape when the report is wider than the page"},
              {{"--cells"}, "", "draw the report as a table of cells"},
              PreviewOption(),
              SettingsNameOption("the first run calibrates the default printer into it, as an "
                                 "application's start does"),
          }}),
     .notes = "Text columns are as wide as their longest value, up to 48 characters; longer texts "
              "are cut. A report wider than the page, without --auto-landscape, is not printed.",
     .run = Report});

}  // namespace

}  // namespace tp::cli
