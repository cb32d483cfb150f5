// Finding text in a long preview: records N pages of dense report text on a virtual printer,
// with the word looked for on one page in the middle and on the last page only, opens the
// preview window offscreen and searches from page 1 while the window's event loop runs. Reports
// how soon the first occurrence is shown, how long the whole search takes (pages per second,
// beside the rate at which the same pages are replayed onto the screen), and the longest the
// event loop waited between two heartbeats while searching: the window's stall.
//
//   bench_preview_find [pages]   (default 10000)
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/dc.h"
#include "device/drawing_objects.h"
#include "kit/kit.h"
#include "pages/page_text_p.h"
#include "preview/preview.h"
#include "preview/preview_window_p.h"
#include "preview_bench_env.h"
#include "preview_widgets/page_view_p.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "recording/recording_p.h"
#include "system/files.h"

int main(int argc, char** argv) {
    const int pages = argc > 1 ? std::max(4, std::atoi(argv[1])) : 10000;
    tp::bench::NoPersonOffscreen();
    QApplication app(argc, argv);
    const tp::bench::PreviewBenchEnv env;

    const int middle = pages / 2;
    auto device = tp::bench::RecordLedger("Finding", pages, [&](int page, int line) {
        return (page == middle || page == pages) && line == 30 ? "Seeds" : "Tools";
    });
    QElapsedTimer timer;

    // What a search costs besides the window: the page files read, then their text taken.
    const std::vector<std::string> files = *device->aMeta;
    timer.start();
    std::vector<std::shared_ptr<const tp::RecordedPage>> loaded;
    for (int i = 0; i < std::min(pages, 500); ++i) loaded.push_back(tp::GetEnhMetaFile(files[i]));
    const double loadRate = loaded.size() / (timer.nsecsElapsed() / 1e9);
    timer.start();
    std::size_t runs = 0;
    for (const auto& page : loaded) runs += tp::preview::ReadPageText(*page).size();
    const double textRate = loaded.size() / (timer.nsecsElapsed() / 1e9);
    std::printf("page files read %8.1f pages/s, their text taken %8.1f pages/s (%zu runs)\n",
                loadRate, textRate, runs);
    loaded.clear();

    tp::PreviewWindow* window = tp::bench::OpenPreview(device);
    if (!window) return 1;

    // The same pages replayed onto the screen, for comparison.
    const int painted = std::min(pages - 1, 500);
    timer.start();
    for (int i = 0; i < painted; ++i) {
        window->NextPage();
        window->oView1()->repaint();
    }
    const double paintRate = painted / (timer.nsecsElapsed() / 1e9);
    window->TopPage();
    app.processEvents();

    // A heartbeat every 5 ms: the longest gap between two is how long the window could not
    // answer.
    double longestGap = 0;
    QElapsedTimer beat;
    QTimer heart;
    heart.setInterval(5);
    QObject::connect(&heart, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, beat.nsecsElapsed() / 1e6);
        beat.restart();
    });
    double firstShown = -1;
    timer.start();
    beat.start();
    heart.start();
    window->StartSearch("seeds");
    while (!window->search()->finished()) {
        app.processEvents(QEventLoop::WaitForMoreEvents);
        if (firstShown < 0 && window->currentMatch()) firstShown = timer.nsecsElapsed() / 1e6;
    }
    const double total = timer.nsecsElapsed() / 1e6;
    heart.stop();

    std::printf("first occurrence (page %d) shown after %8.1f ms\n", middle, firstShown);
    std::printf(
        "whole search                    %8.1f ms  %8.1f pages/s  (replay on screen "
        "%.1f pages/s, ratio %.2f)\n",
        total, pages / (total / 1000), paintRate, pages / (total / 1000) / paintRate);
    std::printf("longest wait of the event loop  %8.1f ms\n", longestGap);
    std::printf("found %zu occurrences, status \"%s\"\n", window->search()->matches().size(),
                window->findStatus().toUtf8().constData());
    std::printf("peak memory %ld KiB\n", tp::bench::PeakKilobytes());
    window->close();
    return 0;
}
