#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "printer/printer_selection.h"
#include "printers/printer_list.h"
#include "printers/system_profile_p.h"
#include "support/printer_test_env.h"

namespace tp {
namespace {

using testing::PrinterTestEnv;

std::vector<std::string> Names(const std::vector<PrinterEntry>& list) {
    std::vector<std::string> names;
    for (const PrinterEntry& p : list) names.push_back(p.name);
    return names;
}

TEST(PrinterList, VirtualPrintersAreReadFromPrintersIni) {
    struct Expected {
        std::string name;
        double resolution;
        double paperWidthMm;
        double paperHeightMm;
        double marginLeftMm;
        double marginTopMm;
        double marginRightMm;
        double marginBottomMm;
        std::string output;
        bool ready;
    };
    struct Case {
        const char* what;
        std::string ini;
        std::vector<Expected> printers;
    };
    const std::vector<Case> cases = {
        {"every key, with comments after the values",
         "; printers for the tests\n"
         "[Laser600]\n"
         "Resolution=600        ; pixels per inch\n"
         "PaperWidth=215.9      ; millimetres\n"
         "PaperHeight=279.4\n"
         "MarginLeft=4.2333\n"
         "MarginTop=5\n"
         "MarginRight=6.5\n"
         "MarginBottom=7\n"
         "Output=out/%n-%j.pdf  ; where\n"
         "Ready=1\n",
         {{"Laser600", 600, 215.9, 279.4, 4.2333, 5, 6.5, 7, "out/%n-%j.pdf", true}}},
        {"missing keys take the defaults; key names in any case; CR LF lines",
         "[Plain]\r\nresolution=300\r\nPAPERWIDTH=210\r\npaperheight = 297\r\n",
         {{"Plain", 300, 210, 297, 0, 0, 0, 0, "%n.pdf", true}}},
        {"Ready=0 is a printer that is not ready; several sections keep their order",
         "[Off]\nReady=0\n[On]\nReady=1\n[Blank]\nReady=\n",
         {{"Off", 600, 215.9, 279.4, 0, 0, 0, 0, "%n.pdf", false},
          {"On", 600, 215.9, 279.4, 0, 0, 0, 0, "%n.pdf", true},
          {"Blank", 600, 215.9, 279.4, 0, 0, 0, 0, "%n.pdf", false}}},
        {"unreadable or impossible figures fall back instead of making an unusable page",
         "[Odd]\nResolution=abc\nPaperWidth=-5\nPaperHeight=0\nMarginLeft=-3\nMarginTop=2\n"
         "MarginRight=300\n",
         {{"Odd", 600, 215.9, 279.4, 0, 2, 0, 0, "%n.pdf", true}}},
        {"a name given twice keeps its first section; [Options] is no printer",
         "[Twice]\nResolution=100\n[Options]\nBuiltIn=1\n[Twice]\nResolution=200\n",
         {{"Twice", 100, 215.9, 279.4, 0, 0, 0, 0, "%n.pdf", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterTestEnv env;
        env.WritePrinters(c.ini);
        const std::vector<PrinterEntry> list = EnumPrinters();
        ASSERT_EQ(list.size(), c.printers.size() + 1);
        for (std::size_t i = 0; i < c.printers.size(); ++i) {
            const Expected& want = c.printers[i];
            const PrinterEntry& got = list[i];
            EXPECT_EQ(got.name, want.name);
            EXPECT_EQ(got.kind, PrinterKind::Virtual);
            EXPECT_EQ(got.driver, "PDF");
            EXPECT_EQ(got.port, "virtual:" + want.name);
            EXPECT_DOUBLE_EQ(got.page.geometry.dpiX, want.resolution) << want.name;
            EXPECT_DOUBLE_EQ(got.page.geometry.paperWidthMm, want.paperWidthMm) << want.name;
            EXPECT_DOUBLE_EQ(got.page.geometry.paperHeightMm, want.paperHeightMm) << want.name;
            EXPECT_DOUBLE_EQ(got.page.geometry.marginLeftMm, want.marginLeftMm) << want.name;
            EXPECT_DOUBLE_EQ(got.page.geometry.marginTopMm, want.marginTopMm) << want.name;
            EXPECT_DOUBLE_EQ(got.page.geometry.marginRightMm, want.marginRightMm) << want.name;
            EXPECT_DOUBLE_EQ(got.page.geometry.marginBottomMm, want.marginBottomMm) << want.name;
            EXPECT_EQ(got.page.output, want.output) << want.name;
            EXPECT_EQ(got.page.ready, want.ready) << want.name;
        }
        EXPECT_EQ(list.back().name, kBuiltInPrinter);
    }
}

// Figures no paper or printer has are refused with a message naming the file, printer and key,
// before any of them reaches a pixel figure it would overflow; exponents are read, so 1e9 is a
// billion millimetres, not one.
TEST(PrinterList, FiguresOutOfRangeAreRefusedByName) {
    struct Case {
        const char* line;
        double resolution, paperWidthMm, paperHeightMm, marginLeftMm;
        const char* message;  // "" when the figure is taken
    };
    const Case cases[] = {
        {"PaperWidth=1000000000", 600, 215.9, 279.4, 0,
         "[Big] PaperWidth=1000000000 is out of range (1 to 5000); 215.9 is used"},
        {"MarginLeft=127000000", 600, 215.9, 279.4, 0,
         "[Big] MarginLeft=127000000 is out of range"},
        {"Resolution=99999999999999999999", 600, 215.9, 279.4, 0,
         "Resolution=99999999999999999999 is out of range (50 to 9600)"},
        {"PaperHeight=2000000000", 600, 215.9, 279.4, 0, "PaperHeight=2000000000 is out of range"},
        {"PaperWidth=1e9", 600, 215.9, 279.4, 0, "PaperWidth=1e9 is out of range"},
        {"PaperWidth=1e999", 600, 215.9, 279.4, 0, "PaperWidth=1e999 is out of range"},
        {"Resolution=nan", 600, 215.9, 279.4, 0, "Resolution=nan is not a number"},
        {"Resolution=0x258", 600, 215.9, 279.4, 0, "Resolution=0x258 is not a number"},
        {"PaperWidth=2.1e2", 600, 210, 279.4, 0, ""},
        {"Resolution=+1200", 1200, 215.9, 279.4, 0, ""},
        {"MarginLeft=.5E1", 600, 215.9, 279.4, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PrinterTestEnv env;
        env.WritePrinters(std::string("[Big]\n") + c.line + "\n");
        ::testing::internal::CaptureStderr();
        const std::optional<PrinterEntry> big = FindPrinter("Big");
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(big.has_value());
        EXPECT_DOUBLE_EQ(big->page.geometry.dpiX, c.resolution);
        EXPECT_DOUBLE_EQ(big->page.geometry.paperWidthMm, c.paperWidthMm);
        EXPECT_DOUBLE_EQ(big->page.geometry.paperHeightMm, c.paperHeightMm);
        EXPECT_DOUBLE_EQ(big->page.geometry.marginLeftMm, c.marginLeftMm);
        if (*c.message) {
            EXPECT_NE(said.find(env.PrintersFile()), std::string::npos) << said;
            EXPECT_NE(said.find(c.message), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

// A figure that is refused is pointed at as editors point at a place: the file, the line and
// the column its value begins at, in characters.
TEST(PrinterList, ARefusedFigureIsNamedByFileLineAndColumn) {
    struct Case {
        const char* what;
        std::string text;
        std::string place;  // ":line:column: " after the file's path
    };
    const Case cases[] = {
        {"first line of a section", "[Big]\nResolution=abc\n", ":2:12: [Big] Resolution=abc"},
        {"blanks, a comment and CR LF lines",
         "; printers\r\n[Big]\r\n\r\n  PaperWidth =  1e9 ; typo\r\n",
         ":4:17: [Big] PaperWidth=1e9"},
        {"a letter of two bytes before the value", "[Big]\nMarginTop=\xC3\xA9\n",
         ":2:11: [Big] MarginTop=\xC3\xA9 is not a number"},
        {"the second section", "[A]\nReady=1\n[Big]\nMarginLeft=-3\n",
         ":4:12: [Big] MarginLeft=-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterTestEnv env;
        env.WritePrinters(c.text);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(FindPrinter("Big").has_value());
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("tagprint: " + env.PrintersFile() + c.place), std::string::npos)
            << said;
    }
}

TEST(PrinterList, BuiltInPrinterIsLastAndCanBeRemoved) {
    PrinterTestEnv env;
    env.WritePrinters("[A]\n[B]\n");
    EXPECT_EQ(Names(EnumPrinters()), (std::vector<std::string>{"A", "B", "PDF"}));

    env.WritePrinters("[A]\n[Options]\nBuiltIn=0\n[B]\n");
    EXPECT_EQ(Names(EnumPrinters()), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(FindPrinter("PDF"));

    // A virtual printer named like the built-in one comes first in the list and so is kept.
    env.WritePrinters("[PDF]\nResolution=72\n");
    const std::vector<PrinterEntry> list = EnumPrinters();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, PrinterKind::Virtual);
    EXPECT_DOUBLE_EQ(list[0].page.geometry.dpiX, 72);
}

TEST(PrinterList, BuiltInPrinterAloneIsTheDefaultAndFollowsTheLocalePaper) {
    struct Case {
        const char* lcAll;
        const char* lcPaper;
        const char* lang;
        bool letter;
    };
    const std::vector<Case> cases = {
        {"", "en_US.UTF-8", "de_DE.UTF-8", true},
        {"", "fr_CA.UTF-8", "", true},
        {"", "de_DE.UTF-8", "en_US.UTF-8", false},
        {"en_US.UTF-8", "de_DE.UTF-8", "", true},
        {"", "", "en_GB.UTF-8", false},
        {"", "", "C.UTF-8", false},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll) + "|" + c.lcPaper + "|" + c.lang);
        PrinterTestEnv env;  // no printers.ini, no spooler
        env.env().Set("LC_ALL", c.lcAll);
        env.env().Set("LC_PAPER", c.lcPaper);
        env.env().Set("LANG", c.lang);
        const std::vector<PrinterEntry> list = EnumPrinters();
        ASSERT_EQ(list.size(), 1u);
        const PrinterEntry& pdf = list[0];
        EXPECT_EQ(pdf.name, "PDF");
        EXPECT_EQ(pdf.kind, PrinterKind::BuiltIn);
        EXPECT_EQ(pdf.driver, "PDF");
        EXPECT_EQ(pdf.port, "PDF:");
        EXPECT_DOUBLE_EQ(pdf.page.geometry.dpiX, 600);
        EXPECT_DOUBLE_EQ(pdf.page.geometry.paperWidthMm, c.letter ? 215.9 : 210);
        EXPECT_DOUBLE_EQ(pdf.page.geometry.paperHeightMm, c.letter ? 279.4 : 297);
        EXPECT_NEAR(pdf.page.geometry.marginLeftMm, 25.4 / 6, 1e-9);
        EXPECT_NEAR(pdf.page.geometry.marginBottomMm, 25.4 / 6, 1e-9);
        EXPECT_EQ(pdf.page.output, "%n.pdf");
        EXPECT_TRUE(pdf.page.ready);

        EXPECT_EQ(SpoolerDefaultPrinter(), "");
        EXPECT_EQ(GetProfString("windows", "device"), "PDF,PDF,PDF:");
        EXPECT_EQ(PrnGetName(), "PDF");
        EXPECT_TRUE(IsPrinter());
    }
}

TEST(PrinterList, NoDriverOrPortHoldsAComma) {
    PrinterTestEnv env;
    env.WritePrinters("[Left,Right]\n[Plain]\n");
    const std::vector<PrinterEntry> list = EnumPrinters();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "Left,Right");
    for (const PrinterEntry& p : list) {
        EXPECT_EQ(p.driver.find(','), std::string::npos) << p.name;
        EXPECT_EQ(p.port.find(','), std::string::npos) << p.name;
    }
    EXPECT_EQ(list[0].port, "virtual:LeftRight");
}

// The list is kept between calls, yet a changed printers.ini shows at once, even when it is
// rewritten within the file system's time-stamp granularity with a text of the same length.
TEST(PrinterList, ChangedPrintersIniShowsAtOnce) {
    PrinterTestEnv env;
    env.WritePrinters("[AAAA]\nReady=1\n");
    EXPECT_EQ(Names(EnumPrinters()), (std::vector<std::string>{"AAAA", "PDF"}));
    EXPECT_TRUE(FindPrinter("AAAA")->page.ready);
    env.WritePrinters("[BBBB]\nReady=0\n");
    EXPECT_EQ(Names(EnumPrinters()), (std::vector<std::string>{"BBBB", "PDF"}));
    EXPECT_FALSE(FindPrinter("BBBB")->page.ready);
    std::filesystem::remove(env.PrintersFile());
    EXPECT_EQ(Names(EnumPrinters()), (std::vector<std::string>{"PDF"}));
}

// A printers.ini that is there and cannot be read is said, with its reason, once: its printers
// once vanished from the list without a word.
TEST(PrinterList, AnUnreadablePrintersIniIsSaidOnce) {
    PrinterTestEnv env;
    std::filesystem::create_directory(env.PrintersFile());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Names(EnumPrinters()), (std::vector<std::string>{"PDF"}));
    EXPECT_EQ(Names(EnumPrinters()), (std::vector<std::string>{"PDF"}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "tagprint: cannot read " + env.PrintersFile() +
                  ": Is a directory; the virtual printers it defines are left out\n");
    const std::optional<Failure> unreadable = VirtualPrintersUnreadable();
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->error, EISDIR);
    std::filesystem::remove(env.PrintersFile());
    EXPECT_FALSE(VirtualPrintersUnreadable()) << "a missing file is no failure";
}

TEST(PrinterList, PrintersIniDefaultsToTheSystemDirectory) {
    PrinterTestEnv env;
    env.env().Unset("TAGPRINT_PRINTERS");
    EXPECT_EQ(VirtualPrintersFile(), env.SysDir() + "/printers.ini");
    PrinterTestEnv::Write(env.SysDir() + "/printers.ini", "[InSysDir]\n");
    EXPECT_TRUE(FindPrinter("InSysDir"));
    EXPECT_FALSE(FindPrinter("insysdir"));  // names compare exactly
}

TEST(PrinterList, StateReasonsThatStopPrinting) {
    struct Case {
        const char* reasons;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"none", true},
        {"offline-report", true},
        {"toner-low-warning, cups-insecure-filter-warning", true},
        {"media-empty-error", false},
        {"paused", false},
        {"toner-low-warning,media-jam", false},
        {"none,marker-supply-low-report", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StateReasonsAllowPrinting(c.reasons), c.ok) << c.reasons;
    }
}

TEST(PrinterList, NoSpoolerListensThenOnlyOwnPrintersAndNoSpoolerDefault) {
    PrinterTestEnv env;
    EXPECT_EQ(SpoolerDefaultPrinter(), "");
    EXPECT_FALSE(SpoolerQueueReady("AnyQueue"));
    EXPECT_FALSE(SpoolerQueueReady(""));
}

// ---- output paths of virtual printers ----

TEST(VirtualOutput, DocumentNameAndJobNumber) {
    PrinterTestEnv env;
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        std::string pattern;
        std::string document;
        std::string expected;  // relative to the current directory unless absolute
    };
    const std::vector<Case> cases = {
        {"%n.pdf", "Report", "Report.pdf"},
        {"", "Report", "Report.pdf"},
        {"out/%n-%j.pdf", "Sales", "out/Sales-1.pdf"},
        {"%n.pdf", "../../etc/passwd", ".._.._etc_passwd.pdf"},
        {"dir/%n/x.pdf", "..", "dir/__/x.pdf"},
        {"dir/%n/x.pdf", ".", "dir/_/x.pdf"},
        {"%n.pdf", "", "_.pdf"},
        {"%n.pdf", std::string("a\0b", 3), "a_b.pdf"},
        {"%n.pdf", "%j", "%j.pdf"},  // a document name is never expanded again
        {"100%%-%n.pdf", "x", "100%-x.pdf"},
        {"%x-%n.pdf", "y", "%x-y.pdf"},
        {env.Root() + "/abs/%n.pdf", "z", env.Root() + "/abs/z.pdf"},
    };
    for (const Case& c : cases) {
        const std::string want = c.expected[0] == '/' ? c.expected : cwd + "/" + c.expected;
        EXPECT_EQ(VirtualOutputPath(c.pattern, c.document), want) << c.pattern;
    }
    // The output's directory is made when missing.
    EXPECT_TRUE(std::filesystem::is_directory(cwd + "/out"));
    EXPECT_TRUE(std::filesystem::is_directory(cwd + "/dir/__"));
    EXPECT_TRUE(std::filesystem::is_directory(env.Root() + "/abs"));
}

TEST(VirtualOutput, JobNumberIsTheSmallestFree) {
    PrinterTestEnv env;
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::create_directories("out");
    PrinterTestEnv::Write("out/Doc-1.pdf", "x");
    PrinterTestEnv::Write("out/Doc-2.pdf", "x");
    PrinterTestEnv::Write("out/Doc-4.pdf", "x");
    EXPECT_EQ(VirtualOutputPath("out/%n-%j.pdf", "Doc"), cwd + "/out/Doc-3.pdf");
    PrinterTestEnv::Write("out/Doc-3.pdf", "x");
    EXPECT_EQ(VirtualOutputPath("out/%n-%j.pdf", "Doc"), cwd + "/out/Doc-5.pdf");
    // A dangling link is taken too: output is never written through it.
    std::filesystem::create_symlink(env.Root() + "/elsewhere.pdf", "out/Doc-5.pdf");
    EXPECT_EQ(VirtualOutputPath("out/%n-%j.pdf", "Doc"), cwd + "/out/Doc-6.pdf");
    // Without %j an existing file is simply the path (the new document replaces it).
    EXPECT_EQ(VirtualOutputPath("out/%n-1.pdf", "Doc"), cwd + "/out/Doc-1.pdf");
}

}  // namespace
}  // namespace tp
