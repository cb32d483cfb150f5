#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "kit/kit.h"
#include "printer/printer_selection.h"
#include "system/files.h"

namespace tp::test {

// A private system directory with two virtual printers and no spooler, and page files going to
// a private temporary directory.
class PrinterFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(dir_.isValid());
        root = dir_.path().toStdString();
        temp = root + "/tmp";
        MakeDir(temp);
        setenv("TAGPRINT_SYSDIR", (root + "/sys").c_str(), 1);
        setenv("TAGPRINT_PRINTERS", (root + "/sys/printers.ini").c_str(), 1);
        setenv("CUPS_SERVER", (root + "/no-spooler.sock").c_str(), 1);
        setenv("TEMP", temp.c_str(), 1);
        MakeDir(root + "/sys");
        WritePrinters(kPrinters);
        // Virtual printers write relative to the current directory. A test that sets up again
        // for each of its cases comes back to the directory it started in, not to the last case's.
        if (previousDir_.empty()) previousDir_ = CurDir();
        ASSERT_EQ(chdir(root.c_str()), 0);
    }
    void TearDown() override {
        if (!previousDir_.empty()) (void)chdir(previousDir_.c_str());
    }

    void WritePrinters(const std::string& ini) {
        WriteFileAtomic(root + "/sys/printers.ini", ini);
        // Runs after the write, so that the printers are set up again from the new list.
        PrinterInit();
    }

    // The Laser600 margins of 4.2333 mm are 100 pixels at 600 per inch.
    static constexpr const char* kPrinters =
        "[Laser600]\r\nResolution=600\r\nPaperWidth=215.9\r\nPaperHeight=279.4\r\n"
        "MarginLeft=4.2333\r\nMarginTop=4.2333\r\nMarginRight=4.2333\r\nMarginBottom=4.2333\r\n"
        "Output=out/%n-%j.pdf\r\n"
        "[Jet300]\r\nResolution=300\r\nPaperWidth=210\r\nPaperHeight=297\r\n"
        "MarginLeft=6.35\r\nMarginTop=6.35\r\nMarginRight=6.35\r\nMarginBottom=6.35\r\n"
        "Output=out/jet-%j.pdf\r\n";

    std::string root;
    std::string temp;

  private:
    QTemporaryDir dir_;
    std::string previousDir_;
};

}  // namespace tp::test
