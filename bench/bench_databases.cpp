// The same N sales rows (1,000,000 by default) read from a private PostgreSQL server, an SQLite
// database and a CSV file, printed as a grouped, totalled table report to the text-file device
// and to a virtual printer's PDF, in one run. Each report runs in a child process of its own, so
// that its peak memory is its own. Reports records per second, pages, peak memory, and each
// source's rate against SQLite's on the same device.
//
// Before the reports: the rows read through alone (every field of every row) by our SQLite
// source and by Qt's QSQLITE driver, which decides which of the two serves sqlite: URLs.
//
//   bench_databases [records]
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "builder/table_report_p.h"
#include "kit/kit.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "printers/printer_list.h"
#include "report/report.h"
#include "report_devices/rfile.h"
#include "sources/source_csv.h"
#include "sources/source_database.h"
#include "sources/source_sqlite.h"
#include "sources/sql_cursor_p.h"
#include "system/files.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::array<const char*, 12> kRegions = {"North",  "South", "East", "West", "Север", "Юг",
                                              "Восток", "Запад", "北部", "南部", "東部",  "西部"};

std::string Shell(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// The value of "export NAME=value" in a script's output.
std::string Exported(const std::string& text, const std::string& name) {
    const std::string key = "export " + name + "=";
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size();
    return text.substr(from, text.find('\n', from) - from);
}

// Row i of the sales: its region changes every N/12 rows, so the rows come grouped.
void Row(long i, long records, std::string& region, std::string& rep, std::string& item,
         long& units, std::string& amount) {
    region = kRegions[static_cast<std::size_t>(i * 12 / records)];
    rep = "Rep " + std::to_string(i % 37);
    item = "Item number " + std::to_string(i % 1009);
    units = i % 17 + 1;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld.%02ld", i % 10007, i % 100);
    amount = buf;
}

bool MakeCsv(const std::string& path, long records) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::fputs("region,rep,item,units,amount\n", out);
    std::string region, rep, item, amount;
    long units = 0;
    for (long i = 0; i < records; ++i) {
        Row(i, records, region, rep, item, units, amount);
        std::fprintf(out, "%s,%s,%s,%ld,%s\n", region.c_str(), rep.c_str(), item.c_str(), units,
                     amount.c_str());
    }
    return std::fclose(out) == 0;
}

bool MakeSqlite(const std::string& path, long records) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
    bool ok = sqlite3_exec(db,
                           "create table sales(id integer primary key, region text, rep text, "
                           "item text, units integer, amount numeric(12,2)); begin",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "insert into sales values(?, ?, ?, ?, ?, ?)", -1, &insert,
                                  nullptr) == SQLITE_OK;
    std::string region, rep, item, amount;
    long units = 0;
    for (long i = 0; ok && i < records; ++i) {
        Row(i, records, region, rep, item, units, amount);
        sqlite3_bind_int64(insert, 1, i);
        sqlite3_bind_text(insert, 2, region.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, rep.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, item.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 5, units);
        sqlite3_bind_double(insert, 6, std::atof(amount.c_str()));
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The rows loaded into PostgreSQL from the CSV file.
bool MakePostgres(const std::string& psql, const std::string& socket, const std::string& csv) {
    const std::string sql =
        "create table sales(id serial primary key, region text, rep text, item text, units int, "
        "amount numeric(12,2));"
        "\\copy sales(region, rep, item, units, amount) from '" +
        csv + "' with (format csv, header true)";
    const std::string file = csv + ".sql";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) return false;
    std::fputs(sql.c_str(), f);
    std::fclose(f);
    return std::system(("'" + psql + "' -q -v ON_ERROR_STOP=1 -h '" + socket +
                        "' -U tagprint -d tagprint -f '" + file + "' >/dev/null")
                           .c_str()) == 0;
}

struct Result {
    double seconds = 0;
    long pages = 0;
    long peakKb = 0;
    bool ok = false;
};

// Runs `work` in a child process: it gives the seconds and pages; the child's peak memory.
Result InChild(const std::function<std::pair<double, long>()>& work) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::pair<double, long> r{0, 0};
        try {
            r = work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_databases: %s\n", e.what());
            ::_exit(1);
        }
        const std::string said = std::to_string(r.first) + " " + std::to_string(r.second);
        (void)!::write(pipe[1], said.data(), said.size());
        ::_exit(r.second > 0 ? 0 : 1);
    }
    ::close(pipe[1]);
    char said[64] = {};
    (void)!::read(pipe[0], said, sizeof said - 1);
    ::close(pipe[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) return {};
    Result r;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(said, "%lf %ld", &r.seconds, &r.pages) == 2;
    r.peakKb = usage.ru_maxrss;
    return r;
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
    if (records <= 0) {
        std::fprintf(stderr, "usage: bench_databases [records]\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const std::string root = dir.path().toStdString();
    tp::MakeDir(root + "/sys");
    setenv("TAGPRINT_SYSDIR", (root + "/sys").c_str(), 1);
    setenv("TAGPRINT_PRINTERS", (root + "/sys/printers.ini").c_str(), 1);
    setenv("CUPS_SERVER", (root + "/no-spooler.sock").c_str(), 1);
    setenv("TEMP", root.c_str(), 1);
    tp::WriteFileAtomic(root + "/sys/printers.ini",
                        "[Bench600]\r\nResolution=600\r\nPaperWidth=215.9\r\nPaperHeight=279.4\r\n"
                        "MarginLeft=4.2333\r\nMarginTop=4.2333\r\nMarginRight=4.2333\r\n"
                        "MarginBottom=4.2333\r\nOutput=" +
                            root + "/bench.pdf\r\n");
    tp::SetInteractive(false);
    tp::EnsureApplication();
    tp::PrinterInit();

    const std::string script = TAGPRINT_SOURCE_DIR "/tests/support/private_postgres.sh";
    const std::string started = Shell("bash '" + script + "' start");
    const std::string pgDir = Exported(started, "PRIVATE_PG_DIR");
    const std::string socket = Exported(started, "PRIVATE_PG_SOCKET");
    const std::string bin = Exported(started, "PRIVATE_PG_BIN");
    if (pgDir.empty()) {
        std::fprintf(stderr, "bench_databases: the private PostgreSQL did not start\n");
        return 1;
    }
    struct StopServer {
        std::string script, dir;
        ~StopServer() { Shell("bash '" + script + "' stop '" + dir + "'"); }
    } stop{script, pgDir};

    const std::string csv = root + "/sales.csv";
    const std::string db = root + "/sales.db";
    if (!MakeCsv(csv, records) || !MakeSqlite(db, records) ||
        !MakePostgres(bin + "/psql", socket, csv)) {
        std::fprintf(stderr, "bench_databases: the rows could not be made\n");
        return 1;
    }
    const std::string url = "postgresql://tagprint@/tagprint?host=" + socket;
    const std::string pgQuery = "select region, rep, item, units, amount from sales order by id";
    const std::string liteQuery = "select region, rep, item, units, amount from sales order by id";

    std::printf("%ld rows, each run in a child process of its own\n\n", records);
    std::printf("Reading the rows through (every field): our SQLite source against QSQLITE\n");
    std::printf("%-22s %10s %12s %9s\n", "reader", "seconds", "rows/s", "peak MiB");
    double oursRate = 0;
    for (const bool qt : {false, true}) {
        const Result r = InChild([&]() -> std::pair<double, long> {
            const auto start = Clock::now();
            long rows = 0;
            if (qt) {
                tp::SqlConnectRequest request;
                request.url.kind = tp::DatabaseKind::Sqlite;
                request.url.path = db;
                request.sql = liteQuery;
                auto cursor = tp::OpenQtSqlCursor(request);
                cursor->Execute();
                while (cursor->Next()) {
                    for (std::size_t k = 0; k < 5; ++k) (void)cursor->Get(k);
                    ++rows;
                }
            } else {
                tp::SqliteSource source(db, liteQuery);
                for (; !source.Eof(); source.Skip(1)) {
                    for (int k = 1; k <= 5; ++k) (void)source.Field(k);
                    ++rows;
                }
            }
            return {Since(start), rows};
        });
        if (!r.ok) return 1;
        const double rate = static_cast<double>(records) / r.seconds;
        if (!qt) oursRate = rate;
        std::printf(
            "%-22s %10.2f %12.0f %9.1f%s\n", qt ? "QSQLITE (Qt SQL)" : "SqliteSource (ours)",
            r.seconds, rate, static_cast<double>(r.peakKb) / 1024,
            qt ? ("   " + std::to_string(static_cast<int>(100 * rate / oursRate)) + "% of ours")
                     .c_str()
               : "");
    }

    std::printf("\nGrouped, totalled report of the rows\n");
    std::printf("%-12s %-11s %9s %7s %9s %12s %9s %9s\n", "device", "source", "records", "pages",
                "seconds", "records/s", "peak MiB", "vs SQLite");
    for (const bool pdf : {false, true}) {
        double sqliteRate = 0;
        for (const char* kind : {"SQLite", "PostgreSQL", "CSV"}) {
            const std::string which = kind;
            const Result r = InChild([&]() -> std::pair<double, long> {
                std::unique_ptr<tp::RecordSource> source;
                const auto start = Clock::now();
                if (which == "SQLite") source = std::make_unique<tp::SqliteSource>(db, liteQuery);
                if (which == "PostgreSQL")
                    source = std::make_unique<tp::DatabaseSource>(url, pgQuery);
                if (which == "CSV") source = std::make_unique<tp::CsvSource>(csv);
                std::shared_ptr<tp::ReportDevice> device;
                if (pdf) {
                    const auto entry = tp::FindPrinter("Bench600");
                    if (!entry) return {0, 0};
                    auto printer =
                        tp::TPrinter::New("bench", false, false,
                                          entry->name + "," + entry->driver + "," + entry->port);
                    if (!printer->hDC) return {0, 0};
                    device = tp::AsReportDevice(printer);
                } else {
                    device = tp::TRFile::New(root + "/bench-" + which + ".txt");
                }
                tp::TableReportOptions options;
                options.groups = {"region"};
                options.title = "Sales";
                options.document = "bench";
                auto report = tp::TableReport(*source, options, device);
                report->Activate();
                return {Since(start), report->nPage};
            });
            if (!r.ok) {
                std::fprintf(stderr, "bench_databases: the %s report failed\n", kind);
                return 1;
            }
            const double rate = static_cast<double>(records) / r.seconds;
            if (which == "SQLite") sqliteRate = rate;
            std::printf("%-12s %-11s %9ld %7ld %9.2f %12.0f %9.1f %8.0f%%\n",
                        pdf ? "PDF" : "text file", kind, records, r.pages, r.seconds, rate,
                        static_cast<double>(r.peakKb) / 1024, 100 * rate / sqliteRate);
        }
    }
    return 0;
}
