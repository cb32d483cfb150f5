#pragma once
// Internal to the toolkit: not part of its API.

#include <signal.h>

#include <cstddef>

// The fatal-signal handler. A program that received SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT
// may have broken anything: its heap, its locks, the state of any library. So the handler
// allocates nothing, takes no lock and calls only what may be called in a signal handler
// (write, open, close, read, waitpid, execve, _exit and the system calls below; backtrace once
// its unwinder is loaded): it writes a raw report of the failure, lets go of the page
// directories' locks, and starts the program afresh to make the real report and show the
// error dialog (see fatal_report.h), waiting for it before it ends the process with exit code 1.
//
// This file holds nothing else, so that what it calls can be checked by looking at its object
// file alone (tests/errortrap/check_signal_safe.sh).
namespace tp::fatal {

inline constexpr std::size_t kPathMax = 4096;

// The variable that tells a program started by the handler to make the report of the raw
// report it names, and nothing else.
inline constexpr char kReportVariable[] = "TAGPRINT_FATAL_REPORT";

// What the handler needs, made before any signal can come (InstallFatalSignalHandler in
// fatal_report.cpp): plain characters, no object that owns memory.
struct HandlerSetup {
    // The program file, for the report and to start it again.
    char program[kPathMax];
    // The raw report's path without its end: "<temporary directory>/tagprint-fatal-"; the
    // handler adds the process number and ".txt".
    char reportPrefix[kPathMax];
    // False: the raw report is written and the process ends; nothing is started (tests).
    bool startReportMaker;
};
extern HandlerSetup handlerSetup;

// The handler itself, for sigaction with SA_SIGINFO.
void OnFatalSignal(int signo, siginfo_t* info, void* context);

}  // namespace tp::fatal
