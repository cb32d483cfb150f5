#pragma once
// Internal to the toolkit: not part of its API.

#include <string>
#include <vector>

// Starting other programs and showing help pages, as applications ask for them. Programs are
// started detached with an argument list, never through a shell; help pages open in the
// desktop's browser. In non-interactive mode nothing starts: what would have started is logged.
namespace tp {

// How a started program's window is shown.
enum class ShowState { Normal = 1, Minimized = 2, Maximized = 3 };

// Starts `commandLine`: a program and its arguments, separated by blanks. The editor "EDIT.COM"
// (or "EDIT") stands for the user's own editor: $VISUAL, else $EDITOR, else the desktop's
// handler for the file (xdg-open); what follows it is the one file it edits, blanks and all. True
// when the program started; when it cannot be started, an alert names it and nothing else changes.
bool WinExec(const std::string& commandLine, ShowState show = ShowState::Normal);

// The help file of the topics asked for next. "Printpos.hlp" is the page "Printpos.html" found on
// the resource path.
void SetHelpFile(const std::string& name);
std::string GetHelpFile();
// Opens the help file's page at `topic` (the page's anchor of that number). False, after an
// alert naming the page, when there is no help file or its page is not found, and after a
// message giving the page's path when no browser can be started.
bool HelpTopic(int topic);

// What was started or opened, in order: "program arg ..." for programs (an argument holding
// blanks or quotes shown in quotes), "page.html#topic" for help (in non-interactive mode, what
// would have been).
const std::vector<std::string>& LaunchLog();
void ClearLaunchLog();

}  // namespace tp
