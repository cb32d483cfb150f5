// Tagged-text printing of long texts: generates N-page tagged texts (fonts, positions, a box,
// shading and rules on every page) and prints them through the tagged-text job, as preview pages
// and to a virtual printer's PDF. Each run happens in a child process of its own, so that its
// peak memory is its own. Reports pages per second and peak memory.
//
//   bench_tagprint [--preview | --pdf] [pages...]   (default: both outputs, 1000 10000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "printer/print_functions.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "system/files.h"
#include "tagtext/tag_print.h"

namespace {

constexpr int kLinesPerPage = 56;

// One page of a statement: heading in large fonts, a boxed column heading, 44 item lines at
// fixed positions in three fonts, a shaded total and a closing rule.
void AppendPage(std::string& text, int page, int pages) {
    auto line = [&text](const std::string& s) { text += s + "\r\n"; };
    const std::size_t start = text.size();
    line("<t><f6>Northwind Garden Supplies<f1,p1700>Page No. " + std::to_string(page));
    line("");
    line("<f3>Statement of account, page " + std::to_string(page) + " of " + std::to_string(pages));
    line("<b 0,0.6,0.17,8.0,1,,>");
    line("<f2>Item<f2,p550>Description<f2,p1500>Qty<f2,p1900>Amount");
    line("<l 0,0.6,0,8.0,1,,><l 0,4.9,0,4.9,1,,>");
    for (int i = 1; i <= 44; ++i) {
        const int item = (page * 44 + i) % 100000;
        std::string s = "<f1>" + std::to_string(item) + "<f1,p550>Seed trays, 40 cells, lot " +
                        std::to_string(i) + "<f4,p1500>" + std::to_string(i % 17 + 1) +
                        "<f1,p1900>" + std::to_string(item % 997) + "." +
                        std::to_string(10 + i % 90);
        if (i == 44) s += "<h>";
        line(s);
    }
    line("<s 0,5.6,0.17,8.0,1,,>");
    line("<f2,p1500>Page total<f2,p1900>" + std::to_string(page * 37 % 9973) + ".50");
    line("<c 0,0.6,0.3,8.0,1,,>");
    line("<f3,p250>Printed on <Printer>.");
    while (std::count(text.begin() + start, text.end(), '\n') < kLinesPerPage) line("");
}

// Writes an N-page text to `path` page by page, as an application writing a long report would.
bool WriteTaggedText(const std::string& path, int pages) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::string text;
    for (int page = 1; page <= pages; ++page) {
        text.clear();
        AppendPage(text, page, pages);
        std::fwrite(text.data(), 1, text.size(), out);
    }
    return std::fclose(out) == 0;
}

struct Result {
    int pages = 0;
    double seconds = 0;
};

// Prints `pages` pages in this process: as preview pages (recorded, then counted and deleted)
// or on the virtual printer to its PDF.
Result RunCase(bool preview, const std::string& file) {
    int argc = 1;
    char name[] = "bench_tagprint";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    tp::SetInteractive(false);

    int recorded = 0;
    tp::SetPreviewHandler([&recorded](std::shared_ptr<tp::TPrinter> device) {
        recorded = device->aMeta ? static_cast<int>(device->aMeta->size()) : 0;
        device->End();
    });
    tp::SetPrintDefault("Bench300");
    tp::PrinterInit();

    const auto start = std::chrono::steady_clock::now();
    auto job = tp::TTagPrint::New(file, "", tp::DemoFontTable(), {}, preview);
    job->cName = "bench";
    job->Activate(true);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {preview ? recorded : job->nPage, seconds};
}

void Environment(const std::string& dir) {
    const std::string sys = dir + "/sys";
    std::filesystem::create_directories(sys);
    std::filesystem::create_directories(dir + "/tmp");
    setenv("TAGPRINT_SYSDIR", sys.c_str(), 1);
    setenv("TAGPRINT_PRINTERS", (sys + "/printers.ini").c_str(), 1);
    setenv("TEMP", (dir + "/tmp").c_str(), 1);
    setenv("CUPS_SERVER", (dir + "/no-spooler.sock").c_str(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tp::WriteFileAtomic(sys + "/printers.ini",
                        "[Bench300]\r\nResolution=300\r\nPaperWidth=215.9\r\nPaperHeight=279.4\r\n"
                        "MarginLeft=4.2333\r\nMarginTop=4.2333\r\nMarginRight=4.2333\r\n"
                        "MarginBottom=4.2333\r\nOutput=" +
                            dir + "/out/%n-%j.pdf\r\n");
    tp::WriteFileAtomic(dir + "/MyApp.ini", "[MyApp]\r\nMultPoint=1\r\nLpt1=F\r\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    std::vector<bool> outputs = {true, false};  // preview, then PDF
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--preview")
            outputs = {true};
        else if (arg == "--pdf")
            outputs = {false};
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) sizes = {1000, 10000};

    char pattern[] = "/tmp/bench-tagprint-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    Environment(dir);
    if (chdir(dir.c_str()) != 0) return 1;

    std::printf("%-8s %8s %10s %10s %12s\n", "output", "pages", "seconds", "pages/s", "peak MiB");
    for (bool preview : outputs) {
        for (int pages : sizes) {
            // Written before the run, so that the run's peak memory is the printing's alone.
            const std::string file = dir + "/bench.txt";
            if (!WriteTaggedText(file, pages)) return 1;
            int channel[2];
            if (pipe(channel) != 0) return 1;
            const pid_t child = fork();
            if (child == 0) {
                close(channel[0]);
                Result r = RunCase(preview, file);
                if (write(channel[1], &r, sizeof r) != sizeof r) _exit(2);
                _exit(0);
            }
            close(channel[1]);
            Result r;
            const bool got = read(channel[0], &r, sizeof r) == sizeof r;
            close(channel[0]);
            int status = 0;
            rusage usage{};
            wait4(child, &status, 0, &usage);
            if (!got) {
                std::printf("%-8s %8d   failed\n", preview ? "preview" : "pdf", pages);
                continue;
            }
            std::printf("%-8s %8d %10.2f %10.1f %12.1f\n", preview ? "preview" : "pdf", r.pages,
                        r.seconds, r.pages / r.seconds, usage.ru_maxrss / 1024.0);
            std::fflush(stdout);
            std::error_code ec;
            std::filesystem::remove_all(dir + "/out", ec);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
