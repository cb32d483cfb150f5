#include <gtest/gtest.h>
#include <sys/mman.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "errortrap/error_trap.h"
#include "errortrap/fatal_report_p.h"
#include "trap_fixture.h"

namespace tp {
namespace {

namespace fs = std::filesystem;

class FatalReportDeath : public testing::TrapFixture {
  protected:
    void SetUp() override {
        TrapFixture::SetUp();
        temp_ = dir_.filePath("temp").toStdString();
        MakeDir(temp_);
    }

    // The raw reports in the temporary directory.
    std::vector<std::string> RawReports() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(temp_)) {
            if (entry.path().filename().string().starts_with("tagprint-fatal-")) {
                found.push_back(entry.path().string());
            }
        }
        return found;
    }

    std::string temp_;
};

// A page that may not be written: storing into it is a real segmentation fault, not an
// undefined operation that a sanitizer would stop first.
volatile int* Unwritable() {
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return static_cast<volatile int*>(page);
}

// Kept out of line and named, so that the report can be checked to start here.
[[gnu::noinline]] void WriteTo(volatile int* where) {
    *where = 42;
}

// The handler alone: what it writes is a whole report, read back with the failed procedure
// first on its stack.
TEST_F(FatalReportDeath, TheHandlerWritesAWholeRawReport) {
    EXPECT_EXIT(
        {
            setenv("TEMP", temp_.c_str(), 1);
            fatal::SetStartReportMaker(false);
            ErrorSys();
            WriteTo(Unwritable());
        },
        ::testing::ExitedWithCode(1), "");
    const std::vector<std::string> raw = RawReports();
    ASSERT_EQ(raw.size(), 1u);
    const std::string text = Read(raw[0]).value_or("");
    std::string why;
    const auto report = fatal::ReadRawReport(text, why);
    ASSERT_TRUE(report) << why << "\n" << text;
    EXPECT_EQ(report->signal, SIGSEGV);
    EXPECT_NE(report->address, 0u);
    EXPECT_NE(report->pc, 0u);
    EXPECT_EQ(fs::path(report->program), fs::read_symlink("/proc/self/exe"));
    EXPECT_NE(report->status.find("VmHWM:"), std::string::npos);
    EXPECT_NE(report->maps.find(report->program), std::string::npos);
    const std::vector<StackFrame> stack = fatal::FailedStack(*report);
    ASSERT_FALSE(stack.empty());
    EXPECT_EQ(stack.front().cName, "tp::(anonymous namespace)::WriteTo");

    // A report cut short anywhere is refused, never half-read.
    for (std::size_t cut = 0; cut < text.size(); cut += 1 + cut / 16) {
        EXPECT_FALSE(fatal::ReadRawReport(text.substr(0, cut), why)) << cut;
        EXPECT_FALSE(why.empty());
    }
    EXPECT_FALSE(fatal::ReadRawReport("pid 1\n", why));
}

// The whole path: the fresh process writes Error.log here and in the transfer directory, shows
// the dialog (on stderr without a person), removes the raw report, and the program ends with 1.
TEST_F(FatalReportDeath, AFreshProcessMakesTheFullReport) {
    EXPECT_EXIT(
        {
            setenv("TEMP", temp_.c_str(), 1);
            ErrorSys();
            WriteTo(Unwritable());
        },
        ::testing::ExitedWithCode(1), "Program Error Report");
    for (const std::string& path : {LocalReport(), TransferReport()}) {
        const std::string report = Read(path).value_or("");
        EXPECT_NE(report.find("Error BASE/9011  Fatal signal 11 (SEGV)"), std::string::npos)
            << path << "\n"
            << report;
        EXPECT_NE(report.find("(anonymous namespace)::WriteTo("), std::string::npos) << report;
        EXPECT_EQ(report.back(), '\x1A');
    }
    EXPECT_TRUE(RawReports().empty());
}

}  // namespace
}  // namespace tp
