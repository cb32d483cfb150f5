#pragma once
// Internal to the toolkit: not part of its API.

#include <memory>
#include <string>
#include <vector>

class QDialog;

// The error dialog: the error's description, where to send the report, the call lines, and the
// buttons Quit, Retry (when the operation may be retried) and Default (when it may go on with a
// default result).
namespace tp {

// How the dialog was closed. Anything but Retry or Default counts as Quit.
enum class DialogChoice { Quit, Retry, Default };

// One button of the dialog, in dialog units.
struct DialogButton {
    std::string cText;
    DialogChoice nChoice = DialogChoice::Quit;
    int nColumn = 0;
    bool lDefault = false;  // the button Enter presses
};

// The buttons for an error's options, left to right by column: Quit is the default button when
// there are one or three buttons and stands at column 60 then, else at 37.
std::vector<DialogButton> ErrorDialogButtons(bool canRetry, bool canDefault);

struct ErrorDialogContent {
    std::string cDescription;  // the report's "   Error description: ..." line, without line end
    std::string cReportPath;   // the transfer copy of the report, to be sent to support
    std::string cSupportEmail;
    std::vector<std::string> aStackLines;  // without line ends
    bool lCanRetry = false;
    bool lCanDefault = false;
};

// Shows the dialog modal and waits for it. Without a person (non-interactive mode) the dialog is
// written to stderr and answered from the scripted queue: Yes is Retry, No is Default, anything
// else (Ok, Cancel, nothing queued) is Quit; an answer for a button the dialog does not have is
// Quit as well.
DialogChoice ShowErrorDialog(const ErrorDialogContent& content);

// The dialog's window, not yet shown: pressing a button stores its choice in `choice` (which must
// outlive the dialog) and closes the dialog; any other close leaves `choice` as it was.
std::unique_ptr<QDialog> MakeErrorDialog(const ErrorDialogContent& content, DialogChoice& choice);

}  // namespace tp
