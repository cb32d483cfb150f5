#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "plaintext/plain_text.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "support/printer_test_env.h"

namespace tp {
namespace {

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

bool HavePdfToText() {
    return std::system("command -v pdftotext >/dev/null 2>&1") == 0;
}

// A private environment with one virtual printer, A4 at 300 pixels per inch, writing
// out/<document>.pdf, the default printer of the test.
class PlainTextJob : public ::testing::Test {
  protected:
    void SetUp() override {
        env.WritePrinters(
            "[Virt300]\nResolution=300\nPaperWidth=210\nPaperHeight=297\nMarginLeft=5\n"
            "MarginTop=5\nMarginRight=5\nMarginBottom=5\nOutput=out/%n.pdf\nReady=1\n");
        std::filesystem::create_directories(env.WorkDir() + "/out");
        printer = std::make_unique<ProgramPrinter>("Virt300");
    }
    void TearDown() override { printer.reset(); }

    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = env.WorkDir() + "/" + name;
        testing::PrinterTestEnv::Write(path, text);
        return path;
    }

    testing::PrinterTestEnv env;
    std::unique_ptr<ProgramPrinter> printer;
};

TEST_F(PlainTextJob, TextsPrintIntoOneDocumentEachWithItsPages) {
    std::string longer;
    for (int i = 1; i <= 100; ++i) longer += "line " + std::to_string(i) + "\n";
    const std::string a = Write("long.txt", longer);
    const std::string b = Write("short.c", "#include <stdio.h>\n<end>\nafter the end\n");
    auto job = TPlainText::New({{.path = a}, {.path = b}});
    ASSERT_TRUE(job->Activate()) << job->cFailure;
    EXPECT_EQ(job->cTitle, "long");
    EXPECT_EQ(job->aPages, (std::vector<int>{2, 1}));
    EXPECT_EQ(job->nSheets, 3);
    EXPECT_EQ(job->cPrinterUsed, "Virt300");
    const std::string pdf = env.WorkDir() + "/out/long.pdf";
    EXPECT_EQ(std::filesystem::absolute(job->cOutput), std::filesystem::absolute(pdf));
    if (!HavePdfToText()) GTEST_SKIP() << "poppler-utils missing";
    const std::string text = Shell("pdftotext -layout '" + pdf + "' -");
    for (const char* expected : {"Page 1 of 2", "Page 2 of 2", "Page 1 of 1", "line 100",
                                 "#include <stdio.h>", "<end>", "after the end"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

TEST_F(PlainTextJob, ATextThatCannotBePrintedStopsTheJobBeforeItPrints) {
    const std::string good = Write("good.txt", "fine\n");
    const std::string binary = Write("tool", std::string("\x7F"
                                                         "ELF\0\0\0\1",
                                                         8));
    struct Case {
        const char* why;
        std::vector<PlainTextInput> inputs;
        std::string named;
    } cases[] = {
        {"a file that is not there",
         {{.path = good}, {.path = env.WorkDir() + "/gone.txt"}},
         "gone.txt"},
        {"a file of NUL bytes is no text", {{.path = good}, {.path = binary}}, "NUL byte"},
        {"a directory", {{.path = env.WorkDir()}}, env.WorkDir()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto job = TPlainText::New(c.inputs, {}, "stopped");
        EXPECT_FALSE(job->Activate());
        EXPECT_NE(job->cFailure.find(c.named), std::string::npos) << job->cFailure;
        EXPECT_FALSE(std::filesystem::exists(env.WorkDir() + "/out/stopped.pdf"));
        EXPECT_EQ(job->nSheets, 0);
    }
    // Its encoding given, the file of NUL bytes is read as that encoding says.
    PlainTextSettings utf16;
    utf16.encoding = "UTF-16LE";
    auto job = TPlainText::New({{.path = binary}}, utf16);
    EXPECT_TRUE(job->Activate()) << job->cFailure;
}

TEST_F(PlainTextJob, SettingsProblemsAreNamed) {
    struct Case {
        PlainTextSettings settings;
        std::string problem;  // a word of it; empty: none
    } cases[] = {
        {{}, ""},
        {{.fontSize = 1}, "font size"},
        {{.fontSize = 9, .charsPerLine = 80}, "either"},
        {{.charsPerLine = 5}, "characters"},
        {{.tabSize = 0}, "tabs"},
        {{.columns = 9}, "columns"},
        {{.nUp = 3}, "2 or 4"},
        {{.encoding = "KLINGON-8"}, "KLINGON-8"},
        {{.highlight = "no-such-language"}, "no-such-language"},
        {{.highlight = ""}, ""},
        {{.face = "No Such Typeface"}, "No Such Typeface"},
        {{.face = "Courier New"}, ""},  // the system's name for Liberation Mono
        {{.face = "DejaVu Sans Mono"}, ""},
    };
    for (const auto& c : cases) {
        const std::string problem = TPlainText::SettingsProblem(c.settings);
        SCOPED_TRACE(problem);
        if (c.problem.empty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos);
        }
    }
}

TEST_F(PlainTextJob, AnApplicationsOwnPrinterKeepsItsDocument) {
    auto own = TPrinter::New("Own", false, false);
    ASSERT_TRUE(own->hDC);
    auto job = TPlainText::New({{.text = "one\ftwo\n", .name = "given"}});
    job->oOutput = own;
    ASSERT_TRUE(job->Activate()) << job->cFailure;
    EXPECT_EQ(job->aPages, (std::vector<int>{2}));
    EXPECT_EQ(own->nPage, 2);
    // The document is the application's to end: nothing is written before it does.
    EXPECT_TRUE(own->hDC);
    EXPECT_FALSE(std::filesystem::exists(env.WorkDir() + "/out/Own.pdf"));
    own->End();
    EXPECT_TRUE(std::filesystem::exists(env.WorkDir() + "/out/Own.pdf"));
}

TEST_F(PlainTextJob, APreviewHandsItsPagesToThePreviewWindow) {
    std::shared_ptr<TPrinter> shown;
    SetPreviewHandler([&shown](std::shared_ptr<TPrinter> device) { shown = device; });
    PlainTextSettings twoUp;
    twoUp.nUp = 2;
    auto job = TPlainText::New({{.text = "a\fb\fc\n"}}, twoUp, "Preview", true);
    ASSERT_TRUE(job->Activate()) << job->cFailure;
    ASSERT_TRUE(shown);
    EXPECT_EQ(job->aPages, (std::vector<int>{3}));
    EXPECT_EQ(job->nSheets, 2);
    ASSERT_TRUE(shown->aMeta);
    EXPECT_EQ(shown->aMeta->size(), 2u);
    // Two pages side by side: the sheet is landscape.
    EXPECT_EQ(shown->GetOrientation(), 2);
    shown->End();
    SetPreviewHandler({});
}

}  // namespace
}  // namespace tp
