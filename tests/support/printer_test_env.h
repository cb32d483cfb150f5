#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "kit/kit.h"
#include "printer/printer_selection.h"
#include "support/scoped_env.h"

namespace tp::testing {

// A private system directory, printers.ini, temporary and current directory, and a spooler
// socket nobody listens on, so that only the printers a test writes exist and nothing of the
// machine is read or touched.
class PrinterTestEnv {
  public:
    PrinterTestEnv() {
        char pattern[] = "/tmp/tp-printers-XXXXXX";
        root_ = ::mkdtemp(pattern);
        previousDir_ = std::filesystem::current_path();
        std::filesystem::create_directories(SysDir());
        std::filesystem::create_directories(WorkDir());
        env_.Set("TAGPRINT_SYSDIR", SysDir());
        env_.Set("TAGPRINT_PRINTERS", PrintersFile());
        env_.Set("TEMP", root_);
        env_.Set("HOME", root_);
        env_.Set("CUPS_SERVER", root_ + "/no-spooler.sock");
        // The built-in printer's paper follows the locale; without one it is A4.
        env_.Unset("LC_ALL");
        env_.Unset("LC_PAPER");
        env_.Unset("LANG");
        EnsureApplication();
        ClearAnswers();
        std::filesystem::current_path(WorkDir());
        PrinterInit();
    }
    ~PrinterTestEnv() {
        ClearAnswers();
        std::filesystem::current_path(previousDir_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        PrinterInit();
    }
    PrinterTestEnv(const PrinterTestEnv&) = delete;
    PrinterTestEnv& operator=(const PrinterTestEnv&) = delete;

    ScopedEnv& env() { return env_; }
    std::string Root() const { return root_; }
    std::string SysDir() const { return root_ + "/sys"; }
    std::string WorkDir() const { return root_ + "/work"; }
    std::string PrintersFile() const { return root_ + "/printers.ini"; }

    void WritePrinters(const std::string& text) const { Write(PrintersFile(), text); }
    // The system profile's default-printer entry.
    void WriteDefaultPrinter(const std::string& device) const {
        Write(SysDir() + "/win.ini", "[windows]\ndevice=" + device + "\n");
    }
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

  private:
    ScopedEnv env_;
    std::string root_;
    std::filesystem::path previousDir_;
};

}  // namespace tp::testing
