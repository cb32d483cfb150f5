// tagprint report: a record source printed as a banded report.
#include <iostream>
#include <memory>

#include "command.h"
#include "errors/error_record.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/printers.h"
#include "preview/preview.h"
#include "printer/printer.h"
#include "report/rfile.h"
#include "report/source_csv.h"
#include "report/source_sqlite.h"
#include "report/table_report.h"

namespace tp::cli {

namespace {

constexpr const char* kUsage =
    "usage: tagprint report (--csv FILE | --sqlite DB --query SQL [--param VALUE]...)\n"
    "                       [--columns LIST] [--group FIELD]... [--title TEXT] [--header TEXT]\n"
    "                       [--footer TEXT] [--printer NAME | --text FILE] [--auto-landscape]\n"
    "                       [--cells] [--preview]\n"
    "Prints the records of a CSV file (the first row names the fields) or of an SQLite query\n"
    "as a banded report: column titles between double rules, one line per record, page totals\n"
    "and the grand total.\n"
    "  --query SQL        the query; --param values are bound to its placeholders in order,\n"
    "                     as text, never pasted into the SQL\n"
    "  --columns LIST     field[:picture[:total|nototal]],... (default: every field in order);\n"
    "                     numbers are right-aligned and total unless \"nototal\"; put a picture\n"
    "                     holding commas in double quotes: Amount:\"999,999.99\"\n"
    "  --group FIELD      a new group whenever the field changes, with a header and a\n"
    "                     \"Total...\" footer holding the group's sums; repeat for inner groups\n"
    "                     (a CSV file's records are sorted by the groups, keeping their order\n"
    "                     within a group; a query's come in its own order: ORDER BY them)\n"
    "  --title, --header, --footer TEXT\n"
    "                     the report title and the page header and footer lines\n"
    "  --printer NAME     print on that printer (default: the default printer)\n"
    "  --text FILE        write a text file instead: pages of 64 lines ended by CR LF and a\n"
    "                     form feed, rules in the OEM box-drawing characters\n"
    "  --auto-landscape   turn the page to landscape when the report is wider than the page\n"
    "  --cells            draw the report as a table of cells\n"
    "  --preview          show the pages in the preview window instead of printing them; the\n"
    "                     command ends when the window is closed (at once without a display)\n"
    "Text columns are as wide as their longest value, up to 48 characters; longer texts are cut.\n"
    "A report wider than the page, without --auto-landscape, is not printed.\n";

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

// A printer of the printer list by its exact name, as the report's device.
std::shared_ptr<TPrinter> NamedPrinter(const std::string& name, const std::string& document,
                                       bool preview) {
    const auto entry = FindPrinter(name);
    if (!entry) throw Failure{"unknown printer \"" + name + "\" (see tagprint printers)"};
    auto printer = TPrinter::New(document, false, preview,
                                 entry->name + "," + entry->driver + "," + entry->port);
    if (!printer->hDC) throw Failure{"no printer context could be made for \"" + name + "\""};
    return printer;
}

// Why a run printed nothing, from the last message the kit logged.
std::string LastMessage() {
    const auto& log = MessageLog();
    return log.empty() ? std::string() : AnsiToUtf8(log.back().text);
}

int Report(const Args& args) {
    Options options(args,
                    {"csv", "sqlite", "query", "param", "columns", "group", "title", "header",
                     "footer", "printer", "text"},
                    {"auto-landscape", "cells", "preview"});
    if (!options.positional().empty())
        throw Failure{"unexpected argument " + options.positional()[0], 2};
    if (options.has("printer") && options.has("text"))
        throw Failure{"give either --printer NAME or --text FILE, not both", 2};
    const bool preview = options.has("preview");
    if (preview && options.has("text"))
        throw Failure{"give either --preview or --text FILE, not both", 2};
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
    table.footer = Utf8ToAnsi(options.value("footer"));
    table.autoLandscape = options.has("auto-landscape");
    table.cells = options.has("cells");
    table.document = table.title.empty() ? BaseName(options.has("csv") ? options.value("csv")
                                                                       : options.value("sqlite"))
                                         : table.title;

    std::shared_ptr<TPrinter> printer;
    std::shared_ptr<ReportDevice> device;
    std::string textFile;
    if (options.has("text")) {
        textFile = options.value("text");
        device = TRFile::New(textFile);
        if (!device->IsReady()) throw Failure{"cannot create the text file " + textFile};
    } else {
        printer = options.has("printer")
                      ? NamedPrinter(options.value("printer"), table.document, preview)
                      : TPrinter::New(table.document, false, preview);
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

    cleanup.done = true;
    std::string where = textFile;
    if (context) where = context->OutputDescription();
    std::cout << (preview ? "report in the preview: " : "report printed: ") << report->nPage
              << (report->nPage == 1 ? " page, " : " pages, ") << records
              << (records == 1 ? " record" : " records") << (where.empty() ? "" : " -> " + where)
              << "\n";
    // The preview window shows the pages until it is closed, which deletes them.
    if (preview) WaitForPreview();
    return 0;
}

TP_COMMAND("report", "print a CSV file or an SQLite query as a banded report", kUsage, Report);

}  // namespace

}  // namespace tp::cli
