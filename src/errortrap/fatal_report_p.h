#pragma once
// Internal to the toolkit: not part of its API.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error_report.h"

// The error report of a fatal signal, made outside the process that received it. The handler
// (fatal_handler.h) writes a raw report and starts the program again with TAGPRINT_FATAL_REPORT
// naming it; the program so started makes the full report from it before its main procedure
// runs (names and lines of the call levels, the facts of the machine), writes the two
// Error.log files, shows the error dialog, removes the page directories of the failed process
// and the raw report, and ends with exit code 1. It inherits the failed process's current
// directory and environment, so the reports go where the failed process would have put them.
namespace tp::fatal {

// What the handler wrote.
struct RawReport {
    int pid = 0;
    int signal = 0;
    int code = 0;                       // the signal's si_code
    std::uint64_t address = 0;          // the address that failed to be read or written
    std::uint64_t pc = 0;               // the instruction that failed; 0 when not known
    std::time_t time = 0;               // when
    std::string program;                // the program file
    std::vector<std::uint64_t> frames;  // the stack as the handler saw it, its own levels first
    std::string status;                 // /proc/<pid>/status of the failed process
    std::string maps;                   // /proc/<pid>/maps of the failed process
};

// Reads a raw report; nothing, with why in `why`, when `text` is not a whole one (cut short,
// damaged, not a report at all).
std::optional<RawReport> ReadRawReport(std::string_view text, std::string& why);

// The call levels of the failed process from the instruction that failed outward, each named by
// the procedure and line it lies in when this process has loaded the module it lies in (the
// program and its libraries), else by the module's file name and the offset in it.
std::vector<StackFrame> FailedStack(const RawReport& report);

// Prepares the handler and installs it for the fatal signals (the error trap's ErrorSys).
void InstallFatalSignalHandler();

// Whether the handler starts a report maker (the default) or only writes the raw report and
// ends the process; for the tests of the raw report.
void SetStartReportMaker(bool start);

}  // namespace tp::fatal
