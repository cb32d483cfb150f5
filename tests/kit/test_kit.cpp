#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <thread>

#include "kit/event_pacing_p.h"
#include "kit/kit.h"
#include "kit/status_window_p.h"
#include "support/base_env.h"

namespace tp {
namespace {

class KitTest : public ::testing::Test {
  protected:
    void SetUp() override { EnsureApplication(); }
};

TEST_F(KitTest, TestsAreNeverInteractive) {
    basetest::EnvGuard env;
    env.Unset("TAGPRINT_NONINTERACTIVE");
    ASSERT_TRUE(qobject_cast<QApplication*>(QCoreApplication::instance()));
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    SetInteractive(true);
    EXPECT_FALSE(IsInteractive()) << "the offscreen platform has nobody to answer";
    EnsureApplication();  // a second call changes nothing
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}

TEST_F(KitTest, MessagesAreLoggedAndWrittenAsOneLine) {
    ::testing::internal::CaptureStderr();
    MsgStop(
        "There are no printers installed!\r\nPlease exit this application and install a printer.");
    MsgAlert("Bad value", "Check");
    MsgInfo("caf\xE9\nready");
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(err,
              "tagprint: Stop: There are no printers installed! / Please exit this application "
              "and install a printer.\n"
              "tagprint: Check: Bad value\n"
              "tagprint: Information: caf\xC3\xA9 / ready\n");
    ASSERT_EQ(MessageLog().size(), 3u);
    EXPECT_EQ(MessageLog()[0].kind, MessageKind::Stop);
    EXPECT_EQ(MessageLog()[1].kind, MessageKind::Alert);
    EXPECT_EQ(MessageLog()[1].title, "Check");
    EXPECT_EQ(MessageLog()[2].kind, MessageKind::Info);
    EXPECT_EQ(MessageLog()[2].text, "caf\xE9\nready") << "the log keeps the ANSI text as given";
}

// A message that quotes a line of a file must not drive the terminal it is written to.
TEST_F(KitTest, ControlCharactersInMessagesAreShownEscaped) {
    ::testing::internal::CaptureStderr();
    using namespace std::string_literals;
    MsgAlert(
        "Error: \">\" code missing at end of font spec.\r\n<f1\x1b]0;owned\x07"
        "x\0y\x9b"s,
        "Ti\x1btle");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "tagprint: Ti\\x1btle: Error: \">\" code missing at end of font spec. / "
              "<f1\\x1b]0;owned\\x07x\\x00y\xE2\x80\xBA\n")
        << "0x9b in an ANSI message is a quotation mark, not a control";
}

TEST_F(KitTest, QuestionsTakeScriptedAnswersInOrderThenTheirDefault) {
    ::testing::internal::CaptureStderr();
    PushAnswer(Answer::Yes);
    PushAnswer(Answer::No);
    PushAnswer(Answer::Ok);
    PushAnswer(Answer::Cancel);
    MsgStop("a stop box takes no answer");
    EXPECT_TRUE(MsgYesNo("first?"));
    EXPECT_FALSE(MsgYesNo("second?", "Please, select", true));
    EXPECT_TRUE(MsgYesNo("third?"));
    EXPECT_FALSE(MsgYesNo("fourth?", "Please, select", true));
    EXPECT_FALSE(PopAnswer().has_value());
    EXPECT_TRUE(MsgYesNo("none queued", "Q", true));
    EXPECT_FALSE(MsgYesNo("none queued", "Q", false));
    ::testing::internal::GetCapturedStderr();

    ASSERT_EQ(MessageLog().size(), 7u);
    EXPECT_EQ(MessageLog()[1].kind, MessageKind::YesNo);
    EXPECT_EQ(MessageLog()[1].title, "Please, select");

    PushAnswer(Answer::Yes);
    ClearAnswers();
    EXPECT_FALSE(PopAnswer().has_value());
}

TEST_F(KitTest, BeepsAreCounted) {
    const int before = BeepCount();
    ::testing::internal::CaptureStderr();
    MsgBeep();
    MsgBeep();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a beep is not a message";
    EXPECT_EQ(BeepCount(), before + 2);
    ASSERT_EQ(MessageLog().size(), 2u);
    EXPECT_EQ(MessageLog()[0].kind, MessageKind::Beep);
}

TEST_F(KitTest, WaitCursorIsSetOnceAndArrowRemovesIt) {
    CursorArrow();
    for (int i = 0; i < 50; ++i) CursorWait();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    CursorArrow();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "one arrow undoes any number of waits";
}

// A long loop's steps process pending messages when the pacing has passed since they last did,
// and the first step of a new work (after CursorArrow) at once, showing the wait cursor.
TEST_F(KitTest, StepsProcessMessagesByTime) {
    int handled = 0;
    const auto post = [&handled] { QTimer::singleShot(0, [&handled] { ++handled; }); };
    CursorArrow();
    post();
    StepRefresh();
    EXPECT_EQ(handled, 1) << "the first step of a work";
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    post();
    StepRefresh();
    EXPECT_EQ(handled, 1) << "a step right after it waits for the pacing";
    std::this_thread::sleep_for(kEventPacing * 3);
    StepRefresh();
    EXPECT_EQ(handled, 2) << "once the pacing has passed";
    post();
    CursorArrow();
    StepRefresh();
    EXPECT_EQ(handled, 3) << "a new work's first step";
    CursorArrow();
}

TEST_F(KitTest, MainWindowAndLoopState) {
    auto window = std::make_unique<QWidget>();
    SetWndMain(window.get());
    EXPECT_EQ(WndMain(), window.get());
    window.reset();
    EXPECT_EQ(WndMain(), nullptr) << "a closed and deleted main window is no main window";

    SetLWRunning(true);
    EXPECT_TRUE(LWRunning());
    SetLWRunning(false);
    EXPECT_FALSE(LWRunning());
    SysRefresh();
}

TEST_F(KitTest, StatusWindowShowsNothingWithoutAPerson) {
    StatusWindow status("Status", "Processing...");
    SysRefresh();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(w->isVisible() && w->windowTitle() == "Status");
    }
    status.End();
    status.End();  // twice is harmless
}

TEST_F(KitTest, StatusWindowLayoutInTextRowsAndColumns) {
    std::unique_ptr<QDialog> dialog(BuildStatusWindow("Status", "Processing..."));
    EXPECT_EQ(dialog->windowTitle(), "Status");
    EXPECT_FALSE(dialog->isModal());
    const QFontMetrics metrics(dialog->font());
    const int column = metrics.averageCharWidth();
    const int row = metrics.height();
    EXPECT_EQ(dialog->size(), QSize(40 * column, 5 * row));
    const auto* label = dialog->findChild<QLabel*>("text");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Processing...");
    EXPECT_EQ(label->pos(), QPoint(7 * column, 1 * row));
    EXPECT_EQ(dialog->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
}

}  // namespace
}  // namespace tp
