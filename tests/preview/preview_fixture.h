#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/drawing_objects.h"
#include "kit/kit.h"
#include "kit/resources_p.h"
#include "preview/preview.h"
#include "preview/preview_window_p.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "support/scoped_env.h"
#include "system/files.h"

namespace tp::test {

// A private system directory with a portrait and a landscape virtual printer (150 pixels per
// inch, so that pages are quick to record, replay and print), page files in a private temporary
// directory, and no preview left open between tests.
class PreviewFixture : public ::testing::Test {
  protected:
    static constexpr const char* kPortrait = "Letter150,,";
    static constexpr const char* kLandscape = "Wide150,,";

    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(dir_.isValid());
        root = dir_.path().toStdString();
        temp = root + "/tmp";
        MakeDir(temp);
        MakeDir(root + "/sys");
        env_.Set("TAGPRINT_SYSDIR", root + "/sys");
        env_.Set("TAGPRINT_PRINTERS", root + "/sys/printers.ini");
        env_.Set("CUPS_SERVER", root + "/no-spooler.sock");
        env_.Set("TEMP", temp);
        WriteFileAtomic(root + "/sys/printers.ini", kPrinters);
        previousDir_ = CurDir();
        ASSERT_EQ(chdir(root.c_str()), 0);
    }

    void TearDown() override {
        CloseAnyPreview();
        if (!previousDir_.empty()) (void)chdir(previousDir_.c_str());
    }

    // A recorded job of `pages` pages; page n shows "Page n" near its top-left corner and a
    // black box whose width grows with n.
    std::shared_ptr<TPrinter> RecordJob(int pages, const char* printer = kPortrait,
                                        const std::string& document = "Preview test") {
        auto device = TPrinter::New(document, false, true, std::string(printer));
        EXPECT_TRUE(device->hDC);
        auto font = TFont::New("Arial", 0, -24, device->hDC.get());
        for (int page = 1; page <= pages; ++page) {
            device->StartPage();
            device->Say(40, 40, "Page " + std::to_string(page), font);
            device->Box(200, 40, 260, 40 + 20.0 * page);
            device->EndPage();
        }
        return device;
    }

    // Opens the preview on a recorded job, as the device's Preview does.
    PreviewWindow* Open(std::shared_ptr<TPrinter> device) {
        RPreview(std::move(device));
        PreviewWindow* window = CurrentPreview();
        if (window) QApplication::processEvents();
        return window;
    }

    static void CloseAnyPreview() {
        if (PreviewWindow* window = CurrentPreview()) window->close();
        // Deleting a closed window is deferred to the event loop.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    static constexpr const char* kPrinters =
        "[Letter150]\r\nResolution=150\r\nPaperWidth=215.9\r\nPaperHeight=279.4\r\n"
        "MarginLeft=4.2333\r\nMarginTop=4.2333\r\nMarginRight=4.2333\r\nMarginBottom=4.2333\r\n"
        "Output=out/%n-%j.pdf\r\n"
        "[Wide150]\r\nResolution=150\r\nPaperWidth=279.4\r\nPaperHeight=215.9\r\n"
        "MarginLeft=4.2333\r\nMarginTop=4.2333\r\nMarginRight=4.2333\r\nMarginBottom=4.2333\r\n"
        "Output=out/wide-%j.pdf\r\n";

    std::string root;
    std::string temp;

  private:
    QTemporaryDir dir_;
    std::string previousDir_;
    testing::ScopedEnv env_;
};

}  // namespace tp::test
