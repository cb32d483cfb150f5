#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/kit.h"
#include "platform/selection.h"

namespace tp::testing {

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnv {
  public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    void Set(const std::string& name, const std::string& value) {
        Remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name) {
        Remember(name);
        ::unsetenv(name.c_str());
    }

  private:
    void Remember(const std::string& name) {
        if (saved_.count(name)) return;
        const char* old = ::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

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
