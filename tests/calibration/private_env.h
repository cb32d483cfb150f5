#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/kit.h"
#include "printer/printer_selection.h"

namespace tp::testing {

// A private system directory, printer list, temporary directory and current directory for one
// test, so that no settings file, default printer or page file of the machine is touched.
class PrivateEnv {
  public:
    PrivateEnv() {
        char pattern[] = "/tmp/tp-test-XXXXXX";
        root_ = ::mkdtemp(pattern);
        previousDir_ = std::filesystem::current_path();
        std::filesystem::create_directories(SysDir());
        std::filesystem::create_directories(WorkDir());
        ::setenv("TAGPRINT_SYSDIR", SysDir().c_str(), 1);
        ::setenv("TAGPRINT_PRINTERS", PrintersFile().c_str(), 1);
        ::setenv("TEMP", root_.c_str(), 1);
        // No spooler: only the private printer list and the built-in printer exist.
        ::setenv("CUPS_SERVER", (root_ + "/no-spooler.sock").c_str(), 1);
        EnsureApplication();
        ClearMessageLog();
        ClearAnswers();
        std::filesystem::current_path(WorkDir());
        PrinterInit();
    }
    ~PrivateEnv() {
        ClearAnswers();
        std::filesystem::current_path(previousDir_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        PrinterInit();
    }
    PrivateEnv(const PrivateEnv&) = delete;
    PrivateEnv& operator=(const PrivateEnv&) = delete;

    std::string Root() const { return root_; }
    std::string SysDir() const { return root_ + "/sys"; }
    std::string WorkDir() const { return root_ + "/work"; }
    std::string PrintersFile() const { return root_ + "/printers.ini"; }

    // Appends a virtual printer section to the private printer list.
    void AddPrinter(const std::string& name, double resolution, double paperWidthMm,
                    double paperHeightMm, double marginMm, bool ready = true,
                    const std::string& output = "out/%n-%j.pdf") {
        std::ofstream out(PrintersFile(), std::ios::app);
        out.precision(10);
        out << "[" << name << "]\nResolution=" << resolution << "\nPaperWidth=" << paperWidthMm
            << "\nPaperHeight=" << paperHeightMm << "\nMarginLeft=" << marginMm
            << "\nMarginTop=" << marginMm << "\nMarginRight=" << marginMm
            << "\nMarginBottom=" << marginMm << "\nOutput=" << output
            << "\nReady=" << (ready ? 1 : 0) << "\n";
    }

    static void WriteText(const std::string& path, const std::string& content) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    static std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::string root_;
    std::filesystem::path previousDir_;
};

}  // namespace tp::testing
