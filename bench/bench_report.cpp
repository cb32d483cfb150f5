// A banded report of N records (100,000 by default) read from an SQLite query, grouped and
// totalled, written to the text-file device and printed to a virtual printer's PDF. Reports
// records per second, pages, and peak memory after each run (getrusage: the peak of the whole
// process so far).
//
//   bench_report [records]
#include <sqlite3.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "builder/table_report_p.h"
#include "kit/kit.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "printers/printer_list.h"
#include "report/report.h"
#include "report_devices/rfile.h"
#include "sources/source_sqlite.h"
#include "system/files.h"

namespace {

// The peak never falls during a process, so the figure after a later run is at least that of the
// run before it.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    // SQLite allocates the message, so it has to be released with sqlite3_free; it can be null,
    // hence the fallback text.
    std::fprintf(stderr, "bench_report: %s\n", error ? error : "sqlite error");
    sqlite3_free(error);
    return false;
}

// Sales of `records` rows over twelve regions.
bool MakeDatabase(const std::string& path, long records) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
    // The transaction opened here stays open until the commit below, so the inserts are not each
    // committed, and synced to disk, on their own.
    bool ok = Exec(db,
                   "create table sales(region text, rep text, item text, units integer, "
                   "amount real); begin");
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "insert into sales values(?, ?, ?, ?, ?)", -1, &insert,
                                  nullptr) == SQLITE_OK;
    for (long i = 0; ok && i < records; ++i) {
        // The regions come in order, in twelve nearly equal blocks. With 100,000 records, i = 8333
        // gives 99996 / 100000 = 0, Region 1, and i = 8334 gives 100008 / 100000 = 1, Region 2;
        // the last row is in Region 12.
        const std::string region = "Region " + std::to_string(i * 12 / records + 1);
        const std::string rep = "Rep " + std::to_string(i % 37);
        const std::string item = "Item number " + std::to_string(i % 1009);
        // SQLITE_TRANSIENT has SQLite copy the text: the strings end with each pass, while the
        // bindings outlive the reset.
        sqlite3_bind_text(insert, 1, region.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, rep.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, item.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 4, static_cast<int>(i % 17 + 1));
        // Quarters are exact in binary, so neither the amounts nor their sums pick up rounding
        // errors: i = 5 gives 1.25.
        sqlite3_bind_double(insert, 5, static_cast<double>(i % 10007) / 4);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    // Finalized on failure too, where a null statement is harmless; sqlite3_close would refuse to
    // close with a statement still open. Without the commit, closing rolls the rows back.
    sqlite3_finalize(insert);
    ok = ok && Exec(db, "commit");
    sqlite3_close(db);
    return ok;
}

// Runs the report of the query on `device`; returns false when it printed nothing.
bool Run(const char* what, const std::string& db, long records,
         std::shared_ptr<tp::ReportDevice> device) {
    // Rowid order is the order of insertion, which already keeps the rows of a region together, so
    // the grouping needs no sort.
    tp::SqliteSource source(db,
                            "select region, rep, item, units, amount from sales order by rowid");
    tp::TableReportOptions options;
    options.groups = {"region"};
    options.title = "Sales";
    options.header = "Benchmark report";
    options.document = "bench";
    QElapsedTimer timer;
    // The time covers building the report and running it, but not the construction of the source.
    timer.start();
    auto report = tp::TableReport(source, options, device);
    report->Activate();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (report->nPage == 0) {
        std::fprintf(stderr, "bench_report: %s printed nothing\n", what);
        return false;
    }
    std::printf("%-22s %8ld records %6d pages %10.0f records/s %8.2f s  peak %7ld KB\n", what,
                records, report->nPage, static_cast<double>(records) / seconds, seconds,
                PeakKilobytes());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::atol(argv[1]) : 100000;
    // atol gives 0 for text that is not a number, so that ends here too.
    if (records <= 0) {
        std::fprintf(stderr, "usage: bench_report [records]\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const std::string root = dir.path().toStdString();
    // A private system directory with one virtual printer, so that nothing of the machine is
    // used or changed.
    tp::MakeDir(root + "/sys");
    setenv("TAGPRINT_SYSDIR", (root + "/sys").c_str(), 1);
    setenv("TAGPRINT_PRINTERS", (root + "/sys/printers.ini").c_str(), 1);
    // Nothing here creates this socket, so CUPS requests find no server to answer them.
    setenv("CUPS_SERVER", (root + "/no-spooler.sock").c_str(), 1);
    setenv("TEMP", root.c_str(), 1);
    // The paper is US Letter in millimetres, and a margin of 4.2333 mm is a sixth of an inch, 100
    // dots at 600 dpi. The PDF goes into the temporary directory and is removed with it.
    tp::WriteFileAtomic(root + "/sys/printers.ini",
                        "[Bench600]\r\nResolution=600\r\nPaperWidth=215.9\r\nPaperHeight=279.4\r\n"
                        "MarginLeft=4.2333\r\nMarginTop=4.2333\r\nMarginRight=4.2333\r\n"
                        "MarginBottom=4.2333\r\nOutput=" +
                            root + "/bench.pdf\r\n");
    tp::SetInteractive(false);
    tp::EnsureApplication();
    tp::PrinterInit();

    const std::string db = root + "/sales.db";
    // Made before the baseline is printed, so that the baseline already includes the memory used
    // to fill the database.
    if (!MakeDatabase(db, records)) return 1;
    std::printf("baseline peak %ld KB\n", PeakKilobytes());

    if (!Run("text file", db, records, tp::TRFile::New(root + "/bench.txt"))) return 1;

    const auto entry = tp::FindPrinter("Bench600");
    if (!entry) return 1;
    // The device is named by the three fields of the printer's entry, joined with commas.
    auto printer = tp::TPrinter::New("bench", false, false,
                                     entry->name + "," + entry->driver + "," + entry->port);
    if (!printer->hDC) return 1;
    if (!Run("virtual printer PDF", db, records, tp::AsReportDevice(printer))) return 1;
    return 0;
}
