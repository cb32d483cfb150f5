#pragma once

#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "device/drawing_objects.h"
#include "preview/preview.h"
#include "preview/preview_window_p.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "system/files.h"

// What the preview benchmarks share: a private system directory with a 600-per-inch virtual
// printer "Laser600", page files in a private temporary directory, no person to ask; a long job
// of dense pages; and the peak memory figure. Made after the application object, kept for the
// benchmark's life.
namespace tp::bench {

inline void NoPersonOffscreen() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TAGPRINT_NONINTERACTIVE", "1", 1);
}

class PreviewBenchEnv {
  public:
    PreviewBenchEnv() {
        const std::string root = dir_.path().toStdString();
        MakeDir(root + "/sys");
        MakeDir(root + "/tmp");
        setenv("TAGPRINT_SYSDIR", (root + "/sys").c_str(), 1);
        setenv("TAGPRINT_PRINTERS", (root + "/sys/printers.ini").c_str(), 1);
        setenv("TEMP", (root + "/tmp").c_str(), 1);
        WriteFileAtomic(root + "/sys/printers.ini",
                        "[Laser600]\r\nResolution=600\r\nPaperWidth=215.9\r\nPaperHeight=279.4\r\n"
                        "MarginLeft=4.2333\r\nMarginTop=4.2333\r\nMarginRight=4.2333\r\n"
                        "MarginBottom=4.2333\r\nOutput=out/%n.pdf\r\n");
        PrinterInit();
    }

  private:
    QTemporaryDir dir_;
};

// A preview job of `pages` dense pages on Laser600: 60 lines of ledger text a page, line n of
// page p saying "Page p line n", then `word`(p, n), then figures. Prints how long it took.
template <class Word>
std::shared_ptr<TPrinter> RecordLedger(const std::string& name, int pages, Word word) {
    QElapsedTimer timer;
    timer.start();
    auto device = TPrinter::New(name, false, true, std::string("Laser600,,"));
    auto font = TFont::New("Courier New", 0, -10, device->hDC.get());
    for (int page = 1; page <= pages; ++page) {
        device->StartPage();
        for (int line = 0; line < 60; ++line) {
            device->Say(150 + line * 100, 100,
                        "Page " + std::to_string(page) + " line " + std::to_string(line) + "   " +
                            word(page, line) +
                            "   1234.56   7890.12   ACCOUNT RECEIVABLE   2026-12-14",
                        font);
        }
        device->Box(100, 80, 6300, 4800);
        device->EndPage();
    }
    std::printf("recorded %d pages in %.1f s\n", pages, timer.elapsed() / 1000.0);
    return device;
}

// The job in the preview window, 1280 by 1024 pixels and laid out; null when it did not open.
inline PreviewWindow* OpenPreview(std::shared_ptr<TPrinter> device) {
    RPreview(std::move(device));
    PreviewWindow* window = CurrentPreview();
    if (!window) {
        std::fprintf(stderr, "the preview did not open\n");
        return nullptr;
    }
    window->showNormal();
    window->resize(1280, 1024);
    QCoreApplication::processEvents();
    return window;
}

inline long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace tp::bench
