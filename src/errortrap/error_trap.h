#pragma once
// The errortrap/ area: the error trap, its dialog, the error report files and the fatal-signal
// path; the application object, which registers the preview. It may use: preview, errors. The
// map of all areas is docs/architecture.md.

#include <functional>
#include <string>
#include <vector>

#include "core/export.h"
#include "errors/error_record.h"
#include "errors/error_report.h"

// The error trap: every runtime error of the program ends here. It lets a few expected errors
// pass quietly; for any other it writes the error report to "Error.log" in the current directory
// and in the transfer directory, shows the error dialog, and then has the failed operation
// retried, lets it go on with its default result, or ends the program with exit code 1.
namespace tp {

// What the failed operation is to do next.
enum class ErrorAction {
    Zero,     // a division by zero: go on with 0 as its value
    Default,  // go on with the default result, or fail quietly
    Retry,    // run the operation again
    Ended,    // the program was ended; only seen when the end of the program is replaced (tests)
};

// Makes ErrorDialog the handler of every runtime error that nobody else handles: exceptions that
// reach std::terminate and fatal signals (segmentation fault, bus error, illegal instruction,
// arithmetic fault, abort). Errors inside event handling reach it through TrapApplication, errors
// of the main procedure through RunTrapped, and errors of the commands given at the toolkit's
// windows (a print from the preview) where they arise, since it registers itself for them too.
// Call once at start-up; calling again does nothing.
TP_EXPORT void ErrorSys();

// The handler. An error that arises while the trap is already at work on another (while its
// report or dialog is being made or shown) ends the program at once.
TP_EXPORT ErrorAction ErrorDialog(const ErrorRecord& error);

// Runs an operation under the trap: an ErrorRecord it raises goes to ErrorDialog; after Retry the
// operation runs again. True when the operation completed, false when it went on with its
// default (or a division by zero).
TP_EXPORT bool RunTrapped(const std::function<void()>& operation);

// The record the trap receives for an exception that is not an ErrorRecord.
TP_EXPORT ErrorRecord RecordOfException(std::exception_ptr e);

// Set when an open or append failed for a network reason (sharing violation, access denied, lock)
// and the trap let it fail quietly: what the failed open or append reports to its caller.
TP_EXPORT bool NetErr();
TP_EXPORT void SetNetErr(bool failed);

// The address the error dialog asks users to send the report to.
TP_EXPORT const std::string& SupportEmail();
TP_EXPORT void SetSupportEmail(std::string address);

// How the trap ends the program after closing all record sources and releasing the resource
// bundles. The default posts the quit message and ends the process at once with the exit code;
// tests replace it so that the process goes on.
using ProgramEnd = std::function<void(int exitCode)>;
TP_EXPORT void SetProgramEnd(ProgramEnd end);  // an empty function restores the default

// Where the report's facts come from (program file, clock, machine, windows, open sources).
// Tests replace it to get a fixed report; an empty function restores the default.
using ReportFactsSource = std::function<ErrorReportFacts(const std::vector<StackFrame>& stack)>;
TP_EXPORT void SetReportFactsSource(ReportFactsSource source);

// True while the trap is building the report or showing the dialog of an error.
TP_EXPORT bool ErrorTrapBusy();

}  // namespace tp
