#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "device/dc.h"
#include "device/drawing_objects.h"
#include "printer/printer_selection.h"
#include "support/scoped_env.h"

// A printer context on a spooler queue, printing through a private cupsd with one PDF queue
// (tests/support/private_cupsd.sh), never the machine's own spooler.
namespace tp {
namespace {

namespace fs = std::filesystem;

const fs::path kScript = fs::path(TAGPRINT_SOURCE_DIR) / "tests/support/private_cupsd.sh";

std::string Shell(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int rc = ::pclose(pipe);
    if (status) *status = rc;
    return out;
}

class SpoolerContextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::access("/usr/sbin/cupsd", X_OK) != 0 && ::access("/sbin/cupsd", X_OK) != 0) {
            GTEST_SKIP() << "cupsd is not installed";
        }
        int status = 0;
        std::istringstream lines(Shell("bash '" + kScript.string() + "' start", &status));
        std::string line;
        while (std::getline(lines, line)) {
            const auto eq = line.find('=');
            if (line.rfind("export ", 0) != 0 || eq == std::string::npos) continue;
            const std::string name = line.substr(7, eq - 7), value = line.substr(eq + 1);
            if (name == "CUPS_SERVER") server_ = value;
            if (name == "PRIVATE_CUPSD_DIR") dir_ = value;
            if (name == "PRIVATE_CUPSD_QUEUE") queue = value;
            if (name == "PRIVATE_CUPSD_OUTPUT") output = value;
        }
        if (status != 0 || server_.empty() || queue.empty()) {
            GTEST_SKIP() << "the private cupsd did not start";
        }
        ASSERT_TRUE(sys_.isValid());
        env_.Set("CUPS_SERVER", server_);
        env_.Set("TAGPRINT_SYSDIR", sys_.path().toStdString());
        env_.Set("TAGPRINT_PRINTERS", (sys_.path() + "/printers.ini").toStdString());
    }
    void TearDown() override {
        if (!dir_.empty()) Shell("bash '" + kScript.string() + "' stop '" + dir_ + "'");
    }

    std::string queue;
    std::string output;

  private:
    std::string server_;
    std::string dir_;
    QTemporaryDir sys_;
    testing::ScopedEnv env_;
};

TEST_F(SpoolerContextTest, DocumentGoesToTheQueueAndComesOutWithItsText) {
    PrinterSelection selection;
    selection.name = queue;
    const HDC dc = CreatePrinterDC(selection);
    ASSERT_TRUE(dc);
    // The page as the queue's driver lays it out.
    EXPECT_GT(dc->GetDeviceCaps(LOGPIXELSX), 0);
    EXPECT_GT(dc->GetDeviceCaps(HORZRES), 0);
    EXPECT_LE(dc->GetDeviceCaps(HORZRES) + dc->PrnOffset().x(), dc->PrnGetSize().width());
    EXPECT_LT(dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));

    // A document of three pages goes to the queue as one job, which comes out with all three.
    ASSERT_TRUE(dc->StartDoc("Spooled report")) << dc->LastError();
    for (int page = 1; page <= 3; ++page) {
        ASSERT_TRUE(dc->StartPage());
        dc->SelectFont(TFont::New("ARIAL", 0, -14, dc.get())->hFont());
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(dc->GetDeviceCaps(LOGPIXELSY), dc->GetDeviceCaps(LOGPIXELSX),
                    "Spooled page " + std::to_string(page));
        ASSERT_TRUE(dc->EndPage());
    }
    ASSERT_TRUE(dc->EndDoc()) << dc->LastError();
    const std::string job = dc->OutputDescription();
    EXPECT_EQ(job.rfind("job " + queue + "-", 0), 0u) << job;

    // The spooler filters and writes the job on its own time.
    std::string text;
    for (int i = 0; i < 300 && text.find("Spooled page 3") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (fs::exists(output)) text = Shell("pdftotext '" + output + "' - 2>/dev/null");
    }
    for (const char* line : {"Spooled page 1", "Spooled page 2", "Spooled page 3"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(Shell("pdfinfo '" + output + "' 2>/dev/null").find("Pages:           3"),
              std::string::npos);
}

// A document given up halfway (its context deleted before it ended) leaves no job behind.
TEST_F(SpoolerContextTest, AbandonedDocumentIsCancelled) {
    PrinterSelection selection;
    selection.name = queue;
    HDC dc = CreatePrinterDC(selection);
    ASSERT_TRUE(dc);
    ASSERT_TRUE(dc->StartDoc("Given up")) << dc->LastError();
    ASSERT_TRUE(dc->StartPage());
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(100, 100, "Never printed");
    dc.reset();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(Shell("lpstat -o " + queue + " 2>/dev/null"), "");
    if (fs::exists(output)) {
        EXPECT_EQ(Shell("pdftotext '" + output + "' - 2>/dev/null").find("Never printed"),
                  std::string::npos);
    }
}

TEST_F(SpoolerContextTest, LandscapeModeTurnsTheQueuesPage) {
    PrinterSelection selection;
    selection.name = queue;
    const HDC portrait = CreatePrinterDC(selection);
    selection.devMode.orientation = Orientation::Landscape;
    const HDC landscape = CreatePrinterDC(selection);
    ASSERT_TRUE(portrait);
    ASSERT_TRUE(landscape);
    EXPECT_EQ(landscape->PrnGetSize(), portrait->PrnGetSize().transposed());
    // The printable area is the driver's for the turned page.
    EXPECT_GT(landscape->GetDeviceCaps(HORZRES), landscape->GetDeviceCaps(VERTRES));
    EXPECT_GT(landscape->GetDeviceCaps(HORZRES), portrait->GetDeviceCaps(HORZRES));
}

}  // namespace
}  // namespace tp
