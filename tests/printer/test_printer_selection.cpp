#include <gtest/gtest.h>

#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "device/dc.h"
#include "kit/kit.h"
#include "printer/print_dialogs_p.h"
#include "printer/printer_selection.h"
#include "printers/printer_list.h"
#include "printers/system_profile_p.h"
#include "support/printer_test_env.h"

namespace tp {
namespace {

using testing::PrinterTestEnv;

const char* kTwoPrinters =
    "[Laser]\nResolution=300\nPaperWidth=210\nPaperHeight=297\nOutput=out/%n-%j.pdf\n"
    "[Ink]\nResolution=150\nReady=0\n";

TEST(PrinterSelection, FilledFromTheSystemProfilesDefaultPrinter) {
    struct Case {
        const char* what;
        std::string device;  // the profile's "windows" / "device" entry; empty: none written
        std::string name;
        std::string driver;
        std::string port;
    };
    const std::vector<Case> cases = {
        {"the named printer", "Ink,PDF,virtual:Ink", "Ink", "PDF", "virtual:Ink"},
        {"driver and port come from the list, not the entry", "Ink,Other,lpt1:", "Ink", "PDF",
         "virtual:Ink"},
        {"a name alone", "Ink", "Ink", "PDF", "virtual:Ink"},
        {"a printer that is gone: the first of the list", "Gone,PDF,virtual:Gone", "Laser", "PDF",
         "virtual:Laser"},
        {"no entry: the first of the list", "", "Laser", "PDF", "virtual:Laser"},
        {"the built-in printer", "PDF,PDF,PDF:", "PDF", "PDF", "PDF:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterTestEnv env;
        env.WritePrinters(kTwoPrinters);
        if (!c.device.empty()) env.WriteDefaultPrinter(c.device);
        EXPECT_TRUE(HasSelection());
        EXPECT_EQ(PrnGetName(), c.name);
        EXPECT_EQ(PrnGetDrive(), c.driver);
        EXPECT_EQ(PrnGetPort(), c.port);
    }
}

TEST(PrinterSelection, NamesWithCommasSurviveTheProfileEntry) {
    PrinterTestEnv env;
    env.WritePrinters("[Floor 2, east]\n[Other]\n");
    env.WriteDefaultPrinter("Floor 2, east,PDF,virtual:Floor 2 east");
    EXPECT_EQ(PrnGetName(), "Floor 2, east");
}

TEST(PrinterSelection, KeptUntilPrinterInitThenReadAgain) {
    PrinterTestEnv env;
    env.WritePrinters(kTwoPrinters);
    env.WriteDefaultPrinter("Laser,PDF,virtual:Laser");
    EXPECT_EQ(PrnGetName(), "Laser");
    PrnLandscape();

    env.WriteDefaultPrinter("Ink,PDF,virtual:Ink");
    EXPECT_EQ(PrnGetName(), "Laser");  // the selection is kept ...
    EXPECT_EQ(PrnGetOrientation(), 2);

    PrinterInit();  // ... until it is discarded, with its device mode
    EXPECT_EQ(PrnGetName(), "Ink");
    EXPECT_EQ(PrnGetOrientation(), 1);
}

// A printer chosen for a run or a job is this program's default in memory only: the system
// profile keeps tagprint's default printer through it, so a run killed at any moment, or a second
// run beside it, finds the profile as it was.
TEST(PrinterSelection, ProgramPrinterNeverWritesTheProfile) {
    PrinterTestEnv env;
    env.WritePrinters(kTwoPrinters);
    env.WriteDefaultPrinter("Laser,PDF,virtual:Laser");
    const std::string profile = env.SysDir() + "/win.ini";
    const auto before = std::filesystem::last_write_time(profile);
    EXPECT_TRUE(IsPrinter());  // Laser is ready, Ink is not
    {
        ProgramPrinter run("Ink");
        EXPECT_EQ(PrnGetName(), "Ink");
        EXPECT_FALSE(IsPrinter());
        {
            ProgramPrinter job("Laser");
            EXPECT_EQ(PrnGetName(), "Laser");
            PrinterInit();  // re-reading the default comes back to the program's choice
            EXPECT_EQ(PrnGetName(), "Laser");
        }
        EXPECT_EQ(PrnGetName(), "Ink");
        ProgramPrinter none("");  // no choice: nothing changes
        EXPECT_EQ(PrnGetName(), "Ink");
        EXPECT_EQ(GetProfString("windows", "device"), "Laser,PDF,virtual:Laser");
    }
    EXPECT_EQ(PrnGetName(), "Laser");
    EXPECT_EQ(std::filesystem::last_write_time(profile), before);
}

// The device mode and output file a program sets once are where every selection starts, for
// the default printer and for a printer chosen by its model alike.
TEST(PrinterSelection, StartsFromTheProgramsDefaults) {
    PrinterTestEnv env;
    env.WritePrinters(kTwoPrinters);
    SelectionDefaults defaults;
    defaults.devMode.copies = 2;
    defaults.devMode.orientation = Orientation::Landscape;
    defaults.outputFile = env.WorkDir() + "/x.pdf";
    SetSelectionDefaults(defaults);
    EXPECT_EQ(CurrentSelection().devMode.copies, 2);
    EXPECT_EQ(PrnGetOrientation(), 2);
    EXPECT_EQ(CurrentSelection().outputFile, defaults.outputFile);
    PrnPortrait();
    PrinterInit();
    EXPECT_EQ(PrnGetOrientation(), 2);

    // A document on the printer goes to the output file, not to the printer's own output.
    HDC dc = GetPrintDefault();
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(dc->StartDoc("doc"));
    ASSERT_TRUE(dc->StartPage());
    dc->EndPage();
    ASSERT_TRUE(dc->EndDoc());
    EXPECT_EQ(dc->OutputDescription(), defaults.outputFile);
    EXPECT_TRUE(std::filesystem::exists(defaults.outputFile));
    EXPECT_FALSE(std::filesystem::exists(env.WorkDir() + "/out"));

    SetSelectionDefaults({});
    EXPECT_EQ(CurrentSelection().devMode.copies, 1);
    EXPECT_EQ(CurrentSelection().outputFile, "");
}

TEST(PrinterSelection, PageRangesAsPeopleWriteThem) {
    struct Case {
        const char* text;
        std::optional<std::vector<std::pair<int, int>>> ranges;
    };
    const int end = 1000000;
    const std::vector<Case> cases = {
        {"3", {{{3, 3}}}},
        {"2-5,9", {{{2, 5}, {9, 9}}}},
        {"7-", {{{7, end}}}},
        {"1-1,4-6,10-", {{{1, 1}, {4, 6}, {10, end}}}},
        {"", std::nullopt},
        {"0", std::nullopt},
        {"5-2", std::nullopt},
        {"-3", std::nullopt},
        {"2,,3", std::nullopt},
        {"2-5,", std::nullopt},
        {"1 - 3", std::nullopt},
        {"x", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = ParsePageRanges(c.text);
        ASSERT_EQ(parsed.has_value(), c.ranges.has_value());
        if (!parsed) continue;
        std::vector<std::pair<int, int>> got;
        for (const PageRange& r : *parsed) got.emplace_back(r.from, r.to);
        EXPECT_EQ(got, *c.ranges);
    }
    const auto pages = *ParsePageRanges("2-3,9");
    std::vector<int> selected;
    for (int page = 1; page <= 10; ++page)
        if (PageSelected(pages, page)) selected.push_back(page);
    EXPECT_EQ(selected, (std::vector<int>{2, 3, 9}));
    EXPECT_TRUE(PageSelected({}, 123));
}

TEST(PrinterSelection, PaperByNameOrSize) {
    struct Case {
        const char* text;
        bool taken;
        int size, width, length;
    };
    const std::vector<Case> cases = {
        {"A4", true, 9, 0, 0},
        {"letter", true, 1, 0, 0},
        {"LEGAL", true, 5, 0, 0},
        {"210x297mm", true, 256, 2100, 2970},
        {"101.6X152.4mm", true, 256, 1016, 1524},
        {"210x297", false, 0, 0, 0},
        {"0x297mm", false, 0, 0, 0},
        {"210x99999mm", false, 0, 0, 0},
        {"1.2.3x297mm", false, 0, 0, 0},
        {"A5", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DeviceMode mode;
        EXPECT_EQ(SetPaper(mode, c.text), c.taken);
        EXPECT_EQ(mode.paperSize, c.size);
        EXPECT_EQ(mode.paperWidth, c.width);
        EXPECT_EQ(mode.paperLength, c.length);
    }
}

// The printer's context leaves out the pages a selection does not name; a document none of whose
// pages is named writes no file at all.
TEST(PrinterSelection, PagesLeftOutByTheContext) {
    if (std::system("command -v pdfinfo > /dev/null 2>&1") != 0) GTEST_SKIP() << "no pdfinfo";
    PrinterTestEnv env;
    env.WritePrinters(kTwoPrinters);
    struct Case {
        const char* pages;
        int printed;  // 0: no file
    };
    for (const Case& c : {Case{"2-3", 2}, Case{"1,4-", 2}, Case{"9", 0}, Case{"1-", 4}}) {
        SCOPED_TRACE(c.pages);
        SelectionDefaults defaults;
        defaults.devMode.pages = *ParsePageRanges(c.pages);
        defaults.outputFile = env.WorkDir() + "/selected.pdf";
        std::filesystem::remove(defaults.outputFile);
        SetSelectionDefaults(defaults);
        HDC dc = GetPrintDefault();
        ASSERT_NE(dc, nullptr);
        ASSERT_TRUE(dc->StartDoc("doc"));
        for (int page = 1; page <= 4; ++page) {
            ASSERT_TRUE(dc->StartPage());
            EXPECT_EQ(dc->surface() != nullptr, PageSelected(defaults.devMode.pages, page));
            dc->TextOut(100, 100, "page " + std::to_string(page));
            dc->EndPage();
        }
        EXPECT_TRUE(dc->EndDoc());
        SetSelectionDefaults({});
        if (c.printed == 0) {
            EXPECT_FALSE(std::filesystem::exists(defaults.outputFile));
            EXPECT_EQ(dc->OutputDescription(), "");
            continue;
        }
        const std::string info = "pdfinfo '" + defaults.outputFile + "' | grep -q '^Pages: *" +
                                 std::to_string(c.printed) + "$'";
        EXPECT_EQ(std::system(info.c_str()), 0);
    }
}

TEST(PrinterSelection, NoPrinterAtAll) {
    PrinterTestEnv env;
    env.WritePrinters("[Options]\nBuiltIn=0\n");
    EXPECT_TRUE(EnumPrinters().empty());
    EXPECT_FALSE(HasSelection());
    EXPECT_EQ(PrnGetName(), "");
    EXPECT_EQ(GetPrintDefault(), nullptr);
    EXPECT_FALSE(IsPrinter());

    PushAnswer(Answer::Ok);
    EXPECT_EQ(GetPrintDC(nullptr, false, std::nullopt), nullptr);
    EXPECT_NE(ComDlgXErr(), 0);

    EXPECT_FALSE(PrinterSetup(nullptr));
    EXPECT_NE(ComDlgXErr(), 0);
}

TEST(PrinterSelection, DeviceModeSetters) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void(const DeviceMode&)> check;
    };
    const std::vector<Case> cases = {
        {"landscape and back",
         [] {
             PrnLandscape();
             EXPECT_EQ(PrnGetOrientation(), 2);
             PrnPortrait();
         },
         [](const DeviceMode& m) { EXPECT_EQ(m.orientation, Orientation::Portrait); }},
        {"copies", [] { PrnSetCopies(3); }, [](const DeviceMode& m) { EXPECT_EQ(m.copies, 3); }},
        {"no copies is refused", [] { PrnSetCopies(0); },
         [](const DeviceMode& m) { EXPECT_EQ(m.copies, 1); }},
        {"user paper size", [] { PrnSetSize(1480, 2100); },
         [](const DeviceMode& m) {
             EXPECT_EQ(m.paperSize, 256);
             EXPECT_EQ(m.paperWidth, 1480);
             EXPECT_EQ(m.paperLength, 2100);
         }},
        {"a paper of no size is refused", [] { PrnSetSize(0, 2100); },
         [](const DeviceMode& m) { EXPECT_EQ(m.paperSize, 0); }},
        {"paper by number", [] { PrnSetPage(9); },
         [](const DeviceMode& m) { EXPECT_EQ(m.paperSize, 9); }},
        {"paper bin", [] { PrnBinSource(4); },
         [](const DeviceMode& m) { EXPECT_EQ(m.defaultSource, 4); }},
        {"draft", [] { DraftMode(true); },
         [](const DeviceMode& m) { EXPECT_EQ(m.printQuality, -1); }},
        {"high quality", [] { DraftMode(false); },
         [](const DeviceMode& m) { EXPECT_EQ(m.printQuality, -4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterTestEnv env;
        env.WritePrinters(kTwoPrinters);
        c.change();
        c.check(CurrentSelection().devMode);
        EXPECT_EQ(PrnGetName(), "Laser");  // the printer stays
    }
}

TEST(PrintDialog, CancelledGivesNoContextAndNoError) {
    for (Answer cancel : {Answer::Cancel, Answer::No}) {
        PrinterTestEnv env;
        env.WritePrinters(kTwoPrinters);
        PushAnswer(cancel);
        EXPECT_EQ(GetPrintDC(nullptr, true, PageRange{2, 3}), nullptr);
        EXPECT_EQ(ComDlgXErr(), 0);
        EXPECT_EQ(PrnGetName(), "Laser");
    }
}

TEST(PrintDialog, AcceptedGivesAContextForTheSelectionAndRemembersTheRange) {
    PrinterTestEnv env;
    env.WritePrinters(kTwoPrinters);
    env.WriteDefaultPrinter("Laser,PDF,virtual:Laser");

    PushAnswer(Answer::Ok);
    HDC dc = GetPrintDC(nullptr, false, PageRange{2, 5});
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(ComDlgXErr(), 0);
    EXPECT_DOUBLE_EQ(dc->GetDeviceCaps(LOGPIXELSX), 300);
    ASSERT_TRUE(PrnGetPagNums());
    EXPECT_EQ(PrnGetPagNums()->from, 2);
    EXPECT_EQ(PrnGetPagNums()->to, 5);

    // Closed on all pages (no answer queued is OK): no page range any more.
    EXPECT_NE(GetPrintDC(nullptr, false, std::nullopt), nullptr);
    EXPECT_FALSE(PrnGetPagNums());

    // A cancelled dialog leaves the remembered range alone.
    PushAnswer(Answer::Ok);
    ASSERT_NE(GetPrintDC(nullptr, false, PageRange{7, 7}), nullptr);
    PushAnswer(Answer::Cancel);
    EXPECT_EQ(GetPrintDC(nullptr, false, std::nullopt), nullptr);
    ASSERT_TRUE(PrnGetPagNums());
    EXPECT_EQ(PrnGetPagNums()->from, 7);
}

TEST(PrintDialog, DefaultContextIsForTheSelection) {
    PrinterTestEnv env;
    env.WritePrinters(kTwoPrinters);
    env.WriteDefaultPrinter("Ink,PDF,virtual:Ink");
    HDC dc = GetPrintDefault();
    ASSERT_NE(dc, nullptr);
    EXPECT_DOUBLE_EQ(dc->GetDeviceCaps(LOGPIXELSY), 150);
}

TEST(PrintDialog, OpensOnTheSelectionWithTheRangeAsked) {
    PrinterTestEnv env;
    env.WritePrinters(kTwoPrinters);
    env.WriteDefaultPrinter("Ink,PDF,virtual:Ink");
    PrnSetCopies(2);
    const std::vector<PrinterEntry> list = EnumPrinters();

    struct Case {
        bool offerSelection;
        std::optional<PageRange> preselect;
        RangeChoice range;
        const char* checked;
    };
    const std::vector<Case> cases = {
        {false, std::nullopt, RangeChoice::All, "rangeAll"},
        {true, std::nullopt, RangeChoice::Selection, "rangeSelection"},
        {false, PageRange{3, 4}, RangeChoice::Pages, "rangePages"},
        {true, PageRange{3, 4}, RangeChoice::Pages, "rangePages"},
    };
    for (const Case& c : cases) {
        const PrintDialogState initial =
            InitialPrintState(list, CurrentSelection(), c.offerSelection, c.preselect);
        EXPECT_EQ(initial.printerIndex, 1);
        EXPECT_EQ(initial.range, c.range);
        EXPECT_EQ(initial.copies, 2);

        PrintDialog dialog(nullptr, initial);
        EXPECT_EQ(dialog.findChild<QComboBox*>("printer")->currentText(), "Ink");
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(c.checked)->isChecked()) << c.checked;
        EXPECT_EQ(dialog.findChild<QRadioButton*>("rangeSelection")->isEnabled(), c.offerSelection);
        // OK on the dialog as it opened gives what a scripted OK gives.
        const PrintDialogState s = dialog.state();
        EXPECT_EQ(s.range, initial.range);
        EXPECT_EQ(s.printerIndex, initial.printerIndex);
        EXPECT_EQ(s.copies, 2);
        if (c.preselect) {
            EXPECT_EQ(s.pages.to, 4);
        }
    }
}

TEST(PrintDialog, ChoicesComeBackAsTheState) {
    PrinterTestEnv env;
    env.WritePrinters(kTwoPrinters);
    const PrintDialogState initial =
        InitialPrintState(EnumPrinters(), CurrentSelection(), false, std::nullopt);
    PrintDialog dialog(nullptr, initial);
    dialog.findChild<QComboBox*>("printer")->setCurrentIndex(2);
    dialog.findChild<QSpinBox*>("pageFrom")->setValue(9);  // typing a page chooses pages
    dialog.findChild<QSpinBox*>("pageTo")->setValue(4);    // backwards means the same pages
    dialog.findChild<QSpinBox*>("copies")->setValue(5);
    const PrintDialogState s = dialog.state();
    EXPECT_EQ(s.printers[s.printerIndex].name, "PDF");
    EXPECT_EQ(s.range, RangeChoice::Pages);
    EXPECT_EQ(s.pages.from, 4);
    EXPECT_EQ(s.pages.to, 9);
    EXPECT_EQ(s.copies, 5);
}

TEST(PrinterSetup, ScriptedAnswers) {
    PrinterTestEnv env;
    env.WritePrinters(kTwoPrinters);
    PrnLandscape();
    PrnSetPage(9);
    PushAnswer(Answer::Cancel);
    EXPECT_FALSE(PrinterSetup(nullptr));
    EXPECT_TRUE(PrinterSetup(nullptr));  // no answer queued: OK, nothing changed
    EXPECT_EQ(ComDlgXErr(), 0);
    EXPECT_EQ(PrnGetName(), "Laser");
    EXPECT_EQ(PrnGetOrientation(), 2);
    EXPECT_EQ(CurrentSelection().devMode.paperSize, 9);
}

TEST(PrinterSetup, DialogShowsAndReturnsPrinterOrientationAndPaper) {
    PrinterTestEnv env;
    env.WritePrinters(kTwoPrinters);
    PrnSetSize(1000, 1500);  // a user size the paper list does not name
    PrinterSetupDialog dialog(nullptr, InitialSetupState(EnumPrinters(), CurrentSelection()));
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("portrait")->isChecked());
    auto* paper = dialog.findChild<QComboBox*>("paper");
    EXPECT_EQ(paper->currentData().toInt(), 256);
    EXPECT_EQ(dialog.state().paperSize, 256);  // OK unchanged keeps the user size

    dialog.findChild<QComboBox*>("printer")->setCurrentIndex(1);
    dialog.findChild<QRadioButton*>("landscape")->setChecked(true);
    paper->setCurrentIndex(paper->findData(9));
    const SetupDialogState s = dialog.state();
    EXPECT_EQ(s.printers[s.printerIndex].name, "Ink");
    EXPECT_EQ(s.orientation, Orientation::Landscape);
    EXPECT_EQ(s.paperSize, 9);
}

TEST(IsPrinter, TheDefaultPrinterOfTheSystemProfile) {
    struct Case {
        const char* device;
        bool ready;
    };
    const std::vector<Case> cases = {
        {"Laser,PDF,virtual:Laser", true},  // no Ready key
        {"Ink,PDF,virtual:Ink", false},     // Ready=0
        {"PDF,PDF,PDF:", true},             // built in
        {"Gone,CUPS,ipp://gone", false},    // no such printer, no spooler
    };
    for (const Case& c : cases) {
        PrinterTestEnv env;
        env.WritePrinters(kTwoPrinters);
        env.WriteDefaultPrinter(c.device);
        EXPECT_EQ(IsPrinter(), c.ready) << c.device;
    }
}

}  // namespace
}  // namespace tp
