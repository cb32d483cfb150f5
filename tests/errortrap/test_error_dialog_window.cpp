#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <memory>

#include "errortrap/error_dialog_p.h"
#include "support/layout_check.h"

namespace tp {
namespace {

// The description holds an '&', which Qt can read as a shortcut mark; the label must give the text
// back with the single '&' intact.
ErrorDialogContent Content(bool canRetry, bool canDefault) {
    ErrorDialogContent c;
    c.cDescription = "   Error description: Error BASE/1003  Tom & Jerry: NAME";
    c.cReportPath = "/home/u/transfer/Error.log";
    c.cSupportEmail = "help@example.org";
    c.aStackLines = {"   Called from Play(12)", "   Called from main(3)"};
    c.lCanRetry = canRetry;
    c.lCanDefault = canDefault;
    return c;
}

TEST(ErrorDialogWindow, ShowsDescriptionMailLineAndStackWithFirstLineSelected) {
    // Declared before the dialog and so destroyed after it, because the dialog writes its result
    // into this variable.
    DialogChoice choice = DialogChoice::Quit;
    const std::unique_ptr<QDialog> dialog = MakeErrorDialog(Content(true, true), choice);
    EXPECT_EQ(dialog->windowTitle(), "Program Error Report");
    EXPECT_TRUE(dialog->isModal());
    auto* description = dialog->findChild<QLabel*>("description");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->text(), "   Error description: Error BASE/1003  Tom & Jerry: NAME");
    bool mailLine = false;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        mailLine = mailLine ||
                   label->text() == "( Email /home/u/transfer/Error.log file to help@example.org )";
    }
    EXPECT_TRUE(mailLine);
    auto* stack = dialog->findChild<QListWidget*>("stack");
    ASSERT_NE(stack, nullptr);
    // item(0) is null on an empty list, so a wrong count has to stop the test first.
    ASSERT_EQ(stack->count(), 2);
    EXPECT_EQ(stack->item(0)->text(), "   Called from Play(12)");
    EXPECT_EQ(stack->currentRow(), 0);
}

TEST(ErrorDialogWindow, EachButtonClosesWithItsChoice) {
    struct Case {
        const char* button;
        DialogChoice expected;
    };
    const Case cases[] = {{"Retry", DialogChoice::Retry},
                          {"Default", DialogChoice::Default},
                          {"Quit", DialogChoice::Quit}};
    for (const Case& c : cases) {
        // Starts from a choice other than the expected one, Quit for the Retry case and Retry for
        // the rest, so a button that stores nothing fails.
        DialogChoice choice =
            DialogChoice::Retry == c.expected ? DialogChoice::Quit : DialogChoice::Retry;
        const std::unique_ptr<QDialog> dialog = MakeErrorDialog(Content(true, true), choice);
        dialog->show();
        // Finds the button by its object name, not by its text, which carries a shortcut mark as
        // in &Quit.
        auto* button = dialog->findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        button->click();
        EXPECT_EQ(choice, c.expected) << c.button;
        EXPECT_FALSE(dialog->isVisible()) << c.button;
    }
}

TEST(ErrorDialogWindow, OnlyQuitWhenTheErrorAllowsNothingElse) {
    DialogChoice choice = DialogChoice::Quit;
    const std::unique_ptr<QDialog> dialog = MakeErrorDialog(Content(false, false), choice);
    // Collects push buttons at any depth, hidden ones included, so Retry and Default must not have
    // been created at all.
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "&Quit");
    EXPECT_TRUE(buttons[0]->isDefault());
    EXPECT_EQ(buttons[0]->x(), 120);  // column 60 at two pixels a unit
}

TEST(ErrorDialogWindow, NothingOverlapsOrIsCutOff) {
    struct Case {
        const char* name;
        ErrorDialogContent content;
    };
    ErrorDialogContent longLines = Content(true, true);
    longLines.cDescription =
        "   Error description: (DOS Error 32) DBFNTX/1001  Open error: the file is in use by "
        "another program and cannot be opened for writing: customers.dbf";
    longLines.cReportPath = "/home/somebody-with-a-long-name/transfer/Error.log";
    longLines.cSupportEmail = "support-desk@a-long-company-domain.example.org";
    const Case cases[] = {
        {"every button", Content(true, true)},
        {"retry only", Content(true, false)},
        {"quit only", Content(false, false)},
        {"long lines", longLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogChoice choice = DialogChoice::Quit;
        const std::unique_ptr<QDialog> dialog = MakeErrorDialog(c.content, choice);
        dialog->show();
        EXPECT_EQ(testing::LayoutFaults(*dialog), std::vector<std::string>{});
        // The system's font size, as every other window has it, not a fixed pixel size.
        EXPECT_EQ(dialog->font().pointSizeF(), QApplication::font().pointSizeF());
        if (c.content.cDescription == longLines.cDescription) {
            testing::SaveShot(*dialog, "error-dialog");
        }
        // The e-mail line is read whole: the dialog widens for it rather than cutting it.
        auto* email = dialog->findChild<QLabel*>("email");
        ASSERT_NE(email, nullptr);
        EXPECT_GE(email->width(), email->sizeHint().width());
        EXPECT_GE(dialog->width(), 320);
        EXPECT_GE(dialog->height(), 250);
    }
}

}  // namespace
}  // namespace tp
