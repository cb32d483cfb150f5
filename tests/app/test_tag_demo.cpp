#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <filesystem>

#include "app/tag_demo_p.h"
#include "calibration/host.h"
#include "calibration/private_env.h"
#include "calibration/settings_file.h"
#include "kit/launch_p.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"
#include "support/scoped_env.h"

namespace tp {
namespace {

using testing::PrivateEnv;

// What a menu shows: its items' texts ("-" for a separator) and messages.
std::vector<std::pair<std::string, std::string>> Items(QMenu* menu) {
    std::vector<std::pair<std::string, std::string>> items;
    for (QAction* action : menu->actions()) {
        items.emplace_back(action->isSeparator() ? "-" : action->text().toStdString(),
                           action->statusTip().toStdString());
    }
    return items;
}

// Walks the top-level menus in bar order and returns the first action whose text matches exactly,
// ampersand included ("E&xit", not "Exit"). Each top-level action must own a menu, because its
// menu is used unchecked.
QAction* Item(QMenuBar* bar, const QString& text) {
    for (QAction* top : bar->actions())
        for (QAction* action : top->menu()->actions())
            if (action->text() == text) return action;
    ADD_FAILURE() << text.toStdString() << " is not in the menu";
    return nullptr;
}

class DemoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterHost(DemoHost());
        setenv("VISUAL", "texteditor --wait", 1);
    }
    void TearDown() override { unsetenv("VISUAL"); }
    PrivateEnv env;
};

TEST_F(DemoTest, MenuOfTheSamples) {
    DemoWindow window;
    const auto menus = window.menuBar()->actions();
    // Fatal, because the checks below index both entries.
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "&Reports");
    EXPECT_EQ(menus[1]->text(), "&Utilities");
    const std::string fonts = "See report textfile with special codes for multi-fonts.";
    EXPECT_EQ(Items(menus[0]->menu()),
              (std::vector<std::pair<std::string, std::string>>{
                  {"&View Readme.txt file", fonts},
                  {"-", ""},
                  {"&Mixed fonts report - See textfile", fonts},
                  {"M&ixed fonts report - Print", "Mixed fonts report - no graphics."},
                  {"-", ""},
                  {"&Report With Graphics - See textfile",
                   "See report textfile with special codes for graphics."},
                  {"R&eport With Graphics - Print",
                   "Mixed fonts report - with graphic boxes, shading and lines."},
                  {"-", ""},
                  {"E&xit", "Exit application."},
              }));
    EXPECT_EQ(Items(menus[1]->menu()),
              (std::vector<std::pair<std::string, std::string>>{
                  {"&Print Position Adjustments", "Adjust printing alignment."}}));

    EXPECT_EQ(window.windowTitle(), "Testing TTagPrint() Sample Reports");
    EXPECT_EQ(window.messageLabel()->text(), "TagDemo message bar");
    auto* bar = window.findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 2);
    EXPECT_EQ(bar->actions()[0]->toolTip(), "View Readme.txt");
    EXPECT_EQ(bar->actions()[1]->toolTip(), "Exit Program");
    EXPECT_EQ(bar->actions()[1]->statusTip(), "Bug out.");
}

// The print commands preview, the textfile commands open the user's editor.
TEST_F(DemoTest, CommandsPreviewAndEdit) {
    PrivateEnv::WriteText(env.WorkDir() + "/SamplPA1.txt",
                          "<f1>one\r\n\r\n\r\n\r\nPage No. 2\r\n<f2>two\r\n");
    int previewed = 0;
    // Takes the place of the preview window: counts the recorded pages, with 0 for a device that
    // has no page list, and ends the print job itself.
    SetPreviewHandler([&previewed](std::shared_ptr<TPrinter> device) {
        previewed = device->aMeta ? static_cast<int>(device->aMeta->size()) : 0;
        device->End();
    });
    DemoWindow window;
    Item(window.menuBar(), "M&ixed fonts report - Print")->trigger();
    EXPECT_EQ(previewed, 2);

    // A missing sample previews one empty page.
    Item(window.menuBar(), "R&eport With Graphics - Print")->trigger();
    // The count was 2 before, so 1 also proves that the handler ran again.
    EXPECT_EQ(previewed, 1);

    Item(window.menuBar(), "&Mixed fonts report - See textfile")->trigger();
    window.findChild<QToolBar*>()->actions()[0]->trigger();
    // Entries stand in launch order, the menu command before the toolbar button. The names carry
    // no directory.
    EXPECT_EQ(LaunchLog(), (std::vector<std::string>{"texteditor --wait SamplPA1.txt",
                                                     "texteditor --wait Readme.txt"}));

    // The adjustments open on the default printer and leave it so.
    const std::string printer = PrnGetName();
    Item(window.menuBar(), "&Print Position Adjustments")->trigger();
    EXPECT_EQ(PrnGetName(), printer);
}

// Started where the samples are not, the program takes the installed ones: the preview shows the
// installed sample and the editor opens it; what the current directory holds still comes first.
TEST_F(DemoTest, SamplesNotHereComeFromTheInstalledOnes) {
    const std::string installed = env.Root() + "/share";
    std::filesystem::create_directories(installed + "/samples");
    PrivateEnv::WriteText(installed + "/samples/SamplPA2.txt",
                          "<f1>installed\r\n\r\n\r\n\r\nPage No. 2\r\nsecond\r\n");
    PrivateEnv::WriteText(installed + "/samples/Readme.txt", "installed readme\r\n");
    PrivateEnv::WriteText(env.WorkDir() + "/Readme.txt", "this directory's readme\r\n");
    testing::ScopedEnv scoped;
    scoped.Set("TAGPRINT_RESOURCES", installed);
    int previewed = 0;
    SetPreviewHandler([&previewed](std::shared_ptr<TPrinter> device) {
        previewed = device->aMeta ? static_cast<int>(device->aMeta->size()) : 0;
        device->End();
    });
    DemoWindow window;
    Item(window.menuBar(), "R&eport With Graphics - Print")->trigger();
    EXPECT_EQ(previewed, 2);
    ClearLaunchLog();
    Item(window.menuBar(), "&Report With Graphics - See textfile")->trigger();
    window.findChild<QToolBar*>()->actions()[0]->trigger();
    EXPECT_EQ(LaunchLog(),
              (std::vector<std::string>{"texteditor --wait " + installed + "/samples/SamplPA2.txt",
                                        "texteditor --wait Readme.txt"}));
    SetPreviewHandler({});
}

// Insert switches the message bar's indicator between INS and OVR, once a press: each key comes
// from the window system to the program's window first and then to the control with the focus.
TEST_F(DemoTest, InsertTurnsInsToOvrAndBack) {
    DemoWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QLabel* insert = nullptr;
    for (QLabel* label : window.statusBar()->findChildren<QLabel*>()) {
        if (label->text() == "INS") insert = label;
    }
    ASSERT_NE(insert, nullptr);
    for (const char* expected : {"OVR", "INS", "OVR"}) {
        QTest::keyClick(window.windowHandle(), Qt::Key_Insert);
        QCoreApplication::processEvents();
        EXPECT_EQ(insert->text(), expected);
    }
    window.close();
}

// The first showing of the window calibrates the printer for the settings "MyApp", once.
TEST_F(DemoTest, ShowingTheWindowCalibratesOnce) {
    DemoWindow window;
    window.show();
    // Lets work queued by showing the window run before the settings are read.
    QCoreApplication::processEvents();
    CalibrationSettings settings(kDemoIniName);
    EXPECT_EQ(settings.Get(settings_key::kPrnUpd, ""), "T");
    window.close();
}

}  // namespace
}  // namespace tp
