#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "errors/error_record.h"
#include "printer/print_functions.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "printer_fixture.h"
#include "printers/system_profile_p.h"

namespace tp {
namespace {

namespace fs = std::filesystem;
using test::PrinterFixture;

// A device entry has the form name, driver, port. GetModel returns just the part before the first
// comma, here Laser600.
constexpr const char* kLaser = "Laser600,PDF,virtual:Laser600";

using PrinterDevice = PrinterFixture;

TEST_F(PrinterDevice, NamedPrinterLeavesTheDefaultEntryAlone) {
    // The default is a different printer with another resolution, so a device that wrongly took it
    // would report Jet300 and 300 pixels per inch instead of 600.
    WriteProfString("windows", "device", "Jet300,PDF,virtual:Jet300");
    PrinterInit();
    auto device = TPrinter::New("Doc", false, false, std::string(kLaser));
    ASSERT_TRUE(device->hDC);
    EXPECT_EQ(device->GetModel(), "Laser600");
    EXPECT_EQ(device->nLogPixelX(), 600);
    // The sheet is 8.5 inches wide, 5100 pixels at 600 per inch. An offset of 100 on either side
    // leaves the 4900 printable pixels.
    EXPECT_EQ(device->nXOffset, 100);
    EXPECT_EQ(device->nYOffset, 100);
    EXPECT_EQ(GetProfString("windows", "device"), "Jet300,PDF,virtual:Jet300");
    // A rebuild keeps using the named printer, not the system default.
    device->Rebuild();
    EXPECT_TRUE(device->lModified);
    EXPECT_EQ(device->nLogPixelX(), 600);
    EXPECT_EQ(device->GetModel(), "Laser600");
}

TEST_F(PrinterDevice, DefaultPrinterComposesTheModel) {
    WriteProfString("windows", "device", "Jet300,PDF,virtual:Jet300");
    PrinterInit();
    auto device = TPrinter::New();
    ASSERT_TRUE(device->hDC);
    EXPECT_EQ(device->cDocument, "ZozaDev Report");
    // cModel keeps the whole entry with driver and port, unlike GetModel. With value_or a missing
    // model fails the comparison instead of throwing.
    EXPECT_EQ(device->cModel.value_or(""), "Jet300,PDF,virtual:Jet300");
    EXPECT_EQ(device->nLogPixelY(), 300);
    EXPECT_EQ(device->nOrient, 1);
    // Only the recording devices in these tests have a list of page files. A direct one leaves
    // aMeta without a value and draws straight to the printer, so both handles are the same.
    EXPECT_FALSE(device->aMeta.has_value());
    EXPECT_EQ(device->hDCOut, device->hDC);
}

TEST_F(PrinterDevice, CancelledDialogLeavesAnInertDevice) {
    // The second argument of New asks for the print dialog, the third for recording. The dialog
    // runs inside New, so its answer must be queued first.
    PushAnswer(Answer::Cancel);
    auto device = TPrinter::New("Doc", true, true);
    EXPECT_FALSE(device->hDC);
    EXPECT_EQ(device->nXOffset, 0);
    EXPECT_EQ(device->nYOffset, 0);
    // Orientation still reads 1 after a cancel, whereas it has no value at all when no printer is
    // installed.
    EXPECT_EQ(device->nOrient, 1);
    EXPECT_TRUE(MessageLog().empty());
    // Pages and text do nothing, and no page file appears.
    device->StartPage();
    device->Say(10, 10, "nothing");
    device->EndPage();
    EXPECT_EQ(device->nPage, 0);
    EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(PrinterDevice, ModalPreviewNeverAsks) {
    PushAnswer(Answer::Cancel);  // would cancel a dialog, were one shown
    auto device = TPrinter::New("Doc", true, true, std::nullopt, true);
    EXPECT_TRUE(device->hDC);
    EXPECT_TRUE(device->lPrvModal);
    // The answer is still queued, which proves that no dialog consumed it: the fifth argument, for
    // a modal preview, overrides the request for a dialog in the second.
    EXPECT_EQ(PopAnswer(), Answer::Cancel);
}

TEST_F(PrinterDevice, NoPrinterAtAllSaysSoAndIsInert) {
    WritePrinters("[Options]\r\nBuiltIn=0\r\n");
    auto device = TPrinter::New();
    EXPECT_FALSE(device->hDC);
    EXPECT_FALSE(device->nOrient.has_value());
    // ASSERT rather than EXPECT, because the lines below index the first entry and must not run on
    // an empty log.
    ASSERT_EQ(MessageLog().size(), 1u);
    EXPECT_EQ(MessageLog()[0].kind, MessageKind::Stop);
    EXPECT_EQ(MessageLog()[0].text,
              "There are no printers installed!\r\nPlease exit this application and install a "
              "printer.");
}

TEST_F(PrinterDevice, LandscapeExchangesResolutionAndEndRestoresOrientation) {
    auto device = TPrinter::New("Doc", false, false, std::string(kLaser));
    ASSERT_EQ(device->nOrient, 1);
    // Read before the switch, as both change with it: the 4900 pixels across become the height.
    const int across = device->nHorzRes(), down = device->nVertRes();
    device->SetLandscape();
    EXPECT_EQ(device->GetOrientation(), 2);
    EXPECT_EQ(device->nHorzRes(), down);
    EXPECT_EQ(device->nVertRes(), across);
    EXPECT_EQ(device->nXOffset, 100);  // measured once, when the device was made
    device->End();
    EXPECT_FALSE(device->hDC);
    // Asked of the global setting, since the device has no hDC left by now. Without the restore,
    // the landscape choice would outlive the job.
    EXPECT_EQ(PrnGetOrientation(), 1);
    device->End();  // a second End is harmless
}

// Page files: one per recorded page in a directory of the job's own, private to their owner,
// distinct even within one second, and all gone with their directory after End.
TEST_F(PrinterDevice, RecordingWritesOnePageFilePerPageAndEndRemovesThem) {
    auto device = TPrinter::New("Doc", false, true, std::string(kLaser));
    ASSERT_TRUE(device->hDC);
    const fs::path dir = device->cDir.value_or("");
    EXPECT_EQ(dir.parent_path(), fs::path(temp));
    // rfind limited to position 0 can match only at the start, so this tests the prefix and leaves
    // the rest of the name open.
    EXPECT_EQ(dir.filename().string().rfind("tagprint-pages-", 0), 0u) << dir;
    // The whole mode is compared, so a single permission bit for group or others fails the test.
    EXPECT_EQ(fs::status(dir).permissions(), fs::perms::owner_all);
    for (int page = 0; page < 3; ++page) {
        device->StartPage();
        device->Say(100, 100, "page " + std::to_string(page + 1));
        device->EndPage();
    }
    ASSERT_EQ(device->aMeta->size(), 3u);
    EXPECT_EQ(device->nPage, 3);
    // A set drops duplicates, so three entries in it mean three different names.
    std::set<std::string> names(device->aMeta->begin(), device->aMeta->end());
    EXPECT_EQ(names.size(), 3u);
    for (const auto& file : *device->aMeta) {
        EXPECT_EQ(fs::path(file).parent_path(), dir);
        EXPECT_EQ(fs::path(file).extension(), ".emf");
        EXPECT_EQ(fs::path(file).filename().string().substr(0, 3), "fwp");
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
        // st_mode also carries the file type. The mask keeps the nine permission bits, and 0600 is
        // read and write for the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
        EXPECT_GT(st.st_size, 0);
    }
    EXPECT_TRUE(MessageLog().empty());
    device->End();
    // End empties the list but leaves the optional with a value, so aMeta can still be
    // dereferenced here.
    EXPECT_TRUE(device->aMeta->empty());
    EXPECT_TRUE(fs::is_empty(temp));
}

// A program without the preview library has no window to show a recording in: asking for the
// preview is an error the program sees, and the pages stay until the device is released.
TEST_F(PrinterDevice, PreviewWithoutAPreviewWindowIsAnErrorNotSilentlyEndedPages) {
    auto device = TPrinter::New("Doc", false, true, std::string(kLaser));
    ASSERT_TRUE(device->hDC);
    device->StartPage();
    device->Say(100, 100, "page 1");
    device->EndPage();
    // A try block instead of EXPECT_THROW, because the description is checked too. FAIL catches
    // the case where Preview returns normally.
    try {
        device->Preview();
        FAIL() << "Preview() returned";
    } catch (const ErrorRecord& e) {
        EXPECT_NE(e.Description.find("preview"), std::string::npos) << e.Description;
    }
    ASSERT_EQ(device->aMeta->size(), 1u);
    EXPECT_TRUE(fs::exists(device->aMeta->front()));
    device->End();
    EXPECT_TRUE(fs::is_empty(temp));
}

// A document its printer cannot take is a runtime error that names the failure in its words and
// keeps it as its cause, for the trap's report and for a caller that wants the file and errno.
TEST_F(PrinterDevice, ADocumentThatCannotBeStartedRaisesItsFailure) {
    std::ofstream(root + "/blocker") << "a file where the output directory would be";
    WritePrinters("[Blocked]\r\nResolution=300\r\nOutput=" + root + "/blocker/%n.pdf\r\n");
    auto device = TPrinter::New("Doc", false, false, std::string("Blocked,PDF,virtual:Blocked"));
    ASSERT_TRUE(device->hDC);
    const std::string output = root + "/blocker/Doc.pdf";
    try {
        device->StartPage();
        FAIL() << "StartPage returned";
    } catch (const ErrorRecord& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Error PRINTER/1  The print document could not be started: StartDoc (cannot "
                  "create " +
                      output + ": Not a directory)");
        EXPECT_EQ(e.GenCode, ErrorRecord::kOpenError);
        EXPECT_EQ(e.Cause, (Failure{output, ENOTDIR, Failure::Step::Create}));
    }
    device->End();
}

// A file or link already under a page file's name (a stale page, or a planted link) is never
// opened: the page goes under another name and the old entry is left as it was.
TEST_F(PrinterDevice, ExistingNamesArePassedOver) {
    auto device = TPrinter::New("Doc", false, true, std::string(kLaser));
    // This file lies outside the job's directory. Its content shows whether a page was written
    // through one of the links.
    const std::string victim = root + "/victim.txt";
    std::ofstream(victim) << "keep";
    // Occupy every name of the next few seconds in the job's directory.
    const std::string pages = device->cDir.value_or("");
    const QTime now = QTime::currentTime();
    std::vector<std::string> planted;
    // Names carry only minute and second, so four of them cover the time until the page starts. At
    // 10:07:59 they are fwp0759, fwp0800, fwp0801 and fwp0802.
    for (int s = 0; s < 4; ++s) {
        const QTime t = now.addSecs(s);
        char stem[32];
        std::snprintf(stem, sizeof stem, "/fwp%02d%02d.emf", t.minute(), t.second());
        planted.push_back(pages + stem);
        // Seconds 1 and 3 get links, 0 and 2 plain files, so both kinds of entry are met.
        if (s % 2) {
            fs::create_symlink(victim, planted.back());
        } else {
            std::ofstream(planted.back()) << "stale";
        }
    }
    device->StartPage();
    device->Say(100, 100, "new page");
    device->EndPage();
    ASSERT_EQ(device->aMeta->size(), 1u);
    EXPECT_EQ(std::count(planted.begin(), planted.end(), device->aMeta->front()), 0);
    EXPECT_TRUE(fs::exists(device->aMeta->front()));
    std::string content;
    std::getline(std::ifstream(victim), content);
    EXPECT_EQ(content, "keep");
    // The job's directory goes whole, planted names with it; a link goes, never what it names.
    device->End();
    // symlink_status looks at the link itself, so a link left behind would be noticed even if its
    // target were gone.
    for (size_t s = 0; s < planted.size(); ++s)
        EXPECT_FALSE(fs::exists(fs::symlink_status(planted[s])));
    EXPECT_FALSE(fs::exists(pages));
    std::getline(std::ifstream(victim), content);
    EXPECT_EQ(content, "keep");
}

TEST_F(PrinterDevice, PageDirectoryFallsBackToTheSystemDirectory) {
    struct Case {
        const char* temp;
        const char* tmp;
        bool systemDir;
    };
    const std::string sys = root + "/sys";
    // An empty TEMP and one naming a missing directory both lead to the system directory. TMP and
    // TMPDIR are emptied as well, so neither can supply another place.
    for (const Case& c : {Case{"", "", true}, Case{"/no/such/dir", "", true}}) {
        setenv("TEMP", c.temp, 1);
        setenv("TMP", c.tmp, 1);
        setenv("TMPDIR", "", 1);
        auto device = TPrinter::New("Doc", false, true, std::string(kLaser));
        EXPECT_EQ(fs::path(device->cDir.value_or("")).parent_path(), fs::path(sys)) << c.temp;
    }
    // A trailing slash on TEMP makes no difference: the parent of the page directory still
    // compares equal to the plain path.
    setenv("TEMP", (temp + "/").c_str(), 1);
    EXPECT_EQ(fs::path(TPrinter::New("Doc", false, true, std::string(kLaser))->cDir.value_or(""))
                  .parent_path(),
              fs::path(temp));
}

TEST_F(PrinterDevice, EndPageWithoutAnyPageAlerts) {
    auto device = TPrinter::New("Doc", false, true, std::string(kLaser));
    // No StartPage came before, so there is no page file to add to the list. The device reports
    // this through the message log and does not throw.
    device->EndPage();
    ASSERT_EQ(MessageLog().size(), 1u);
    EXPECT_EQ(MessageLog()[0].title, "Printer object Error");
    EXPECT_EQ(MessageLog()[0].text, "The temporal metafile could not be created");
}

// A page that cannot be written (here the file size limit stops it, as a full disk would) is a
// failed document, said once, never a preview taken for whole: the fault was "300 pages in the
// preview", exit 0, with the temporary directory full.
TEST_F(PrinterDevice, APageFileThatCannotBeWrittenFailsTheDocumentOnce) {
    auto device = TPrinter::New("Doc", false, true, std::string(kLaser));
    ASSERT_TRUE(device->hDC);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    for (int page = 0; page < 3; ++page) {
        device->StartPage();
        device->Say(100, 100, "page " + std::to_string(page + 1));
        device->EndPage();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(device->lDocFailed);
    ASSERT_TRUE(device->oDocFailure);
    EXPECT_EQ(device->oDocFailure->error, EFBIG);
    EXPECT_EQ(device->cDocError,
              "the preview's pages: cannot write " + device->aMeta->front() + ": File too large");
    ASSERT_EQ(MessageLog().size(), 1u) << "said once, not once a page";
    EXPECT_EQ(MessageLog()[0].title, "Print preview error");
    device->End();
    EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(PrinterDevice, PrintingToAVirtualPrinterWritesThePdf) {
    auto device = TPrinter::New("Quarterly", false, false, std::string(kLaser));
    device->StartPage();
    device->Say(0, 0, "Hello");
    device->EndPage();
    device->StartPage();
    device->EndPage();
    device->End();
    // The name is the document's with -1 added, in a directory relative to the working directory.
    // That directory is removed afterwards, or a later run could pass on an old file.
    EXPECT_TRUE(fs::exists("out/Quarterly-1.pdf"));
    fs::remove_all("out");
}

// ---------------------------------------------------------------------------------------------
// Conversions

TEST_F(PrinterDevice, ConversionsFollowThePrintableArea) {
    auto p = TPrinter::New("Doc", false, false, std::string(kLaser));
    // 4900 pixels over 207.43 mm: 600 pixels per inch across and down.
    p->nXOffset = 50;
    // The two offsets differ so that mixing them up shows: one inch across is 600 - 50 = 550, one
    // inch down is 600 - 100 = 500.
    p->nYOffset = 100;
    struct Case {
        const char* what;
        std::array<double, 2> got;
        std::array<double, 2> want;
    };
    // Positions count from the paper's edge, so the offset comes off: Inch2Pix(1.5, 2) gives 900 -
    // 100 = 800 and 1200 - 50 = 1150. Zero stays 0 instead of turning negative. Sizes have no
    // offset, and SizeInch2Pix returns its results in the opposite order to its arguments: (2, 1)
    // gives 600, 1200.
    const Case cases[] = {
        {"Inch2Pix(0,1)", p->Inch2Pix(0, 1), {0, 550}},
        {"Cmtr2Pix(0,2.54)", p->Cmtr2Pix(0, 2.54), {0, 550}},
        {"Inch2Pix(0,0)", p->Inch2Pix(0, 0), {0, 0}},
        {"Cmtr2Pix(0,0)", p->Cmtr2Pix(0, 0), {0, 0}},
        {"Inch2Pix(1.5,2)", p->Inch2Pix(1.5, 2), {800, 1150}},
        {"SizeInch2Pix(2,1)", p->SizeInch2Pix(2, 1), {600, 1200}},
        {"SizeInch2Pix(0,1)", p->SizeInch2Pix(0, 1), {600, 0}},
        {"Pix2Inch(600,300)", p->Pix2Inch(600, 300), {1, 0.5}},
        {"Pix2Mmtr(600,60)", p->Pix2Mmtr(600, 60), {25.4, 2.54}},
        {"GetPhySize()", p->GetPhySize(), {215.9, 279.4}},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.got[0], c.want[0], 1e-6) << c.what;
        EXPECT_NEAR(c.got[1], c.want[1], 1e-6) << c.what;
    }
    // The order is top, left, bottom, right. Rows lose 100 and columns 50, so the top is 236.22 -
    // 100 = 136.22 and the right edge 1200 - 50 = 1150.
    const auto rect = p->CmRect2Pix({1, 2.54, 2.54, 5.08});
    EXPECT_NEAR(rect[0], 600 / 2.54 - 100, 1e-6);
    EXPECT_NEAR(rect[1], 550, 1e-6);
    EXPECT_NEAR(rect[2], 500, 1e-6);
    EXPECT_NEAR(rect[3], 1150, 1e-6);
}

TEST_F(PrinterDevice, FontsAndCharacterCells) {
    auto p = TPrinter::New("Doc", false, false, std::string("Jet300,PDF,virtual:Jet300"));
    auto font = p->SetFont();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->cFaceName, "COURIER");
    EXPECT_EQ(p->GetTextHeight("anything"), 50);  // 12 points at 300 pixels per inch
    // Height comes from the font and not from the text, so an empty string is as high as any
    // other.
    EXPECT_EQ(p->GetTextHeight(""), p->GetTextHeight("Wide text"));
    const double b = p->GetTextWidth("B");
    EXPECT_GT(b, 20);
    EXPECT_LT(b, 40);
    // Courier gives every character the same width, so four letters measure four times one, within
    // a pixel of rounding.
    EXPECT_NEAR(p->GetTextWidth("BBBB"), 4 * b, 1);
    EXPECT_EQ(p->CharWidth(), static_cast<int>(p->nHorzRes() / b));
    EXPECT_EQ(p->CharHeight(), p->nVertRes() / 50);
    // A given font becomes the device's font.
    auto big = TFont::New("ARIAL", 0, -24, p->hDC.get());
    // Measuring has a side effect: the font passed in replaces oFont, so the order of such calls
    // matters to code that reads it later.
    p->GetTextWidth("x", big);
    EXPECT_EQ(p->oFont, big);
}

// ---------------------------------------------------------------------------------------------
// Print functions

using PrintFunctions = PrinterFixture;

TEST_F(PrintFunctions, PrinterListAndDefault) {
    EXPECT_EQ(aGetPrinters(), (std::vector<std::string>{"Laser600", "Jet300", "PDF"}));
    SetPrintDefault("Jet300");
    EXPECT_EQ(GetProfString("windows", "device"), "Jet300,PDF,virtual:Jet300");
    // An unknown name is stored all the same, with driver and port empty but both commas kept.
    SetPrintDefault("Nowhere");
    EXPECT_EQ(GetProfString("windows", "device"), "Nowhere,,");
}

TEST_F(PrintFunctions, ChoosingPrintersByPositionAndName) {
    struct Case {
        PrinterChoice choice;
        const char* model;  // "" : the print dialog is shown (and cancelled here)
    };
    const Case cases[] = {
        {2, "Jet300"},
        {std::string("laser"), "Laser600"},
        {std::string("JET"), "Jet300"},
        {0, ""},
        {-1, ""},
        {4, ""},
        {std::string("inkjet"), ""},
    };
    for (const Case& c : cases) {
        const int beeps = BeepCount();
        PushAnswer(Answer::Cancel);
        auto device = PrintBegin("Doc", false, false, c.choice);
        EXPECT_EQ(CurrentPrintDevice(), device);
        if (*c.model) {
            EXPECT_EQ(device->GetModel(), c.model);
            EXPECT_EQ(PopAnswer(), Answer::Cancel);  // no dialog
            EXPECT_EQ(BeepCount(), beeps);
        } else {
            EXPECT_FALSE(device->hDC);
            EXPECT_EQ(BeepCount(), beeps + 1);
        }
        ClearAnswers();
        PrintEnd();
        EXPECT_FALSE(CurrentPrintDevice());
    }
}

TEST_F(PrintFunctions, PagesWithoutACurrentDeviceDoNothing) {
    PageBegin();
    PageEnd();
    PrintEnd();
    auto device = PrintBegin("Doc", false, true, PrinterChoice{1});
    auto other = TPrinter::New("Other", false, false, std::string(kLaser));
    other->End();  // any device's End clears the current device
    EXPECT_FALSE(CurrentPrintDevice());
    PageBegin();
    // The first device is still alive, but PageBegin no longer reaches it once the other's End has
    // cleared the current one.
    EXPECT_EQ(device->nPage, 0);
}

TEST_F(PrintFunctions, PreviewWithoutPagesEndsAtOnce) {
    bool shown = false;
    SetPreviewHandler([&](std::shared_ptr<TPrinter> p) {
        shown = true;
        p->End();
    });
    auto empty = PrintBegin("Doc", false, true, PrinterChoice{1});
    PrintEnd();
    EXPECT_FALSE(shown);
    EXPECT_FALSE(empty->hDC);

    auto paged = PrintBegin("Doc", false, true, PrinterChoice{1});
    PageBegin();
    PageEnd();
    PrintEnd();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(paged->hDC);
    EXPECT_TRUE(fs::is_empty(temp));
}

}  // namespace
}  // namespace tp
