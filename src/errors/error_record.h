#pragma once
// The errors/ area: the runtime error record and the error report's text; the hooks that list open
// tables and that hand a window command's errors to the trap. It may use: session, core. The map
// of all areas is docs/architecture.md.

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/export.h"
#include "core/failure.h"

namespace tp {

// One runtime error, as the error trap receives it. Every area raises its runtime errors as this
// record so that the trap can write its report and offer retry or default where the raiser allows.
class TP_EXPORT ErrorRecord : public std::exception {
  public:
    // Generic codes the trap treats specially.
    static constexpr int kDivisionByZero = 5;
    static constexpr int kOpenError = 21;
    static constexpr int kAppendLock = 40;

    int GenCode = 0;
    int OsCode = 0;
    std::string SubSystem = "BASE";
    int SubCode = 0;
    int Severity = 2;
    std::string Description;
    std::string FileName;
    std::string Operation;
    std::vector<std::string> Args;  // the failed operation's arguments in their text form
    // The kind letter of each argument ("C" text, "N" number, "D" date, "L" flag, "A" list, ...);
    // an argument without one counts as text.
    std::vector<char> ArgTypes;
    // Return addresses of the calls that led to the record, innermost first, taken when it was
    // made: the trap names these levels, since by the time it runs the raiser has unwound.
    std::vector<void*> Trace;
    bool CanRetry = false;
    bool CanDefault = false;
    // The failure the record was raised from (RecordOf), with its place in the input and the
    // system's errno; none for an error that had no such cause.
    std::optional<Failure> Cause;

    ErrorRecord();
    ErrorRecord(std::string subSystem, int subCode, std::string description,
                std::string operation = {}, std::string fileName = {});

    const char* what() const noexcept override;

  private:
    mutable std::string what_;
};

// How a record raised from a failure shows it.
enum class FailureShown {
    // The description is followed by the failure's reason, and the record's file is the
    // failure's path: "Settings file not read: Permission denied" (/home/ann/MyApp.ini). Without
    // a description the reason alone describes the error.
    ReasonAndPath,
    // The record's file is the failure's whole message, for an operation whose description says
    // what could not be done and whose cause need not be a file: "The print document could not
    // be started" (cannot create out/a.pdf: Permission denied).
    Message,
};

// The record of a runtime error raised because of `failure`, which it keeps as its Cause (an
// empty failure, where nothing is known of the cause, gives a record without one). The
// record's OsCode stays 0: the error trap reads it as the code of the system the records come
// from, which errno values are not.
TP_EXPORT ErrorRecord RecordOf(const Failure& failure, std::string subSystem, int subCode,
                               std::string description = {}, std::string operation = {},
                               FailureShown shown = FailureShown::ReasonAndPath);

}  // namespace tp
