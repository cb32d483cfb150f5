#pragma once

#include <optional>
#include <string>
#include <vector>

class QString;
class QWidget;

// Windowing-kit services: the application object, message boxes, cursors, event processing.
//
// In non-interactive mode (no display, TAGPRINT_NONINTERACTIVE=1, tests, the command line) no
// window waits for a person: every message is written to stderr and logged, and every question
// or dialog takes the next scripted answer, or its default when none is queued.
namespace tp {

// Makes sure a QApplication exists (offscreen when there is no display). Idempotent.
void EnsureApplication();

bool IsInteractive();
void SetInteractive(bool interactive);

enum class Answer { Yes, No, Ok, Cancel };
void PushAnswer(Answer answer);  // queued for the next question or dialog
std::optional<Answer> PopAnswer();
void ClearAnswers();

enum class MessageKind { Stop, Alert, Info, YesNo, Beep };
struct KitMessage {
    MessageKind kind;
    std::string title;
    std::string text;  // ANSI text as given
};
const std::vector<KitMessage>& MessageLog();
void ClearMessageLog();
int BeepCount();  // beeps sounded so far

void MsgStop(const std::string& text, const std::string& title = "Stop");
void MsgAlert(const std::string& text, const std::string& title = "Alert");
void MsgInfo(const std::string& text, const std::string& title = "Information");
// True for Yes. Non-interactive without a scripted answer: `defaultAnswer`.
bool MsgYesNo(const std::string& text, const std::string& title = "Please, select",
              bool defaultAnswer = false);
void MsgBeep();

// An ANSI text as windows show it: Unicode, line breaks as plain LF.
QString ToScreen(const std::string& ansi);

void SysRefresh();  // handles pending window events
void CursorWait();
void CursorArrow();

QWidget* WndMain();  // the main window, or null
void SetWndMain(QWidget* w);
QWidget* ActiveWindow();          // the active window, or null
bool LWRunning();                 // the main event loop runs
void SetLWRunning(bool running);  // the application marks its main event loop running / ended

// The non-modal "Status" window with one line of text, shown while something slow happens.
class StatusWindow {
  public:
    StatusWindow(const std::string& title, const std::string& text);
    ~StatusWindow();
    StatusWindow(const StatusWindow&) = delete;
    StatusWindow& operator=(const StatusWindow&) = delete;
    void End();

  private:
    QWidget* window_ = nullptr;
};

}  // namespace tp
