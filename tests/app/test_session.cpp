// The process-wide state of every area is put back by one call. A piece that ResetForTests
// missed would carry one test's state into every test after it, and a program's tests would
// pass or fail by the order they run in.
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "builder/report_builder.h"
#include "calibration/host.h"
#include "calibration/private_env.h"
#include "calibration/settings_file.h"
#include "data/value.h"
#include "errors/open_tables.h"
#include "kit/kit.h"
#include "kit/launch_p.h"
#include "kit/resources_p.h"
#include "preview/preview.h"
#include "printer/print_functions.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "report/report_state_p.h"
#include "session/session_p.h"
#include "sources/record_source.h"
#include "sources/source_memory.h"
#include "support/scoped_env.h"
#include "tagtext/composer.h"

namespace tp {
namespace {

// One piece of state: how a program changes it, and how it reads in a program that has just
// started. `change` may be called more than once.
struct Piece {
    const char* name;
    std::function<void()> change;
    std::function<bool()> fresh;
};

TEST(Session, ResetForTestsPutsBackEveryPiece) {
    testing::PrivateEnv env;  // the built-in printer only, and a private current directory
    testing::ScopedEnv vars;
    vars.Unset("TAGPRINT_PREVIEW_LOOK");
    QWidget window;
    std::unique_ptr<MemorySource> source;
    std::optional<GuardScope> guard;

    const Piece pieces[] = {
        {"scripted answers", [] { PushAnswer(Answer::No); },
         [] { return MsgYesNo("Go on?", "Question", true); }},
        {"message log", [] { MsgInfo("Done."); }, [] { return MessageLog().empty(); }},
        {"beeps", [] { MsgBeep(); }, [] { return BeepCount() == 0; }},
        {"main window", [&window] { SetWndMain(&window); }, [] { return WndMain() == nullptr; }},
        {"event loop running", [] { SetLWRunning(true); }, [] { return !LWRunning(); }},
        {"help file", [] { SetHelpFile("Printpos.hlp"); }, [] { return GetHelpFile().empty(); }},
        {"launch log", [] { WinExec("notepad a.txt"); }, [] { return LaunchLog().empty(); }},
        {"resource bundles", [] { SetResources("prev32"); }, [] { return GetResources() == 0; }},
        {"open-tables hook",
         [] {
             RegisterOpenTables({{"TEST"}, {}, {}});
         },
         [] { return RegisteredOpenTables().drivers.empty(); }},
        {"printer selection", [] { PrnLandscape(); },
         [] { return PrnGetOrientation() == static_cast<int>(Orientation::Portrait); }},
        {"selection defaults",
         [] {
             SelectionDefaults defaults;
             defaults.devMode.copies = 3;
             SetSelectionDefaults(defaults);
         },
         [] { return GetSelectionDefaults().devMode.copies == 1; }},
        // Only the session holds the job: the reset ends it against the fresh state.
        {"current print device", [] { PrintBegin("Doc", false, true); },
         [] { return CurrentPrintDevice() == nullptr; }},
        {"preview handler", [] { SetPreviewHandler([](std::shared_ptr<TPrinter>) {}); },
         [] { return !GetPreviewHandler(); }},
        {"date format", [] { SetDateFormat("DD.MM.YYYY"); },
         [] { return DateFormat() == "MM/DD/YY"; }},
        {"open record sources",
         [&source] {
             source = std::make_unique<MemorySource>(std::vector<std::string>{"NAME"},
                                                     std::vector<ValueList>{}, "SALES");
         },
         [] { return OpenSources().empty() && CurrentSource() == nullptr; }},
        {"report callback guards", [&guard] { guard.emplace(ReportGuard::PageStart); },
         [] { return !IsGuardSet(ReportGuard::PageStart); }},
        {"running Say position", [] { SetSayPosition(120); }, [] { return SayPosition() == 0; }},
        {"reports being declared", [] { RptBegin(); }, [] { return RptDepth() == 0; }},
        {"settings directory", [&env] { SetSettingsDirectory(env.SysDir()); },
         [] { return LocateSettingsFile("MyApp") == CurrentDirSettingsFile("MyApp"); }},
        {"registered host functions",
         [] {
             HostFunctions host;
             host.getIniNam = [] { return std::string("Payroll"); };
             RegisterHost(host);
         },
         [] { return GetIniNam() == kDemoIniName; }},
        {"demonstration line adjustment", [] { SetPlAdj(-22); },
         [] { return DemoLineAdjustment() == 0; }},
        {"preview look", [] { SetPreviewLook(PreviewLook::Plain); },
         [] { return GetPreviewLook() == PreviewLook::Themed; }},
        {"composed text", [] { ToText("@ 1, 1 SAY \"x\"", ""); },
         [] { return !GetText2().has_value(); }},
    };

    ::testing::internal::CaptureStderr();  // what the messages and questions say
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.name);
        ResetForTests();
        ASSERT_TRUE(p.fresh()) << "not as a program that has just started";
        p.change();
        EXPECT_FALSE(p.fresh()) << "the change did not take";
        p.change();
        ResetForTests();
        EXPECT_TRUE(p.fresh()) << "ResetForTests left it as it was";
    }
    ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace tp
