// A CSV file of N records printed as a table report to the text-file device, plain and grouped
// (the grouped run sorts the records by their region first). Each run happens in a child process
// of its own, so that its peak memory is its own. Reports records per second, pages, and the
// peak memory of the run; the rates of the sizes are compared to the smallest one's.
//
//   bench_csv [records...]   (default: 100000 1000000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "builder/table_report_p.h"
#include "kit/kit.h"
#include "report/report.h"
#include "report_devices/rfile.h"
#include "sources/source_csv.h"
#include "system/files.h"

namespace {

// Sales of `records` rows over twelve regions, the regions mixed.
bool MakeCsv(const std::string& path, long records) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::fputs("Region,Rep,Item,Code,Units,Amount\r\n", out);
    for (long i = 0; i < records; ++i) {
        std::fprintf(out, "Region %ld,Rep %ld,\"Item number %ld, boxed\",%03ld,%ld,%ld.%02ld\r\n",
                     (i * 7) % 12 + 1, i % 37, i % 1009, i % 997, i % 17 + 1, i % 10007, i % 100);
    }
    return std::fclose(out) == 0;
}

struct Result {
    double seconds = 0;
    long pages = 0;
    long peakKb = 0;
    bool ok = false;
};

// The report of the file, in a child process.
Result Run(const std::string& csv, const std::string& text, bool grouped) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const auto start = std::chrono::steady_clock::now();
        tp::CsvSource source(csv);
        tp::TableReportOptions options;
        if (grouped) {
            options.groups = {"Region"};
            source.SortBy(options.groups);
        }
        auto report = tp::TableReport(source, options, tp::TRFile::New(text));
        report->Activate();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string said = std::to_string(seconds) + " " + std::to_string(report->nPage);
        (void)!::write(pipe[1], said.data(), said.size());
        ::_exit(report->nPage > 0 ? 0 : 1);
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
    if (sizes.empty()) sizes = {100000, 1000000};
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const std::string root = dir.path().toStdString();
    setenv("TEMP", root.c_str(), 1);
    setenv("TAGPRINT_SYSDIR", root.c_str(), 1);
    tp::SetInteractive(false);
    tp::EnsureApplication();

    std::printf("%-8s %9s %7s %9s %12s %9s %8s\n", "run", "records", "pages", "seconds",
                "records/s", "peak MiB", "rate");
    for (const bool grouped : {false, true}) {
        double firstRate = 0;
        for (const long records : sizes) {
            const std::string csv = root + "/sales.csv";
            if (!MakeCsv(csv, records)) return 1;
            const Result r = Run(csv, root + "/sales.txt", grouped);
            if (!r.ok) {
                std::fprintf(stderr, "bench_csv: the report of %ld records failed\n", records);
                return 1;
            }
            const double rate = static_cast<double>(records) / r.seconds;
            if (firstRate == 0) firstRate = rate;
            std::printf("%-8s %9ld %7ld %9.2f %12.0f %9.1f %7.0f%%\n",
                        grouped ? "grouped" : "plain", records, r.pages, r.seconds, rate,
                        static_cast<double>(r.peakKb) / 1024, 100 * rate / firstRate);
            std::fflush(stdout);
        }
    }
    return 0;
}
