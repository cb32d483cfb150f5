#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "errortrap/error_trap.h"
#include "kit/kit.h"
#include "system/files.h"

namespace tp::testing {

// A private current directory and transfer directory, a fixed report, the end of the program
// replaced by a record of exit codes, and the event loop running. The answer queue is empty, as
// every test starts from a fresh session.
class TrapFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        previousDir_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path().toStdString());
        transfer_ = dir_.filePath("transfer").toStdString();
        setenv("TAGPRINT_TRANSFER", transfer_.c_str(), 1);
        SetProgramEnd([this](int code) { exitCodes_.push_back(code); });
        SetReportFactsSource([](const std::vector<StackFrame>& stack) {
            ErrorReportFacts facts;
            facts.cProgramPath = "/opt/app/tagdemo";
            facts.nProgramSize = 45056;
            facts.tClock = {2026, 3, 7, 9, 5, 42};
            facts.aStack = stack;
            return facts;
        });
        SetLWRunning(true);
    }
    void TearDown() override {
        unsetenv("TAGPRINT_TRANSFER");
        std::filesystem::current_path(previousDir_);
    }

    std::string LocalReport() const { return dir_.filePath("Error.log").toStdString(); }
    std::string TransferReport() const { return JoinPath(transfer_, "Error.log"); }
    std::optional<std::string> Read(const std::string& path) const { return ReadFile(path); }

    QTemporaryDir dir_;
    std::filesystem::path previousDir_;
    std::string transfer_;
    std::vector<int> exitCodes_;
};

}  // namespace tp::testing
