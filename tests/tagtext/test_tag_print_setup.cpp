#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "calibration/settings_file.h"
#include "core/text.h"
#include "device/drawing_objects.h"
#include "printer/printer.h"
#include "printers/system_profile_p.h"
#include "tagtext/tag_print_fixture.h"

namespace tp::testing {
namespace {

TEST_F(TagPrintTest, SettingsDefaultsAndSigns) {
    struct Case {
        std::string keys;
        bool printFontN;
        double boxCor, boxCorH;
        bool lpt1;
    } cases[] = {
        {"", true, 0, 0, true},  // every key missing: its default
        {"PrintFontN=t\r\nLpt1=TRUE\r\n", false, 0, 0, true},
        {"PrintFontN=TRUE\r\nLpt1=F\r\n", false, 0, 0, false},
        {"BoxCor=0.10\r\nBoxCorPol=+\r\n", true, -0.1, 0, true},
        {"BoxCor= 0.14\r\nBoxCorPol=-\r\nBoxCorH=0.04\r\nBoxCorPolH=-\r\n", true, 0.14, 0.04, true},
        {"BoxCorH=0.04\r\nBoxCorPolH=+\r\n", true, 0, -0.04, true},
        {"BoxCor=****\r\n", true, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Settings(c.keys);
        job = TTagPrint::New("", "x");
        EXPECT_EQ(job->lPrntFontN, c.printFontN);
        EXPECT_DOUBLE_EQ(job->nBoxCor, c.boxCor);
        EXPECT_DOUBLE_EQ(job->nBoxCorH, c.boxCorH);
        EXPECT_EQ(job->lLpt1, c.lpt1);
    }
}

TEST_F(TagPrintTest, SettingsFileAndSection) {
    job = TTagPrint::New("", "x");
    EXPECT_EQ(job->cIniPrefx, "MyApp");
    EXPECT_EQ(job->cIniFile, env.WorkDir() + "/MyApp.ini");
    EXPECT_EQ(job->cIniFileW, env.WorkDir() + "/MyApp.ini");
    // The demonstration's reference directory, upper-cased.
    EXPECT_EQ(job->cCurdir, Upper(DemoRefDir(env.WorkDir())));

    PrivateEnv::WriteText(env.SysDir() + "/MyApp.ini", "[MyApp]\r\nBoxCor=0.30\r\n");
    job = TTagPrint::New("", "x");
    EXPECT_EQ(job->cIniFileW, env.SysDir() + "/MyApp.ini");
    EXPECT_DOUBLE_EQ(job->nBoxCor, 0.3);
}

TEST_F(TagPrintTest, DirectoryNameAndHostSettingsName) {
    HostFunctions host;
    host.getRefDir = [] { return std::string(" \\data "); };
    host.getIniNam = [] { return std::string(); };
    RegisterHost(host);
    job = TTagPrint::New("", "x");
    EXPECT_EQ(job->cCurdir, "\\DATA");
    EXPECT_EQ(job->cIniPrefx, "\\DATA");

    host.getRefDir = [] { return std::string(); };
    RegisterHost(host);
    const std::string dir = env.WorkDir() + "/apps/reports/quarterlysums";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    job = TTagPrint::New("", "x");
    EXPECT_EQ(job->cCurdir, "quarterlys");
    EXPECT_EQ(job->cIniPrefx, "quarterlys");
    EXPECT_EQ(job->cIniFile, dir + "/quarterlys.ini");
    std::filesystem::current_path(env.WorkDir());

    EXPECT_EQ(JobDirName("/apps/reports/quarterlysums"), "quarterlys");
    EXPECT_EQ(JobDirName("/demo"), "demo");
    EXPECT_EQ(JobDirName("/a/b  c       d"), "b  c");
}

TEST_F(TagPrintTest, DeskJetPrintersGetCourierNew) {
    env.AddPrinter("HP DeskJet 500", 300, 215.9, 279.4, 6.35);
    env.AddPrinter("Laser600", 600, 215.9, 279.4, 4.2333);
    PrinterInit();
    Settings("MultPoint=1\r\nLpt1=F\r\nPrintFontN=F\r\n");
    struct Case {
        std::string printer, face;
    } cases[] = {{"HP DeskJet 500", "COURIER NEW"}, {"Laser600", "COURIER"}};
    for (const auto& c : cases) {
        SetPrintDefault(c.printer);
        PrinterInit();
        auto device = Print("x\r\n");
        EXPECT_EQ(job->cPrinter, c.printer);
        ASSERT_TRUE(job->oFont1);
        EXPECT_EQ(job->oFont1->cFaceName, c.face);
        EXPECT_EQ(device->says.at(0).face, c.face);
    }
}

TEST_F(TagPrintTest, FontTableOfFourEntriesIsCompleted) {
    job = TTagPrint::New("", "x",
                         FontTable{{"ARIAL", 0, -10, ""},
                                   {"ARIAL", 0, -10, "BOLD"},
                                   {"ARIAL", 0, -10, "ITALIC"},
                                   {"ARIAL", 0, -10, "UNDERLINE"}});
    ASSERT_EQ(job->aFonts.size(), 6u);
    auto device = std::make_shared<SurfaceDevice>(Legal300());
    job->cText = "<f5>five<f6>six\r\n";
    job->oOutput = device;
    job->Activate();
    ASSERT_GE(device->says.size(), 2u);
    EXPECT_EQ(device->says[0].face, "COURIER NEW");
    EXPECT_EQ(device->says[1].face, "COURIER NEW");
    EXPECT_EQ(job->oFont6->nHeight, 12);
}

// The configured printer is the default printer while the job prints, and the previous one is
// the default again afterwards. The switch is the program's own: the system profile keeps the
// default printer all along, so a job killed halfway leaves it as it was.
TEST_F(TagPrintTest, ConfiguredPrinterIsTheDefaultWhilePrinting) {
    env.AddPrinter("Jet300", 300, 210, 297, 6.35);
    env.AddPrinter("Laser600", 600, 215.9, 279.4, 4.2333);
    SetPrintDefault("Laser600");
    PrinterInit();
    Settings("MultPoint=1\r\nLpt1=F\r\nPrinterSpecs=Jet300\r\n");

    struct Case {
        bool keep;
        std::string during;
    } cases[] = {{false, "Jet300"}, {true, "Laser600"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        job = TTagPrint::New("", "On <Printer>.\r\n");
        std::string during;
        std::string profileDuring;
        // The page start sees the default printer of the run, and the profile's.
        struct Probe : SurfaceDevice {
            using SurfaceDevice::SurfaceDevice;
            std::string* seen = nullptr;
            std::string* profile = nullptr;
            void StartPage() override {
                *seen = PrnGetName();
                *profile = GetProfString("windows", "device");
                SurfaceDevice::StartPage();
            }
        };
        auto probe = std::make_shared<Probe>(Legal300());
        probe->seen = &during;
        probe->profile = &profileDuring;
        job->oOutput = probe;
        EXPECT_TRUE(job->Activate(c.keep));
        EXPECT_EQ(during, c.during);
        EXPECT_EQ(ModelPrinterName(profileDuring), "Laser600");
        EXPECT_EQ(PrnGetName(), "Laser600");
        // "<Printer>" shows the configured printer either way.
        EXPECT_EQ(probe->Texts(1), std::vector<std::string>{"On Jet300."});
    }
}

TEST_F(TagPrintTest, PrinterNotReady) {
    env.AddPrinter("Offline", 300, 215.9, 279.4, 6.35, false);
    SetPrintDefault("Offline");
    PrinterInit();
    Settings("MultPoint=1\r\n");  // Lpt1 missing: "T", so the printer is tested
    const std::string question =
        "Printer not connected on Lpt1.\r\nIf printer connected on other than Lpt1, reply YES to "
        "continue.";

    PushAnswer(Answer::No);
    auto device = Print("x\r\n");
    EXPECT_FALSE(activated);
    EXPECT_FALSE(job->lPrnstat);
    EXPECT_EQ(device->pages, 0);
    EXPECT_FALSE(job->oReport);
    EXPECT_TRUE(Logged(MessageKind::YesNo, question));
    EXPECT_EQ(GetPvProfString("MyApp", "Lpt1", "<none>", env.WorkDir() + "/MyApp.ini"), "<none>");

    ClearMessageLog();
    PushAnswer(Answer::Yes);
    device = Print("x\r\n");
    EXPECT_TRUE(activated);
    EXPECT_EQ(device->pages, 1);
    EXPECT_EQ(GetPvProfString("MyApp", "Lpt1", "<none>", env.WorkDir() + "/MyApp.ini"), "F");

    ClearMessageLog();
    device = Print("x\r\n");  // asked once only
    EXPECT_TRUE(activated);
    EXPECT_FALSE(Logged(MessageKind::YesNo, question));
}

TEST_F(TagPrintTest, SpoolFilesPrintOneAfterAnotherAndAreDeleted) {
    const std::string a = env.WorkDir() + "/a.spl";
    const std::string b = env.WorkDir() + "/b.spl";
    const std::string c = env.WorkDir() + "/c.spl";
    PrivateEnv::WriteText(a, "first 1\r\nfirst 2\r\n");
    PrivateEnv::WriteText(b, "second<endsp>not this\r\n");
    PrivateEnv::WriteText(c, "<endsp>nothing\r\n");
    const std::string d = env.WorkDir() + "/d.spl";
    PrivateEnv::WriteText(d, "fourth\r\n");
    auto device = Print("the text itself is not printed\r\n", false, 0, {a, b, c, d});
    EXPECT_EQ(device->Texts(1),
              (std::vector<std::string>{"first 1", "first 2", "second", "fourth"}));
    for (const auto& file : {a, b, c, d}) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(device->pages, 1);
}

TEST_F(TagPrintTest, NextSpoolFileStartsOnTheRowOfTheLastLine) {
    const std::string a = env.WorkDir() + "/a.spl";
    const std::string b = env.WorkDir() + "/b.spl";
    PrivateEnv::WriteText(a, "first 1\r\nfirst 2\r\n");
    PrivateEnv::WriteText(b, "second\r\n");
    auto device = Print("", false, 0, {a, b});
    auto says = device->Says(1);
    ASSERT_EQ(says.size(), 3u);
    EXPECT_EQ(says[2].row, says[1].row);
}

TEST_F(TagPrintTest, MissingSpoolFileStopsThePrinting) {
    const std::string a = env.WorkDir() + "/a.spl";
    const std::string b = env.WorkDir() + "/b.spl";
    const std::string c = env.WorkDir() + "/c.spl";
    PrivateEnv::WriteText(a, "first\r\n");
    PrivateEnv::WriteText(c, "third\r\n");
    auto device = Print("", false, 0, {a, b, c});
    EXPECT_EQ(device->Texts(1), std::vector<std::string>{"first"});
    EXPECT_TRUE(Logged(MessageKind::Alert, "Error: spool file not on disk."));
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(c));
    EXPECT_EQ(device->pages, 1);  // the report finishes normally

    ClearMessageLog();
    device = Print("", false, 0, {b, c});  // the first one missing: nothing printed
    EXPECT_TRUE(device->Texts(1).empty());
    EXPECT_TRUE(Logged(MessageKind::Alert, "Error: spool file not on disk."));
    EXPECT_TRUE(std::filesystem::exists(c));
}

// A spool file that cannot be read to its end (here a read error the superuser meets as well)
// prints nothing of it and stops the job there: it and those after it stay, and the job says why.
TEST_F(TagPrintTest, UnreadableSpoolFileStopsThePrintingAndStays) {
    const std::string a = env.WorkDir() + "/a.spl";
    const std::string c = env.WorkDir() + "/c.spl";
    PrivateEnv::WriteText(a, "first\r\n");
    PrivateEnv::WriteText(c, "third\r\n");
    const std::string failing = "/proc/self/mem";  // opens, then every read fails
    auto device = Print("", false, 0, {a, failing, c});
    EXPECT_EQ(device->Texts(1), std::vector<std::string>{"first"});
    EXPECT_TRUE(Logged(MessageKind::Alert, "Error: spool file could not be read.\r\n" + failing +
                                               ": Input/output error"));
    EXPECT_EQ(job->cFailure, "cannot read " + failing + ": Input/output error");
    EXPECT_FALSE(std::filesystem::exists(a)) << "printed whole before the failing one";
    EXPECT_TRUE(std::filesystem::exists(c));
}

// What stopped the job is kept beside its text as a value: the file, the step and errno.
TEST_F(TagPrintTest, TheJobsFailureIsKeptBesideItsText) {
    const std::string a = env.WorkDir() + "/a.spl";
    const std::string missing = env.WorkDir() + "/missing.spl";
    const std::string failing = "/proc/self/mem";  // opens, then every read fails
    PrivateEnv::WriteText(a, "first\r\n");
    struct Case {
        const char* what;
        std::vector<std::string> spool;
        std::string text;
        std::optional<Failure> failure;
    } cases[] = {
        {"a spool file not on disk",
         {missing},
         "spool file not on disk: " + missing,
         Failure{missing, ENOENT}},
        {"a spool file that cannot be read",
         {failing},
         "cannot read " + failing + ": Input/output error",
         Failure{failing, EIO}},
        {"everything printed", {a}, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Print("", false, 0, c.spool);
        EXPECT_EQ(job->cFailure, c.text);
        EXPECT_EQ(job->oFailure, c.failure);
    }
}

// A preview prints nothing, so it deletes none of its spool files.
TEST_F(TagPrintTest, PreviewOfSpoolFilesDeletesNothing) {
    const std::string a = env.WorkDir() + "/a.spl";
    const std::string b = env.WorkDir() + "/b.spl";
    PrivateEnv::WriteText(a, "first\r\n");
    PrivateEnv::WriteText(b, "second\r\n");
    int shown = 0;
    SetPreviewHandler([&shown](std::shared_ptr<TPrinter> device) {
        ++shown;
        device->End();
    });
    job = TTagPrint::New("", "", DemoFontTable(), {a, b}, true);
    EXPECT_TRUE(job->Activate());
    SetPreviewHandler({});
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(job->nPage, 1);
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(b));
    EXPECT_EQ(job->cFailure, "");
}

TEST_F(TagPrintTest, EndTagStopsLaterSpoolFilesButTheyAreStillDeleted) {
    const std::string a = env.WorkDir() + "/a.spl";
    const std::string b = env.WorkDir() + "/b.spl";
    PrivateEnv::WriteText(a, "first<end>\r\nnot this\r\n");
    PrivateEnv::WriteText(b, "second\r\n");
    auto device = Print("", false, 0, {a, b});
    EXPECT_EQ(device->Texts(1), std::vector<std::string>{"first"});
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_FALSE(std::filesystem::exists(b));
}

}  // namespace
}  // namespace tp::testing
