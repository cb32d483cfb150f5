#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdio>
#include <optional>

#include "core/encoding.h"
#include "errortrap/error_dialog_p.h"
#include "kit/kit.h"
#include "system/files.h"

namespace tp {

namespace {

// Buttons stand at their columns, in units of two pixels; the dialog's own size is in pixels.
// The texts above them are laid out one under another, each as high as it needs (the
// description wraps), and the dialog widens for an e-mail line that does not fit, up to most
// of the screen.
constexpr int kUnit = 2;
constexpr int kWidth = 320;
constexpr int kHeight = 250;
// The button and list measures are in the two-pixel units: a button is at least 60 by 24 pixels
// and the list at least 290 by 124.
constexpr int kButtonWidth = 30;
constexpr int kButtonHeight = 12;
constexpr int kListWidth = 145;
constexpr int kListHeight = 62;

// QString::fromStdString expects UTF-8, so OEM text is converted twice on the way; ScreenAnsi is
// for text that is already ANSI.
QString Screen(const std::string& oem) {
    return QString::fromStdString(AnsiToUtf8(OemToAnsi(oem)));
}

QString ScreenAnsi(const std::string& ansi) {
    return QString::fromStdString(AnsiToUtf8(ansi));
}

// The names also become the buttons' object names, so changing one changes what a lookup by object
// name finds.
std::string ChoiceName(DialogChoice c) {
    switch (c) {
        case DialogChoice::Retry:
            return "Retry";
        case DialogChoice::Default:
            return "Default";
        case DialogChoice::Quit:
            break;
    }
    return "Quit";
}

std::string EmailLine(const ErrorDialogContent& content) {
    return "( Email " + content.cReportPath + " file to " + content.cSupportEmail + " )";
}

bool HasChoice(const std::vector<DialogButton>& buttons, DialogChoice choice) {
    for (const DialogButton& b : buttons) {
        if (b.nChoice == choice) return true;
    }
    return false;
}

// Yes means Retry and No means Default; another answer, or none, means Quit. A choice that has no
// button falls back to Quit as well, so Yes for an error that cannot be retried quits.
DialogChoice ScriptedChoice(const ErrorDialogContent& content,
                            const std::vector<DialogButton>& buttons) {
    std::fprintf(stderr, "[Program Error Report] %s\n%s\n",
                 AnsiToUtf8(content.cDescription).c_str(), AnsiToUtf8(EmailLine(content)).c_str());
    for (const std::string& line : content.aStackLines) {
        std::fprintf(stderr, "%s\n", AnsiToUtf8(line).c_str());
    }
    const std::optional<Answer> answer = PopAnswer();
    DialogChoice choice = DialogChoice::Quit;
    if (answer == Answer::Yes) choice = DialogChoice::Retry;
    if (answer == Answer::No) choice = DialogChoice::Default;
    if (!HasChoice(buttons, choice)) choice = DialogChoice::Quit;
    std::fprintf(stderr, "[Program Error Report] answered: %s\n", ChoiceName(choice).c_str());
    return choice;
}

}  // namespace

std::unique_ptr<QDialog> MakeErrorDialog(const ErrorDialogContent& content, DialogChoice& choice) {
    EnsureApplication();
    const std::vector<DialogButton> buttons =
        ErrorDialogButtons(content.lCanRetry, content.lCanDefault);
    auto owned = std::make_unique<QDialog>(QApplication::activeWindow());
    QDialog& dialog = *owned;
    dialog.setModal(true);
    dialog.setWindowTitle(Screen("Program Error Report"));
    // The dialog's face at the system's size, as every other window has it: a fixed pixel size
    // reads small beside them, and smaller still on a screen of many dots per inch.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("MS Sans Serif"), font.family()});
    dialog.setFont(font);
    auto* column = new QVBoxLayout(&dialog);

    auto* description = new QLabel(&dialog);
    description->setObjectName("description");
    description->setTextFormat(Qt::PlainText);
    description->setText(Screen(content.cDescription));
    description->setFrameStyle(QFrame::Box | QFrame::Plain);
    description->setWordWrap(true);
    description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(description);

    auto* email = new QLabel(&dialog);
    email->setObjectName("email");
    email->setTextFormat(Qt::PlainText);
    email->setText(ScreenAnsi(EmailLine(content)));
    email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(email);

    auto* listLabel = new QLabel(
        Screen("&Stack List - note 1st item with non-zero number in parenthesis:"), &dialog);
    listLabel->setObjectName("stackLabel");
    listLabel->setWordWrap(true);
    column->addWidget(listLabel);

    auto* list = new QListWidget(&dialog);
    list->setObjectName("stack");
    list->setMinimumSize(kListWidth * kUnit, kListHeight * kUnit);
    for (const std::string& line : content.aStackLines) list->addItem(ScreenAnsi(line));
    if (list->count() > 0) list->setCurrentRow(0);
    listLabel->setBuddy(list);
    column->addWidget(list, 1);

    // The buttons' strip: each button at its column, as wide as its text needs.
    auto* strip = new QWidget(&dialog);
    strip->setObjectName("buttons");
    int stripHeight = kButtonHeight * kUnit;
    int stripWidth = 0;
    for (const DialogButton& b : buttons) {
        auto* button = new QPushButton(Screen(b.cText), strip);
        const QSize size =
            button->sizeHint().expandedTo(QSize(kButtonWidth * kUnit, kButtonHeight * kUnit));
        button->setGeometry(QRect(QPoint(b.nColumn * kUnit, 0), size));
        stripHeight = std::max(stripHeight, size.height());
        stripWidth = std::max(stripWidth, button->geometry().right() + 1);
        button->setDefault(b.lDefault);
        button->setAutoDefault(b.lDefault);
        button->setObjectName(QString::fromStdString(ChoiceName(b.nChoice)));
        const DialogChoice picked = b.nChoice;
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &choice, picked] {
            choice = picked;
            dialog.accept();
        });
    }
    strip->setFixedHeight(stripHeight);
    strip->setMinimumWidth(stripWidth);
    column->addWidget(strip);

    // The e-mail line is read whole (it holds a path): the dialog is made wide enough for it
    // when the screen allows.
    const QMargins margins = column->contentsMargins();
    int width = std::max({kWidth, email->sizeHint().width() + margins.left() + margins.right(),
                          stripWidth + margins.left() + margins.right()});
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    }
    if (email->sizeHint().width() + margins.left() + margins.right() > width) {
        email->setWordWrap(true);
    }
    dialog.resize(width, std::max(kHeight, dialog.heightForWidth(width)));
    dialog.setMinimumSize(width, dialog.heightForWidth(width));
    return owned;
}

// Quit alone stands at column 60; with both others the columns are 13, 60 and 108. In these two
// cases Quit is the default button. With one other choice, Quit moves to 37 beside Retry at 82 or
// Default at 108, and no button is the default.
std::vector<DialogButton> ErrorDialogButtons(bool canRetry, bool canDefault) {
    const int count = 1 + (canRetry ? 1 : 0) + (canDefault ? 1 : 0);
    const bool quitIsDefault = count == 1 || count == 3;
    std::vector<DialogButton> buttons;
    if (canRetry) buttons.push_back({"&Retry", DialogChoice::Retry, count == 2 ? 82 : 13, false});
    buttons.push_back({"&Quit", DialogChoice::Quit, quitIsDefault ? 60 : 37, quitIsDefault});
    if (canDefault) buttons.push_back({"&Default", DialogChoice::Default, 108, false});
    // Keeps the list in left-to-right order; MakeErrorDialog creates the buttons in this order,
    // which Qt also uses for the Tab key.
    if (count == 2 && canRetry) std::swap(buttons[0], buttons[1]);  // Quit 37 before Retry 82
    return buttons;
}

DialogChoice ShowErrorDialog(const ErrorDialogContent& content) {
    const std::vector<DialogButton> buttons =
        ErrorDialogButtons(content.lCanRetry, content.lCanDefault);
    if (!IsInteractive()) return ScriptedChoice(content, buttons);
    // Closing the dialog without a button, by Escape for example, leaves this value in place and
    // so counts as Quit.
    DialogChoice choice = DialogChoice::Quit;
    const std::unique_ptr<QDialog> dialog = MakeErrorDialog(content, choice);
    dialog->exec();
    return choice;
}

}  // namespace tp
