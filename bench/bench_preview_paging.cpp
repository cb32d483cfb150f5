// Paging through a long preview: records N pages of dense report text on a virtual printer,
// opens the preview window offscreen and shows every page in turn, one page and two pages at a
// time, then zoomed. Reports pages per second, the slowest page and peak memory.
//
//   bench_preview_paging [pages]   (default 1000)
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/drawing_objects.h"
#include "kit/kit.h"
#include "preview/preview.h"
#include "preview/preview_window_p.h"
#include "preview_bench_env.h"
#include "preview_widgets/page_view_p.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "system/files.h"

namespace {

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
    tp::bench::NoPersonOffscreen();
    QApplication app(argc, argv);
    const tp::bench::PreviewBenchEnv env;

    auto device = tp::bench::RecordLedger("Paging", pages, [](int, int) { return ""; });

    tp::PreviewWindow* window = tp::bench::OpenPreview(device);
    if (!window) return 1;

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
    std::printf("peak memory %ld KiB\n", tp::bench::PeakKilobytes());

    window->close();
    return 0;
}
