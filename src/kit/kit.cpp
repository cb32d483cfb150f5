#include "kit/kit.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <cstdlib>
#include <deque>
#include <iostream>

#include "core/encoding.h"
#include "core/text.h"
#include "kit/display_p.h"
#include "session/session_p.h"
#include "system/files.h"

namespace tp {

// The kit's part of the session.
struct KitState {
    bool interactive = true;   // false: messages are logged and answered from `answers`
    bool loopRunning = false;  // the program's event loop runs (SetLWRunning)
    int beeps = 0;
    std::deque<Answer> answers;   // scripted answers, the next first
    std::vector<KitMessage> log;  // every message, interactive or not
    QPointer<QWidget> mainWindow;
};

namespace {

KitState& State() {
    return FirstUse(TheSession().kit);
}

bool HasDisplay() {
    return !GetEnv("DISPLAY").empty() || !GetEnv("WAYLAND_DISPLAY").empty();
}

// The platform plugin in use, or the one EnsureApplication will choose.
std::string PlatformName() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return QGuiApplication::platformName().toStdString();
    }
    const std::string env = GetEnv("QT_QPA_PLATFORM");
    if (!env.empty()) return env.substr(0, env.find(':'));
    return HasDisplay() ? std::string() : "offscreen";
}

bool HasWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// One line for the log: every line break shown as " / ", and control characters escaped, so
// that a text quoted in a message (a line of a file, a file name) cannot drive the terminal.
std::string OneLine(const std::string& ansi) {
    std::string utf8 = AnsiToUtf8(ansi);
    std::string line;
    line.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
            line += " / ";
        } else {
            line += c;
        }
    }
    return EscapeControls(line);
}

void Record(MessageKind kind, const std::string& title, const std::string& text) {
    State().log.push_back({kind, title, text});
    if (!IsInteractive() && kind != MessageKind::Beep) {
        std::cerr << "tagprint: " << OneLine(title) << ": " << OneLine(text) << std::endl;
    }
}

QWidget* DialogParent() {
    if (QWidget* active = ActiveWindow()) return active;
    return WndMain();
}

void ShowBox(QMessageBox::Icon icon, const std::string& text, const std::string& title) {
    EnsureApplication();
    QMessageBox box(icon, ToScreen(title), ToScreen(text), QMessageBox::Ok, DialogParent());
    box.exec();
}

void Message(MessageKind kind, QMessageBox::Icon icon, const std::string& text,
             const std::string& title) {
    Record(kind, title, text);
    if (IsInteractive()) ShowBox(icon, text, title);
}

}  // namespace

// Message texts are ANSI with CR LF line breaks; the screen wants Unicode and plain LF.
QString ToScreen(const std::string& ansi) {
    QString text = QString::fromStdString(AnsiToUtf8(ansi));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void EnsureApplication() {
    if (HasWidgets()) return;
    if (QCoreApplication::instance()) return;  // a non-widget application owns the process
    // QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "tagprint";
    static char* argv[] = {name, nullptr};
    OffscreenWithoutDisplay(argc, argv);
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

bool IsInteractive() {
    if (!State().interactive) return false;
    // A program that made a console-only application object has no windows to show.
    if (QCoreApplication::instance() && !HasWidgets()) return false;
    if (GetEnv("TAGPRINT_NONINTERACTIVE") == "1") return false;
    const std::string platform = PlatformName();
    return platform != "offscreen" && platform != "minimal";
}

void SetInteractive(bool interactive) {
    State().interactive = interactive;
}

void PushAnswer(Answer answer) {
    State().answers.push_back(answer);
}

std::optional<Answer> PopAnswer() {
    auto& answers = State().answers;
    if (answers.empty()) return std::nullopt;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

void ClearAnswers() {
    State().answers.clear();
}

const std::vector<KitMessage>& MessageLog() {
    return State().log;
}
void ClearMessageLog() {
    State().log.clear();
}
int BeepCount() {
    return State().beeps;
}

void MsgStop(const std::string& text, const std::string& title) {
    Message(MessageKind::Stop, QMessageBox::Critical, text, title);
}

void MsgAlert(const std::string& text, const std::string& title) {
    Message(MessageKind::Alert, QMessageBox::Warning, text, title);
}

void MsgInfo(const std::string& text, const std::string& title) {
    Message(MessageKind::Info, QMessageBox::Information, text, title);
}

bool MsgYesNo(const std::string& text, const std::string& title, bool defaultAnswer) {
    Record(MessageKind::YesNo, title, text);
    if (!IsInteractive()) {
        const std::optional<Answer> answer = PopAnswer();
        if (!answer) return defaultAnswer;
        return *answer == Answer::Yes || *answer == Answer::Ok;
    }
    EnsureApplication();
    QMessageBox box(QMessageBox::Question, ToScreen(title), ToScreen(text),
                    QMessageBox::Yes | QMessageBox::No, DialogParent());
    box.setDefaultButton(defaultAnswer ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void MsgBeep() {
    ++State().beeps;
    Record(MessageKind::Beep, {}, {});
    if (IsInteractive() && HasWidgets()) QApplication::beep();
}

void SysRefresh() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void CursorWait() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    // One override at a time: long loops call this at every step.
    const QCursor* current = QGuiApplication::overrideCursor();
    if (!current) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (current->shape() != Qt::WaitCursor) {
        QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
    }
}

void CursorArrow() {
    // The long work is over: the first step of the next one processes messages at once.
    TheSession().stepRefreshedAt = 0;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

QWidget* WndMain() {
    return State().mainWindow.data();
}
void SetWndMain(QWidget* w) {
    State().mainWindow = w;
}

QWidget* ActiveWindow() {
    return HasWidgets() ? QApplication::activeWindow() : nullptr;
}

bool LWRunning() {
    return State().loopRunning;
}
void SetLWRunning(bool running) {
    State().loopRunning = running;
}

}  // namespace tp
