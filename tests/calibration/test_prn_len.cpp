#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "calibration/host.h"
#include "calibration/private_env.h"
#include "calibration/settings_file.h"
#include "calibration_ui/position_dialog_p.h"
#include "calibration_ui/prn_len.h"
#include "kit/launch_p.h"
#include "kit/resources_p.h"
#include "printer/print_functions.h"
#include "printer/printer.h"
#include "printer/printer_selection.h"

namespace tp {
namespace {

using testing::PrivateEnv;
namespace key = settings_key;

// The demonstration's settings "MyApp" in the current directory, two virtual printers whose
// automatic calibrations differ, and the adjustment dialog's library.
class PositionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env.AddPrinter("Jet300", 300, 210, 297, 6.35);
        env.AddPrinter("Laser600", 600, 215.9, 279.4, 4.2333);
        SetPrintDefault("Jet300");
        PrinterInit();
        library = SetResources("printp32.dll");
        ASSERT_GE(library, 32);
    }

    // Replaces the whole file, so keys from an earlier call are gone and an empty argument leaves
    // only the section header.
    void Store(const std::string& keys) {
        PrivateEnv::WriteText(env.WorkDir() + "/MyApp.ini", "[MyApp]\r\n" + keys);
    }
    std::string Stored(const char* k) const {
        return CalibrationSettings(kDemoIniName).Get(k, "(none)");
    }
    // Looks through all messages since the environment was built, so a check that a text is absent
    // must come before the call that logs it.
    static bool Logged(MessageKind kind, const std::string& text) {
        for (const auto& m : MessageLog())
            if (m.kind == kind && m.text == text) return true;
        return false;
    }

    PrivateEnv env;
    int library = 0;
    // Handed to each dialog, which writes the new line adjustment into it.
    int lineAdj = 0;
};

// Think of the correction as a signed number: direction 1 subtracts the count, 2 adds it, and 0
// enlarges the size. With "+" 3, direction 1 and count 5 the result is 3 - 5 = -2, stored as "2"
// and "-".
TEST_F(PositionTest, AdjustingTheLineCorrection) {
    struct Case {
        const char* name;
        std::string polarity;
        double correction;
        int direction;
        int count;
        // The number is stored in two characters. 98 removed lines and 3 more make 101, which does
        // not fit and is stored as "**", while the adjustment still uses the full number.
        std::string prnLinCor, prnLinPol;
        // Minus 24 times the signed correction: -5 gives 120, +4 gives -96 and -101 gives 2424.
        int lineAdj;
    } cases[] = {
        {"no direction grows the correction", "-", 3, 0, 2, "5", "-", 120},
        {"removing from added lines turns the sign", "+", 3, 1, 5, "2", "-", 48},
        {"adding to added lines", "+", 3, 2, 1, "4", "+", -96},
        {"removing from removed lines", "-", 3, 1, 2, "5", "-", 120},
        {"adding to removed lines", "-", 3, 2, 1, "2", "-", 48},
        {"adding to no correction", "-", 0, 2, 2, "2", "+", -48},
        {"a correction too wide for its field", "-", 98, 1, 3, "**", "-", 2424},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied because PrnAdjust changes the polarity in place. The file still holds the
        // previous case's result, so the outcome must depend on the values passed in, not on the
        // stored ones.
        std::string polarity = c.polarity;
        double correction = c.correction;
        int adjustment = 0;
        PrnAdjust(adjustment, "Q", c.direction, c.count, polarity, correction, "3", 2, 0.14, 2);
        EXPECT_EQ(Stored(key::kPrnLinCor), c.prnLinCor);
        EXPECT_EQ(Stored(key::kPrnLinPol), c.prnLinPol);
        EXPECT_EQ(polarity, c.prnLinPol);
        EXPECT_EQ(adjustment, c.lineAdj);
        EXPECT_EQ(DemoLineAdjustment(), c.lineAdj);
        // These come from the last three arguments: 2 is written as "2.00", 0.14 as it is, and the
        // closing 2 selects "+".
        EXPECT_EQ(Stored(key::kMultPoint), "2.00");
        EXPECT_EQ(Stored(key::kBoxCor), "0.14");
        EXPECT_EQ(Stored(key::kBoxCorPol), "+");
    }
}

// Controls used in these tests: 20 shows the signed correction, 101 takes the line count, 102 the
// multiplier and 103 the graphics correction; 15 and 16 choose the graphics sign "-" or "+".
// Button 11 is Okay, 12 prints the test grid, 35 chooses the printer and 4 opens the help.
TEST_F(PositionTest, DialogShowsTheStoredValues) {
    Store("PrnLinCor=3\r\nPrnLinPol=+\r\nMultPoint=2.00\r\nBoxCor=0.14\r\nBoxCorPol=+\r\n");
    PositionDialog dialog(library, nullptr, LoadPositionValues(CalibrationSettings("MyApp")),
                          lineAdj);
    ASSERT_NE(dialog.dialog(), nullptr);
    // No printer stored: the title ends with the words.
    EXPECT_EQ(dialog.dialog()->windowTitle(), "Printing Position Adjustments For: ");
    EXPECT_EQ(dialog.control<QLabel>(20)->text(), "+3");
    // Added lines preselect no direction, so both buttons stay off.
    EXPECT_FALSE(dialog.control<QRadioButton>(13)->isChecked());
    EXPECT_FALSE(dialog.control<QRadioButton>(14)->isChecked());
    EXPECT_EQ(dialog.control<QLineEdit>(102)->text(), "2.00");
    EXPECT_EQ(dialog.control<QLineEdit>(103)->text(), "0.14");
    EXPECT_TRUE(dialog.control<QRadioButton>(16)->isChecked());
}

// Okay applies the line count each time it is clicked; the graphics buttons choose the sign.
TEST_F(PositionTest, OkayAppliesTheFieldsEachTime) {
    Store("PrnLinCor=3\r\nPrnLinPol=-\r\n");
    PositionDialog dialog(library, nullptr, LoadPositionValues(CalibrationSettings("MyApp")),
                          lineAdj);
    ASSERT_NE(dialog.dialog(), nullptr);
    dialog.control<QLineEdit>(101)->setText("2");
    dialog.control<QLineEdit>(102)->setText("1.50");
    dialog.control<QAbstractButton>(16)->click();
    dialog.control<QAbstractButton>(11)->click();
    // 3 removed lines and 2 more make 5, and 5 times 24 is the adjustment of 120 checked below.
    EXPECT_EQ(Stored(key::kPrnLinCor), "5");
    EXPECT_EQ(dialog.control<QLabel>(20)->text(), "-5");
    EXPECT_EQ(lineAdj, 120);
    EXPECT_EQ(Stored(key::kMultPoint), "1.50");
    EXPECT_EQ(Stored(key::kBoxCorPol), "+");
    EXPECT_TRUE(Logged(MessageKind::Info, "Adjustments made as requested."));

    dialog.control<QAbstractButton>(15)->click();
    dialog.control<QAbstractButton>(13)->click();
    dialog.control<QAbstractButton>(11)->click();
    // Okay leaves the count in its field, so the second click removes 2 more lines, starting from
    // the 5 of the first: 7 lines, or 7 * 24 = 168.
    EXPECT_EQ(dialog.control<QLineEdit>(101)->text(), "2");
    EXPECT_EQ(Stored(key::kPrnLinCor), "7");
    EXPECT_EQ(Stored(key::kBoxCorPol), "-");
    EXPECT_EQ(DemoLineAdjustment(), 168);
}

TEST_F(PositionTest, ChangingPrinterCalibratesTheNewPrinter) {
    Store("PrnLinCor=3\r\nPrnLinPol=+\r\nMultPoint=1.00\r\nPrinterSpecs=Jet300\r\n");
    PositionDialog dialog(library, nullptr, LoadPositionValues(CalibrationSettings("MyApp")),
                          lineAdj);
    ASSERT_NE(dialog.dialog(), nullptr);
    EXPECT_EQ(dialog.dialog()->windowTitle(), "Printing Position Adjustments For: Jet300");
    // Typed but not applied, to see that a change of printer leaves this field alone.
    dialog.control<QLineEdit>(101)->setText("4");

    // A cancelled printer dialog keeps the corrections made by hand.
    PushAnswer(Answer::Cancel);
    // The answer has to be queued before the click, because the printer dialog asks for it while
    // the click is handled.
    dialog.control<QAbstractButton>(35)->click();
    EXPECT_EQ(Stored(key::kPrnLinCor), "3");
    EXPECT_EQ(Stored(key::kPrinterSpecs), "Jet300");

    // The user picks Laser600 in the printer dialog.
    SetPrintDefault("Laser600");
    PrinterInit();
    PushAnswer(Answer::Ok);
    dialog.control<QAbstractButton>(35)->click();
    EXPECT_EQ(Stored(key::kPrinterSpecs), "Laser600");
    EXPECT_EQ(dialog.dialog()->windowTitle(), "Printing Position Adjustments For: Laser600");
    // 600 pixels per inch over 300 gives 2.00, where the old printer had 1.00.
    EXPECT_EQ(dialog.control<QLineEdit>(102)->text(), "2.00");
    // Label and buttons are compared with the file just written, so the dialog must show what was
    // stored.
    EXPECT_EQ(dialog.control<QLabel>(20)->text().toStdString(),
              CorrectionLabel(Stored(key::kPrnLinPol), Stored(key::kPrnLinCor)));
    EXPECT_EQ(dialog.control<QRadioButton>(13)->isChecked(), Stored(key::kPrnLinPol) == "-");
    EXPECT_EQ(dialog.control<QRadioButton>(15)->isChecked(), Stored(key::kBoxCorPol) == "-");
    EXPECT_EQ(dialog.control<QLineEdit>(101)->text(), "4");
    EXPECT_EQ(Stored(key::kPrnUpd), "T");
}

// Typed as a person types: Tab into a field and type. What is typed replaces the value shown,
// and what does not fit the field is not taken.
TEST_F(PositionTest, TypingReplacesAFieldsValue) {
    struct Case {
        const char* name;
        // Focus starts one control earlier so that the field is entered by a real Tab key, which
        // also puts the tab order to the test.
        int tabFrom;  // the control the focus is on before Tab
        const char* typed;
        const char* key;
        const char* stored;
    };
    const Case cases[] = {
        {"line count 0, typed 2", 13, "2", key::kPrnLinCor, "2"},
        {"multiplier 1.00, typed 2.5", 12, "2.5", key::kMultPoint, "2.50"},
        {"graphics 0.00, typed .3", 15, ".3", key::kBoxCor, "0.30"},
        {"a third digit of the line count", 13, "123", key::kPrnLinCor, "12"},
        {"a second digit before the multiplier's point", 12, "25", key::kMultPoint, "2.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case without a correction; otherwise the line counts would add up from case
        // to case.
        Store("");
        PositionDialog dialog(library, nullptr, LoadPositionValues(CalibrationSettings("MyApp")),
                              lineAdj);
        ASSERT_NE(dialog.dialog(), nullptr);
        dialog.dialog()->show();
        dialog.dialog()->activateWindow();
        // Qt reports a focus widget only while a window of the application is active, and the key
        // events below are sent to that widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.dialog()));
        dialog.control<QAbstractButton>(c.tabFrom)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Lets whatever the change of focus has queued run before the first character arrives.
        QApplication::processEvents();
        QTest::keyClicks(QApplication::focusWidget(), c.typed);
        dialog.control<QAbstractButton>(11)->click();
        // In the last case the 2 fills the only place before the point and the 5 is refused, so
        // "2.00" is stored.
        EXPECT_EQ(Stored(c.key), c.stored);
        dialog.dialog()->hide();
    }
}

TEST_F(PositionTest, TestGridAndHelp) {
    PrivateEnv::WriteText(env.WorkDir() + "/PRINTEST.TXT", "<f1>grid\r\n<f2,p300>|\r\n");
    int pages = 0;
    SetPreviewHandler([&pages](std::shared_ptr<TPrinter> device) {
        pages = device->aMeta ? static_cast<int>(device->aMeta->size()) : 0;
        device->End();
    });
    PositionDialog dialog(library, nullptr, LoadPositionValues(CalibrationSettings("MyApp")),
                          lineAdj);
    ASSERT_NE(dialog.dialog(), nullptr);
    dialog.control<QAbstractButton>(12)->click();
    // Cleared here because the handler refers to a local variable and this fixture's TearDown does
    // not remove it.
    SetPreviewHandler({});
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(PrnGetName(), "Jet300");

    ClearLaunchLog();
    SetHelpFile("Printpos.hlp");
    dialog.control<QAbstractButton>(4)->click();
    ASSERT_EQ(LaunchLog().size(), 1u);
    // The help file was set as .hlp, but its .html counterpart is opened, with the topic number
    // after the hash sign.
    EXPECT_TRUE(LaunchLog()[0].ends_with("/Printpos.html#1122")) << LaunchLog()[0];
}

// Opened without the dialog, only the printer switches happen: to the calibrated printer and
// back to the default printer of before.
TEST_F(PositionTest, PrinterIsSwitchedAndRestored) {
    Store("PrinterSpecs=Laser600\r\n");
    const int before = GetResources();
    // Laser600 is stored while Jet300 is the default, so finding Jet300 afterwards means the
    // switch was undone. The resource library in use must be the same as before too.
    PrnLen(0, nullptr, "Q", false);
    EXPECT_EQ(PrnGetName(), "Jet300");
    EXPECT_EQ(GetResources(), before);
    EXPECT_FALSE(Logged(MessageKind::Info,
                        "To correct a problem with default printer, on the "
                        "\r\nnext dialog box, select the printer you want "
                        "to use."));

    // Forced, the fix-up lets the user pick the printer, which stays the default printer.
    SetPrintDefault("Jet300");
    PrinterInit();
    // The forced call opens the printer dialog, which takes this Ok. Jet300 is the default at that
    // moment and so counts as the user's choice.
    PushAnswer(Answer::Ok);
    PrnLen(0, nullptr, "Q", false, "X");
    EXPECT_TRUE(Logged(MessageKind::Info,
                       "To correct a problem with default printer, on the "
                       "\r\nnext dialog box, select the printer you want "
                       "to use."));
    EXPECT_EQ(PrnGetName(), "Jet300");
}

}  // namespace
}  // namespace tp
