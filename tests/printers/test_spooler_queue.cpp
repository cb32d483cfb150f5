#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "printer/printer_selection.h"
#include "printers/printer_list.h"
#include "support/printer_test_env.h"

// The printer list and the printer-ready test against a real spooler: a private cupsd with one
// PDF queue (tests/support/private_cupsd.sh), never the machine's own.
namespace tp {
namespace {

using testing::PrinterTestEnv;

const std::filesystem::path kScript =
    std::filesystem::path(TAGPRINT_SOURCE_DIR) / "tests/support/private_cupsd.sh";

std::string Run(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return output;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    *status = ::pclose(pipe);
    return output;
}

bool Installed(const char* program) {
    for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/"}) {
        if (::access((std::string(dir) + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// The private spooler, started for one test and stopped with it.
class PrivateSpooler {
  public:
    PrivateSpooler() {
        int status = 0;
        std::istringstream lines(Run("bash '" + kScript.string() + "' start", &status));
        if (status != 0) return;
        std::string line;
        while (std::getline(lines, line)) {
            const std::string prefix = "export ";
            const auto eq = line.find('=');
            if (line.rfind(prefix, 0) != 0 || eq == std::string::npos) continue;
            const std::string name = line.substr(prefix.size(), eq - prefix.size());
            const std::string value = line.substr(eq + 1);
            if (name == "CUPS_SERVER") server_ = value;
            if (name == "PRIVATE_CUPSD_DIR") dir_ = value;
            if (name == "PRIVATE_CUPSD_QUEUE") queue_ = value;
        }
    }
    ~PrivateSpooler() {
        if (dir_.empty()) return;
        int status = 0;
        Run("bash '" + kScript.string() + "' stop '" + dir_ + "'", &status);
    }
    PrivateSpooler(const PrivateSpooler&) = delete;
    PrivateSpooler& operator=(const PrivateSpooler&) = delete;

    bool running() const { return !server_.empty() && !dir_.empty() && !queue_.empty(); }
    const std::string& server() const { return server_; }
    const std::string& queue() const { return queue_; }

    // Runs a CUPS command-line tool against this spooler.
    bool Command(const std::string& command) const {
        int status = 0;
        Run("CUPS_SERVER='" + server_ + "' " + command + " 2>&1", &status);
        return status == 0;
    }

  private:
    std::string server_;
    std::string dir_;
    std::string queue_;
};

// A queue is ready while it takes jobs: a stopped one keeps them until it is started, as lp
// leaves them; one that rejects jobs is not ready.
TEST(SpoolerQueue, ListedFirstAndReadyWhileItTakesJobs) {
    if (!Installed("cupsd") || !Installed("lpadmin") || !Installed("cupsdisable") ||
        !Installed("cupsreject")) {
        GTEST_SKIP() << "cupsd is not installed";
    }
    PrinterTestEnv env;
    PrivateSpooler spooler;
    if (!spooler.running()) GTEST_SKIP() << "the private cupsd did not start";
    env.env().Set("CUPS_SERVER", spooler.server());
    env.WritePrinters("[Laser]\nReady=1\n");

    const std::vector<PrinterEntry> list = EnumPrinters();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, spooler.queue());
    EXPECT_EQ(list[0].kind, PrinterKind::Spooler);
    EXPECT_EQ(list[0].driver, "CUPS");
    EXPECT_EQ(list[0].port.rfind("file:", 0), 0u) << list[0].port;
    EXPECT_EQ(list[1].name, "Laser");
    EXPECT_EQ(list[2].name, "PDF");
    EXPECT_EQ(SpoolerDefaultPrinter(), spooler.queue());

    // With nothing written to the profile, the spooler's default printer is tagprint's.
    EXPECT_EQ(PrnGetName(), spooler.queue());
    EXPECT_EQ(PrnGetDrive(), "CUPS");
    EXPECT_TRUE(IsPrinter());

    env.WriteDefaultPrinter(spooler.queue() + ",CUPS," + list[0].port);
    EXPECT_TRUE(SpoolerQueueStateOf(spooler.queue()).printing);
    ASSERT_TRUE(spooler.Command("cupsdisable " + spooler.queue()));
    EXPECT_TRUE(IsPrinter());
    EXPECT_TRUE(SpoolerQueueReady(spooler.queue()));
    SpoolerQueueState stopped = SpoolerQueueStateOf(spooler.queue());
    EXPECT_TRUE(stopped.exists && stopped.accepting);
    EXPECT_FALSE(stopped.printing);

    ASSERT_TRUE(spooler.Command("cupsreject " + spooler.queue()));
    EXPECT_FALSE(IsPrinter());
    EXPECT_FALSE(SpoolerQueueReady(spooler.queue()));
    EXPECT_FALSE(SpoolerQueueStateOf(spooler.queue()).accepting);

    ASSERT_TRUE(spooler.Command("cupsaccept " + spooler.queue()));
    ASSERT_TRUE(spooler.Command("cupsenable " + spooler.queue()));
    EXPECT_TRUE(IsPrinter());
    EXPECT_TRUE(SpoolerQueueStateOf(spooler.queue()).printing);
    EXPECT_FALSE(SpoolerQueueReady("NoSuchQueue"));
    EXPECT_FALSE(SpoolerQueueStateOf("NoSuchQueue").exists);
}

}  // namespace
}  // namespace tp
