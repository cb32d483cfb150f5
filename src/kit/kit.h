#pragma once
// The kit/ area: the windowing kit: the application object, message boxes and scripted answers,
// resource bundles, the status and progress dialogs, starting programs and help. It may use:
// system. The map of all areas is docs/architecture.md.

#include <optional>
#include <string>
#include <vector>

#include "core/export.h"

class QString;
class QWidget;

// Windowing-kit services: the application object, message boxes, cursors, event processing.
//
// In non-interactive mode (no display, TAGPRINT_NONINTERACTIVE=1, tests, the command line) no
// window waits for a person: every message is written to stderr and logged, and every question
// or dialog takes the next scripted answer, or its default when none is queued.
namespace tp {

// Makes sure a QApplication exists (offscreen when there is no display). Idempotent.
TP_EXPORT void EnsureApplication();

TP_EXPORT bool IsInteractive();
TP_EXPORT void SetInteractive(bool interactive);

enum class Answer { Yes, No, Ok, Cancel };
TP_EXPORT void PushAnswer(Answer answer);  // queued for the next question or dialog
TP_EXPORT std::optional<Answer> PopAnswer();
TP_EXPORT void ClearAnswers();

enum class MessageKind { Stop, Alert, Info, YesNo, Beep };
struct TP_EXPORT KitMessage {
    MessageKind kind;
    std::string title;
    std::string text;  // ANSI text as given
};
TP_EXPORT const std::vector<KitMessage>& MessageLog();
TP_EXPORT void ClearMessageLog();
TP_EXPORT int BeepCount();  // beeps sounded so far

TP_EXPORT void MsgStop(const std::string& text, const std::string& title = "Stop");
TP_EXPORT void MsgAlert(const std::string& text, const std::string& title = "Alert");
TP_EXPORT void MsgInfo(const std::string& text, const std::string& title = "Information");
// True for Yes. Non-interactive without a scripted answer: `defaultAnswer`.
TP_EXPORT bool MsgYesNo(const std::string& text, const std::string& title = "Please, select",
                        bool defaultAnswer = false);
TP_EXPORT void MsgBeep();

// An ANSI text as windows show it: Unicode, line breaks as plain LF.
TP_EXPORT QString ToScreen(const std::string& ansi);

TP_EXPORT void SysRefresh();  // handles pending window events
TP_EXPORT void CursorWait();
TP_EXPORT void CursorArrow();

TP_EXPORT QWidget* WndMain();  // the main window, or null
TP_EXPORT void SetWndMain(QWidget* w);
TP_EXPORT QWidget* ActiveWindow();  // the active window, or null
TP_EXPORT bool LWRunning();         // the main event loop runs
TP_EXPORT void SetLWRunning(
    bool running);  // the application marks its main event loop running / ended

// The non-modal "Status" window with one line of text, shown while something slow happens.
class TP_EXPORT StatusWindow {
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
