#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "errortrap/error_trap.h"
#include "session/session_p.h"
#include "system/page_files_p.h"
#include "trap_fixture.h"

namespace tp {
namespace {

using ErrorSysDeath = testing::TrapFixture;

[[noreturn]] void Raise() {
    throw ErrorRecord("PRINTER", 7, "No device context", "StartPage");
}

// Nothing may catch the error on its way out: it reaches std::terminate.
void RaiseThroughNoexcept() noexcept {
    Raise();
}

// Deep enough to run out of stack; the volatile buffer keeps the calls from being folded.
volatile bool keepRecursing = true;
int Overflow(int depth) {
    if (!keepRecursing) return 0;
    volatile char buffer[4096];
    buffer[0] = static_cast<char>(depth);
    return Overflow(depth + 1) + buffer[0];
}

// Each case runs in a child process, which the trap ends with exit code 1 after writing the
// report in the (shared) current directory.
TEST_F(ErrorSysDeath, UnhandledErrorsEndTheProgramWithAReport) {
    struct Case {
        const char* name;
        void (*raise)();
        std::string description;
    };
    const Case cases[] = {
        {"error record reaching terminate", [] { RaiseThroughNoexcept(); },
         "   Error description: Error PRINTER/7  No device context: StartPage\r\n"},
        {"segmentation fault", [] { std::raise(SIGSEGV); },
         "   Error description: Error BASE/9011  Fatal signal 11 (SEGV)\r\n"},
        {"stack overflow", [] { Overflow(0); },
         "   Error description: Error BASE/9011  Fatal signal 11 (SEGV)\r\n"},
        {"arithmetic fault", [] { std::raise(SIGFPE); },
         "   Error description: Error BASE/9008  Fatal signal 8 (FPE)\r\n"},
    };
    for (const Case& c : cases) {
        DeleteFile(LocalReport());
        EXPECT_EXIT(
            {
                ErrorSys();
                c.raise();
            },
            ::testing::ExitedWithCode(1), "Program Error Report")
            << c.name;
        const std::optional<std::string> report = Read(LocalReport());
        ASSERT_TRUE(report.has_value()) << c.name;
        EXPECT_NE(report->find(c.description), std::string::npos) << c.name << "\n" << *report;
        EXPECT_EQ(report->back(), '\x1A') << c.name;
    }
}

// A test that replaced the end of the program (as this fixture does) leaves the real one to the
// next: after a reset the trap ends the process again.
TEST_F(ErrorSysDeath, AfterAResetTheTrapEndsTheProgramAgain) {
    EXPECT_EXIT(
        {
            ResetForTests();
            ErrorDialog(ErrorRecord("PRINTER", 7, "No device context", "StartPage"));
        },
        ::testing::ExitedWithCode(1), "Program Error Report");
}

// A program the trap quits leaves none of its page files: no job will end them.
TEST_F(ErrorSysDeath, QuittingRemovesThePageFilesOfOpenJobs) {
    const std::string temp = dir_.filePath("pages").toStdString();
    MakeDir(temp);
    EXPECT_EXIT(
        {
            SetProgramEnd({});
            auto job = PageDirectory::Create(temp, nullptr);
            WriteFileAtomic(job->Path() + "/fwp0542.emf", "page");
            ErrorDialog(ErrorRecord("PRINTER", 7, "No device context", "StartPage"));
        },
        ::testing::ExitedWithCode(1), "Program Error Report");
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

}  // namespace
}  // namespace tp
