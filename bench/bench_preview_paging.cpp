// Paging through a long preview: records N pages of dense report text on a virtual printer,
// opens the preview window offscreen and shows every page in turn, one page and two pages at a
// time, then zoomed. Reports pages per second, the slowest page and peak memory.
//
//   bench_preview_paging [pages]   (default 1000)
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/drawobj.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/selection.h"
#include "preview/page_view.h"
#include "preview/preview.h"
#include "preview/preview_window.h"
#include "printer/printer.h"

namespace {

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Timing {
    double total = 0;
    double worst = 0;
};

// Shows the next page `count` times, painting what the window would paint, and times each.
template <class Step>
Timing Page(tp::PreviewWindow& window, int count, Step step) {
    Timing timing;
    QElapsedTimer timer;
    for (int i = 0; i < count; ++i) {
        timer.start();
        step();
        window.oView1()->repaint();
        if (window.oView2()->isVisible()) window.oView2()->repaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        timing.total += ms;
        timing.worst = std::max(timing.worst, ms);
    }
    return timing;
}

void Report(const char* what, int pages, const Timing& t) {
    std::printf("%-28s %6d pages  %8.1f pages/s  slowest %6.2f ms\n", what, pages,
                pages / (t.total / 1000), t.worst);
}

}  // namespace

int main(int argc, char** argv) {
    const int pages = argc > 1 ? std::max(2, std::atoi(argv[1])) : 1000;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TAGPRINT_NONINTERACTIVE", "1", 1);
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    tp::MakeDir(root + "/sys");
    tp::MakeDir(root + "/tmp");
    setenv("TAGPRINT_SYSDIR", (root + "/sys").c_str(), 1);
    setenv("TAGPRINT_PRINTERS", (root + "/sys/printers.ini").c_str(), 1);
    setenv("TEMP", (root + "/tmp").c_str(), 1);
    tp::WriteFileAtomic(root + "/sys/printers.ini",
                        "[Laser600]\r\nResolution=600\r\nPaperWidth=215.9\r\nPaperHeight=279.4\r\n"
                        "MarginLeft=4.2333\r\nMarginTop=4.2333\r\nMarginRight=4.2333\r\n"
                        "MarginBottom=4.2333\r\nOutput=out/%n.pdf\r\n");
    tp::PrinterInit();

    QElapsedTimer timer;
    timer.start();
    auto device = tp::TPrinter::New("Paging", false, true, std::string("Laser600,,"));
    auto font = tp::TFont::New("Courier New", 0, -10, device->hDC.get());
    for (int page = 1; page <= pages; ++page) {
        device->StartPage();
        for (int line = 0; line < 60; ++line) {
            device->Say(150 + line * 100, 100,
                        "Page " + std::to_string(page) + " line " + std::to_string(line) +
                            "   1234.56   7890.12   ACCOUNT RECEIVABLE   2026-12-14",
                        font);
        }
        device->Box(100, 80, 6300, 4800);
        device->EndPage();
    }
    std::printf("recorded %d pages in %.1f s\n", pages, timer.elapsed() / 1000.0);

    tp::RPreview(device);
    tp::PreviewWindow* window = tp::CurrentPreview();
    if (!window) {
        std::fprintf(stderr, "the preview did not open\n");
        return 1;
    }
    window->showNormal();
    window->resize(1280, 1024);
    app.processEvents();

    Report("one page, forward", pages - 1, Page(*window, pages - 1, [&] { window->NextPage(); }));
    window->TopPage();
    window->TwoPages();
    Report("two pages, forward", pages - 1, Page(*window, pages - 1, [&] { window->NextPage(); }));
    Report("two pages, back", pages - 1, Page(*window, pages - 1, [&] { window->PrevPage(); }));
    window->TwoPages();
    window->ChooseFactorItem(3);
    Report("zoomed x3, forward", std::min(pages - 1, 200),
           Page(*window, std::min(pages - 1, 200), [&] { window->NextPage(); }));
    Report("zoomed x3, scrolling", 60, Page(*window, 60, [&] { window->CheckKey(40); }));
    std::printf("peak memory %ld KiB\n", PeakKilobytes());

    window->close();
    return 0;
}
